/*
 * Reads the encoding a markup text declares by walking its nodes in order with NodeScanner. An
 * "xml" processing instruction at offset 0 settles the answer from its encoding attribute.
 * Otherwise the first element must be html, and meta tags are checked from there until the head
 * ends. Attribute values are taken raw through LocateAttribute, and a Content-Type value is split
 * into tokens to pull out its charset.
 */
#include "support/xml/declared_encoding.h"

#include <vector>

#include "platform/code_page.h"
#include "support/xml/attribute_locator.h"
#include "support/xml/xml_scanner.h"

namespace support {
namespace {

// The value of an attribute as written, without reference replacement; empty when absent.
std::string_view RawAttribute(std::string_view tag, bool processingInstruction,
                              std::string_view name, const LeadBytes& lead, bool* found) {
  // Attribute names compare ignoring case.
  const AttributeSpot spot = LocateAttribute(tag, processingInstruction, name, true, lead);
  *found = spot.found;
  // An attribute written without "=" counts as found but yields the empty view.
  return (spot.found && spot.hasValue) ? tag.substr(spot.valueStart, spot.valueLength)
                                       : std::string_view();
}

// "text/html; charset=gb2312" gives "gb2312".
std::string CharsetOfContent(std::string_view content) {
  // Tokens are runs of other characters, each "=" is a token of its own, and whitespace and ";"
  // are dropped. For example, "text/html; charset = utf-8" gives text/html, charset, = and utf-8.
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const char ch = content[pos];
    if (IsXmlWhitespace(ch) || ch == ';') {
      ++pos;
    } else if (ch == '=') {
      tokens.push_back(content.substr(pos, 1));
      ++pos;
    } else {
      const std::size_t start = pos;
      while (pos < content.size() && !IsXmlWhitespace(content[pos]) && content[pos] != ';' &&
             content[pos] != '=') {
        ++pos;
      }
      tokens.push_back(content.substr(start, pos - start));
    }
  }
  // The first "charset" directly followed by "=" wins. A trailing "charset=" with no third token
  // gives the empty text.
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (platform::EqualsIgnoringCase(tokens[i], "charset") && tokens[i + 1] == "=") {
      return std::string(tokens[i + 2]);
    }
  }
  return {};
}

}  // namespace

std::string FindDeclaredEncoding(std::string_view text) {
  const NodeScanner scanner(text, nullptr);
  const LeadBytes& lead = LeadBytes::Current();
  bool inHtml = false;
  std::size_t pos = 0;
  while (true) {
    const XmlNode node = scanner.Next(pos);
    // End of text or a scan error before any decision gives the empty text.
    if (node.type == kNodeEndOfText || node.type == kNodeError) {
      return {};
    }
    pos = node.start + node.length;
    const std::string_view tag = text.substr(node.start, node.length);
    if (node.type == kNodeProcessingInstruction) {
      const std::string_view target = tag.substr(2, TagNameLength(tag, 2, lead));
      // Only a declaration at offset 0 counts. It returns at once, with the empty text when there
      // is no encoding attribute, and meta tags are never examined.
      if (node.start == 0 && TagNameMatches(target, "xml", true)) {
        bool found = false;
        return std::string(RawAttribute(tag, true, "encoding", lead, &found));
      }
    } else if (node.type == kNodeElement) {
      const std::string_view name = tag.substr(1, TagNameLength(tag, 1, lead));
      // The first element decides, and anything but html ends the search. Processing instructions
      // elsewhere and nodes of other types are passed over.
      if (!inHtml) {
        if (!TagNameMatches(name, "html", true)) {
          return {};
        }
        inHtml = true;
      } else if (TagNameMatches(name, "meta", true)) {
        bool hasEquiv = false;
        bool hasContent = false;
        const std::string_view equiv = RawAttribute(tag, false, "http-equiv", lead, &hasEquiv);
        const std::string_view content = RawAttribute(tag, false, "content", lead, &hasContent);
        // http-equiv matches ignoring case. A meta whose content holds no charset lets the scan go
        // on.
        if (platform::EqualsIgnoringCase(equiv, "Content-Type") && hasContent) {
          std::string charset = CharsetOfContent(content);
          if (!charset.empty()) {
            return charset;
          }
        }
      }
    } else if (node.type == kNodeEndTag && inHtml) {
      const std::string_view name = tag.substr(2, TagNameLength(tag, 2, lead));
      // Any </head> after the html start tag ends the search.
      if (TagNameMatches(name, "head", true)) {
        return {};
      }
    }
  }
}

}  // namespace support
