// texts.hpp -- the texts a batch shows: sizes, per-file results, progress,
// the closing summary, and the name of a WebP file.
//
// All texts are UTF-8.  Numbers are written with std::to_chars, so the
// user's locale never changes a decimal point into a comma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velomir {

// Fixed texts of a batch.
inline constexpr std::string_view kStateWaiting = "Bekliyor";
inline constexpr std::string_view kStateWorking = "İşleniyor…";
inline constexpr std::string_view kStateFailed = "Hata";
inline constexpr std::string_view kStatusDone = "Dönüşüm tamamlandı";
inline constexpr std::string_view kEmptyQueueTitle = "Dosya gerekli";
inline constexpr std::string_view kEmptyQueueMessage = "Önce en az bir PNG dosyası ekleyin.";
inline constexpr std::string_view kSummaryTitle = "Dönüşüm tamamlandı";

// A byte count as "1023 B", "1.2 KB", "976.6 KB", "5000.0 GB": units B, KB,
// MB, GB in steps of 1024 (the step is taken at exactly 1024; GB is the
// last unit), bytes as a whole number, the other units with one decimal,
// rounded to nearest with exact ties to the even digit.
std::string human_size(std::uint64_t n);

// `value` rounded to a whole number, ties to even, with a minus sign
// whenever the value is negative, also when it rounds to 0 ("-0").
// Throws std::invalid_argument for an infinite or NaN value.
std::string percent_text(double value);

// The row text of a converted file: human_size(new_size), " • %", the
// reduction (1 - new_size / old_size) * 100 as percent_text, and "↓".
// Both sizes are byte counts (not negative).  Throws std::invalid_argument
// when old_size is 0: no reduction exists then, and the file counts as
// failed.
std::string result_text(std::int64_t old_size, std::int64_t new_size);

// The closing summary of a batch: "<ok> dosya başarıyla dönüştürüldü.",
// then "  <failed> hata." when failed is not 0, then
// "\nToplam kazanç: <size> (%<pct>)" when the totals shrank.
std::string summary_text(std::int64_t ok, std::int64_t failed, std::int64_t old_total,
                         std::int64_t new_total);

// The status line after each file: "2/5 • 1 başarılı • 1 hata".
std::string progress_text(std::int64_t idx, std::int64_t count, std::int64_t ok,
                          std::int64_t failed);

// The output file name for a source file name: its stem and ".webp".  The
// stem drops the last extension (from the last dot on); a dot that starts
// the name begins no extension, so ".png" gives ".png.webp".
std::string webp_name(std::string_view file_name);

}  // namespace velomir
