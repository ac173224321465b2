#pragma once

#include <string>
#include <string_view>

// The enciphered exchange with the version service, both ways, so that the client and our
// reference service frame it the same way. The key of an exchange is the service key followed by
// the exchange's nonce (8 characters of "0123456789ABCDEF").
//
// Request field: "data=" + nonce[4..7] + hex cipher of (nonce + request + zero byte) + nonce[0..3].
// Reply: "bingo" + hex cipher of (nonce + form-encoded name=value pairs + zero byte).

inline constexpr std::string_view kServiceReplyMark = "bingo";
inline constexpr std::size_t kServiceNonceLength = 8;

// The "data=" field of a request body, without the "&" and extra text that follow it.
std::string EncodeServiceRequest(std::string_view request, std::string_view serviceKey,
                                 std::string_view nonce);

// The service's side of EncodeServiceRequest: from the value of the "data" field, the nonce and
// the request text. False when the field is too short to carry a nonce or its deciphered text
// does not start with that nonce (wrong key, tampering).
bool DecodeServiceRequest(std::string_view dataField, std::string_view serviceKey,
                          std::string& nonce, std::string& request);

// The service's answer: "bingo" followed by the enciphered nonce and plain reply.
std::string EncodeServiceReply(std::string_view plainReply, std::string_view serviceKey,
                               std::string_view nonce);

// The deciphered text of a reply whose "bingo" is already removed: empty for an empty text, else
// the plain bytes up to the first zero, cut at the reply area's size. Whether it carries the
// nonce is the caller's check.
std::string DecodeServiceReply(std::string_view cipherHex, std::string_view serviceKey,
                               std::string_view nonce);

// The client's reading of a whole response: true when it carries "bingo" and deciphers to a
// text carrying the nonce; reply then holds the form-decoded pairs after the nonce. When the
// deciphering was reached but the nonce is missing, reply holds the deciphered text.
bool ReadServiceResponse(std::string_view response, std::string_view serviceKey,
                         std::string_view nonce, std::string& reply);
