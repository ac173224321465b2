/*
 * Splits a start tag or processing instruction into attribute records and finds one of them by
 * name. Tokenize walks the tag once from just past "<" or "<?". The first token is the tag name;
 * after it, each unquoted token is a name, the "=" that makes the next token a value, or a value,
 * and quoted tokens in name position are skipped. Byte tables decide where unquoted tokens end,
 * and the walk steps by character through LeadBytes only when the code page has lead bytes.
 * LocateAttribute tokenizes and searches in one call, while FindAttribute can search a
 * tokenization kept from before.
 */
#include "support/xml/attribute_locator.h"

#include <algorithm>
#include <array>

#include "support/xml/xml_scanner.h"

namespace support {

namespace {

// Which bytes end an unquoted token: [0] for a name, [1] for a value after "=".
struct TokenEnds {
  // A value ends only at whitespace or ">", so in <a href=x/y> the value is "x/y". A name also
  // stops at "=", "/" and "?".
  std::array<std::array<bool, 256>, 2> ends{};

  // constexpr, so both tables are filled by the compiler.
  constexpr TokenEnds() {
    for (const unsigned char ch : {' ', '\t', '\n', '\r', '>'}) {
      ends[0][ch] = true;
      ends[1][ch] = true;
    }
    for (const unsigned char ch : {'=', '/', '?'}) {
      ends[0][ch] = true;
    }
  }
};

constexpr TokenEnds kTokenEnds;

bool EndsToken(char ch, bool value) {
  return kTokenEnds.ends[value ? 1 : 0][static_cast<unsigned char>(ch)];
}

// Multi is false for code pages without lead bytes, where every step is one byte; the two
// instances keep that test out of the byte loops.
template <bool Multi>
void Tokenize(std::string_view tag, bool processingInstruction, const LeadBytes& lead,
              TagAttributes& out) {
  const auto next = [&](std::size_t offset) { return Multi ? lead.Next(tag, offset) : offset + 1; };
  const auto find = [&](std::size_t offset, char ch) {
    return Multi ? lead.Find(tag, offset, ch) : LeadBytes::FindByte(tag, offset, ch);
  };
  out.attributes.clear();
  const std::size_t size = tag.size();
  // An unclosed quote stops before the tag's closing ">", so a value never swallows it.
  const std::size_t contentEnd = (size > 0 && tag.back() == '>') ? size - 1 : size;
  std::size_t pos = processingInstruction ? 2 : 1;
  // Moves to the end of every token read, so it ends up after the last attribute, its value, or
  // the tag name.
  out.insertAt = pos;
  bool firstToken = true;
  bool expectValue = false;
  // The last name seen still waits for an "=" and its value.
  bool open = false;
  std::size_t equalsEnd = 0;
  while (true) {
    while (pos < size && IsXmlWhitespace(tag[pos])) {
      ++pos;
    }
    if (pos >= size) {
      break;
    }
    const std::size_t rawStart = pos;
    const char first = tag[pos];
    const bool quoted = first == '"' || first == '\'';
    std::size_t start = pos;
    std::size_t end = 0;
    if (quoted) {
      start = pos + 1;
      // The closing quote must match the opening one, so an apostrophe inside double quotes stays
      // part of the value.
      end = find(start, first);
      if (end < size) {
        pos = end + 1;
      } else {
        // Without a closing quote the value runs to just before the closing ">", or to the end
        // when there is none. max keeps end from falling before start when the quote is the last
        // character before ">".
        end = std::max(contentEnd, start);
        pos = end;
      }
    } else {
      end = next(pos);
      // A token whose first character is itself a terminator is that one character alone, which
      // lets "=", "/", ">" and "?" show up as single tokens below.
      if (!EndsToken(first, expectValue)) {
        const auto& ends = kTokenEnds.ends[expectValue ? 1 : 0];
        while (end < size && !ends[static_cast<unsigned char>(tag[end])]) {
          end = next(end);
        }
      }
      // Applies only to one-character tokens after the tag name. "/", ">" or "?" ends the scan,
      // and "=" while no value is awaited turns the next token into a value. A second "=" starts a
      // value, so "a==b" gives the value "=b".
      if (end == pos + 1 && !firstToken) {
        if (first == '/' || first == '>' || first == '?') {
          break;
        }
        if (first == '=' && !expectValue) {
          expectValue = true;
          equalsEnd = end;
          pos = end;
          continue;
        }
      }
      pos = end;
    }
    if (firstToken) {
      firstToken = false;
      out.insertAt = pos;
      continue;
    }
    out.insertAt = pos;
    // A value is recorded only for a pending unquoted name. After a quoted token, or a stray "="
    // right after the tag name, the value is read and dropped.
    if (expectValue) {
      expectValue = false;
      if (open) {
        AttributeToken& attribute = out.attributes.back();
        attribute.hasValue = true;
        attribute.valueStart = start;
        attribute.valueLength = end - start;
        attribute.rawStart = rawStart;
        attribute.rawEnd = pos;
        open = false;
      }
      continue;
    }
    // A new unquoted name leaves the previous one without a value when no "=" came between them.
    open = !quoted;
    if (open) {
      AttributeToken& attribute = out.attributes.emplace_back();
      attribute.nameStart = start;
      attribute.nameLength = end - start;
    }
  }
  // The scan can stop right after "=", either at the end of the tag or at a lone "/" or ">", as in
  // <a b=/>.
  if (open && expectValue) {
    // '<a b=>': an "=" with nothing after it is an empty value.
    AttributeToken& attribute = out.attributes.back();
    attribute.hasValue = true;
    attribute.valueStart = attribute.rawStart = attribute.rawEnd = equalsEnd;
  }
}

}  // namespace

void TokenizeAttributes(std::string_view tag, bool processingInstruction, const LeadBytes& lead,
                        TagAttributes& out) {
  if (lead.Any()) {
    Tokenize<true>(tag, processingInstruction, lead, out);
  } else {
    Tokenize<false>(tag, processingInstruction, lead, out);
  }
}

AttributeSpot FindAttribute(std::string_view tag, const TagAttributes& tokens,
                            std::string_view name, bool ignoreCase) {
  // insertAt is copied whether or not the name is found, so a caller can add the attribute there.
  AttributeSpot spot;
  spot.insertAt = tokens.insertAt;
  for (const AttributeToken& attribute : tokens.attributes) {
    if (TagNameMatches(tag.substr(attribute.nameStart, attribute.nameLength), name, ignoreCase)) {
      spot.found = true;
      // Assigning to the base part copies only the token fields and leaves found and insertAt as
      // set.
      static_cast<AttributeToken&>(spot) = attribute;
      break;
    }
  }
  return spot;
}

AttributeSpot LocateAttribute(std::string_view tag, bool processingInstruction,
                              std::string_view name, bool ignoreCase, const LeadBytes& lead) {
  TagAttributes tokens;
  TokenizeAttributes(tag, processingInstruction, lead, tokens);
  return FindAttribute(tag, tokens, name, ignoreCase);
}

}  // namespace support
