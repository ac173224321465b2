#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "support/xml/lead_bytes.h"

namespace support {

// One attribute of a tag; offsets count from the tag's "<".
struct AttributeToken {
  std::size_t nameStart = 0;
  std::size_t nameLength = 0;
  // An "=" followed the name; without one the attribute's value is its name.
  bool hasValue = false;
  std::size_t valueStart = 0;
  std::size_t valueLength = 0;
  // The value's characters together with its quotes.
  std::size_t rawStart = 0;
  std::size_t rawEnd = 0;
};

// The attributes of a tag in order, and where a new one goes: just after the last attribute
// (or the tag name).
struct TagAttributes {
  std::vector<AttributeToken> attributes;
  std::size_t insertAt = 0;
};

struct AttributeSpot : AttributeToken {
  bool found = false;
  std::size_t insertAt = 0;
};

// Tokenizes a start tag (or a processing instruction, whose target follows "<?").
void TokenizeAttributes(std::string_view tag, bool processingInstruction, const LeadBytes& lead,
                        TagAttributes& out);

// The first attribute whose name matches as tag names do.
AttributeSpot FindAttribute(std::string_view tag, const TagAttributes& tokens,
                            std::string_view name, bool ignoreCase);

AttributeSpot LocateAttribute(std::string_view tag, bool processingInstruction,
                              std::string_view name, bool ignoreCase, const LeadBytes& lead);

}  // namespace support
