/*
 * Frames both sides of the version-service exchange with a Blowfish cipher keyed per exchange.
 * Each enciphered text starts with the nonce and ends with a zero byte, so the reader can check
 * the key and find the end. The request field also carries the nonce in plain form, split around
 * the cipher, so that the service can rebuild the key before deciphering.
 */
#include "net/service_codec.h"

#include "support/crypto/hex_text.h"
#include "support/url_decode.h"

namespace {

constexpr std::size_t kNonceHalf = kServiceNonceLength / 2;

std::string ExchangeKey(std::string_view serviceKey, std::string_view nonce) {
  // Appending the nonce gives each exchange a different key unless two nonces happen to match.
  return std::string(serviceKey) + std::string(nonce);
}

// The hex cipher of the text with its terminating zero under the exchange's key.
std::string EncipherWithNonce(std::string_view text, std::string_view serviceKey,
                              std::string_view nonce) {
  const support::BlowfishCipher cipher(ExchangeKey(serviceKey, nonce));
  const std::string plain = std::string(text) + '\0';
  return support::EncryptToHex(cipher, reinterpret_cast<const unsigned char*>(plain.data()),
                               plain.size());
}

}  // namespace

std::string EncodeServiceRequest(std::string_view request, std::string_view serviceKey,
                                 std::string_view nonce) {
  const std::string cipherHex =
      EncipherWithNonce(std::string(nonce) + std::string(request), serviceKey, nonce);
  // With nonce "0123ABCD" the field is "data=ABCD" + cipher hex + "0123": the second half leads
  // and the first half trails.
  return "data=" + std::string(nonce.substr(kNonceHalf)) + cipherHex +
         std::string(nonce.substr(0, kNonceHalf));
}

bool DecodeServiceRequest(std::string_view dataField, std::string_view serviceKey,
                          std::string& nonce, std::string& request) {
  if (dataField.size() < kServiceNonceLength) {
    return false;
  }
  // Undoes that swap. In "ABCD<hex>0123" the last four characters "0123" are put first, giving
  // "0123ABCD", and the hex is whatever lies between.
  nonce = std::string(dataField.substr(dataField.size() - kNonceHalf)) +
          std::string(dataField.substr(0, kNonceHalf));
  const std::string_view cipherHex =
      dataField.substr(kNonceHalf, dataField.size() - kServiceNonceLength);
  const std::string plain = DecodeServiceReply(cipherHex, serviceKey, nonce);
  // The nonce at the front is the check that key and text match. The request is everything after
  // it.
  if (!plain.starts_with(nonce)) {
    return false;
  }
  request = plain.substr(kServiceNonceLength);
  return true;
}

std::string EncodeServiceReply(std::string_view plainReply, std::string_view serviceKey,
                               std::string_view nonce) {
  return std::string(kServiceReplyMark) +
         EncipherWithNonce(std::string(nonce) + std::string(plainReply), serviceKey, nonce);
}

std::string DecodeServiceReply(std::string_view cipherHex, std::string_view serviceKey,
                               std::string_view nonce) {
  // Empty hex gives an empty text, which lacks the nonce and so fails the caller's check.
  if (cipherHex.empty()) {
    return {};
  }
  const support::BlowfishCipher cipher(ExchangeKey(serviceKey, nonce));
  return support::DecryptReplyText(cipher, cipherHex);
}

bool ReadServiceResponse(std::string_view response, std::string_view serviceKey,
                         std::string_view nonce, std::string& reply) {
  if (response.find(kServiceReplyMark) == std::string_view::npos) {
    return false;
  }
  // The service puts the mark first, and the nonce first in the deciphered text.
  reply = DecodeServiceReply(response.substr(kServiceReplyMark.size()), serviceKey, nonce);
  if (reply.find(nonce) == std::string::npos) {
    return false;
  }
  reply = support::UrlDecode(std::string_view(reply).substr(kServiceNonceLength));
  return true;
}
