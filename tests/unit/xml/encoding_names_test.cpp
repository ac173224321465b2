/*
 * Checks the encoding-name helpers: CodePageFromName maps a name to a code page number,
 * EncodingNameBucket returns the table bucket that a name falls in, EncodingsDiffer compares two
 * names, and FindDeclaredEncoding reads the encoding named in an XML declaration or an HTML meta
 * tag. Names are matched regardless of letter case. Unknown names give kUnknownCodePage, and the
 * empty name gives 0.
 */
#include "support/xml/encoding_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "support/xml/declared_encoding.h"

namespace {

TEST(EncodingNamesTest, TellingRowsOfTheNameTable) {
  struct Case {
    const char* name;
    int32_t codePage;
  };
  const Case cases[] = {
      {"gbk", 936},
      {"gb2312", 936},
      {"cp936", 936},
      {"gb_2312-80", 936},
      {"GB2312", 936},
      {"utf-8", 65001},
      {"UTF-8", 65001},
      {"utf8", 65001},
      {"unicode-1-1-utf-8", 65001},
      {"cp65001", 65001},
      {"utf-16", 1200},
      {"utf-16le", 1200},
      {"unicode", 1200},
      {"ucs-2", 1200},
      {"utf-16be", 1201},
      {"unicodefffe", 1201},
      {"utf-32", 12000},
      {"utf32", 12000},
      {"us-ascii", 20127},
      {"ascii", 20127},
      {"iso-8859-1", 28591},
      {"latin1", 28591},
      {"big5", 950},
      {"shift_jis", 932},
      {"gb18030", 54936},
      {"windows-1252", 1252},
      {"", 0},
      {"UTF-32", support::kCodePageUtf32Marker},
      {"UTF-32BE", support::kCodePageUtf32Marker},
      {"gbk2", support::kUnknownCodePage},
      {"kbg", support::kUnknownCodePage},
      {"utf-9", support::kUnknownCodePage},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(support::CodePageFromName(testCase.name), testCase.codePage);
  }
  // Names of 99 letters and "gbk" padded with spaces to 100 characters both give no match.
  EXPECT_EQ(support::CodePageFromName(std::string(99, 'a')), support::kUnknownCodePage);
  EXPECT_EQ(support::CodePageFromName("gbk" + std::string(97, ' ')), support::kUnknownCodePage);
}

TEST(EncodingNamesTest, GbkBucketHoldsOnlyGbkAndCp65001) {
  EXPECT_EQ(support::EncodingNameBucket("gbk"), "0300936gbk0765001cp65001");
  // An upper-case name must land in the same bucket as its lower-case spelling.
  EXPECT_EQ(support::EncodingNameBucket("CP65001"), "0300936gbk0765001cp65001");
}

TEST(EncodingNamesTest, EncodingsDifferOnlyWhenBothAreKnown) {
  const uint32_t saved = platform::GetSystemCodePage();
  // With the system code page set to 936, the empty name stands for it: "gb2312" against "" is
  // equal and "UTF-8" against "" differs. The old code page is put back at the end by hand rather
  // than by a guard.
  platform::SetSystemCodePage(936);
  struct Case {
    const char* first;
    const char* second;
    bool differ;
  };
  const Case cases[] = {
      {"gb2312", "", false},    {"GBK", "cp936", false}, {"UTF-8", "", true},
      {"utf-8", "utf8", false}, {"no-such", "", false},  {"", "no-such", false},
      {"", "", false},          {"big5", "gbk", true},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.first) + "/" + testCase.second);
    EXPECT_EQ(support::EncodingsDiffer(testCase.first, testCase.second), testCase.differ);
  }
  platform::SetSystemCodePage(saved);
}

TEST(EncodingNamesTest, DeclaredEncodings) {
  struct Case {
    const char* text;
    const char* encoding;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>", "UTF-8"},
      {"<?XML VERSION='1.0' ENCODING='gb2312'?><a/>", "gb2312"},
      {"<?xml version=\"1.0\" encoding=\"a&amp;b\"?>", "a&amp;b"},
      {"<?xml version=\"1.0\"?><a/>", ""},
      {"<a/>", ""},
      {" <?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"", ""},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
       "</head></html>",
       "gb2312"},
      {"<!DOCTYPE html><HTML><HEAD><META HTTP-EQUIV=content-type CONTENT=\"text/html;"
       "charset = big5\"></HEAD>",
       "big5"},
      {"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", ""},
      {"<html><meta content=\"charset=gbk\">", ""},
      {"<body><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", ""},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    EXPECT_EQ(support::FindDeclaredEncoding(testCase.text), testCase.encoding);
  }
}

}  // namespace
