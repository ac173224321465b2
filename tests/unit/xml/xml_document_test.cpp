/*
 * Exercises XmlDocument, which keeps the document text together with an index of its elements and
 * a cursor made of a main position and a child position. Documents are built with AddElement,
 * EnterElement and SetAttribute, and walked with FindElement, EnterElement, LeaveElement and
 * FindChildElement. Every edit rewrites the text and the index together. Parsing problems go into
 * a report of XML-like entries with byte offsets, and GetIndexSteps counts the work spent
 * indexing. Several tests reparse the edited text and compare what the cursor sees, to check that
 * the index stays in step with the text.
 */
#include "support/xml/xml_document.h"

#include "support/xml/xml_report.h"
#include "unit/support/code_page_guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

using support::XmlDocument;

// It ends in CRLF like every line AddElement writes, so the built file has the same line ends
// throughout.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The state file of one swap into a new file, built the way the costume engine builds it.
std::string BuildFreshStateFile() {
  XmlDocument document;
  document.SetDocument(kDeclaration);
  // With only the declaration there is no root yet. The first top-level AddElement adds one and
  // makes it current, so EnterElement moves into it.
  EXPECT_TRUE(document.AddElement("CONFIG"));
  EXPECT_TRUE(document.EnterElement());
  EXPECT_TRUE(document.AddElement("AppliedList"));
  EXPECT_TRUE(document.EnterElement());
  // The new element becomes current, so the attributes below land on it in call order.
  EXPECT_TRUE(document.AddElement("HZ"));
  const char* hz[][2] = {{"Race", "1"},
                         {"Gender", "2"},
                         {"ClothId", "1234"},
                         {"FormClothName", "From"},
                         {"ToClothName", "To"},
                         {"FileNAME", "pack.zip"},
                         {"Files", "a\\b.upk|c.upk"}};
  for (const auto& [name, value] : hz) {
    EXPECT_TRUE(document.SetAttribute(name, value));
  }
  // This returns to the top level so CONFIG can be found and entered again. With no current child,
  // DownloadList is then added after the last child, AppliedList.
  document.ResetPosition();
  EXPECT_TRUE(document.FindElement("CONFIG"));
  EXPECT_TRUE(document.EnterElement());
  EXPECT_TRUE(document.AddElement("DownloadList"));
  EXPECT_TRUE(document.EnterElement());
  EXPECT_TRUE(document.AddElement("Cloth"));
  const char* cloth[][2] = {
      {"FileNAME", "pack.zip"}, {"Id", "1234"}, {"Name", "To"}, {"Gender", "2"}, {"Race", "1"}};
  for (const auto& [name, value] : cloth) {
    EXPECT_TRUE(document.SetAttribute(name, value));
  }
  EXPECT_TRUE(document.IsDocumentWellFormed());
  return document.GetDocument();
}

// Every element takes a line of its own ending in CRLF, the last included, and empty elements
// close with "/>" and no blank.
TEST(XmlDocumentTest, FreshStateFileHasNineCrLfLines) {
  EXPECT_EQ(BuildFreshStateFile(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "<AppliedList>\r\n"
            "<HZ Race=\"1\" Gender=\"2\" ClothId=\"1234\" FormClothName=\"From\" "
            "ToClothName=\"To\" FileNAME=\"pack.zip\" Files=\"a\\b.upk|c.upk\"/>\r\n"
            "</AppliedList>\r\n"
            "<DownloadList>\r\n"
            "<Cloth FileNAME=\"pack.zip\" Id=\"1234\" Name=\"To\" Gender=\"2\" Race=\"1\"/>\r\n"
            "</DownloadList>\r\n"
            "</CONFIG>\r\n");
}

TEST(XmlDocumentTest, StateFileReadsBackThroughTheIndex) {
  XmlDocument document(BuildFreshStateFile());
  ASSERT_TRUE(document.IsDocumentWellFormed());
  ASSERT_TRUE(document.FindElement("CONFIG"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("DownloadList"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("Cloth"));
  EXPECT_EQ(document.GetAttribute("Id"), "1234");
  EXPECT_EQ(document.GetAttribute("Race"), "1");
  // There is only one Cloth and the search goes on from the current element, so a second search
  // fails.
  EXPECT_FALSE(document.FindElement("Cloth"));
  ASSERT_TRUE(document.LeaveElement());
  ASSERT_TRUE(document.LeaveElement());
  // Two leaves climb back to the top level, and a third has nowhere to go.
  EXPECT_FALSE(document.LeaveElement());
}

TEST(XmlDocumentTest, DeclarationAloneHasNoRootUntilOneIsAdded) {
  XmlDocument document;
  // A declaration alone is not a document: SetDocument returns false and reports the missing root.
  // It keeps the text, so a root can still be added after it.
  EXPECT_FALSE(document.SetDocument(kDeclaration));
  EXPECT_NE(document.GetReport().find("<no_root_element/>"), std::string::npos);
  ASSERT_TRUE(document.AddElement("CONFIG"));
  EXPECT_EQ(document.GetDocument(), std::string(kDeclaration) + "<CONFIG/>\r\n");
  EXPECT_TRUE(document.IsDocumentWellFormed());
}

TEST(XmlDocumentTest, AddIntoEmptyElementAndSiblingAfterIt) {
  XmlDocument document("<CONFIG/>");
  ASSERT_TRUE(document.FindElement("CONFIG"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.AddElement("AppliedList"));
  // Adding into the self-closed CONFIG opens it into a start tag and an end tag. No CRLF follows
  // the end tag, as the original text had none after "<CONFIG/>".
  EXPECT_EQ(document.GetDocument(), "<CONFIG>\r\n<AppliedList/>\r\n</CONFIG>");
  // The new element is current, so the next one goes after it.
  ASSERT_TRUE(document.AddElement("DownloadList"));
  EXPECT_EQ(document.GetDocument(), "<CONFIG>\r\n<AppliedList/>\r\n<DownloadList/>\r\n</CONFIG>");
  document.ResetPosition();
  ASSERT_TRUE(document.FindElement("CONFIG"));
  ASSERT_TRUE(document.EnterElement());
  EXPECT_TRUE(document.FindElement("AppliedList"));
  EXPECT_TRUE(document.FindElement("DownloadList"));
}

TEST(XmlDocumentTest, InsertionFlagsShapeTheNewElement) {
  struct Case {
    const char* label;
    const char* before;
    const char* value;
    uint32_t flags;
    const char* after;
  };
  // Content values escape < and & but leave quotes alone. CDATA splits "]]>" so that the first
  // section ends after "]]" and the second begins with ">". A blank before "/>" in the parent
  // stays before its ">". After text, no line break comes before the new element.
  const Case cases[] = {
      {"value", "<r/>", "a<b&c\"'", 0, "<r>\r\n<n>a&lt;b&amp;c\"'</n>\r\n</r>"},
      {"cdata", "<r/>", "x]]>y", support::kInsertValueAsCdata,
       "<r>\r\n<n><![CDATA[x]]]]><![CDATA[>y]]></n>\r\n</r>"},
      {"no line breaks", "<r/>", "", support::kInsertNoLineBreaks, "<r><n/></r>"},
      {"blank before slash", "<r/>", "", support::kInsertEmptyTagWithBlank, "<r>\r\n<n />\r\n</r>"},
      {"start tag only", "<r/>", "", support::kInsertStartTagOnly, "<r>\r\n<n>\r\n</r>"},
      {"empty content", "<r></r>", "", 0, "<r>\r\n<n/>\r\n</r>"},
      {"parent with blank", "<r a=\"1\" />", "", 0, "<r a=\"1\" >\r\n<n/>\r\n</r>"},
      {"after text", "<r>text</r>", "", 0, "<r>text<n/>\r\n</r>"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    XmlDocument document(testCase.before);
    // FindElement without a name takes the next element of any name.
    ASSERT_TRUE(document.FindElement());
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.AddElement("n", testCase.value, testCase.flags));
    EXPECT_EQ(document.GetDocument(), testCase.after);
    EXPECT_TRUE(document.IsDocumentWellFormed());
    XmlDocument reparsed(document.GetDocument());
    // Reparsing the start-tag-only case meets an element that has no end tag, so only that case is
    // excused.
    EXPECT_TRUE(reparsed.IsDocumentWellFormed() ||
                (testCase.flags & support::kInsertStartTagOnly) != 0);
  }
}

TEST(XmlDocumentTest, StartTagWithValueIsRefusedAndChildModeNeedsACurrentElement) {
  XmlDocument document("<r/>");
  // A value together with start-tag-only is refused, and so is child mode before any element is
  // current. Neither call changes the text.
  EXPECT_FALSE(document.AddElement("n", "v", support::kInsertStartTagOnly));
  EXPECT_FALSE(document.AddElement("n", {}, support::kInsertAsChild));
  EXPECT_EQ(document.GetDocument(), "<r/>");
}

TEST(XmlDocumentTest, ChildModeAndInsertBefore) {
  XmlDocument document("<r>\r\n<b/>\r\n</r>");
  ASSERT_TRUE(document.FindElement("r"));
  // With r current at the top level, child mode appends c after r's last child, b. c becomes the
  // child position, not the current element.
  ASSERT_TRUE(document.AddElement("c", {}, support::kInsertAsChild));
  document.ResetPosition();
  ASSERT_TRUE(document.FindElement("r"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("b"));
  // kInsertBefore puts a ahead of the current b.
  ASSERT_TRUE(document.AddElement("a", {}, support::kInsertBefore));
  EXPECT_EQ(document.GetDocument(), "<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>");
  // ResetMainPosition clears the current element but stays inside r, so the search restarts at r's
  // first child. ResetPosition instead goes back to the top level.
  document.ResetMainPosition();
  const char* order[] = {"a", "b", "c"};
  for (const char* name : order) {
    EXPECT_TRUE(document.FindElement(name)) << name;
  }
  EXPECT_FALSE(document.FindElement());
}

TEST(XmlDocumentTest, RemoveAndReAddKeepsLinesAndIndex) {
  XmlDocument document(BuildFreshStateFile());
  ASSERT_TRUE(document.FindElement("CONFIG"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("AppliedList"));
  ASSERT_TRUE(document.RemoveElement());
  // The removed element's line goes with it, CRLF included, so no blank line is left behind.
  EXPECT_EQ(document.GetDocument(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "<DownloadList>\r\n"
            "<Cloth FileNAME=\"pack.zip\" Id=\"1234\" Name=\"To\" Gender=\"2\" Race=\"1\"/>\r\n"
            "</DownloadList>\r\n"
            "</CONFIG>\r\n");
  // The removed element was the first child: no current element, so the search restarts.
  EXPECT_FALSE(document.FindElement("AppliedList"));
  // With no current element the new one goes after the last child, DownloadList.
  ASSERT_TRUE(document.AddElement("AppliedList"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.AddElement("HZ"));
  ASSERT_TRUE(document.SetAttribute("Race", "3"));
  EXPECT_EQ(document.GetDocument(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "<DownloadList>\r\n"
            "<Cloth FileNAME=\"pack.zip\" Id=\"1234\" Name=\"To\" Gender=\"2\" Race=\"1\"/>\r\n"
            "</DownloadList>\r\n"
            "<AppliedList>\r\n"
            "<HZ Race=\"3\"/>\r\n"
            "</AppliedList>\r\n"
            "</CONFIG>\r\n");
  XmlDocument reparsed(document.GetDocument());
  EXPECT_TRUE(reparsed.IsDocumentWellFormed());
  // LeaveElement returns from AppliedList's children to CONFIG's level. ResetMainPosition then
  // restarts the search among CONFIG's children.
  ASSERT_TRUE(document.LeaveElement());
  document.ResetMainPosition();
  ASSERT_TRUE(document.FindElement("DownloadList"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("Cloth"));
  EXPECT_EQ(document.GetAttribute("Name"), "To");
}

TEST(XmlDocumentTest, RemovingEveryMatchInALoop) {
  XmlDocument document("<r>\r\n<x i=\"1\"/>\r\n<y/>\r\n<x i=\"2\"/>\r\n<x i=\"3\"/>\r\n</r>");
  ASSERT_TRUE(document.FindElement("r"));
  ASSERT_TRUE(document.EnterElement());
  int removed = 0;
  // After a removal the previous sibling becomes current, or nothing if the removed element was
  // first, so each search resumes where the removed one stood. Removing x1 leaves nothing current;
  // x2 is found past y and its removal leaves y current; x3 goes the same way, for three removals.
  while (document.FindElement("x")) {
    ASSERT_TRUE(document.RemoveElement());
    ++removed;
  }
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(document.GetDocument(), "<r>\r\n<y/>\r\n</r>");
}

TEST(XmlDocumentTest, RemovingTheOnlyChildLeavesNoCurrentElement) {
  XmlDocument document("<r>\r\n<a/>\r\n</r>");
  ASSERT_TRUE(document.FindElement("r"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("a"));
  // With the only child gone nothing is current, so RemoveElement and SetAttribute fail until
  // something is found or added.
  ASSERT_TRUE(document.RemoveElement());
  EXPECT_EQ(document.GetDocument(), "<r>\r\n</r>");
  EXPECT_FALSE(document.RemoveElement());
  EXPECT_FALSE(document.SetAttribute("x", "1"));
  // AddElement still works and appends b inside r.
  ASSERT_TRUE(document.AddElement("b"));
  EXPECT_EQ(document.GetDocument(), "<r>\r\n<b/>\r\n</r>");
  document.ResetMainPosition();
  EXPECT_TRUE(document.FindElement("b"));
}

TEST(XmlDocumentTest, RemoveKeepsFollowingTextWhenNotMarkup) {
  XmlDocument document("<r><a/> tail</r>");
  ASSERT_TRUE(document.FindElement());
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("a"));
  ASSERT_TRUE(document.RemoveElement());
  // No CRLF followed "<a/>", so only the element itself is cut and " tail" stays.
  EXPECT_EQ(document.GetDocument(), "<r> tail</r>");
  XmlDocument none;
  // An empty document has no current element, so there is nothing to remove.
  EXPECT_FALSE(none.RemoveElement());
}

TEST(XmlDocumentTest, SetAttributeEscapesAndReplacesInPlace) {
  XmlDocument document("<CONFIG/>");
  ASSERT_TRUE(document.FindElement());
  ASSERT_TRUE(document.SetAttribute("Name", "x"));
  EXPECT_EQ(document.GetDocument(), "<CONFIG Name=\"x\"/>");
  ASSERT_TRUE(document.SetAttribute("Name", "<a&b\"c'd>"));
  // Inside attribute values all five characters are escaped, and GetAttribute turns them back.
  EXPECT_EQ(document.GetDocument(), "<CONFIG Name=\"&lt;a&amp;b&quot;c&apos;d&gt;\"/>");
  EXPECT_EQ(document.GetAttribute("Name"), "<a&b\"c'd>");

  struct Case {
    const char* before;
    const char* after;
  };
  // Whatever the old form (single quotes, no quotes or no value), the value is rewritten in double
  // quotes. A new attribute goes after the existing ones and before any blank that precedes ">" or
  // "/>".
  const Case cases[] = {
      {"<a b='old'/>", "<a b=\"v\"/>"},   {"<a b=old>t</a>", "<a b=\"v\">t</a>"},
      {"<a b>t</a>", "<a b=\"v\">t</a>"}, {"<a c=\"1\" >t</a>", "<a c=\"1\" b=\"v\" >t</a>"},
      {"<a/>", "<a b=\"v\"/>"},           {"<a />", "<a b=\"v\" />"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.before);
    XmlDocument edited(testCase.before);
    ASSERT_TRUE(edited.FindElement());
    ASSERT_TRUE(edited.SetAttribute("b", "v"));
    EXPECT_EQ(edited.GetDocument(), testCase.after);
    EXPECT_EQ(edited.GetAttribute("b"), "v");
    EXPECT_TRUE(XmlDocument(edited.GetDocument()).IsDocumentWellFormed());
  }
  XmlDocument empty;
  // With nothing current there is no element to set the attribute on.
  EXPECT_FALSE(empty.SetAttribute("b", "v"));
}

TEST(XmlDocumentTest, ReadingAttributes) {
  struct Case {
    const char* text;
    const char* name;
    const char* expected;
  };
  // A valueless attribute reads back as its own name. An unquoted value stops only at ">" here, so
  // "z/" keeps its slash, and blanks around "=" are allowed. Names match whole, so bc is passed
  // over, and a missing or empty name gives empty text. &AMP; resolves regardless of case, while
  // &#0;, a code point past 0x10FFFF and an over-long name stay literal.
  const Case cases[] = {
      {"<a b/>", "b", "b"},
      {"<a b>", "b", "b"},
      {"<a b='x'/>", "b", "x"},
      {"<a b = \"x y\" c=z/>", "c", "z/"},
      {"<a b=\"1\"/>", "missing", ""},
      {"<a b=\"1\"/>", "", ""},
      {"<a bc=\"1\" b=\"2\"/>", "b", "2"},
      {"<a b=\"&#x41;&#66;&lt;&unknown;&\"/>", "b", "AB<&unknown;&"},
      {"<a b=\"&AMP;&quot;&apos;&#0;&#x110000;&toolongname1;\"/>", "b",
       "&\"'&#0;&#x110000;&toolongname1;"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    XmlDocument document(testCase.text);
    ASSERT_TRUE(document.FindElement("a"));
    EXPECT_EQ(document.GetAttribute(testCase.name), testCase.expected);
  }
}

TEST(XmlDocumentTest, ParsingProblemsAreReported) {
  struct Case {
    const char* text;
    bool wellFormed;
    const char* reportPart;
  };
  // Syntax entries give the offset of the tag's "<". An unended start tag gives its own offset
  // plus offset2: in "<a><b></a>" that is 7, the "/" of "</a>", and when the text ends first it is
  // the text's length, 3 for "<a>".
  const Case cases[] = {
      {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
      {"</x>", false, "<lone_end_tag tagname=\"x\" offset=\"0\"/><no_root_element/>"},
      {"<a/><b/>", false, "<root_has_sibling/>"},
      {"<a>", false, "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"3\"/>"},
      {"<a><1/></a>", false, "<first_tag_syntax offset=\"3\"/>"},
      {"<a><!x></a>", false, "<exclamation_tag_syntax offset=\"3\"/>"},
      {"<a><!-x></a>", false, "<comment_tag_syntax offset=\"3\"/>"},
      {"<a><![x></a>", false, "<cdata_section_syntax offset=\"3\"/>"},
      {"<!DOCTYPE a [<!X>]><a/>", false, "<doctype_tag_syntax offset=\"0\"/>"},
      {"<a><!-- x", false,
       "<unterminated_tag_syntax type=\"comment\" offset=\"3\"/><unended_start_tag"},
      {"<a b=\"x", false, "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/>"},
      {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!-- c -->]><a><![CDATA[<x>]]><?pi?></a>", true, ""},
      {"<a>&amp;<!-- <b> --></a>", true, ""},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    XmlDocument document;
    EXPECT_EQ(document.SetDocument(testCase.text), testCase.wellFormed);
    // An empty reportPart is found in any report, so well-formed cases are checked below for an
    // empty report instead.
    EXPECT_NE(document.GetReport().find(testCase.reportPart), std::string::npos)
        << document.GetReport();
    if (testCase.wellFormed) {
      EXPECT_EQ(document.GetReport(), "");
    }
  }
}

TEST(XmlDocumentTest, UnendedElementsChildrenBecomeSiblings) {
  // b is never closed, so its children c and d are indexed as its siblings at a's level.
  XmlDocument document("<a><b><c/><d></d></a>");
  ASSERT_TRUE(document.FindElement("a"));
  ASSERT_TRUE(document.EnterElement());
  const char* order[] = {"b", "c", "d"};
  for (const char* name : order) {
    EXPECT_TRUE(document.FindElement(name)) << name;
  }
  EXPECT_FALSE(document.FindElement());
  // The unended element gets its end tag when a child is added.
  document.ResetMainPosition();
  ASSERT_TRUE(document.FindElement("b"));
  ASSERT_TRUE(document.AddElement("n", {}, support::kInsertAsChild));
  // The end tag goes right after the new child and before c, so c and d stay b's siblings.
  EXPECT_EQ(document.GetDocument(), "<a><b>\r\n<n/>\r\n</b><c/><d></d></a>");
  EXPECT_TRUE(XmlDocument(document.GetDocument()).IsDocumentWellFormed());
}

// Text whose index must be built in steps linear in its length: before, each lone end tag
// compared itself with every open tag, and a subtree was walked again for each ancestor that a
// later end tag closed as unended.
TEST(XmlDocumentTest, HostileNestingIsIndexedInLinearSteps) {
  // Builds "<r>" followed by count open tags and count end tags that never match them. With 2000
  // each of "a" and "b" that is 3 + 6000 + 8000 = 14003 bytes.
  const auto loneEndTags = [](int count, const std::string& open, const std::string& end) {
    std::string text = "<r>";
    for (int i = 0; i < count; ++i) {
      text += "<" + open + ">";
    }
    for (int i = 0; i < count; ++i) {
      text += "</" + end + ">";
    }
    return text;
  };
  // <r1><q1>...<rN><qN> a subtree </rN>...</r1>: each end tag closes the q inside it as
  // unended, which moves the subtree holding everything deeper one level up.
  const auto unendedLadder = [](int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      text += "<r" + std::to_string(i) + "><q" + std::to_string(i) + ">";
    }
    text += "<b>";
    for (int i = 0; i < count; ++i) {
      text += "<c/>";
    }
    text += "</b>";
    for (int i = count; i >= 1; --i) {
      text += "</r" + std::to_string(i) + ">";
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reportPart;
  };
  const Case cases[] = {
      {"lone end tags", loneEndTags(2000, "a", "b"), "<lone_end_tag tagname=\"b\""},
      {"lone end tags that share a name up to a bracket", loneEndTags(2000, "a[x]", "a[y]"),
       "<lone_end_tag tagname=\"a[y]\""},
      {"unended ladder", unendedLadder(1000), "<unended_start_tag tagname=\"q1000\""},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    XmlDocument document(item.text);
    EXPECT_FALSE(document.IsDocumentWellFormed());
    EXPECT_NE(document.GetReport().find(item.reportPart), std::string::npos)
        << document.GetReport();
    // The step budget is twice the text length, 28006 for the first text above.
    EXPECT_LE(document.GetIndexSteps(), 2 * item.text.size());
  }
  // The ladder's elements still end up where an unended element puts them: every q is followed
  // by what it held, and the subtree keeps its children.
  XmlDocument ladder(unendedLadder(3));
  ASSERT_TRUE(ladder.FindElement("r1"));
  ASSERT_TRUE(ladder.EnterElement());
  ASSERT_TRUE(ladder.FindElement("q1"));
  ASSERT_TRUE(ladder.FindElement("r2"));
  ASSERT_TRUE(ladder.EnterElement());
  ASSERT_TRUE(ladder.FindElement("q2"));
  ASSERT_TRUE(ladder.FindElement("r3"));
  ASSERT_TRUE(ladder.EnterElement());
  ASSERT_TRUE(ladder.FindElement("q3"));
  // Each q was unended, so what followed it, the next r, sits beside it rather than inside it.
  // After q3 come b and nothing else.
  ASSERT_TRUE(ladder.FindElement("b"));
  EXPECT_FALSE(ladder.FindElement());
  ASSERT_TRUE(ladder.EnterElement());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ladder.FindElement("c")) << i;
  }
  EXPECT_FALSE(ladder.FindElement());
}

TEST(XmlDocumentTest, EndTagsMatchTheInnermostOpenTagOfTheirName) {
  struct Case {
    const char* text;
    const char* event;
    const char* tagName;
    std::size_t offset;
    std::size_t offset2;  // 0: the entry has none
  };
  const Case cases[] = {
      // A bracket in the end tag's name ends the part that has to match.
      {"<r><a><b></a[1]></r>", "unended_start_tag", "b", 6, 10},
      {"<r><a[1]><b></a[1]></r>", "unended_start_tag", "b", 9, 13},
      {"<r><a[1]></a[2]></r>", "lone_end_tag", "a[2]", 9, 0},
      {"<r><a></ab></r>", "lone_end_tag", "ab", 6, 0},
      {"<r><A></a></r>", "lone_end_tag", "a", 6, 0},
      {"<r><a><b><c></a></r>", "unended_start_tag", "b", 6, 13},
  };
  // Deep inside other elements the open names are counted rather than compared one by one;
  // both ways must agree.
  for (const int wrappers : {0, 40}) {
    std::string before;
    std::string after;
    for (int i = 0; i < wrappers; ++i) {
      before += "<w>";
      after += "</w>";
    }
    for (const Case& item : cases) {
      SCOPED_TRACE(before + item.text);
      // Each wrapper shifts every offset by three bytes, 120 for forty wrappers, and the expected
      // text adds that back.
      XmlDocument document(before + item.text + after);
      std::string expected = std::string("<") + item.event + " tagname=\"" + item.tagName +
                             "\" offset=\"" + std::to_string(before.size() + item.offset) + "\"";
      if (item.offset2 != 0) {
        expected += " offset2=\"" + std::to_string(before.size() + item.offset2) + "\"";
      }
      EXPECT_NE(document.GetReport().find(expected + "/>"), std::string::npos)
          << document.GetReport();
      // The inner mismatches must not spill outward: every wrapper still finds its own end tag.
      EXPECT_EQ(document.GetReport().find("<lone_end_tag tagname=\"w\""), std::string::npos);
    }
    // Bracketed and plain names side by side still pair up correctly.
    XmlDocument balanced(before + "<r><a[1]></a[1]><a></a></r>" + after);
    EXPECT_TRUE(balanced.IsDocumentWellFormed()) << balanced.GetReport();
  }
}

TEST(XmlDocumentTest, CdataEndIsFoundByCharacter) {
  // The trail byte of "\x81\x5D" is "]": read byte by byte, "]]>" would end the section early
  // and the "<x/>" inside it would become an element.
  const std::string text = "<r><![CDATA[\x81]]><x/>]]></r>";
  struct Case {
    uint32_t codePage;
    bool phantomElement;
  };
  // In UTF-8 0x81 is no lead byte, so there the section does end early: the positive control.
  for (const Case& item :
       {Case{936, false}, Case{950, false}, Case{932, false}, Case{65001, true}}) {
    SCOPED_TRACE(item.codePage);
    CodePageGuard codePage(item.codePage);
    // The document is built after the guard, so the CDATA scan reads the text in that code page.
    XmlDocument document(text);
    EXPECT_TRUE(document.IsDocumentWellFormed()) << document.GetReport();
    ASSERT_TRUE(document.FindElement("r"));
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(document.FindElement("x"), item.phantomElement);
  }
}

TEST(XmlDocumentTest, TwoRootsStayFindable) {
  // Two roots make the text ill-formed, but both stay in the index and can be found in order.
  XmlDocument document("<a/><b/>");
  EXPECT_FALSE(document.IsDocumentWellFormed());
  EXPECT_TRUE(document.FindElement("a"));
  EXPECT_TRUE(document.FindElement("b"));
}

TEST(XmlDocumentTest, NameMatching) {
  struct Case {
    const char* text;
    const char* name;
    bool found;
  };
  // Names match whole and with case. A search name is compared only up to a bracket or slash, so
  // "Cloth[1]" and "Cloth/x" find Cloth, but a leading slash finds nothing. An empty name matches
  // any element.
  const Case cases[] = {
      {"<r><ClothName/></r>", "Cloth", false}, {"<r><Cloth/></r>", "ClothName", false},
      {"<r><Cloth/></r>", "Cloth", true},      {"<r><Cloth/></r>", "cloth", false},
      {"<r><Cloth/></r>", "Cloth[1]", true},   {"<r><Cloth/></r>", "Cloth/x", true},
      {"<r><Cloth/></r>", "/Cloth", false},    {"<r><Cloth/></r>", "", true},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.text) + " " + testCase.name);
    XmlDocument document(testCase.text);
    ASSERT_TRUE(document.FindElement("r"));
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(document.FindElement(testCase.name), testCase.found);
  }
}

TEST(XmlDocumentTest, ChildNavigation) {
  XmlDocument document("<list><file name=\"a\"/><file name=\"b\"/></list>");
  ASSERT_TRUE(document.FindChildElement("file"));
  EXPECT_EQ(document.GetChildAttribute("name"), "a");
  // GetAttribute reads the main position rather than the child just found, so it gives empty here.
  EXPECT_EQ(document.GetAttribute("name"), "");
  ASSERT_TRUE(document.FindChildElement("file"));
  EXPECT_EQ(document.GetChildAttribute("name"), "b");
  // The failed search keeps the child position on the second file.
  EXPECT_FALSE(document.FindChildElement("file"));
  EXPECT_EQ(document.GetChildAttribute("name"), "b");
  // Entering turns the child position into the current element.
  ASSERT_TRUE(document.EnterElement());
  EXPECT_EQ(document.GetAttribute("name"), "b");
  // Entering a file that has no children still succeeds, and then there is nothing to find.
  EXPECT_TRUE(document.EnterElement());
  EXPECT_FALSE(document.FindElement());
}

TEST(XmlDocumentTest, FailedNavigationLeavesThePosition) {
  XmlDocument document("<r><a x=\"1\"/><b/></r>");
  // Nothing is current yet and the cursor is at the top level, so both moves fail.
  EXPECT_FALSE(document.EnterElement());
  EXPECT_FALSE(document.LeaveElement());
  ASSERT_TRUE(document.FindElement("r"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.FindElement("a"));
  // A failed search keeps a as the current element, as the attribute read shows, and
  // FindChildElement behaves the same way.
  EXPECT_FALSE(document.FindElement("zzz"));
  EXPECT_EQ(document.GetAttribute("x"), "1");
  EXPECT_FALSE(document.FindChildElement("zzz"));
  EXPECT_EQ(document.GetAttribute("x"), "1");
  XmlDocument empty;
  EXPECT_FALSE(empty.FindElement());
  // An empty document is not well-formed, yet it produces no report entries.
  EXPECT_FALSE(empty.IsDocumentWellFormed());
  EXPECT_EQ(empty.GetReport(), "");
}

TEST(XmlDocumentTest, ReportStopsGrowingPastItsLimit) {
  // Two hundred lone end tags produce far more entries than the limit allows.
  std::string text = "<r>";
  for (int i = 0; i < 200; ++i) {
    text += "</x>";
  }
  text += "</r>";
  XmlDocument document(text);
  EXPECT_FALSE(document.IsDocumentWellFormed());
  EXPECT_GT(document.GetReport().size(), support::kReportLimit);
  // Once past the limit the report stops growing, ending less than 100 bytes beyond it.
  EXPECT_LT(document.GetReport().size(), support::kReportLimit + 100);
}

// The elements as the cursor sees them: each one's "id" followed by its children in brackets.
std::string DumpLevel(XmlDocument& document) {
  std::string dump;
  while (document.FindElement()) {
    dump += document.GetAttribute("id") + "=" + document.GetAttribute("v");
    // Entering and leaving around the recursion puts the cursor back on this element, so the loop
    // continues with its next sibling.
    EXPECT_TRUE(document.EnterElement());
    const std::string children = DumpLevel(document);
    EXPECT_TRUE(document.LeaveElement());
    if (!children.empty()) {
      dump += "[" + children + "]";
    }
    dump += ";";
  }
  return dump;
}

std::string Dump(XmlDocument& document) {
  // The dump starts from the top level, whatever the cursor held before.
  document.ResetPosition();
  return DumpLevel(document);
}

TEST(XmlDocumentTest, RandomEditsKeepTheIndexInStepWithTheText) {
  const uint32_t flagChoices[] = {0,
                                  support::kInsertBefore,
                                  support::kInsertAsChild,
                                  support::kInsertNoLineBreaks,
                                  support::kInsertEmptyTagWithBlank,
                                  support::kInsertAsChild | support::kInsertBefore,
                                  support::kInsertValueAsCdata};
  const char* values[] = {"", "plain", "a<b>&\"c'", "]]>", "\xBD\xA3"};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    XmlDocument document("<root>\r\n<e id=\"0\"/>\r\n</root>");
    int nextId = 1;
    for (int step = 0; step < 200; ++step) {
      // Of the seven outcomes, two add an element, three move the cursor, one sets an attribute
      // and one removes half the time. Results are ignored, since only the final agreement between
      // text and index is checked.
      switch (random() % 7) {
        case 0:
          document.FindElement();
          break;
        case 1:
          document.EnterElement();
          break;
        case 2:
          document.LeaveElement();
          break;
        case 3:
        case 4: {
          const uint32_t flags = flagChoices[random() % std::size(flagChoices)];
          // A third of the added elements carry text content.
          const std::string value = random() % 3 == 0 ? "text" : "";
          if (document.AddElement("e", value, flags)) {
            const bool asChild = (flags & support::kInsertAsChild) != 0;
            // In child mode the new element is the child position; entering makes it current.
            if (asChild) {
              ASSERT_TRUE(document.EnterElement());
            }
            ASSERT_TRUE(document.SetAttribute("id", std::to_string(nextId++)));
          }
          break;
        }
        case 5:
          // Only the element with id 0 is shielded from these edits.
          if (document.GetAttribute("id") != "0") {
            document.SetAttribute("v", values[random() % std::size(values)]);
          }
          break;
        default:
          if (document.GetAttribute("id") != "0" && random() % 2 == 0) {
            document.RemoveElement();
          }
          break;
      }
    }
    XmlDocument reparsed(document.GetDocument());
    // Reparsing the final text must give the same well-formedness and the same tree as the edited
    // index.
    EXPECT_EQ(reparsed.IsDocumentWellFormed(), document.IsDocumentWellFormed())
        << reparsed.GetReport();
    EXPECT_EQ(Dump(document), Dump(reparsed)) << document.GetDocument();
  }
}

}  // namespace
