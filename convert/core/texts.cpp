// texts.cpp -- the texts a batch shows.
#include "core/texts.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace velomir {

namespace {

// `value` in fixed notation with `decimals` digits.  std::to_chars rounds the
// exact binary value to nearest, an exact tie to even, in the "C" notation
// whatever the locale.
std::string fixed_text(double value, int decimals) {
  char buffer[400];  // the longest double in fixed notation fits
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) throw std::invalid_argument("number too long");
  return std::string(buffer, end);
}

std::string integer_text(std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 characters hold every 64-bit value
  return std::string(buffer, end);
}

}  // namespace

std::string human_size(std::uint64_t n) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
  constexpr int kLast = 3;
  double v = static_cast<double>(n);
  int unit = 0;
  while (v >= 1024.0 && unit < kLast) {
    v /= 1024.0;  // a power of two: exact
    ++unit;
  }
  if (unit == 0) return integer_text(static_cast<std::int64_t>(v)) + " B";
  return fixed_text(v, 1) + " " + kUnits[unit];
}

std::string percent_text(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("percent not finite");
  if (value == 0.0) return "0";  // also -0.0, which is not negative
  return fixed_text(value, 0);   // keeps the sign of -0.4 as "-0"
}

std::string result_text(std::int64_t old_size, std::int64_t new_size) {
  if (old_size == 0) throw std::invalid_argument("source size is 0");
  // The order matters: (a - b) * 100 / a rounds differently for 120 -> 51.
  const double quotient = static_cast<double>(new_size) / static_cast<double>(old_size);
  const double pct = (1.0 - quotient) * 100.0;
  return human_size(static_cast<std::uint64_t>(new_size)) + " • %" + percent_text(pct) + "↓";
}

std::string summary_text(std::int64_t ok, std::int64_t failed, std::int64_t old_total,
                         std::int64_t new_total) {
  const std::int64_t difference = old_total - new_total;
  const std::int64_t saved = difference > 0 ? difference : 0;
  double pct = 0.0;
  if (old_total != 0) {
    pct = static_cast<double>(saved) / static_cast<double>(old_total) * 100.0;
  }
  std::string msg = integer_text(ok) + " dosya başarıyla dönüştürüldü.";
  if (failed != 0) msg += "  " + integer_text(failed) + " hata.";
  if (saved != 0) {
    msg += "\nToplam kazanç: " + human_size(static_cast<std::uint64_t>(saved)) + " (%" +
           percent_text(pct) + ")";
  }
  return msg;
}

std::string progress_text(std::int64_t idx, std::int64_t count, std::int64_t ok,
                          std::int64_t failed) {
  return integer_text(idx) + "/" + integer_text(count) + " • " + integer_text(ok) + " başarılı • " +
         integer_text(failed) + " hata";
}

std::string webp_name(std::string_view file_name) {
  std::string_view stem = file_name;
  const std::size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) stem = file_name.substr(0, dot);
  return std::string(stem) + ".webp";
}

}  // namespace velomir
