// texts_test.cpp -- the size, result, summary and progress texts, and the
// WebP file name.
#include "core/texts.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

namespace velomir {
namespace {

// Checks the user-visible texts against exact expected strings. Each case struct pairs the inputs
// with the expected text; a table of them goes through ValuesIn into a parameterised fixture,
// whose single test body compares one row per run. Plain tests cover what doesn't fit a table:
// refused input, the exact UTF-8 bytes and a comma locale. The locale test changes process-wide
// state and sets it back at its end.
struct SizeCase {
  std::uint64_t n;
  const char* text;
};

constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * kKiB, kGiB = kMiB * kKiB;

// The unit is chosen from the byte count before rounding, and GB is the largest: UINT64_MAX is
// just under 2^64, and 2^64 / 2^30 = 17179869184. A plain case: 1000000 / 1024 = 976.56, shown as
// 976.6 KB.
const SizeCase kSizeCases[] = {
    {0, "0 B"},
    {1, "1 B"},
    {1023, "1023 B"},
    {1024, "1.0 KB"},
    {1280, "1.2 KB"},  // exact tie 1.25 goes to the even digit
    {1536, "1.5 KB"},
    {1792, "1.8 KB"},  // exact tie 1.75 goes to the even digit
    {1000000, "976.6 KB"},
    {kMiB - 1, "1024.0 KB"},  // rounds up to 1024.0 but stays in KB
    {kMiB, "1.0 MB"},
    {5 * kGiB, "5.0 GB"},
    {5000 * kGiB, "5000.0 GB"},
    // Beyond the table: the other units' cut-over and ties.
    {kGiB - 1, "1024.0 MB"},
    {kGiB + kGiB / 4, "1.2 GB"},
    {3 * kMiB + 3 * kMiB / 4, "3.8 MB"},
    {UINT64_MAX, "17179869184.0 GB"},
};

class HumanSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HumanSize, GivesTheTableText) { EXPECT_EQ(human_size(GetParam().n), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, HumanSize, ::testing::ValuesIn(kSizeCases));

// The decimal separator stays a point under a locale whose own is a comma.
TEST(HumanSizeLocale, KeepsThePointUnderACommaLocale) {
  const char* chosen = nullptr;
  for (const char* name :
       {"de_DE.UTF-8", "tr_TR.UTF-8", "de_DE.utf8", "tr_TR.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    // A failed setlocale returns null and leaves the locale as it was, so the loop stops at the
    // first installed name, and the skip below has nothing to restore.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  try {
    std::locale::global(std::locale(chosen));
  } catch (const std::runtime_error&) {
    // The C locale alone is enough to show the point survives.
  }
  // This check and the printf one prove that the comma is really in effect; without them the
  // expectations below could pass under a locale that uses a point.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  ASSERT_STREQ(printed, "1,5") << "the locale is not in effect";

  EXPECT_EQ(human_size(1536), "1.5 KB");
  EXPECT_EQ(human_size(5000 * kGiB), "5000.0 GB");
  // 300000 / 1024 = 292.97 gives 293.0, and the reduction of 62.5 percent is a tie that goes to
  // the even 62.
  EXPECT_EQ(result_text(800000, 300000), "293.0 KB • %62↓");
  EXPECT_EQ(summary_text(3, 0, 3000000, 1000000),
            "3 dosya başarıyla dönüştürüldü.\nToplam kazanç: 1.9 MB (%67)");
  // Puts the classic locale back in both the C and the C++ library for tests that run later in the
  // same process.
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
}

struct PercentCase {
  double value;
  const char* text;
};

// Negative zero prints as plain 0, while a negative value that rounds to zero keeps its sign, as
// -0.4 does. The value just below 57.5 must give 57; rounding it to 57.5 first would lead to 58.
const PercentCase kPercentCases[] = {
    {0.0, "0"},    {-0.0, "0"},
    {0.5, "0"},    {1.5, "2"},
    {2.5, "2"},    {-0.4, "-0"},
    {-0.5, "-0"},  {-1.5, "-2"},
    {62.5, "62"},  {57.49999999999999, "57"},
    {99.6, "100"}, {-10.000000000000009, "-10"},
};

class PercentText : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentText, RoundsHalfToEvenAndKeepsTheSign) {
  // The value is added to the message because several rows share an expected text.
  EXPECT_EQ(percent_text(GetParam().value), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Table, PercentText, ::testing::ValuesIn(kPercentCases));

TEST(PercentTextErrors, RefusesNonFiniteValues) {
  // The three quotients are plus infinity, minus infinity and NaN in IEEE arithmetic.
  EXPECT_THROW(percent_text(1.0 / 0.0), std::invalid_argument);
  EXPECT_THROW(percent_text(-1.0 / 0.0), std::invalid_argument);
  EXPECT_THROW(percent_text(0.0 / 0.0), std::invalid_argument);
}

// a is the size before conversion and b the size after it.
struct ResultCase {
  std::int64_t a, b;
  const char* text;
};

const ResultCase kResultCases[] = {
    {123456, 45678, "44.6 KB • %63↓"}, {800000, 300000, "293.0 KB • %62↓"},
    {120, 51, "51 B • %57↓"},  // (a - b) * 100 / a would give 57.5 and "58"
    {5000, 5000, "4.9 KB • %0↓"},      {1000, 1004, "1004 B • %-0↓"},
    {1000, 1100, "1.1 KB • %-10↓"},
};

class ResultText : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultText, GivesTheTableText) {
  EXPECT_EQ(result_text(GetParam().a, GetParam().b), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ResultText, ::testing::ValuesIn(kResultCases));

TEST(ResultTextErrors, AnEmptySourceHasNoReduction) {
  // A percentage of zero bytes is undefined, so an exception is expected instead of a text.
  EXPECT_THROW(result_text(0, 10), std::invalid_argument);
}

struct SummaryCase {
  std::int64_t ok, failed, old_total, new_total;
  const char* text;
};

// The error part appears when failed is above zero, and the gain line when the total shrank: 1000
// to 1200 bytes has none, nor does 0 to 0. The gain is the difference of the totals, as in 123456
// - 45678 = 77778 bytes, or 76.0 KB. For 200 to 91 bytes the share is 54.5 percent on paper, yet
// 55 is expected, so changing the order of the floating-point steps can break that row.
const SummaryCase kSummaryCases[] = {
    {3, 1, 3000000, 1000000,
     "3 dosya başarıyla dönüştürüldü.  1 hata.\nToplam kazanç: 1.9 MB (%67)"},
    {3, 0, 3000000, 1000000, "3 dosya başarıyla dönüştürüldü.\nToplam kazanç: 1.9 MB (%67)"},
    {1, 0, 200, 91, "1 dosya başarıyla dönüştürüldü.\nToplam kazanç: 109 B (%55)"},
    {1, 0, 8, 7, "1 dosya başarıyla dönüştürüldü.\nToplam kazanç: 1 B (%12)"},
    {2, 0, 1000, 1200, "2 dosya başarıyla dönüştürüldü."},
    {0, 2, 0, 0, "0 dosya başarıyla dönüştürüldü.  2 hata."},
    // The edge case of a 123,456-byte PNG that became 45,678 bytes.
    {1, 0, 123456, 45678, "1 dosya başarıyla dönüştürüldü.\nToplam kazanç: 76.0 KB (%63)"},
};

class SummaryText : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryText, GivesTheTableText) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(summary_text(c.ok, c.failed, c.old_total, c.new_total), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SummaryText, ::testing::ValuesIn(kSummaryCases));

TEST(ProgressText, JoinsTheCountersWithBullets) {
  EXPECT_EQ(progress_text(2, 5, 1, 1), "2/5 • 1 başarılı • 1 hata");
  // A total of zero is printed as it stands, not refused.
  EXPECT_EQ(progress_text(3, 0, 2, 1), "3/0 • 2 başarılı • 1 hata");
  EXPECT_EQ(progress_text(1, 1, 1, 0), "1/1 • 1 başarılı • 0 hata");
}

TEST(BatchTexts, UseTheExactCharacters) {
  // U+2026 (one character, not three dots), U+2022 and U+2193.
  EXPECT_EQ(kStateWorking, "\xC4\xB0\xC5\x9Fleniyor\xE2\x80\xA6");
  // Escaped bytes pin the UTF-8 encoding itself, whatever way the literals elsewhere are typed.
  // Going from 2 bytes to 1 is a 50 percent reduction.
  EXPECT_EQ(result_text(2, 1), "1 B \xE2\x80\xA2 %50\xE2\x86\x93");
}

struct NameCase {
  const char* file;
  const char* webp;
};

// A name's leading dot doesn't start an extension, so .png keeps its whole name, whereas ..png has
// the stem "." and loses .png. A trailing dot counts as an empty extension and goes. Just the last
// extension is replaced, in whatever letter case.
const NameCase kNameCases[] = {
    {"photo.png", "photo.webp"}, {"photo.PNG", "photo.webp"},
    {"photo.Png", "photo.webp"}, {".png", ".png.webp"},
    {"a.b.png", "a.b.webp"},     {"no extension", "no extension.webp"},
    {"..png", "..webp"},         {"my photo (1).png", "my photo (1).webp"},
    {"çiçek.png", "çiçek.webp"}, {"trailing.", "trailing.webp"},
};

class WebpName : public ::testing::TestWithParam<NameCase> {};

TEST_P(WebpName, DropsTheLastExtension) { EXPECT_EQ(webp_name(GetParam().file), GetParam().webp); }

INSTANTIATE_TEST_SUITE_P(Table, WebpName, ::testing::ValuesIn(kNameCases));

}  // namespace
}  // namespace velomir
