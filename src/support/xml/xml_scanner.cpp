/*
 * Splits a text into nodes one at a time: Next looks at the bytes after a "<" and hands off to a
 * scanner for that kind of node. Each returns the node's start and length, so a caller walks the
 * text by calling Next again at start plus length until kNodeEndOfText. Syntax problems become
 * report entries and error nodes: a stray tag ends at its ">" or before the next "<", while an
 * unterminated one runs to the end of the text. Each step goes by whole character, so a trail byte
 * that equals a delimiter is never taken for one.
 */
#include "support/xml/xml_scanner.h"

#include "support/text/char_scan.h"
#include "support/xml/xml_report.h"

namespace support {

namespace {

// Bytes that end a tag name; TagNameLength steps by character, so only a lead or single byte can
// end it.
bool EndsTagName(char ch) {
  switch (ch) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '<':
    case '>':
    case '=':
    case '\\':
    case '/':
    case '?':
    case '!':
    case '"':
    case '\'':
    case ';':
      return true;
    default:
      return false;
  }
}

// The byte test also admits every byte from 0x80 up, so names starting with non-ASCII characters
// open a start tag.
bool OpensStartTag(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return ch == ':' || ch == '_' || (ch >= 'A' && ch <= 'Z') || byte >= 'a';
}

// Lets a requested name carry more after the tag name, e.g. tag "item" matches "item[2]" but not
// "items".
bool EndsRequestedName(char ch) {
  return ch == ' ' || ch == '=' || ch == '/' || ch == '[' || ch == ']';
}

char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

}  // namespace

std::size_t TagNameLength(std::string_view text, std::size_t offset, const LeadBytes& lead) {
  std::size_t end = offset;
  while (end < text.size() && !EndsTagName(text[end])) {
    end = lead.Next(text, end);
  }
  return end - offset;
}

bool TagNameMatchesSlowly(std::string_view tagName, std::string_view requested, bool ignoreCase) {
  if (tagName.empty() || requested.size() < tagName.size()) {
    return false;
  }
  if (requested.size() > tagName.size() && !EndsRequestedName(requested[tagName.size()])) {
    return false;
  }
  bool exact = !ignoreCase;
  for (std::size_t i = 0; i < tagName.size(); ++i) {
    const char fromText = tagName[i];
    const char wanted = requested[i];
    if (exact || static_cast<unsigned char>(fromText) >= 0x80 ||
        static_cast<unsigned char>(wanted) >= 0x80) {
      if (fromText != wanted) {
        return false;
      }
      // After the first equal non-ASCII byte, every later byte compares exactly, since a trail
      // byte of a double-byte character may fall in the ASCII letter range.
      exact = exact || static_cast<unsigned char>(fromText) >= 0x80;
    } else if (LowerAscii(fromText) != LowerAscii(wanted)) {
      return false;
    }
  }
  return true;
}

// Keeps only a view of the text, so the text must outlive the scanner.
NodeScanner::NodeScanner(std::string_view text, std::string* report)
    : text_(text), report_(report), lead_(LeadBytes::Current()) {}

void NodeScanner::Report(std::string_view error, std::size_t offset) const {
  if (report_ != nullptr) {
    AddReportEntry(*report_, {.name = error, .numberName = "offset", .number = offset});
  }
}

XmlNode NodeScanner::Unterminated(std::size_t start, std::string_view openName) const {
  if (report_ != nullptr) {
    AddReportEntry(*report_, {.name = "unterminated_tag_syntax",
                              .textName = "type",
                              .text = openName,
                              .numberName = "offset",
                              .number = start});
  }
  // The error node spans to the end of the text, so the walk stops after it.
  return {kNodeError, start, text_.size() - start};
}

XmlNode NodeScanner::Next(std::size_t offset) const {
  const std::size_t size = text_.size();
  if (offset >= size) {
    // At or past the end the node starts at the text's size with length 0.
    return {kNodeEndOfText, size, 0};
  }
  const std::size_t start = offset;
  if (text_[start] != '<') {
    // A run of characters up to the next "<" is whitespace only when every character in it is a
    // blank.
    bool whitespace = true;
    std::size_t pos = start;
    while (pos < size && text_[pos] != '<') {
      whitespace = whitespace && IsXmlWhitespace(text_[pos]);
      pos = lead_.Next(text_, pos);
    }
    return {whitespace ? kNodeWhitespace : kNodeText, start, pos - start};
  }
  if (start + 1 >= size) {
    return Unterminated(start, "tag");
  }
  const char kind = text_[start + 1];
  // Reads past the end as '\0', so the checks below never index beyond the text.
  const auto charAt = [this](std::size_t pos) { return pos < text_.size() ? text_[pos] : '\0'; };
  if (kind == '!') {
    const char second = charAt(start + 2);
    if (second == '-') {
      if (charAt(start + 3) != '-') {
        return ScanErroneousTag(start, start + 3, "comment_tag_syntax");
      }
      return ScanToTerminator(start, start + 4, "-->", kNodeComment, "comment");
    }
    if (second == '[') {
      // Only the "C" after "<![" is checked; the terminator search starts right after "[".
      if (charAt(start + 3) != 'C') {
        return ScanErroneousTag(start, start + 3, "cdata_section_syntax");
      }
      return ScanToTerminator(start, start + 3, "]]>", kNodeCdataSection, "cdata_section");
    }
    if (second == 'D') {
      return ScanDocumentType(start);
    }
    return ScanErroneousTag(start, start + 2, "exclamation_tag_syntax");
  }
  if (kind == '?') {
    return ScanToTerminator(start, start + 2, "?>", kNodeProcessingInstruction,
                            "processing_instruction");
  }
  if (kind == '/') {
    return ScanToTerminator(start, start + 2, ">", kNodeEndTag, "end_tag");
  }
  if (OpensStartTag(kind)) {
    return ScanStartTag(start);
  }
  return ScanErroneousTag(start, start + 1, "first_tag_syntax");
}

// Finds the ">" that ends a start tag while skipping quoted attribute values. E.g. in '<a
// b="x>y">' the "=" at 4 leads to the quote at 5, the closing quote is found at 9 and the tag ends
// at the ">" at 10, length 11.
XmlNode NodeScanner::ScanStartTag(std::size_t start) const {
  const std::size_t size = text_.size();
  std::size_t pos = start + 1;
  while (true) {
    // A quote opens a value only right after "=" (blanks between allowed); elsewhere it is an
    // ordinary character, so only ">" and "=" need a look.
    if (lead_.Any()) {
      while (pos < size && text_[pos] != '>' && text_[pos] != '=') {
        pos = lead_.Next(text_, pos);
      }
    } else {
      // Without lead bytes to step over, a byte search for either character is enough.
      pos = LeadBytes::FindEitherByte(text_, pos, '>', '=');
    }
    if (pos >= size) {
      break;
    }
    if (text_[pos] == '>') {
      XmlNode node{kNodeElement, start, pos + 1 - start};
      // '<a/>', '<a />' and '<a b="c"/>' are empty-element tags; in '<a b=c/>' the "/"
      // belongs to the unquoted value.
      if (text_[pos - 1] == '/' && pos - 1 > start + 1) {
        const char before = text_[pos - 2];
        node.emptyElement = IsXmlWhitespace(before) || before == '"' || before == '\'' ||
                            start + 1 + TagNameLength(text_, start + 1, lead_) == pos - 1;
      }
      return node;
    }
    ++pos;
    while (pos < size && IsXmlWhitespace(text_[pos])) {
      ++pos;
    }
    if (pos < size && (text_[pos] == '"' || text_[pos] == '\'')) {
      pos = lead_.Find(text_, pos + 1, text_[pos]);
      if (pos >= size) {
        break;
      }
      ++pos;
    }
  }
  return Unterminated(start, "start_tag");
}

XmlNode NodeScanner::ScanToTerminator(std::size_t start, std::size_t from,
                                      std::string_view terminator, int type,
                                      std::string_view openName) const {
  // By character: the trail byte of a double-byte character may equal "]" and must not count
  // as the first character of "]]>".
  const std::size_t found = text::FindText(text_, terminator, from);
  if (found == text::npos) {
    return Unterminated(start, openName);
  }
  // The length includes the terminator, e.g. "<!--x-->" found at 5 gives 5 + 3 = 8.
  return {type, start, found + terminator.size() - start};
}

XmlNode NodeScanner::ScanErroneousTag(std::size_t start, std::size_t from,
                                      std::string_view error) const {
  Report(error, start);
  const std::size_t size = text_.size();
  std::size_t pos = from;
  while (pos < size) {
    if (text_[pos] == '>') {
      return {kNodeError, start, pos + 1 - start};
    }
    if (text_[pos] == '<') {
      // Stops before the "<" so the next tag is scanned as its own node.
      return {kNodeError, start, pos - start};
    }
    pos = lead_.Next(text_, pos);
  }
  return Unterminated(start, "tag");
}

// Ends the document type at the first ">" outside nested markup. Comments inside are skipped
// whole, and declarations opening "<!E", "<!A" or "<!N" are skipped to their own ">" with quoted
// values honoured, so a ">" inside quotes does not end them.
XmlNode NodeScanner::ScanDocumentType(std::size_t start) const {
  const std::size_t size = text_.size();
  std::size_t pos = start + 3;
  while (pos < size) {
    const char ch = text_[pos];
    if (ch == '>') {
      return {kNodeDocumentType, start, pos + 1 - start};
    }
    if (ch == '<' && pos + 1 < size && text_[pos + 1] == '!') {
      if (text_.substr(pos + 2, 2) == "--") {
        const std::size_t close = text_.find("-->", pos + 4);
        if (close == std::string_view::npos) {
          return Unterminated(start, "document_type");
        }
        pos = close + 3;
        continue;
      }
      const char declaration = pos + 2 < size ? text_[pos + 2] : '\0';
      if (declaration != 'E' && declaration != 'A' && declaration != 'N') {
        return ScanErroneousTag(start, pos + 2, "doctype_tag_syntax");
      }
      char quote = 0;
      pos += 2;
      while (pos < size && (quote != 0 || text_[pos] != '>')) {
        if (quote != 0 && text_[pos] == quote) {
          quote = 0;
        } else if (quote == 0 && (text_[pos] == '"' || text_[pos] == '\'')) {
          quote = text_[pos];
        }
        pos = lead_.Next(text_, pos);
      }
      if (pos >= size) {
        return Unterminated(start, "document_type");
      }
      ++pos;
      continue;
    }
    pos = lead_.Next(text_, pos);
  }
  return Unterminated(start, "document_type");
}

}  // namespace support
