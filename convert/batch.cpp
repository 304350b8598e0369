// batch.cpp -- the batch conversion on a worker thread.
//
// Where the two threads meet: the worker makes no Tcl call.  It reads the
// option variables only through GuiBridge::ask(), at the points of a file's
// conversion where a change by the user is meant to take effect, and hands
// every visible change to the GUI thread with GuiBridge::post(), whose
// operations run there in the order posted.  It reaches the queue only
// through FileQueue::take(), which copies one entry out under the queue lock.
//
// The worker is detached and may outlive the App (in the tests; the program
// itself ends the process with the event loop).  It therefore holds the
// queue and the bridge by shared_ptr.  The App pointer it carries is used
// only inside operations that run on the GUI thread through the bridge, and
// the App closes the bridge before it goes, after which none of them runs.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "../app/app.hpp"
#include "core/files.hpp"
#include "core/paths.hpp"
#include "core/picture.hpp"
#include "core/texts.hpp"
#include "core/webp_writer.hpp"

namespace velomir {
namespace {

// What one batch's worker holds, made on the GUI thread when it starts.
struct BatchContext {
  std::shared_ptr<FileQueue> files;
  std::shared_ptr<GuiBridge> bridge;
  App* app = nullptr;  // touched only on the GUI thread, through the bridge
  std::function<void(const std::string&)> after_decode_hook;
};

// The worker's batch record.
struct Counts {
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  std::int64_t old_total = 0;
  std::int64_t new_total = 0;
};

// ---- Reads of the option variables (worker side) ----------------------
// Each waits for the GUI thread's answer; a Tcl error there (a variable
// that is gone or holds no value of that kind) comes back as tcl::Error and
// fails the file, BridgeClosed ends the batch.

std::string ask_text(const BatchContext& ctx, std::string_view name) {
  std::string value;
  ctx.bridge->ask([&] { value = ctx.app->tk().get_var(name).str(); });
  return value;
}

bool ask_bool(const BatchContext& ctx, std::string_view name) {
  bool value = false;
  ctx.bridge->ask([&] { value = ctx.app->tk().get_var(name).as_bool(); });
  return value;
}

// The scale writes whole numbers; a real number is truncated toward zero,
// as the quality label reads it.  A value no int can hold fails the file
// (the encoder would refuse it anyway) instead of reaching the conversion.
int ask_quality(const BatchContext& ctx) {
  double value = 0;
  ctx.bridge->ask([&] { value = ctx.app->tk().get_var(kVarQuality).as_double(); });
  value = std::trunc(value);
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) {
    throw std::out_of_range("quality out of range");
  }
  return static_cast<int>(value);
}

// ---- Postings (worker side) --------------------------------------------

void post_item(const BatchContext& ctx, std::string src, std::string state) {
  App* app = ctx.app;
  ctx.bridge->post([app, src = std::move(src), state = std::move(state)] { app->_set_item(src, state); });
}

void post_progress(const BatchContext& ctx, std::int64_t idx, const Counts& c) {
  App* app = ctx.app;
  ctx.bridge->post([app, idx, ok = c.ok, failed = c.failed] { app->_progress(idx, ok, failed); });
}

void post_finish(const BatchContext& ctx, std::string msg) {
  App* app = ctx.app;
  ctx.bridge->post([app, msg = std::move(msg)] { app->_finish(msg); });
}

// ---- One file -----------------------------------------------------------

// The folder the WebP file of `src` goes to: the chosen output folder, or
// the source's own folder when none is chosen.  A chosen folder is read a
// second time and the second reading taken; should that one be empty, the
// file goes beside its source, as for no choice.
std::string output_folder(const BatchContext& ctx, const std::string& src) {
  std::string folder = ask_text(ctx, kVarOutputDir);
  if (!folder.empty()) folder = ask_text(ctx, kVarOutputDir);
  return folder.empty() ? parent_folder(src) : folder;
}

// The save settings of one file, read once its picture is decoded so that a
// change made while it was being read already applies to it.
EncodeSettings read_settings(const BatchContext& ctx, const Picture& pic) {
  EncodeSettings settings;
  settings.lossless = ask_bool(ctx, kVarLossless);
  if (!settings.lossless) settings.quality = ask_quality(ctx);
  if (ask_bool(ctx, kVarKeepMetadata)) {
    settings.icc = icc_for_encoder(pic.icc_profile);
    settings.exif = exif_for_encoder(pic.exif);
  }
  return settings;
}

// Converts `src` and returns its row's result text; counts it in `c` only
// once every step has succeeded.  Throws on any failure.
std::string convert_file(const BatchContext& ctx, const std::string& src, Counts& c) {
  const std::string folder = output_folder(ctx, src);
  create_folders(folder);
  const std::string dst = join_path(folder, webp_name(file_name(src)));

  Picture pic = read_picture(path_from_text(src));
  if (ctx.after_decode_hook) ctx.after_decode_hook(src);
  const EncodeSettings settings = read_settings(ctx, pic);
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

// The worker loop.  Ends early, without a summary, when the GUI thread has
// gone (BridgeClosed).
void run_batch(const BatchContext& ctx) {
  Counts c;
  for (std::size_t position = 1;; ++position) {
    std::optional<std::string> entry = ctx.files->take(position);
    if (!entry) break;
    const std::string& src = *entry;
    const auto idx = static_cast<std::int64_t>(position);
    post_item(ctx, src, std::string(kStateWorking));
    try {
      post_item(ctx, src, convert_file(ctx, src, c));
    } catch (const BridgeClosed&) {
      throw;
    } catch (...) {
      // Any failure fails this file only, and is shown nowhere but as "Hata".
      c.failed += 1;
      post_item(ctx, src, std::string(kStateFailed));
    }
    post_progress(ctx, idx, c);
  }
  post_finish(ctx, summary_text(c.ok, c.failed, c.old_total, c.new_total));
}

// The body of the detached thread: nothing may escape it.
void worker_main(const std::shared_ptr<const BatchContext>& ctx) {
  try {
    run_batch(*ctx);
  } catch (...) {
    // The main window is gone (BridgeClosed), or memory ran out outside any
    // file: there is nobody left to tell.
  }
}

std::shared_ptr<const BatchContext> make_context(App& app) {
  auto ctx = std::make_shared<BatchContext>();
  ctx->files = app.files;
  ctx->bridge = app.bridge;
  ctx->app = &app;
  ctx->after_decode_hook = app.after_decode_hook;
  return ctx;
}

}  // namespace

void App::start_convert() {
  tcl::Interp& t = tk();
  if (files->empty()) {
    popup(std::string(kEmptyQueueTitle), std::string(kEmptyQueueMessage), "warn");
    return;
  }
  t.call({convert_btn, "configure", "-state", "disabled"});
  t.call({progress, "configure", "-maximum", static_cast<long long>(files->size())});
  t.call({progress, "configure", "-value", 0});
  try {
    std::thread(worker_main, make_context(*this)).detach();
  } catch (...) {
    // No worker (the system refused a thread): no batch runs, so the
    // button must not stay disabled.
    t.call({convert_btn, "configure", "-state", "normal"});
    throw;
  }
}

void App::convert_all() { worker_main(make_context(*this)); }

void App::_set_item(const std::string& src, const std::string& state) {
  tcl::Interp& t = tk();
  if (!t.call({tree, "exists", src}).as_bool()) return;  // the queue was cleared meanwhile
  std::vector<tcl::Obj> values = t.call({tree, "item", src, "-values"}).elements();
  if (values.size() < 2) values.resize(2, tcl::Obj(""));
  values[1] = tcl::Obj(state);
  t.call({tree, "item", src, "-values", tcl::Obj::list(values)});
}

void App::_progress(std::int64_t idx, std::int64_t ok, std::int64_t failed) {
  tcl::Interp& t = tk();
  t.call({progress, "configure", "-value", static_cast<long long>(idx)});
  t.set_var(kVarStatus, progress_text(idx, static_cast<std::int64_t>(files->size()), ok, failed));
}

void App::_finish(const std::string& msg) {
  tcl::Interp& t = tk();
  t.set_var(kVarStatus, kStatusDone);
  t.call({convert_btn, "configure", "-state", "normal"});
  popup(std::string(kSummaryTitle), msg, "info");
}

}  // namespace velomir
