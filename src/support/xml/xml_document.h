#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/xml/attribute_locator.h"
#include "support/xml/element_index.h"
#include "support/xml/open_tag_stack.h"
#include "support/xml/xml_scanner.h"

namespace support {

// Insertion flags of AddElement.
inline constexpr uint32_t kInsertValueAsCdata = 0x1;
inline constexpr uint32_t kInsertNoLineBreaks = 0x2;
inline constexpr uint32_t kInsertEmptyTagWithBlank = 0x4;  // '<name />'
inline constexpr uint32_t kInsertStartTagOnly = 0x10;      // '<name>', no end tag
inline constexpr uint32_t kInsertBefore = 0x2000;
inline constexpr uint32_t kInsertAsChild = 0x4000;

// Document flags, carried from a file read to the next write.
inline constexpr uint32_t kDocumentUtf16LeFile = 0x1;
inline constexpr uint32_t kDocumentUtf8BomFile = 0x4;
inline constexpr uint32_t kDocumentIgnoreCase = 0x8;
inline constexpr uint32_t kDocumentReadingFile = 0x10;
inline constexpr uint32_t kDocumentWritingFile = 0x20;
inline constexpr uint32_t kDocumentAppendingFile = 0x40;
inline constexpr uint32_t kDocumentUtf16BeFile = 0x80;

// One markup document held as a single text in the system code page, with an index of its
// elements and a cursor that walks them level by level. Every edit patches the text in place
// and shifts the index, so saving is writing the text.
class XmlDocument {
 public:
  XmlDocument();
  explicit XmlDocument(std::string_view text);

  // Replaces the text and rebuilds the index; whether the text is well formed.
  bool SetDocument(std::string_view text = {});
  // Reads a file into the system code page and builds the index; false when it could not be
  // read, else whether it is well formed.
  bool LoadFile(std::string_view path);
  // Writes the text in the encoding (and byte-order mark) the document calls for.
  bool SaveFile(std::string_view path);

  // The next element of the current level whose tag name matches (any element for an empty
  // name); the position is unchanged when there is none.
  bool FindElement(std::string_view name = {});
  // The next matching child of the current element, which becomes the child position.
  bool FindChildElement(std::string_view name = {});
  // Steps into the current element (its children become the level) and back out.
  bool EnterElement();
  bool LeaveElement();
  // Back to the top of the document; or to the start of the current level.
  void ResetPosition();
  void ResetMainPosition();

  // Attribute values with character references replaced; empty when absent.
  std::string GetAttribute(std::string_view name) const;
  std::string GetChildAttribute(std::string_view name) const;
  // Sets an attribute of the current element, always written double-quoted and escaped.
  bool SetAttribute(std::string_view name, std::string_view value);

  // Adds an element after the current one (or as a child, or before, by the insertion flags),
  // each on a line of its own; the new element becomes current.
  bool AddElement(std::string_view name, std::string_view value = {}, uint32_t flags = 0);
  // Removes the current element with its line; the previous sibling becomes current.
  bool RemoveElement();

  bool IsDocumentWellFormed() const;
  // Open tags compared with end tags and records placed while the index was last built. A
  // hostile text must not make the build go over the same work again and again, so tests hold
  // this to a small multiple of the text's length.
  uint64_t GetIndexSteps() const { return m_nIndexSteps; }
  const std::string& GetReport() const { return m_strResult; }
  const std::string& GetDocument() const { return m_strDoc; }

 private:
  void BuildIndex();
  uint32_t TakeRecord();
  void CloseEndTag(OpenTagStack& openTags, const XmlNode& endTag, uint32_t& parent);
  void CloseUnended(OpenTagStack& openTags, std::size_t keep, std::size_t offset2);
  void SetLevelsFromTree();
  void LinkAfter(uint32_t index, uint32_t sibling, uint32_t parent);
  void LinkBefore(uint32_t index, uint32_t sibling, uint32_t parent);
  void Unlink(uint32_t index);
  void ReleaseSubtree(uint32_t index);
  uint32_t LastChild(uint32_t parent) const;
  bool IsFirstChild(uint32_t index) const;
  std::string_view TagName(uint32_t index) const;
  bool NameMatches(uint32_t index, std::string_view name) const;
  AttributeSpot FindAttribute(uint32_t index, std::string_view name) const;
  std::string ReadAttribute(uint32_t index, std::string_view name) const;
  // Replaces a range of the text inside element owner and shifts the index; false when the
  // text would outgrow the index's 32-bit offsets.
  bool Patch(std::size_t offset, std::size_t removed, std::string_view inserted, uint32_t owner);
  void ShiftStarts(std::size_t offset, int64_t delta, uint32_t owner);
  std::size_t InsertionOffset(uint32_t sibling, uint32_t parent, uint32_t flags) const;

  std::string m_strDoc;
  std::string m_strResult;
  uint32_t m_iPosParent = 0;
  uint32_t m_iPos = 0;
  uint32_t m_iPosChild = 0;
  uint32_t m_iPosFree = 1;
  uint32_t m_iPosDeleted = 0;
  int m_nNodeType = 0;
  uint32_t m_nDocFlags = 0;
  ElementIndex m_aPos;
  uint64_t m_nIndexSteps = 0;

  // The attributes of the element read last: callers read several attributes of one element
  // in a row, so its start tag is tokenized once. Any change of the text drops it.
  mutable uint32_t m_iAttributesOf = 0;
  mutable uint32_t m_nAttributesCodePage = 0;
  mutable TagAttributes m_attributes;
};

}  // namespace support
