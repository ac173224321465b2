/*
 * Holds the named character references in one constant table sorted by lower-case name, and
 * answers lookups by binary search over it. Callers fold a name to lower case before asking, so
 * "Alpha" and "alpha" reach the same place. Where the table keeps both spellings, the entry with
 * capitals sits first and is the one returned. NamedReferences exposes the same table, duplicates
 * included, to callers that walk every entry. The lookup rests on the sort order: an entry out of
 * order can make the search stop at the wrong place, so a new entry must go where std::string_view
 * comparison puts its lower-case name.
 */
#include "support/xml/named_references.h"

#include <algorithm>
#include <array>

namespace support {

namespace {

// Sorted by lower-case name; of two names that differ only in case, the one with capitals
// (named in the comment) comes first.
constexpr std::array<NamedReference, 253> kNamedReferences{{
    {"aacute", 193},                                      // Aacute
    {"aacute", 225},  {"acirc", 194},                     // Acirc
    {"acirc", 226},   {"acute", 180},    {"aelig", 198},  // AElig
    {"aelig", 230},   {"agrave", 192},                    // Agrave
    {"agrave", 224},  {"alefsym", 8501}, {"alpha", 913},  // Alpha
    {"alpha", 945},   {"amp", 38},       {"and", 8743},    {"ang", 8736},
    {"apos", 39},     {"aring", 197},                      // Aring
    {"aring", 229},   {"asymp", 8776},   {"atilde", 195},  // Atilde
    {"atilde", 227},  {"auml", 196},                       // Auml
    {"auml", 228},    {"bdquo", 8222},   {"beta", 914},    // Beta
    {"beta", 946},    {"brvbar", 166},   {"bull", 8226},   {"cap", 8745},
    {"ccedil", 199},                                                      // Ccedil
    {"ccedil", 231},  {"cedil", 184},    {"cent", 162},    {"chi", 935},  // Chi
    {"chi", 967},     {"circ", 710},     {"clubs", 9827},  {"cong", 8773},
    {"copy", 169},    {"crarr", 8629},   {"cup", 8746},    {"curren", 164},
    {"dagger", 8225},                                                        // Dagger
    {"dagger", 8224}, {"darr", 8659},                                        // dArr
    {"darr", 8595},   {"deg", 176},      {"delta", 916},                     // Delta
    {"delta", 948},   {"diams", 9830},   {"divide", 247},  {"eacute", 201},  // Eacute
    {"eacute", 233},  {"ecirc", 202},                                        // Ecirc
    {"ecirc", 234},   {"egrave", 200},                                       // Egrave
    {"egrave", 232},  {"empty", 8709},   {"emsp", 8195},   {"ensp", 8194},
    {"epsilon", 917},                                   // Epsilon
    {"epsilon", 949}, {"equiv", 8801},   {"eta", 919},  // Eta
    {"eta", 951},     {"eth", 208},                     // ETH
    {"eth", 240},     {"euml", 203},                    // Euml
    {"euml", 235},    {"euro", 8364},    {"exist", 8707},  {"fnof", 402},
    {"forall", 8704}, {"frac12", 189},   {"frac14", 188},  {"frac34", 190},
    {"frasl", 8260},  {"gamma", 915},                                        // Gamma
    {"gamma", 947},   {"ge", 8805},      {"gt", 62},       {"harr", 8660},   // hArr
    {"harr", 8596},   {"hearts", 9829},  {"hellip", 8230}, {"iacute", 205},  // Iacute
    {"iacute", 237},  {"icirc", 206},                                        // Icirc
    {"icirc", 238},   {"iexcl", 161},    {"igrave", 204},                    // Igrave
    {"igrave", 236},  {"image", 8465},   {"infin", 8734},  {"int", 8747},
    {"iota", 921},                                                          // Iota
    {"iota", 953},    {"iquest", 191},   {"isin", 8712},   {"iuml", 207},   // Iuml
    {"iuml", 239},    {"kappa", 922},                                       // Kappa
    {"kappa", 954},   {"lambda", 923},                                      // Lambda
    {"lambda", 955},  {"lang", 9001},    {"laquo", 171},   {"larr", 8656},  // lArr
    {"larr", 8592},   {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},
    {"lfloor", 8970}, {"lowast", 8727},  {"loz", 9674},    {"lrm", 8206},
    {"lsaquo", 8249}, {"lsquo", 8216},   {"lt", 60},       {"macr", 175},
    {"mdash", 8212},  {"micro", 181},    {"middot", 183},  {"minus", 8722},
    {"mu", 924},  // Mu
    {"mu", 956},      {"nabla", 8711},   {"nbsp", 160},    {"ndash", 8211},
    {"ne", 8800},     {"ni", 8715},      {"not", 172},     {"notin", 8713},
    {"nsub", 8836},   {"ntilde", 209},                    // Ntilde
    {"ntilde", 241},  {"nu", 925},                        // Nu
    {"nu", 957},      {"oacute", 211},                    // Oacute
    {"oacute", 243},  {"ocirc", 212},                     // Ocirc
    {"ocirc", 244},   {"oelig", 338},                     // OElig
    {"oelig", 339},   {"ograve", 210},                    // Ograve
    {"ograve", 242},  {"oline", 8254},   {"omega", 937},  // Omega
    {"omega", 969},   {"omicron", 927},                   // Omicron
    {"omicron", 959}, {"oplus", 8853},   {"or", 8744},     {"ordf", 170},
    {"ordm", 186},    {"oslash", 216},                   // Oslash
    {"oslash", 248},  {"otilde", 213},                   // Otilde
    {"otilde", 245},  {"otimes", 8855},  {"ouml", 214},  // Ouml
    {"ouml", 246},    {"para", 182},     {"part", 8706},   {"permil", 8240},
    {"perp", 8869},   {"phi", 934},  // Phi
    {"phi", 966},     {"pi", 928},   // Pi
    {"pi", 960},      {"piv", 982},      {"plusmn", 177},  {"pound", 163},
    {"prime", 8243},                                                      // Prime
    {"prime", 8242},  {"prod", 8719},    {"prop", 8733},   {"psi", 936},  // Psi
    {"psi", 968},     {"quot", 34},      {"radic", 8730},  {"rang", 9002},
    {"raquo", 187},   {"rarr", 8658},  // rArr
    {"rarr", 8594},   {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},
    {"reg", 174},     {"rfloor", 8971},  {"rho", 929},  // Rho
    {"rho", 961},     {"rlm", 8207},     {"rsaquo", 8250}, {"rsquo", 8217},
    {"sbquo", 8218},  {"scaron", 352},  // Scaron
    {"scaron", 353},  {"sdot", 8901},    {"sect", 167},    {"shy", 173},
    {"sigma", 931},  // Sigma
    {"sigma", 963},   {"sigmaf", 962},   {"sim", 8764},    {"spades", 9824},
    {"sub", 8834},    {"sube", 8838},    {"sum", 8721},    {"sup", 8835},
    {"sup1", 185},    {"sup2", 178},     {"sup3", 179},    {"supe", 8839},
    {"szlig", 223},   {"tau", 932},                                         // Tau
    {"tau", 964},     {"there4", 8756},  {"theta", 920},                    // Theta
    {"theta", 952},   {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 222},  // THORN
    {"thorn", 254},   {"tilde", 732},    {"times", 215},   {"trade", 8482},
    {"uacute", 218},                                                          // Uacute
    {"uacute", 250},  {"uarr", 8657},                                         // uArr
    {"uarr", 8593},   {"ucirc", 219},                                         // Ucirc
    {"ucirc", 251},   {"ugrave", 217},                                        // Ugrave
    {"ugrave", 249},  {"uml", 168},      {"upsih", 978},   {"upsilon", 933},  // Upsilon
    {"upsilon", 965}, {"uuml", 220},                                          // Uuml
    {"uuml", 252},    {"weierp", 8472},  {"xi", 926},                         // Xi
    {"xi", 958},      {"yacute", 221},                                        // Yacute
    {"yacute", 253},  {"yen", 165},      {"yuml", 376},                       // Yuml
    {"yuml", 255},    {"zeta", 918},                                          // Zeta
    {"zeta", 950},    {"zwj", 8205},     {"zwnj", 8204},
}};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole program.
// It lists the entries in table order and includes both entries of each case pair.
std::span<const NamedReference> NamedReferences() { return kNamedReferences; }

// The name must already be lower case, because the comparison is bytewise: "Alpha" sorts before
// every entry and yields 0. Traced for "alpha", lower_bound passes every smaller name and stops at
// the first "alpha", which holds 913 (U+0391) rather than 945, so the lower-case letter of a pair
// is never returned. Likewise "amp" gives 38 and "apos" gives 39.
uint32_t LookUpNamedReference(std::string_view lowerCaseName) {
  // lower_bound gives the first entry whose name is not less than the searched one, which is why
  // the capitalised entry wins among equal lower-case names. The comparator takes the entry first
  // and the searched name second, as lower_bound requires.
  const auto found = std::lower_bound(
      kNamedReferences.begin(), kNamedReferences.end(), lowerCaseName,
      [](const NamedReference& entry, std::string_view name) { return entry.name < name; });
  // The search only finds a position, so the name is compared again. An unknown name such as "zzz"
  // lands at the end, and "alp" lands on "alpha", so both give 0. An empty name lands on the first
  // entry, which differs, so it gives 0 as well.
  return (found != kNamedReferences.end() && found->name == lowerCaseName) ? found->codePoint : 0;
}

}  // namespace support
