#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/xml/lead_bytes.h"

// The node scanner of the markup document: it walks the text one node at a time, stepping by
// character in the system code page.
namespace support {

enum NodeType : int {
  kNodeEndOfText = -2,
  kNodeError = -1,
  kNodeEndTag = 0,
  kNodeElement = 1,
  kNodeText = 2,
  kNodeWhitespace = 4,
  kNodeCdataSection = 8,
  kNodeProcessingInstruction = 16,
  kNodeComment = 32,
  kNodeDocumentType = 64,
};

struct XmlNode {
  int type = kNodeEndOfText;
  std::size_t start = 0;
  std::size_t length = 0;
  bool emptyElement = false;  // a start tag written '<name/>'
};

inline bool IsXmlWhitespace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// Characters of a tag name from offset (just after "<" or "</") up to the first delimiter.
std::size_t TagNameLength(std::string_view text, std::size_t offset, const LeadBytes& lead);

// Whether a tag name taken from the text matches a requested name: the requested name starts
// with the tag name and goes on with its end, a blank, "=", "/", "[" or "]". With ignoreCase,
// ASCII letters compare without case up to the first equal non-ASCII byte.
bool TagNameMatchesSlowly(std::string_view tagName, std::string_view requested, bool ignoreCase);

inline bool TagNameMatches(std::string_view tagName, std::string_view requested, bool ignoreCase) {
  if (tagName.empty() || tagName.size() > requested.size()) {
    return false;
  }
  if (!ignoreCase) {
    if (tagName[0] != requested[0]) {
      return false;
    }
    if (tagName.size() == requested.size()) {
      // Names are a few bytes long: a plain loop beats a library call.
      for (std::size_t i = 1; i < tagName.size(); ++i) {
        if (tagName[i] != requested[i]) {
          return false;
        }
      }
      return true;
    }
  }
  return TagNameMatchesSlowly(tagName, requested, ignoreCase);
}

class NodeScanner {
 public:
  // Syntax problems go to report when it is given.
  NodeScanner(std::string_view text, std::string* report);

  // The node that begins at offset; kNodeEndOfText at the end of the text.
  XmlNode Next(std::size_t offset) const;

 private:
  XmlNode ScanStartTag(std::size_t start) const;
  XmlNode ScanDocumentType(std::size_t start) const;
  XmlNode ScanToTerminator(std::size_t start, std::size_t from, std::string_view terminator,
                           int type, std::string_view openName) const;
  XmlNode ScanErroneousTag(std::size_t start, std::size_t from, std::string_view error) const;
  XmlNode Unterminated(std::size_t start, std::string_view openName) const;
  void Report(std::string_view error, std::size_t offset) const;

  std::string_view text_;
  std::string* report_;
  const LeadBytes& lead_;
};

}  // namespace support
