// name_text_test.cpp -- the name text: file names of bytes (Linux) and of
// UTF-16 units (Windows) to text and back, and the form a row shows.  No
// file system is touched, so the same tables run on both platforms.
//
// Expected texts are written out byte by byte: U+DC00 + b is ED B2 80 to
// ED B3 BF for the bytes 80 to FF (U+DCED is ED B3 AD, U+DCFF is ED B3 BF).
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "core/paths.hpp"

namespace velomir {
namespace {

std::string hex(const std::string& s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

struct BytesCase {
  const char* label;
  std::string bytes;
  std::string text;
};

const std::vector<BytesCase>& bytes_cases() {
  static const std::vector<BytesCase> kCases = {
      {"Empty", "", ""},
      {"Ascii", "a b/{c}.png", "a b/{c}.png"},
      {"Nul", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"ValidUtf8", "M\xC3\xBCller \xC4\x9F \xE2\x82\xAC", "M\xC3\xBCller \xC4\x9F \xE2\x82\xAC"},
      {"LargestCharacter", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"Latin1Letter", "M\xFCller", "M\xED\xB3\xBCller"},
      {"LoneContinuationBytes", "\x80\xBF", "\xED\xB2\x80\xED\xB2\xBF"},
      {"EncodedHighSurrogate", "\xED\xA0\x80", "\xED\xB3\xAD\xED\xB2\xA0\xED\xB2\x80"},
      // The bytes of a stand-in are no stand-in: each becomes one of its own.
      {"EncodedStandIn", "\xED\xB2\x80", "\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80"},
      {"FourByteCharacterBesideAnInvalidByte", "\xF0\x9F\x93\x81\xFF", "\xF0\x9F\x93\x81\xED\xB3\xBF"},
      {"InvalidByteBeforeAFourByteCharacter", "\xFE\xF0\x9F\x93\x81", "\xED\xB3\xBE\xF0\x9F\x93\x81"},
      {"OverlongTwoBytes", "\xC0\xAF", "\xED\xB3\x80\xED\xB2\xAF"},
      {"OverlongThreeBytes", "\xE0\x80\xAF", "\xED\xB3\xA0\xED\xB2\x80\xED\xB2\xAF"},
      {"BeyondU10FFFF", "\xF4\x90\x80\x80", "\xED\xB3\xB4\xED\xB2\x90\xED\xB2\x80\xED\xB2\x80"},
      {"TruncatedInTheMiddle", "d\xE2\x82r", "d\xED\xB3\xA2\xED\xB2\x82r"},
      {"TruncatedAtTheEnd", "a\xF0\x9F\x93", "a\xED\xB3\xB0\xED\xB2\x9F\xED\xB2\x93"},
      {"LeadByteAtTheEnd", "x.png\xC3", "x.png\xED\xB3\x83"},
  };
  return kCases;
}

class NameBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(NameBytes, BecomeTheirTextAndComeBack) {
  const BytesCase& c = GetParam();
  EXPECT_EQ(hex(name_bytes_to_text(c.bytes)), hex(c.text));
  EXPECT_EQ(hex(name_text_to_bytes(c.text)), hex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Table, NameBytes, ::testing::ValuesIn(bytes_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Every name of up to two bytes, and every three-byte name that opens with a
// lead byte of a longer sequence, comes back as it was; so no two of them
// share a text.
TEST(NameBytes, EveryShortNameRoundTrips) {
  std::size_t failures = 0;
  const auto check = [&](const std::string& name) {
    const std::string text = name_bytes_to_text(name);
    if (name_text_to_bytes(text) != name && ++failures <= 10) ADD_FAILURE() << hex(name) << " -> " << hex(text);
  };
  check("");
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }
  for (int a = 0xE0; a <= 0xF4; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    }
  }
  EXPECT_EQ(failures, 0u);
}

// Texts that no name gives (Tcl may hold them) pass back unchanged.
TEST(NameBytes, TextsNoNameGivesStayAsTheyAre) {
  for (const std::string& text : {std::string("\xED\xA0\x80"), std::string("\xED\xB1\xBF"), std::string("\xFC"),
                                  std::string("\xED\xB2"), std::string("\xED\xB4\x80")}) {
    EXPECT_EQ(hex(name_text_to_bytes(text)), hex(text));
  }
}

struct UnitsCase {
  const char* label;
  std::u16string units;
  std::string text;
};

const std::vector<UnitsCase>& units_cases() {
  static const std::vector<UnitsCase> kCases = {
      {"Empty", u"", ""},
      {"Turkish", u"a\u00FC\u011F\u20AC", "a\xC3\xBC\xC4\x9F\xE2\x82\xAC"},
      {"Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"LargestUnit", u"\uFFFF", "\xEF\xBF\xBF"},
      {"Pair", {0xD83D, 0xDCC1}, "\xF0\x9F\x93\x81"},
      {"LoneHigh", {'a', 0xD800, 'b'}, "a\xED\xA0\x80" "b"},
      {"LoneLow", {0xDC80}, "\xED\xB2\x80"},
      {"HighAtTheEnd", {'a', 0xD83D}, "a\xED\xA0\xBD"},
      {"LowBeforeHigh", {0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
      {"TwoHighs", {0xD800, 0xDBFF}, "\xED\xA0\x80\xED\xAF\xBF"},
      {"HighBeforeAPair", {0xD800, 0xD83D, 0xDCC1}, "\xED\xA0\x80\xF0\x9F\x93\x81"},
      {"PairBeforeALow", {0xD83D, 0xDCC1, 0xDCFF}, "\xF0\x9F\x93\x81\xED\xB3\xBF"},
  };
  return kCases;
}

class NameUnits : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(NameUnits, BecomeTheirTextAndComeBack) {
  const UnitsCase& c = GetParam();
  EXPECT_EQ(hex(name_utf16_to_text(c.units)), hex(c.text));
  EXPECT_TRUE(name_text_to_utf16(c.text) == c.units);
}

INSTANTIATE_TEST_SUITE_P(Table, NameUnits, ::testing::ValuesIn(units_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NameUnits, BytesThatFormNoCharacterNameNothing) {
  for (const std::string& text :
       {std::string("\xFF"), std::string("a\xC3"), std::string("\xC0\xAF"), std::string("\xE0\x80\xAF"),
        std::string("\xF4\x90\x80\x80"), std::string("d\xE2\x82r"), std::string("\x80")}) {
    try {
      name_text_to_utf16(text);
      ADD_FAILURE() << hex(text) << " was taken";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::errc::illegal_byte_sequence) << hex(text);
    }
  }
}

TEST(NameForDisplay, ShowsEachLoneSurrogateAsTheReplacementCharacter) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"M\xED\xB3\xBCller.png", "M\xEF\xBF\xBDller.png"},
      {"\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\xED\xA0\x80" "b", "a\xEF\xBF\xBD" "b"},
      {"\xF0\x9F\x93\x81\xED\xB3\xBF.png", "\xF0\x9F\x93\x81\xEF\xBF\xBD.png"},
      {"M\xC3\xBCller \xEF\xBF\xBD.png", "M\xC3\xBCller \xEF\xBF\xBD.png"},
      {"plain.png", "plain.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(name_for_display(c.text)), hex(c.shown)) << hex(c.text);
}

}  // namespace
}  // namespace velomir
