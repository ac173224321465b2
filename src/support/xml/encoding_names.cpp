/*
 * Maps charset names to code page numbers. The alias table is packed at compile time into one
 * character array grouped into buckets, where a name's bucket is its byte sum modulo the bucket
 * count. CodePageFromName lower-cases the ASCII letters of a name, picks its bucket and scans that
 * bucket's entries for an exact length-and-text match. EncodingsDiffer compares two names through
 * that lookup, reading an empty name as the system code page, and EncodingNameBucket exposes one
 * bucket's packed text. The packer and the reader share the entry layout of seven digits followed
 * by the name, so they must change together.
 */
#include "support/xml/encoding_names.h"

#include <array>
#include <cstddef>
#include <string>

#include "platform/code_page.h"

namespace support {

namespace {

// One alias, its lower-case name and the code page it maps to. It is read only when the packed
// table is built.
struct EncodingName {
  std::string_view name;
  int32_t codePage;
};

// The charset names and aliases Windows associates with its code pages, in lower case.
constexpr EncodingName kEncodingNames[] = {
    {"gbk", 936},
    {"gb2312", 936},
    {"cp936", 936},
    {"gb_2312-80", 936},
    {"chinese", 936},
    {"cn-gb", 936},
    {"csgb2312", 936},
    {"csgb231280", 936},
    {"csiso58gb231280", 936},
    {"gb231280", 936},
    {"gb2312-80", 936},
    {"iso-ir-58", 936},
    {"euc-cn", 936},
    {"x-euc-cn", 936},
    {"utf-8", 65001},
    {"utf8", 65001},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-8", 65001},
    {"x-unicode-1-1-utf-8", 65001},
    {"x-unicode-2-0-utf-8", 65001},
    {"cp65001", 65001},
    {"utf-7", 65000},
    {"csunicode11utf7", 65000},
    {"unicode-1-1-utf-7", 65000},
    {"unicode-2-0-utf-7", 65000},
    {"x-unicode-1-1-utf-7", 65000},
    {"x-unicode-2-0-utf-7", 65000},
    {"utf-16", 1200},
    {"utf-16le", 1200},
    {"unicode", 1200},
    {"ucs-2", 1200},
    {"iso-10646-ucs-2", 1200},
    {"utf-16be", 1201},
    {"unicodefffe", 1201},
    {"utf-32", 12000},
    {"utf32", 12000},
    {"utf-32le", 12000},
    {"utf-32be", 12001},
    {"us-ascii", 20127},
    {"ascii", 20127},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"cp367", 20127},
    {"csascii", 20127},
    {"ibm367", 20127},
    {"iso-ir-6", 20127},
    {"iso646-us", 20127},
    {"iso_646.irv:1991", 20127},
    {"us", 20127},
    {"iso-8859-1", 28591},
    {"latin1", 28591},
    {"cp819", 28591},
    {"csisolatin1", 28591},
    {"ibm819", 28591},
    {"iso-ir-100", 28591},
    {"iso8859-1", 28591},
    {"iso_8859-1", 28591},
    {"iso_8859-1:1987", 28591},
    {"l1", 28591},
    {"iso-8859-2", 28592},
    {"latin2", 28592},
    {"csisolatin2", 28592},
    {"iso-ir-101", 28592},
    {"iso8859-2", 28592},
    {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592},
    {"l2", 28592},
    {"iso-8859-3", 28593},
    {"latin3", 28593},
    {"csisolatin3", 28593},
    {"iso-ir-109", 28593},
    {"iso_8859-3", 28593},
    {"iso_8859-3:1988", 28593},
    {"l3", 28593},
    {"iso-8859-4", 28594},
    {"latin4", 28594},
    {"csisolatin4", 28594},
    {"iso-ir-110", 28594},
    {"iso_8859-4", 28594},
    {"iso_8859-4:1988", 28594},
    {"l4", 28594},
    {"iso-8859-5", 28595},
    {"cyrillic", 28595},
    {"csisolatincyrillic", 28595},
    {"iso-ir-144", 28595},
    {"iso_8859-5", 28595},
    {"iso_8859-5:1988", 28595},
    {"iso-8859-6", 28596},
    {"arabic", 28596},
    {"csisolatinarabic", 28596},
    {"ecma-114", 28596},
    {"iso-ir-127", 28596},
    {"iso_8859-6", 28596},
    {"iso_8859-6:1987", 28596},
    {"iso-8859-7", 28597},
    {"greek", 28597},
    {"csisolatingreek", 28597},
    {"ecma-118", 28597},
    {"elot_928", 28597},
    {"greek8", 28597},
    {"iso-ir-126", 28597},
    {"iso_8859-7", 28597},
    {"iso_8859-7:1987", 28597},
    {"iso-8859-8", 28598},
    {"hebrew", 28598},
    {"csisolatinhebrew", 28598},
    {"iso-ir-138", 28598},
    {"iso_8859-8", 28598},
    {"iso_8859-8:1988", 28598},
    {"logical", 28598},
    {"visual", 28598},
    {"iso-8859-8-i", 38598},
    {"iso_8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"latin5", 28599},
    {"csisolatin5", 28599},
    {"iso-ir-148", 28599},
    {"iso_8859-9", 28599},
    {"iso_8859-9:1989", 28599},
    {"l5", 28599},
    {"iso-8859-13", 28603},
    {"iso_8859-13", 28603},
    {"iso-8859-15", 28605},
    {"latin9", 28605},
    {"csisolatin9", 28605},
    {"iso_8859-15", 28605},
    {"l9", 28605},
    {"windows-874", 874},
    {"tis-620", 874},
    {"dos-874", 874},
    {"iso-8859-11", 874},
    {"cp874", 874},
    {"x-cp874", 874},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"cn-big5", 950},
    {"csbig5", 950},
    {"x-x-big5", 950},
    {"cp950", 950},
    {"shift_jis", 932},
    {"shift-jis", 932},
    {"csshiftjis", 932},
    {"cswindows31j", 932},
    {"ms_kanji", 932},
    {"sjis", 932},
    {"x-ms-cp932", 932},
    {"x-sjis", 932},
    {"cp932", 932},
    {"windows-31j", 932},
    {"ks_c_5601-1987", 949},
    {"korean", 949},
    {"csksc56011987", 949},
    {"iso-ir-149", 949},
    {"ks-c-5601", 949},
    {"ks-c5601", 949},
    {"ks_c_5601", 949},
    {"ks_c_5601-1989", 949},
    {"ks_c_5601_1987", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"cp949", 949},
    {"johab", 1361},
    {"gb18030", 54936},
    {"hz-gb-2312", 52936},
    {"iso-2022-jp", 50220},
    {"csiso2022jp", 50221},
    {"_iso-2022-jp$esc", 50221},
    {"_iso-2022-jp$sio", 50222},
    {"iso-2022-kr", 50225},
    {"csiso2022kr", 50225},
    {"iso-2022-kr-7", 50225},
    {"iso-2022-kr-7bit", 50225},
    {"euc-jp", 51932},
    {"cseucpkdfmtjapanese", 51932},
    {"extended_unix_code_packed_format_for_japanese", 51932},
    {"iso-2022-jpeuc", 51932},
    {"x-euc", 51932},
    {"x-euc-jp", 51932},
    {"euc-kr", 51949},
    {"cseuckr", 51949},
    {"iso-2022-kr-8", 51949},
    {"iso-2022-kr-8bit", 51949},
    {"_autodetect", 50932},
    {"_autodetect_all", 50001},
    {"_autodetect_kr", 50949},
    {"koi8-r", 20866},
    {"cskoi8r", 20866},
    {"koi", 20866},
    {"koi8", 20866},
    {"koi8r", 20866},
    {"koi8-u", 21866},
    {"koi8-ru", 21866},
    {"macintosh", 10000},
    {"x-mac-roman", 10000},
    {"x-mac-japanese", 10001},
    {"windows-1250", 1250},
    {"x-cp1250", 1250},
    {"cp1250", 1250},
    {"windows-1251", 1251},
    {"x-cp1251", 1251},
    {"cp1251", 1251},
    {"windows-1252", 1252},
    {"x-cp1252", 1252},
    {"cp1252", 1252},
    {"x-ansi", 1252},
    {"windows-1253", 1253},
    {"x-cp1253", 1253},
    {"cp1253", 1253},
    {"windows-1254", 1254},
    {"x-cp1254", 1254},
    {"cp1254", 1254},
    {"windows-1255", 1255},
    {"x-cp1255", 1255},
    {"cp1255", 1255},
    {"windows-1256", 1256},
    {"x-cp1256", 1256},
    {"cp1256", 1256},
    {"windows-1257", 1257},
    {"x-cp1257", 1257},
    {"cp1257", 1257},
    {"windows-1258", 1258},
    {"x-cp1258", 1258},
    {"cp1258", 1258},
    {"asmo-708", 708},
    {"dos-720", 720},
    {"dos-862", 862},
    {"cp862", 862},
    {"ibm862", 862},
    {"ibm437", 437},
    {"cp437", 437},
    {"437", 437},
    {"cspc8codepage437", 437},
    {"ibm737", 737},
    {"cp737", 737},
    {"ibm775", 775},
    {"cp775", 775},
    {"ibm850", 850},
    {"cp850", 850},
    {"ibm852", 852},
    {"cp852", 852},
    {"ibm855", 855},
    {"cp855", 855},
    {"ibm857", 857},
    {"cp857", 857},
    {"ibm00858", 858},
    {"ccsid00858", 858},
    {"cp00858", 858},
    {"cp858", 858},
    {"pc-multilingual-850+euro", 858},
    {"ibm860", 860},
    {"cp860", 860},
    {"ibm861", 861},
    {"cp861", 861},
    {"ibm863", 863},
    {"cp863", 863},
    {"ibm864", 864},
    {"cp864", 864},
    {"ibm865", 865},
    {"cp865", 865},
    {"cp866", 866},
    {"ibm866", 866},
    {"ibm869", 869},
    {"cp869", 869},
    {"ibm037", 37},
    {"cp037", 37},
    {"csibm037", 37},
    {"ebcdic-cp-us", 37},
    {"ebcdic-cp-ca", 37},
    {"ibm500", 500},
    {"cp500", 500},
    {"csibm500", 500},
    {"ebcdic-cp-be", 500},
    {"ebcdic-cp-ch", 500},
    {"ibm870", 870},
    {"cp870", 870},
    {"cp875", 875},
    {"ibm1026", 1026},
    {"cp1026", 1026},
    {"csibm1026", 1026},
    {"ibm01047", 1047},
    {"ibm01140", 1140},
    {"ccsid01140", 1140},
    {"cp01140", 1140},
    {"ibm01141", 1141},
    {"ccsid01141", 1141},
    {"cp01141", 1141},
    {"ibm01142", 1142},
    {"ccsid01142", 1142},
    {"cp01142", 1142},
    {"ibm01143", 1143},
    {"ccsid01143", 1143},
    {"cp01143", 1143},
    {"ibm01144", 1144},
    {"ccsid01144", 1144},
    {"cp01144", 1144},
    {"ibm01145", 1145},
    {"ccsid01145", 1145},
    {"cp01145", 1145},
    {"ibm01146", 1146},
    {"ccsid01146", 1146},
    {"ibm01147", 1147},
    {"ccsid01147", 1147},
    {"cp01147", 1147},
    {"ibm01148", 1148},
    {"ccsid01148", 1148},
    {"cp01148", 1148},
    {"ibm01149", 1149},
    {"cp01149", 1149},
    {"ibm273", 20273},
    {"cp273", 20273},
    {"csibm273", 20273},
    {"ibm277", 20277},
    {"csibm277", 20277},
    {"ibm278", 20278},
    {"cp278", 20278},
    {"csibm278", 20278},
    {"ibm280", 20280},
    {"cp280", 20280},
    {"csibm280", 20280},
    {"ibm284", 20284},
    {"cp284", 20284},
    {"csibm284", 20284},
    {"ibm285", 20285},
    {"cp285", 20285},
    {"csibm285", 20285},
    {"ibm290", 20290},
    {"cp290", 20290},
    {"ibm297", 20297},
    {"cp297", 20297},
    {"csibm297", 20297},
    {"ibm420", 20420},
    {"cp420", 20420},
    {"ibm423", 20423},
    {"cp423", 20423},
    {"ibm424", 20424},
    {"cp424", 20424},
    {"csibm424", 20424},
    {"ibm871", 20871},
    {"cp871", 20871},
    {"csibm871", 20871},
    {"ibm880", 20880},
    {"cp880", 20880},
    {"ibm905", 20905},
    {"cp905", 20905},
    {"ibm00924", 20924},
    {"cp00924", 20924},
    {"ibm-thai", 20838},
    {"x-ebcdic-koreanextended", 20833},
    {"cp1025", 21025},
    {"x-ia5", 20105},
    {"irv", 20105},
    {"x-ia5-german", 20106},
    {"german", 20106},
    {"x-ia5-swedish", 20107},
    {"swedish", 20107},
    {"sen_850200_b", 20107},
    {"x-ia5-norwegian", 20108},
    {"norwegian", 20108},
    {"ns_4551-1", 20108},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-cp50227", 50227},
    {"cp50227", 50227},
    {"x-europa", 29001},
    {"x-user-defined", 50000},
};

// Modulus of the byte-sum hash. Names whose sums leave the same remainder share a bucket and are
// told apart by the scan.
constexpr std::size_t kBucketCount = 155;
// The largest length the two-digit length field can hold, so no longer name can be in the table.
constexpr std::size_t kMaxNameLength = 99;

// Bytes are summed as unsigned, so bytes above 0x7F add positively. "gbk" sums 103 + 98 + 107 =
// 308, and 308 % 155 = 153.
constexpr std::size_t BucketOf(std::string_view name) {
  std::size_t sum = 0;
  for (const char ch : name) {
    sum += static_cast<unsigned char>(ch);
  }
  return sum % kBucketCount;
}

// Each entry takes seven digit characters plus its name, with no separator or terminator, so this
// is the exact packed size.
constexpr std::size_t PackedLength() {
  std::size_t total = 0;
  for (const EncodingName& entry : kEncodingNames) {
    total += 7 + entry.name.size();
  }
  return total;
}

struct PackedNameTable {
  // One array for all buckets, sized at compile time by PackedLength.
  std::array<char, PackedLength()> text{};
  // One more start than there are buckets, so bucket b spans bucketStart[b] to bucketStart[b + 1]
  // and the last bucket needs no special case.
  std::array<std::size_t, kBucketCount + 1> bucketStart{};

  constexpr std::string_view Bucket(std::size_t bucket) const {
    return std::string_view(text.data() + bucketStart[bucket],
                            bucketStart[bucket + 1] - bucketStart[bucket]);
  }
};

// Each bucket is one text of entries: two digits of name length, five of code page, the name.
constexpr PackedNameTable PackNameTable() {
  // Runs at compile time. A first pass sizes each bucket, prefix sums turn sizes into starts, and
  // a second pass writes each entry at its bucket's cursor.
  PackedNameTable table;
  std::array<std::size_t, kBucketCount> bucketLength{};
  for (const EncodingName& entry : kEncodingNames) {
    bucketLength[BucketOf(entry.name)] += 7 + entry.name.size();
  }
  std::array<std::size_t, kBucketCount> fill{};
  std::size_t start = 0;
  // Buckets lie in index order. An empty bucket gets the same start as the next one and a length
  // of zero.
  for (std::size_t bucket = 0; bucket < kBucketCount; ++bucket) {
    table.bucketStart[bucket] = start;
    fill[bucket] = start;
    start += bucketLength[bucket];
  }
  table.bucketStart[kBucketCount] = start;
  // Within a bucket, entries keep their order from kEncodingNames, so a lookup meets them in that
  // order.
  for (const EncodingName& entry : kEncodingNames) {
    std::size_t& pos = fill[BucketOf(entry.name)];
    const std::size_t length = entry.name.size();
    // A length of 3 is written "03". Two digits require names shorter than 100 characters.
    table.text[pos++] = static_cast<char>('0' + length / 10);
    table.text[pos++] = static_cast<char>('0' + length % 10);
    // Writes five digits from the ten-thousands down, so 936 becomes "00936" and 65001 stays
    // "65001". Code pages must fit in five digits.
    for (int32_t divisor = 10000; divisor > 0; divisor /= 10) {
      table.text[pos++] = static_cast<char>('0' + entry.codePage / divisor % 10);
    }
    for (const char ch : entry.name) {
      table.text[pos++] = ch;
    }
  }
  return table;
}

// constexpr, so the compiler builds the whole table and nothing is built at start-up.
constexpr PackedNameTable kNameTable = PackNameTable();

// Checks layout and hash together. "gbk" (308) and "cp65001" (463) both leave 153 modulo 155,
// giving "03" "00936" "gbk" followed by "07" "65001" "cp65001".
static_assert(kNameTable.Bucket(BucketOf("gbk")) == "0300936gbk0765001cp65001",
              "the bucket of gbk holds gbk and cp65001 only");

// Only A to Z change; every other byte, including non-ASCII ones, is kept as it is.
std::string LowerAsciiName(std::string_view name) {
  std::string lower(name);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch + 32);
    }
  }
  return lower;
}

// Expects decimal digits only, since it reads just the digit fields the packer wrote.
int ParseDigits(std::string_view digits) {
  int value = 0;
  for (const char ch : digits) {
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

// The raw packed text of the bucket the name falls in, after ASCII lower-casing. No length limit
// is applied here.
std::string_view EncodingNameBucket(std::string_view name) {
  return kNameTable.Bucket(BucketOf(LowerAsciiName(name)));
}

int32_t CodePageFromName(std::string_view name) {
  // An empty name gives 0, which EncodingsDiffer reads as the system code page.
  if (name.empty()) {
    return 0;
  }
  // The prefix test is case-sensitive and runs before lower-casing. "UTF-32BE" gives the marker,
  // while "utf-32be" is looked up in the table.
  if (name.starts_with("UTF-32")) {
    return kCodePageUtf32Marker;
  }
  // Rejected before lowering, so an overlong name is never copied.
  if (name.size() > kMaxNameLength) {
    return kUnknownCodePage;
  }
  const std::string lower = LowerAsciiName(name);
  std::string_view bucket = kNameTable.Bucket(BucketOf(lower));
  // A bucket holds only whole entries, so at least seven characters remain whenever another entry
  // starts. An empty bucket skips the loop.
  while (bucket.size() >= 7) {
    const auto length = static_cast<std::size_t>(ParseDigits(bucket.substr(0, 2)));
    // The length is compared first, so the text comparison runs only on names that could match.
    if (length == lower.size() && bucket.substr(7, length) == lower) {
      return ParseDigits(bucket.substr(2, 5));
    }
    // Moves past the seven digits and the name to the next entry's length field.
    bucket.remove_prefix(7 + length);
  }
  return kUnknownCodePage;
}

bool EncodingsDiffer(std::string_view first, std::string_view second) {
  int32_t firstPage = CodePageFromName(first);
  int32_t secondPage = CodePageFromName(second);
  // An unknown name on either side counts as no difference.
  if (firstPage == kUnknownCodePage || secondPage == kUnknownCodePage) {
    return false;
  }
  const auto system = static_cast<int32_t>(platform::GetSystemCodePage());
  // Empty names stand for the system code page, so "" and a name that maps to the system code page
  // compare equal.
  firstPage = firstPage == 0 ? system : firstPage;
  secondPage = secondPage == 0 ? system : secondPage;
  return firstPage != secondPage;
}

}  // namespace support
