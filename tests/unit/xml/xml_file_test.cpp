/*
 * Tests how document files are read and written. ReadDocumentFile picks an encoding from a byte
 * order mark, a declaration or a UTF-8 check, and returns the text in the system code page with
 * zero units removed. It records its steps in a report and the mark in flags, and
 * WriteDocumentFile uses those flags to restore the mark and the encoding. XmlDocument's LoadFile
 * and SaveFile wrap the two and carry the flags from one to the other. Each test picks its system
 * code page and works in its own folder.
 */
#include "support/xml/xml_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "support/temp_folder.h"
#include "support/xml/xml_document.h"

namespace {

using support::XmlDocument;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// "剑灵" in code page 936, UTF-8 and UTF-16.
constexpr std::string_view kNameGbk = "\xBD\xA3\xC1\xE9";
constexpr std::string_view kNameUtf8 = "\xE5\x89\x91\xE7\x81\xB5";
constexpr std::string_view kNameUtf16Le = "\x51\x52\x75\x70";
constexpr std::string_view kNameUtf16Be = "\x52\x51\x70\x75";

// Turns ASCII into UTF-16 by pairing each byte with a zero byte, placed first for big-endian; only
// ASCII comes out right.
std::string Widen(std::string_view ascii, bool bigEndian) {
  std::string out;
  for (const char ch : ascii) {
    out += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
  }
  return out;
}

// Each test runs under the system code page it chooses and restores the one it found.
class XmlFileTest : public ::testing::Test {
 protected:
  // TearDown runs even when an ASSERT ends a test early, so later tests see the code page they
  // started with.
  void SetUp() override { saved_ = platform::GetSystemCodePage(); }
  void TearDown() override { platform::SetSystemCodePage(saved_); }

  TempFolder folder_;

 private:
  uint32_t saved_ = 0;
};

TEST_F(XmlFileTest, StateFileUnderCodePage936IsUtf8OnDiskAndGbkInMemory) {
  platform::SetSystemCodePage(936);
  const std::string path = folder_ / "usedcloth.data";
  XmlDocument document;
  document.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  ASSERT_TRUE(document.AddElement("CONFIG"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.AddElement("DownloadList"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.AddElement("Cloth"));
  ASSERT_TRUE(document.SetAttribute("Name", kNameGbk));
  // Under 936 the document text is GBK bytes while the declaration says UTF-8, so SaveFile
  // converts from the system code page, which the report shows as an empty encoding name.
  ASSERT_TRUE(document.SaveFile(path));
  const std::string inMemory = document.GetDocument();

  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n<Cloth Name=\"" +
      std::string(kNameUtf8) + "\"/>\r\n</DownloadList>\r\n</CONFIG>\r\n";
  EXPECT_EQ(ReadBytes(path), utf8);
  EXPECT_NE(document.GetReport().find("<converted_from encoding=\"\""), std::string::npos);

  XmlDocument loaded;
  ASSERT_TRUE(loaded.LoadFile(path));
  EXPECT_EQ(loaded.GetDocument(), inMemory);
  // The report gives the UTF-8 length read, then the length after conversion to the system code
  // page. The second is two bytes shorter, because the name takes four bytes instead of six.
  EXPECT_EQ(loaded.GetReport(), "<read encoding=\"UTF-8\" length=\"" + std::to_string(utf8.size()) +
                                    "\"/><converted_to encoding=\"\" length=\"" +
                                    std::to_string(inMemory.size()) + "\"/>");
  ASSERT_TRUE(loaded.FindElement("CONFIG"));
  ASSERT_TRUE(loaded.EnterElement());
  ASSERT_TRUE(loaded.FindElement("DownloadList"));
  ASSERT_TRUE(loaded.EnterElement());
  ASSERT_TRUE(loaded.FindElement("Cloth"));
  EXPECT_EQ(loaded.GetAttribute("Name"), kNameGbk);
  // Saving the loaded copy gives back the same bytes.
  ASSERT_TRUE(loaded.SaveFile(path));
  EXPECT_EQ(ReadBytes(path), utf8);
}

TEST_F(XmlFileTest, ByteOrderMarksSurviveARoundTrip) {
  struct Case {
    const char* label;
    std::string bytes;
    uint32_t flag;
  };
  const std::string body = "<?xml version=\"1.0\"?>\r\n<r a=\"x\"/>\r\n";
  // The body is ASCII, so only the mark and the byte order differ between cases, whatever the code
  // page.
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" + body, support::kDocumentUtf8BomFile},
      {"UTF-16LE", "\xFF\xFE" + Widen(body, false), support::kDocumentUtf16LeFile},
      {"UTF-16BE", std::string("\xFE\xFF") + Widen(body, true), support::kDocumentUtf16BeFile},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    const std::string path = folder_ / "marked.xml";
    WriteBytes(path, testCase.bytes);
    std::string text;
    std::string report;
    uint32_t flags = 0;
    // The mark is stripped from the text and recorded in flags, and the report opens with a bom
    // entry.
    ASSERT_TRUE(support::ReadDocumentFile(path, text, &report, &flags));
    EXPECT_EQ(text, body);
    EXPECT_EQ(flags, testCase.flag);
    EXPECT_EQ(report.rfind("<bom/><read encoding=\"", 0), 0u) << report;
    // Passing the flags back makes the writer restore the mark and the byte order, so the file
    // comes out byte for byte as it was read.
    ASSERT_TRUE(support::WriteDocumentFile(path, text, &report, &flags));
    EXPECT_EQ(ReadBytes(path), testCase.bytes);
    EXPECT_EQ(flags, testCase.flag);
  }
}

TEST_F(XmlFileTest, MarkedFilesConvertTheirCharactersUnderCodePage936) {
  platform::SetSystemCodePage(936);
  const std::string gbkText =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><r a=\"" + std::string(kNameGbk) + "\"/>";
  const std::string head = "<?xml version=\"1.0\" encoding=\"gb2312\"?><r a=\"";
  struct Case {
    const char* label;
    std::string bytes;
  };
  const Case cases[] = {
      // The mark wins over the declaration.
      {"UTF-8", "\xEF\xBB\xBF" + head + std::string(kNameUtf8) + "\"/>"},
      {"UTF-16LE",
       "\xFF\xFE" + Widen(head, false) + std::string(kNameUtf16Le) + Widen("\"/>", false)},
      {"UTF-16BE", std::string("\xFE\xFF") + Widen(head, true) + std::string(kNameUtf16Be) +
                       Widen("\"/>", true)},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    const std::string path = folder_ / "marked.xml";
    WriteBytes(path, testCase.bytes);
    XmlDocument document;
    // LoadFile decodes by the mark, not by the gb2312 declaration, and converts to GBK in memory.
    // SaveFile then writes the original marked bytes again.
    ASSERT_TRUE(document.LoadFile(path));
    EXPECT_EQ(document.GetDocument(), gbkText);
    ASSERT_TRUE(document.SaveFile(path));
    EXPECT_EQ(ReadBytes(path), testCase.bytes);
  }
}

TEST_F(XmlFileTest, TextsWithoutMarkOrDeclaration) {
  platform::SetSystemCodePage(936);
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
    const char* report;
  };
  // With no mark or declaration the bytes are tested as UTF-8. In the first case they pass and are
  // converted, 11 bytes read becoming 9. The GBK bytes fail and are kept as the system code page,
  // shown as an empty name. Plain ASCII passes with nothing to convert. The zero byte is dropped
  // and counted, and each report ends with utf8_detection.
  const Case cases[] = {
      {"UTF-8 detected", "name " + std::string(kNameUtf8), "name " + std::string(kNameGbk),
       "<read encoding=\"UTF-8\" length=\"11\"/><converted_to encoding=\"\" length=\"9\"/>"
       "<utf8_detection/>"},
      {"code page 936 kept", "name " + std::string(kNameGbk), "name " + std::string(kNameGbk),
       "<read encoding=\"\" length=\"9\"/><utf8_detection/>"},
      {"ASCII needs no conversion", "plain", "plain",
       "<read encoding=\"UTF-8\" length=\"5\"/><utf8_detection/>"},
      {"zero bytes dropped", std::string("a\0b", 3), "ab",
       "<read encoding=\"UTF-8\" length=\"3\"/><nulls_removed count=\"1\"/><utf8_detection/>"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    const std::string path = folder_ / "plain.txt";
    WriteBytes(path, testCase.bytes);
    std::string text;
    std::string report;
    ASSERT_TRUE(support::ReadDocumentFile(path, text, &report, nullptr));
    EXPECT_EQ(text, testCase.text);
    EXPECT_EQ(report, testCase.report);
  }
}

TEST_F(XmlFileTest, DeclaredCodePageOrUnknownNameIsReadAndWrittenUnchanged) {
  platform::SetSystemCodePage(936);
  // Under 936, gb2312 and GBK leave the bytes untouched on load and save, and so does a name that
  // no converter knows.
  const char* declarations[] = {"gb2312", "GBK", "no-such-charset"};
  for (const char* encoding : declarations) {
    SCOPED_TRACE(encoding);
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
                              "\"?>\r\n<r a=\"" + std::string(kNameGbk) + "\"/>\r\n";
    const std::string path = folder_ / "declared.xml";
    WriteBytes(path, bytes);
    XmlDocument document;
    ASSERT_TRUE(document.LoadFile(path));
    EXPECT_EQ(document.GetDocument(), bytes);
    ASSERT_TRUE(document.FindElement("r"));
    EXPECT_EQ(document.GetAttribute("a"), kNameGbk);
    ASSERT_TRUE(document.SaveFile(path));
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

TEST_F(XmlFileTest, UndeclaredDocumentIsWrittenAsUtf8) {
  platform::SetSystemCodePage(936);
  const std::string path = folder_ / "undeclared.xml";
  XmlDocument document("<r a=\"" + std::string(kNameGbk) + "\"/>");
  // With no declaration the text is written as UTF-8: 6 bytes before the name, 6 for it and 3
  // after make the reported 15.
  ASSERT_TRUE(document.SaveFile(path));
  EXPECT_EQ(ReadBytes(path), "<r a=\"" + std::string(kNameUtf8) + "\"/>");
  EXPECT_NE(document.GetReport().find("<write encoding=\"UTF-8\" length=\"15\"/>"),
            std::string::npos)
      << document.GetReport();
}

TEST_F(XmlFileTest, DeclaredEncodingConvertsOnReadAndWrite) {
  // Under the default UTF-8 system code page a GBK file is converted both ways.
  platform::SetSystemCodePage(65001);
  const std::string head = "<?xml version=\"1.0\" encoding=\"gbk\"?><r a=\"";
  const std::string path = folder_ / "gbk.xml";
  WriteBytes(path, head + std::string(kNameGbk) + "\"/>");
  XmlDocument document;
  // The gbk declaration makes the load convert to UTF-8 and the save convert back to GBK.
  ASSERT_TRUE(document.LoadFile(path));
  EXPECT_EQ(document.GetDocument(), head + std::string(kNameUtf8) + "\"/>");
  ASSERT_TRUE(document.SaveFile(path));
  EXPECT_EQ(ReadBytes(path), head + std::string(kNameGbk) + "\"/>");
}

TEST_F(XmlFileTest, MissingFileReportsFileNotFound) {
  std::string text = "stale";
  std::string report;
  uint32_t flags = support::kDocumentUtf8BomFile;
  // A failed read clears the text, and the report starts with a file_error entry whose n carries
  // the platform error number.
  EXPECT_FALSE(support::ReadDocumentFile(folder_ / "missing.xml", text, &report, &flags));
  EXPECT_EQ(text, "");
  EXPECT_EQ(report.rfind("<file_error msg=\"", 0), 0u) << report;
  EXPECT_NE(report.find(" n=\"" + std::to_string(platform::kErrorFileNotFound) + "\"/>"),
            std::string::npos)
      << report;

  // A folder opens on some systems but never reads.
  text = "stale";
  EXPECT_FALSE(support::ReadDocumentFile(folder_.path(), text, &report, nullptr));
  EXPECT_EQ(text, "");
  EXPECT_EQ(report.rfind("<file_error msg=\"", 0), 0u) << report;

  XmlDocument document("<r/>");
  // A failed load empties the document, its index included, so r is no longer found.
  EXPECT_FALSE(document.LoadFile(folder_ / "missing.xml"));
  EXPECT_EQ(document.GetDocument(), "");
  EXPECT_FALSE(document.FindElement("r"));
  // Saving into a folder that does not exist fails, and the report starts with a file_error entry.
  EXPECT_FALSE(document.SaveFile(folder_ / "no-folder/x.xml"));
  EXPECT_EQ(document.GetReport().rfind("<file_error", 0), 0u) << document.GetReport();
}

TEST_F(XmlFileTest, EmptyFilesReadAsEmptyText) {
  // An empty file, and each file that holds only a mark, reads successfully as empty text with a
  // length of zero.
  const std::string cases[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const std::string path = folder_ / "empty.xml";
    WriteBytes(path, bytes);
    std::string text = "stale";
    std::string report;
    EXPECT_TRUE(support::ReadDocumentFile(path, text, &report, nullptr));
    EXPECT_EQ(text, "");
    EXPECT_NE(report.find("length=\"0\"/>"), std::string::npos) << report;
  }
  const std::string path = folder_ / "written.xml";
  XmlDocument document;
  // An empty document saves as zero bytes, yet LoadFile on that file returns false even though the
  // read itself succeeds.
  EXPECT_TRUE(document.SaveFile(path));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_FALSE(document.LoadFile(path));
}

TEST_F(XmlFileTest, BigEndianFlagOfAnEarlierFileDoesNotStick) {
  const std::string path = folder_ / "plain.xml";
  WriteBytes(path, "<r/>");
  std::string text;
  // The flags are overwritten, not merged: a big-endian flag left from an earlier file is cleared
  // when a plain file is read.
  uint32_t flags = support::kDocumentUtf16BeFile;
  ASSERT_TRUE(support::ReadDocumentFile(path, text, nullptr, &flags));
  EXPECT_EQ(text, "<r/>");
  EXPECT_EQ(flags, 0u);
}

TEST_F(XmlFileTest, ZeroUnitsOfUtf16AreDropped) {
  const std::string path = folder_ / "nulls.xml";
  // After the mark the ten bytes hold five UTF-16 units, one of them zero. The report's length
  // counts units, not bytes, and notes the one zero that was dropped.
  WriteBytes(path, std::string("\xFF\xFE<\0\0\0r\0/\0>\0", 12));
  std::string text;
  std::string report;
  ASSERT_TRUE(support::ReadDocumentFile(path, text, &report, nullptr));
  EXPECT_EQ(text, "<r/>");
  EXPECT_NE(report.find("<read encoding=\"UTF-16LE\" length=\"5\"/><nulls_removed count=\"1\"/>"),
            std::string::npos)
      << report;
}

}  // namespace
