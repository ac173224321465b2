/*
 * Keeps a markup document as one text plus an array of element records linked into a tree, where
 * record 0 stands for the whole document. BuildIndex scans the text once. It pushes each start tag
 * on a stack of open tags and closes them as end tags match; start tags left without an end tag
 * are closed as unended, and their children move up beside them. The cursor is three record
 * indexes (parent, current, child) plus a node type, moved by the Find, Enter and Leave methods.
 * Every edit goes through Patch, which rewrites the text, adjusts lengths and shifts starts.
 * TakeRecord reuses records that RemoveElement released.
 */
#include "support/xml/xml_document.h"

#include <algorithm>
#include <limits>

#include "platform/code_page.h"
#include "support/xml/markup_escape.h"
#include "support/xml/xml_report.h"

namespace support {

namespace {

// Offsets and lengths in the index are 32 bits wide.
constexpr std::size_t kMaxDocumentLength = std::numeric_limits<uint32_t>::max() - 1;

// Clamps the depth so that a deep level never spills into the other flag bits; all levels past the
// mask read as the mask value.
uint32_t LevelFlags(std::size_t level) {
  return static_cast<uint32_t>(std::min<std::size_t>(level, kElementLevelMask));
}

// A "]]>" inside the value would end the section early, so each one is split across two sections.
// "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as "a]]" followed by ">b".
std::string CdataSection(std::string_view value) {
  std::string out = "<![CDATA[";
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = value.find("]]>", pos);
    if (found == std::string_view::npos) {
      out.append(value.substr(pos));
      break;
    }
    out.append(value.substr(pos, found - pos));
    out += "]]]]><![CDATA[>";
    // Skips the three characters just handled: the "]]" went into the closing section and the ">"
    // into the next one.
    pos = found + 3;
  }
  out += "]]>";
  return out;
}

}  // namespace

XmlDocument::XmlDocument() { SetDocument(); }

XmlDocument::XmlDocument(std::string_view text) { SetDocument(text); }

// The report is cleared first because BuildIndex only appends entries to it.
bool XmlDocument::SetDocument(std::string_view text) {
  m_strDoc.assign(text);
  m_strResult.clear();
  BuildIndex();
  return IsDocumentWellFormed();
}

// Needs no error flag, a root element, and no second top-level element beside the root.
bool XmlDocument::IsDocumentWellFormed() const {
  const ElementRecord& document = m_aPos[0];
  return (document.flags & kDocumentNotWellFormed) == 0 && document.firstChild != 0 &&
         m_aPos[document.firstChild].nextSibling == 0;
}

// Released records, chained through nextSibling by ReleaseSubtree, are reused first. Otherwise the
// next unused slot is taken, growing capacity by half plus one (10 becomes 16), capped at 32 bits.
uint32_t XmlDocument::TakeRecord() {
  if (m_iPosDeleted != 0) {
    const uint32_t index = m_iPosDeleted;
    m_iPosDeleted = m_aPos[index].nextSibling;
    // Cleared so that stale links and the released flag do not carry into the new element.
    m_aPos[index] = ElementRecord{};
    return index;
  }
  if (m_iPosFree >= m_aPos.Capacity()) {
    const uint64_t grown = uint64_t{m_aPos.Capacity()} + m_aPos.Capacity() / 2 + 1;
    m_aPos.Reserve(static_cast<uint32_t>(std::min<uint64_t>(grown, 0xFFFFFFFF)));
  }
  m_aPos[m_iPosFree] = ElementRecord{};
  return m_iPosFree++;
}

// A first child's previousSibling holds the last child, so the last child is found without walking
// the list.
uint32_t XmlDocument::LastChild(uint32_t parent) const {
  const uint32_t first = m_aPos[parent].firstChild;
  return first == 0 ? 0 : m_aPos[first].previousSibling;
}

bool XmlDocument::IsFirstChild(uint32_t index) const {
  return m_aPos[m_aPos[index].parent].firstChild == index;
}

// A sibling of 0 is passed only when the parent has no children yet. The index then becomes the
// only child, and its previousSibling points to itself as the last child.
void XmlDocument::LinkAfter(uint32_t index, uint32_t sibling, uint32_t parent) {
  m_aPos[index].parent = parent;
  if (sibling == 0) {
    m_aPos[parent].firstChild = index;
    m_aPos[index].previousSibling = index;
    m_aPos[index].nextSibling = 0;
    m_aPos[index].flags |= kElementFirstChild;
    return;
  }
  const uint32_t next = m_aPos[sibling].nextSibling;
  m_aPos[index].previousSibling = sibling;
  m_aPos[index].nextSibling = next;
  m_aPos[sibling].nextSibling = index;
  if (next != 0) {
    m_aPos[next].previousSibling = index;
  } else {
    // Appending at the end moves the last-child pointer held by the first child.
    m_aPos[m_aPos[parent].firstChild].previousSibling = index;
  }
}

// The sibling must be a child of the parent. When the new record becomes first, it inherits the
// old first child's pointer to the last child.
void XmlDocument::LinkBefore(uint32_t index, uint32_t sibling, uint32_t parent) {
  m_aPos[index].parent = parent;
  m_aPos[index].nextSibling = sibling;
  m_aPos[index].previousSibling = m_aPos[sibling].previousSibling;
  if (m_aPos[parent].firstChild == sibling) {
    m_aPos[parent].firstChild = index;
    m_aPos[sibling].flags &= ~kElementFirstChild;
    m_aPos[index].flags |= kElementFirstChild;
  } else {
    // The last child's nextSibling stays 0, so this runs only when the sibling is not first.
    m_aPos[m_aPos[sibling].previousSibling].nextSibling = index;
  }
  m_aPos[sibling].previousSibling = index;
}

// The record's own links are left as they are; ReleaseSubtree overwrites nextSibling afterward.
void XmlDocument::Unlink(uint32_t index) {
  const uint32_t parent = m_aPos[index].parent;
  const uint32_t next = m_aPos[index].nextSibling;
  const uint32_t previous = m_aPos[index].previousSibling;
  if (m_aPos[parent].firstChild == index) {
    // The next sibling becomes first and takes over the last-child pointer; with no next sibling
    // the parent is left childless.
    m_aPos[parent].firstChild = next;
    if (next != 0) {
      m_aPos[next].previousSibling = previous;
      m_aPos[next].flags |= kElementFirstChild;
    }
    return;
  }
  m_aPos[previous].nextSibling = next;
  if (next != 0) {
    m_aPos[next].previousSibling = previous;
  } else {
    // The removed record was last, so the first child's previousSibling must now name the new last
    // child.
    m_aPos[m_aPos[parent].firstChild].previousSibling = previous;
  }
}

// Collects top and all its descendants breadth first, then pushes each one onto the free chain
// headed by m_iPosDeleted.
void XmlDocument::ReleaseSubtree(uint32_t top) {
  // Collect first: releasing reuses nextSibling as the link of the released chain.
  std::vector<uint32_t> records{top};
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (uint32_t child = m_aPos[records[i]].firstChild; child != 0;
         child = m_aPos[child].nextSibling) {
      records.push_back(child);
    }
  }
  for (const uint32_t index : records) {
    m_aPos[index].flags |= kElementReleased;
    m_aPos[index].nextSibling = m_iPosDeleted;
    m_iPosDeleted = index;
  }
}

// The name begins right after '<'. Its length depends on the current lead-byte table, because
// multibyte code pages can hold bytes that look like delimiters.
std::string_view XmlDocument::TagName(uint32_t index) const {
  const std::string_view text(m_strDoc);
  const std::size_t start = m_aPos[index].start + 1;
  return text.substr(start, TagNameLength(text, start, LeadBytes::Current()));
}

bool XmlDocument::NameMatches(uint32_t index, std::string_view name) const {
  return TagNameMatches(TagName(index), name, (m_nDocFlags & kDocumentIgnoreCase) != 0);
}

// The cursor and the attribute cache are reset, since every record index may change. About one
// record per 64 bytes plus 8 is reserved, so a 6400-byte text reserves 108.
void XmlDocument::BuildIndex() {
  m_nIndexSteps = 0;
  m_iAttributesOf = 0;
  m_iPosParent = m_iPos = m_iPosChild = 0;
  m_nNodeType = 0;
  const std::size_t size = m_strDoc.size();
  m_aPos.Reserve(static_cast<uint32_t>(std::min(size, kMaxDocumentLength) / 64 + 8));
  m_iPosFree = 1;
  m_iPosDeleted = 0;
  m_aPos[0] = ElementRecord{};
  if (size > kMaxDocumentLength) {
    // Too long for the index's offsets: kept as text, never indexed.
    m_aPos[0].flags = kDocumentNotWellFormed;
    return;
  }
  if (size != 0) {
    const NodeScanner scanner(m_strDoc, &m_strResult);
    const LeadBytes& lead = LeadBytes::Current();
    OpenTagStack openTags(m_strDoc, (m_nDocFlags & kDocumentIgnoreCase) != 0);
    uint32_t parent = 0;
    std::size_t pos = 0;
    while (true) {
      // The scanner returns the next node at or after pos; pos then moves past that node.
      const XmlNode node = scanner.Next(pos);
      if (node.type == kNodeEndOfText) {
        // Every tag still open at the end of the text is closed as unended.
        CloseUnended(openTags, 0, size);
        break;
      }
      pos = node.start + node.length;
      if (node.type == kNodeElement) {
        const uint32_t index = TakeRecord();
        ElementRecord& record = m_aPos[index];
        record.start = static_cast<uint32_t>(node.start);
        record.length = static_cast<uint32_t>(node.length);
        record.startTagLength = record.length;
        // The element's level is the number of tags open around it.
        record.flags = LevelFlags(openTags.size());
        // New elements always go last under the current parent.
        LinkAfter(index, LastChild(parent), parent);
        // An empty element like '<a/>' holds no children, so it is neither pushed nor made the
        // parent.
        if (!node.emptyElement) {
          openTags.Push(index, node.start + 1, TagNameLength(m_strDoc, node.start + 1, lead));
          parent = index;
        }
      } else if (node.type == kNodeEndTag) {
        CloseEndTag(openTags, node, parent);
      } else if (node.type == kNodeError) {
        // A scan error does not stop the build: the document and the enclosing element are
        // flagged, and scanning goes on.
        m_aPos[0].flags |= kDocumentNotWellFormed;
        m_aPos[parent].flags |= kElementIllFormed;
      }
    }
    m_aPos[0].length = static_cast<uint32_t>(size);
    if ((m_aPos[0].flags & kDocumentNotWellFormed) != 0) {
      // Elements closed as unended moved their children up, but not the levels below those.
      SetLevelsFromTree();
    }
    // These entries only report. IsDocumentWellFormed checks the same shape itself.
    if (m_aPos[0].firstChild == 0) {
      AddReportEntry(m_strResult, {.name = "no_root_element"});
    } else if (m_aPos[m_aPos[0].firstChild].nextSibling != 0) {
      AddReportEntry(m_strResult, {.name = "root_has_sibling"});
    }
  }
  m_iPosParent = m_iPos = m_iPosChild = 0;
  m_nNodeType = 0;
}

void XmlDocument::CloseEndTag(OpenTagStack& openTags, const XmlNode& endTag, uint32_t& parent) {
  const std::string_view text(m_strDoc);
  // An end tag's name begins after "</".
  const std::string_view name =
      text.substr(endTag.start + 2, TagNameLength(text, endTag.start + 2, LeadBytes::Current()));
  const bool ignoreCase = (m_nDocFlags & kDocumentIgnoreCase) != 0;
  const auto matches = [&](std::size_t depth) {
    ++m_nIndexSteps;
    const OpenTagStack::Entry& open = openTags[depth - 1];
    return TagNameMatches(text.substr(open.nameOffset, open.nameLength), name, ignoreCase);
  };
  // The innermost tag is the usual match. Past it the walk stops at the match, and every tag
  // it passes is closed below, so each open tag is compared about once; an end tag that can
  // match nothing skips the walk.
  std::size_t depth = openTags.size();
  // With open tags a, b and c and the end tag </a>, the walk compares c, then b, then a at depth
  // 1. CloseUnended then closes b and c before a is closed.
  if (depth > 0 && !matches(depth)) {
    depth = openTags.MayMatch(name) ? depth - 1 : 0;
    while (depth > 0 && !matches(depth)) {
      --depth;
    }
  }
  // An end tag with no open match changes no record except the flags, and the parent stays as it
  // was.
  if (depth == 0) {
    AddReportEntry(m_strResult, {.name = "lone_end_tag",
                                 .textName = "tagname",
                                 .text = name,
                                 .numberName = "offset",
                                 .number = endTag.start});
    m_aPos[0].flags |= kDocumentNotWellFormed;
    m_aPos[parent].flags |= kElementIllFormed;
    return;
  }
  CloseUnended(openTags, depth, endTag.start + 1);
  // After CloseUnended truncates the stack to depth, entry depth-1 is the matched element.
  const uint32_t index = openTags[depth - 1].record;
  openTags.Truncate(depth - 1);
  ElementRecord& record = m_aPos[index];
  // The element now spans its start tag through its end tag.
  record.length = static_cast<uint32_t>(endTag.start + endTag.length - record.start);
  record.endTagLength = static_cast<uint32_t>(endTag.length);
  parent = record.parent;
}

// Reports the closed tags innermost first, then fixes their records outermost first. Entries below
// keep stay open.
void XmlDocument::CloseUnended(OpenTagStack& openTags, std::size_t keep, std::size_t offset2) {
  if (openTags.size() <= keep) {
    return;
  }
  const std::string_view text(m_strDoc);
  // The loop runs depth from size-1 down to keep.
  for (std::size_t depth = openTags.size(); depth-- > keep;) {
    const OpenTagStack::Entry& open = openTags[depth];
    AddReportEntry(m_strResult, {.name = "unended_start_tag",
                                 .textName = "tagname",
                                 .text = text.substr(open.nameOffset, open.nameLength),
                                 .numberName = "offset",
                                 .number = m_aPos[open.record].start,
                                 .hasOffset2 = true,
                                 .offset2 = offset2});
  }
  m_aPos[0].flags |= kDocumentNotWellFormed;
  // Outermost first: each element's children move up beside it, and an open child moved this
  // way is closed in the next round. A moved child lands under the element the end tag closes
  // (or under an element closed at the end of the text), so no record moves twice. The levels
  // of the moved children's own descendants are set once the whole index stands.
  for (std::size_t depth = keep; depth < openTags.size(); ++depth) {
    const uint32_t index = openTags[depth].record;
    const uint32_t parent = m_aPos[index].parent;
    ElementRecord& record = m_aPos[index];
    // An unended element keeps only its start tag as its extent.
    record.length = record.startTagLength;
    record.endTagLength = 0;
    record.flags |= kElementUnended;
    m_aPos[parent].flags |= kElementIllFormed;
    const uint32_t firstMoved = record.firstChild;
    record.firstChild = 0;
    if (firstMoved == 0) {
      continue;
    }
    // The children become siblings of the element, so they take its level and are no longer first
    // children.
    const uint32_t level = record.Level();
    const uint32_t lastMoved = m_aPos[firstMoved].previousSibling;
    for (uint32_t child = firstMoved; child != 0; child = m_aPos[child].nextSibling) {
      ++m_nIndexSteps;
      ElementRecord& moved = m_aPos[child];
      moved.parent = parent;
      moved.flags = (moved.flags & ~(kElementLevelMask | kElementFirstChild)) | level;
    }
    // The element is its parent's last child while it is open, so the moved run goes last.
    m_aPos[index].nextSibling = firstMoved;
    m_aPos[firstMoved].previousSibling = index;
    // The parent's first child carries the last-child pointer, which now names the end of the
    // moved run.
    m_aPos[m_aPos[parent].firstChild].previousSibling = lastMoved;
  }
  openTags.Truncate(keep);
}

// Walks the tree iteratively with parent links instead of a stack. The root gets level 0.
void XmlDocument::SetLevelsFromTree() {
  // Depth-first through the whole tree, each record once.
  uint32_t index = m_aPos[0].firstChild;
  std::size_t depth = 0;
  while (index != 0) {
    ++m_nIndexSteps;
    ElementRecord& record = m_aPos[index];
    record.flags = (record.flags & ~kElementLevelMask) | LevelFlags(depth);
    if (record.firstChild != 0) {
      index = record.firstChild;
      ++depth;
      continue;
    }
    // Climbs until a record has a next sibling. Reaching record 0 ends the walk.
    while (index != 0 && m_aPos[index].nextSibling == 0) {
      index = m_aPos[index].parent;
      --depth;
    }
    if (index != 0) {
      index = m_aPos[index].nextSibling;
    }
  }
}

// Slack of half the new size plus 128 is reserved, so repeated edits rarely reallocate; a new size
// of 1000 reserves 1628.
bool XmlDocument::Patch(std::size_t offset, std::size_t removed, std::string_view inserted,
                        uint32_t owner) {
  const std::size_t newSize = m_strDoc.size() - removed + inserted.size();
  if (newSize > kMaxDocumentLength) {
    return false;
  }
  if (newSize > m_strDoc.capacity()) {
    m_strDoc.reserve(newSize + newSize / 2 + 128);
  }
  m_strDoc.replace(offset, removed, inserted);
  // The cached attribute offsets may no longer fit the text, so the cache is dropped.
  m_iAttributesOf = 0;
  const int64_t delta = static_cast<int64_t>(inserted.size()) - static_cast<int64_t>(removed);
  if (delta != 0) {
    // The owner and every ancestor contain the change, so their lengths move by delta; inserting 5
    // bytes over 2 gives +3. The loop stops before record 0, whose length is set below.
    for (uint32_t index = owner; index != 0; index = m_aPos[index].parent) {
      m_aPos[index].length = static_cast<uint32_t>(m_aPos[index].length + delta);
    }
    ShiftStarts(offset, delta, owner);
  }
  m_aPos[0].length = static_cast<uint32_t>(newSize);
  return true;
}

void XmlDocument::ShiftStarts(std::size_t offset, int64_t delta, uint32_t owner) {
  // The elements that start after the change are the owner's children from the change on and
  // everything after the owner and after each of its ancestors, each with its subtree; walking
  // just those keeps an edit near the end of a long list cheap.
  const auto shiftSubtree = [this, delta](uint32_t top) {
    uint32_t index = top;
    while (true) {
      ElementRecord& record = m_aPos[index];
      record.start = static_cast<uint32_t>(record.start + delta);
      if (record.firstChild != 0) {
        index = record.firstChild;
        continue;
      }
      while (index != top && m_aPos[index].nextSibling == 0) {
        index = m_aPos[index].parent;
      }
      if (index == top) {
        return;
      }
      index = m_aPos[index].nextSibling;
    }
  };
  // Walks back from the last child while children start at or after the change. With children at
  // 10, 40 and 70 and an offset of 50, it stops at 40, so only the child at 70 and the ones after
  // it shift.
  const uint32_t firstChild = m_aPos[owner].firstChild;
  if (firstChild != 0) {
    uint32_t child = m_aPos[firstChild].previousSibling;
    uint32_t firstAfter = 0;
    while (m_aPos[child].start >= offset) {
      firstAfter = child;
      if (child == firstChild) {
        break;
      }
      child = m_aPos[child].previousSibling;
    }
    for (uint32_t index = firstAfter; index != 0; index = m_aPos[index].nextSibling) {
      shiftSubtree(index);
    }
  }
  // The owner and its ancestors start before the change; only the siblings that follow each of
  // them move.
  for (uint32_t level = owner; level != 0; level = m_aPos[level].parent) {
    for (uint32_t index = m_aPos[level].nextSibling; index != 0;
         index = m_aPos[index].nextSibling) {
      shiftSubtree(index);
    }
  }
}

void XmlDocument::ResetPosition() {
  m_iPosParent = m_iPos = m_iPosChild = 0;
  m_nNodeType = 0;
}

// Keeps the parent, so the next FindElement starts again at that level's first child.
void XmlDocument::ResetMainPosition() {
  m_iPos = m_iPosChild = 0;
  m_nNodeType = 0;
}

// A name starting with '/' is rejected. An empty name takes the next element whatever its name.
bool XmlDocument::FindElement(std::string_view name) {
  if (m_aPos[0].firstChild == 0 || (!name.empty() && name[0] == '/')) {
    return false;
  }
  uint32_t candidate = m_iPos != 0 ? m_aPos[m_iPos].nextSibling : m_aPos[m_iPosParent].firstChild;
  while (candidate != 0 && !name.empty() && !NameMatches(candidate, name)) {
    candidate = m_aPos[candidate].nextSibling;
  }
  if (candidate == 0) {
    return false;
  }
  m_iPos = candidate;
  m_iPosParent = m_aPos[candidate].parent;
  m_iPosChild = 0;
  m_nNodeType = kNodeElement;
  return true;
}

// When there is no current element, FindElement picks one first. The saved state undoes that step
// if no child is found.
bool XmlDocument::FindChildElement(std::string_view name) {
  const uint32_t savedParent = m_iPosParent;
  const uint32_t savedCurrent = m_iPos;
  const uint32_t savedChild = m_iPosChild;
  const int savedType = m_nNodeType;
  if (m_iPos == 0 && !FindElement()) {
    return false;
  }
  if (name.empty() || name[0] != '/') {
    uint32_t candidate =
        m_iPosChild != 0 ? m_aPos[m_iPosChild].nextSibling : m_aPos[m_iPos].firstChild;
    while (candidate != 0 && !name.empty() && !NameMatches(candidate, name)) {
      candidate = m_aPos[candidate].nextSibling;
    }
    if (candidate != 0) {
      m_iPosChild = candidate;
      m_iPos = m_aPos[candidate].parent;
      m_iPosParent = m_aPos[m_iPos].parent;
      m_nNodeType = kNodeElement;
      return true;
    }
  }
  m_iPosParent = savedParent;
  m_iPos = savedCurrent;
  m_iPosChild = savedChild;
  m_nNodeType = savedType;
  return false;
}

// The child position becomes the current element. With no child, current is 0, and the next
// FindElement starts at the first child.
bool XmlDocument::EnterElement() {
  if (m_iPos == 0 || m_nNodeType != kNodeElement) {
    return false;
  }
  m_iPosParent = m_iPos;
  m_iPos = m_iPosChild;
  m_iPosChild = 0;
  m_nNodeType = m_iPos != 0 ? kNodeElement : 0;
  return true;
}

// The element being left becomes the child position, so FindChildElement continues after it.
bool XmlDocument::LeaveElement() {
  if (m_iPosParent == 0) {
    return false;
  }
  m_iPosChild = m_iPos;
  m_iPos = m_iPosParent;
  m_iPosParent = m_aPos[m_iPos].parent;
  m_nNodeType = kNodeElement;
  return true;
}

// The cache is keyed by record and code page, because tokenizing depends on the lead bytes.
AttributeSpot XmlDocument::FindAttribute(uint32_t index, std::string_view name) const {
  const ElementRecord& record = m_aPos[index];
  const std::string_view tag =
      std::string_view(m_strDoc).substr(record.start, record.startTagLength);
  // Reading several attributes of one element in a row is the usual case: only the code page is
  // checked then, not the whole table.
  const uint32_t codePage = platform::GetSystemCodePage();
  if (m_iAttributesOf != index || m_nAttributesCodePage != codePage) {
    const LeadBytes& lead = LeadBytes::Current();
    TokenizeAttributes(tag, false, lead, m_attributes);
    m_iAttributesOf = index;
    m_nAttributesCodePage = codePage;
  }
  return support::FindAttribute(tag, m_attributes, name, (m_nDocFlags & kDocumentIgnoreCase) != 0);
}

// Index 0 is the document record, which has no start tag. The spot offsets are relative to the
// tag's start.
std::string XmlDocument::ReadAttribute(uint32_t index, std::string_view name) const {
  if (index == 0 || name.empty()) {
    return {};
  }
  const AttributeSpot spot = FindAttribute(index, name);
  if (!spot.found) {
    return {};
  }
  const std::string_view tag(std::string_view(m_strDoc).substr(m_aPos[index].start));
  // A bare attribute like '<a b>' yields its own name.
  return spot.hasValue ? UnescapeMarkup(tag.substr(spot.valueStart, spot.valueLength))
                       : UnescapeMarkup(tag.substr(spot.nameStart, spot.nameLength));
}

std::string XmlDocument::GetAttribute(std::string_view name) const {
  return m_nNodeType == kNodeElement ? ReadAttribute(m_iPos, name) : std::string();
}

std::string XmlDocument::GetChildAttribute(std::string_view name) const {
  return ReadAttribute(m_iPosChild, name);
}

bool XmlDocument::SetAttribute(std::string_view name, std::string_view value) {
  if (m_iPos == 0 || m_nNodeType != kNodeElement || name.empty()) {
    return false;
  }
  const uint32_t index = m_iPos;
  const std::string quoted = '"' + EscapeMarkup(value, true) + '"';
  const AttributeSpot spot = FindAttribute(index, name);
  std::size_t offset = 0;
  std::size_t removed = 0;
  std::string inserted;
  if (spot.found && spot.hasValue) {
    offset = spot.rawStart;
    removed = spot.rawEnd - spot.rawStart;
    inserted = quoted;
  } else if (spot.found) {
    // '<a b>': the bare name gets its value after an "=".
    offset = spot.nameStart + spot.nameLength;
    inserted = '=' + quoted;
  } else {
    const ElementRecord& record = m_aPos[index];
    // Only a '<x/>' element has neither an end tag nor the unended flag. Its start tag ends in
    // "/>", so the new attribute goes before the '/'. In '<a/>' (length 4) the limit is 2, giving
    // '<a k="v"/>'.
    const bool emptyElement = record.endTagLength == 0 && (record.flags & kElementUnended) == 0;
    const std::size_t limit = record.startTagLength - (emptyElement ? 2 : 1);
    offset = std::min(spot.insertAt, limit);
    inserted = ' ' + std::string(name) + '=' + quoted;
  }
  const std::size_t start = m_aPos[index].start;
  if (!Patch(start + offset, removed, inserted, index)) {
    return false;
  }
  // Patch has already grown the element's total length; the start tag's length changes by the same
  // amount.
  m_aPos[index].startTagLength =
      static_cast<uint32_t>(m_aPos[index].startTagLength + inserted.size() - removed);
  return true;
}

// Picks the offset after a sibling, at the end of the text for the top level, or before the
// parent's end tag. It then skips whitespace when a tag or the end follows. After a in
// "<a/>\r\n<b/>", the offset moves from 4 to 6. With the node's own line break this gives
// "<a/>\r\n<new/>\r\n<b/>".
std::size_t XmlDocument::InsertionOffset(uint32_t sibling, uint32_t parent, uint32_t flags) const {
  std::size_t offset = 0;
  if (sibling != 0) {
    offset = m_aPos[sibling].start + m_aPos[sibling].length;
  } else if (parent == 0) {
    offset = m_strDoc.size();
  } else {
    const ElementRecord& record = m_aPos[parent];
    offset = record.start + record.length - record.endTagLength;
  }
  if ((flags & kInsertNoLineBreaks) == 0) {
    std::size_t pos = offset;
    while (pos < m_strDoc.size() && IsXmlWhitespace(m_strDoc[pos])) {
      ++pos;
    }
    if (pos >= m_strDoc.size() || m_strDoc[pos] == '<') {
      offset = pos;
    }
  }
  return offset;
}

bool XmlDocument::AddElement(std::string_view name, std::string_view value, uint32_t flags) {
  const bool asChild = (flags & kInsertAsChild) != 0;
  if (name.empty() || (asChild && (m_iPos == 0 || m_nNodeType != kNodeElement)) ||
      ((flags & kInsertStartTagOnly) != 0 && !value.empty())) {
    return false;
  }
  const bool lineBreaks = (flags & kInsertNoLineBreaks) == 0;
  const std::string_view lineBreak = lineBreaks ? "\r\n" : "";

  std::string node = '<' + std::string(name);
  std::size_t startTagLength = 0;
  std::size_t endTagLength = 0;
  uint32_t recordFlags = 0;
  if (!value.empty()) {
    node += '>';
    startTagLength = node.size();
    node += (flags & kInsertValueAsCdata) != 0 ? CdataSection(value) : EscapeMarkup(value, false);
    node += "</" + std::string(name) + '>';
    // Covers the "</", the name and the ">".
    endTagLength = name.size() + 3;
  } else if ((flags & kInsertStartTagOnly) != 0) {
    node += '>';
    startTagLength = node.size();
    recordFlags = kElementUnended;
  } else {
    node += (flags & kInsertEmptyTagWithBlank) != 0 ? " />" : "/>";
    startTagLength = node.size();
  }
  // The element's length leaves out the trailing line break.
  const std::size_t elementLength = node.size();
  node += lineBreak;

  // Added as a child, the element goes beside the child position under the current element;
  // otherwise it goes beside the current element.
  const uint32_t parent = asChild ? m_iPos : m_iPosParent;
  uint32_t sibling = asChild ? m_iPosChild : m_iPos;
  const bool before = (flags & kInsertBefore) != 0;
  if (sibling == 0) {
    // With no position, the element goes first when inserting before and last otherwise.
    sibling = before ? m_aPos[parent].firstChild : LastChild(parent);
  }

  std::size_t offset = 0;
  std::size_t removed = 0;
  std::size_t elementStart = 0;
  std::string inserted;
  bool parentRewritten = false;
  uint32_t newParentStartTag = 0;
  uint32_t newParentEndTag = 0;
  bool parentGetsEndTag = false;
  if (sibling != 0) {
    offset = before ? m_aPos[sibling].start : InsertionOffset(sibling, parent, flags);
    inserted = node;
    elementStart = offset;
  } else if (parent != 0 &&
             ((m_aPos[parent].flags & kElementUnended) != 0 || m_aPos[parent].endTagLength == 0 ||
              m_aPos[parent].length ==
                  m_aPos[parent].startTagLength + m_aPos[parent].endTagLength)) {
    const ElementRecord& record = m_aPos[parent];
    const std::string parentName(TagName(parent));
    parentRewritten = true;
    newParentStartTag = record.startTagLength;
    newParentEndTag = record.endTagLength;
    if ((record.flags & kElementUnended) != 0) {
      // '<x>' without end tag: the new element goes after the start tag, and the end tag
      // follows it.
      offset = record.start + record.startTagLength;
      inserted = std::string(lineBreak) + node + "</" + parentName + '>';
      elementStart = offset + lineBreak.size();
      newParentEndTag = static_cast<uint32_t>(parentName.size() + 3);
      parentGetsEndTag = true;
    } else if (record.endTagLength == 0) {
      // '<x/>' becomes '<x>', the new element, '</x>': the "/" is replaced.
      offset = record.start + record.startTagLength - 2;
      removed = 1;
      inserted = '>' + std::string(lineBreak) + node + "</" + parentName;
      elementStart = offset + 1 + lineBreak.size();
      newParentStartTag = record.startTagLength - 1;
      newParentEndTag = static_cast<uint32_t>(parentName.size() + 3);
    } else {
      // '<x></x>' takes the new element between its tags, after a line break.
      offset = record.start + record.startTagLength;
      inserted = std::string(lineBreak) + node;
      elementStart = offset + lineBreak.size();
    }
  } else {
    // This covers a parent that has content but no child elements, and the top level with no
    // elements.
    offset = InsertionOffset(0, parent, flags);
    inserted = node;
    elementStart = offset;
  }

  // When Patch fails, neither the text nor the index has changed.
  if (!Patch(offset, removed, inserted, parent)) {
    return false;
  }
  // Patch only adjusted the parent's total length, so its tag lengths are set here.
  if (parentRewritten) {
    m_aPos[parent].startTagLength = newParentStartTag;
    m_aPos[parent].endTagLength = newParentEndTag;
    if (parentGetsEndTag) {
      m_aPos[parent].flags &= ~kElementUnended;
    }
  }
  const uint32_t index = TakeRecord();
  ElementRecord& record = m_aPos[index];
  record.start = static_cast<uint32_t>(elementStart);
  record.length = static_cast<uint32_t>(elementLength);
  record.startTagLength = static_cast<uint32_t>(startTagLength);
  record.endTagLength = static_cast<uint32_t>(endTagLength);
  // Top-level elements get level 0.
  record.flags = recordFlags | (parent == 0 ? 0 : LevelFlags(m_aPos[parent].Level() + 1));
  if (sibling != 0 && before) {
    LinkBefore(index, sibling, parent);
  } else {
    LinkAfter(index, sibling, parent);
  }
  if (asChild) {
    m_iPosChild = index;
  } else {
    m_iPosParent = parent;
    m_iPos = index;
    m_iPosChild = 0;
  }
  m_nNodeType = kNodeElement;
  return true;
}

// Whitespace after the element goes too when a tag or the end of the text follows it.
bool XmlDocument::RemoveElement() {
  if (m_iPos == 0 || m_nNodeType != kNodeElement) {
    return false;
  }
  const uint32_t index = m_iPos;
  const std::size_t start = m_aPos[index].start;
  std::size_t end = start + m_aPos[index].length;
  std::size_t pos = end;
  while (pos < m_strDoc.size() && IsXmlWhitespace(m_strDoc[pos])) {
    ++pos;
  }
  if (pos >= m_strDoc.size() || m_strDoc[pos] == '<') {
    end = pos;
  }
  const uint32_t parent = m_aPos[index].parent;
  // Read before Unlink changes the links. The value is 0 for a first child, so the cursor goes
  // back to the level's start.
  const uint32_t previous = IsFirstChild(index) ? 0 : m_aPos[index].previousSibling;
  Unlink(index);
  ReleaseSubtree(index);
  // Removal never grows the text, so Patch cannot fail here. ShiftStarts reaches only linked
  // records, so the released ones are not shifted.
  Patch(start, end - start, {}, parent);
  m_iPos = previous;
  m_iPosChild = 0;
  m_nNodeType = previous != 0 ? kNodeElement : 0;
  return true;
}

}  // namespace support
