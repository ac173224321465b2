/*
 * Runs one exchange. The same fresh nonce keys the request and must appear in the answer. If the
 * post fails, reading is skipped and reply is left untouched.
 */
#include "net/server_call.h"

#include "net/service_codec.h"
#include "net/service_nonce.h"

bool ServerCall(const std::string& request, const std::string& extra, const std::string& url,
                const std::string& serviceKey, std::string& reply, const PostFormLimits& limits) {
  const std::string nonce = MakeServiceNonce();
  const std::string body = EncodeServiceRequest(request, serviceKey, nonce) + "&" + extra;
  std::string response;
  return HttpPostForm(url, body, response, limits) &&
         ReadServiceResponse(response, serviceKey, nonce, reply);
}
