// batch_engine.cpp -- the batch conversion's walk over the queue.
#include "batch_engine.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/files.hpp"
#include "core/paths.hpp"
#include "core/picture.hpp"
#include "core/texts.hpp"
#include "core/webp_writer.hpp"

namespace velomir {

void BatchHost::decoded(const std::string&) {}

namespace {

// The batch record.
struct Counts {
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  std::int64_t old_total = 0;
  std::int64_t new_total = 0;
};

// The folder the WebP file of `src` goes to: the chosen output folder, or
// the source's own folder when none is chosen.  A chosen folder is read a
// second time and the second reading taken; should that one be empty, the
// file goes beside its source, as for no choice.
std::string output_folder(BatchHost& host, const std::string& src) {
  std::string folder = host.output_dir();
  if (!folder.empty()) folder = host.output_dir();
  return folder.empty() ? parent_folder(src) : folder;
}

// The quality as the encoder takes it.  The scale writes whole numbers; a
// real number is cut toward zero, as the quality label reads it.  A value no
// int can hold fails the file (the encoder would refuse it anyway) instead
// of reaching the conversion.
int quality_setting(double value) {
  value = std::trunc(value);
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) {
    throw std::out_of_range("quality out of range");
  }
  return static_cast<int>(value);
}

// The save settings of one file, read once its picture is decoded so that a
// change made while it was being read already applies to it.
EncodeSettings read_settings(BatchHost& host, const Picture& pic) {
  EncodeSettings settings;
  settings.lossless = host.lossless();
  if (!settings.lossless) settings.quality = quality_setting(host.quality());
  if (host.keep_metadata()) {
    settings.icc = icc_for_encoder(pic.icc_profile);
    settings.exif = exif_for_encoder(pic.exif);
  }
  return settings;
}

// Converts `src` and returns its row's result text; counts it in `c` only
// once every step has succeeded.  Throws on any failure.
std::string convert_file(BatchHost& host, const std::string& src, Counts& c) {
  const std::string folder = output_folder(host, src);
  create_folders(folder);
  const std::string dst = join_path(folder, webp_name(file_name(src)));

  Picture pic = read_picture(path_from_text(src));
  host.decoded(src);
  const EncodeSettings settings = read_settings(host, pic);
  write_file_replacing(path_from_text(dst), encode_webp(std::move(pic), settings));

  const auto a = static_cast<std::int64_t>(file_size(src));
  const auto b = static_cast<std::int64_t>(file_size(dst));
  // A source that reads as empty now (emptied by another program since it
  // was decoded) has no reduction: result_text throws, and the file counts
  // as failed only.
  std::string text = result_text(a, b);
  c.old_total += a;
  c.new_total += b;
  c.ok += 1;
  return text;
}

}  // namespace

void convert_all(FileQueue& files, BatchHost& host) {
  Counts c;
  try {
    for (std::size_t position = 1;; ++position) {
      const std::optional<std::string> entry = files.take(position);
      if (!entry) break;
      const std::string& src = *entry;
      host.set_item(src, std::string(kStateWorking));
      try {
        host.set_item(src, convert_file(host, src, c));
      } catch (const HostGone&) {
        throw;
      } catch (...) {
        // Any failure fails this file only, and is shown nowhere but as "Hata".
        c.failed += 1;
        host.set_item(src, std::string(kStateFailed));
      }
      host.progress(static_cast<std::int64_t>(position), c.ok, c.failed);
    }
  } catch (const HostGone&) {
    return;  // nobody is left to tell
  }
  host.finish(summary_text(c.ok, c.failed, c.old_total, c.new_total));
}

}  // namespace velomir
