#pragma once

#include <string>

#include "net/http_post_form.h"

// One enciphered exchange with the version service: posts request (enciphered under the service
// key and a fresh nonce) followed by "&" and extra (as it stands), and checks the answer. True
// only when the post succeeded, the answer carried "bingo" and its deciphered text carried the
// nonce; reply then holds the form-decoded name=value pairs. When deciphering was reached but the
// nonce was missing, reply holds the deciphered text and the result is false.
bool ServerCall(const std::string& request, const std::string& extra, const std::string& url,
                const std::string& serviceKey, std::string& reply,
                const PostFormLimits& limits = {});
