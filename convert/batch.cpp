// batch.cpp -- the batch conversion's GUI side: the convert button, the
// operations the worker's tellings run, and the host through which the
// worker reaches the GUI thread.
//
// Where the two threads meet: the worker makes no Tcl call.  It reads the
// option variables only through GuiBridge::ask(), which runs the read on the
// GUI thread and waits for it, and hands every visible change to the GUI
// thread with GuiBridge::post(), whose operations run there in the order
// posted.  It reaches the queue only through FileQueue::take(), which copies
// one entry out under the queue lock.
//
// The worker is detached and may outlive the App (in the tests; the program
// itself ends the process with the event loop).  It therefore holds the
// queue and the host, and the host the bridge, by shared_ptr.  The App
// pointer the host carries is used only inside operations that run on the
// GUI thread through the bridge, and the App closes the bridge before it
// goes, after which none of them runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "../app/app.hpp"
#include "batch_engine.hpp"
#include "core/texts.hpp"

namespace velomir {
namespace {

// The App as a batch's host.  Reads are answered by the GUI thread from the
// Tcl variables; a Tcl error there (a variable that is gone or holds no
// value of that kind) comes back as tcl::Error and fails the file.
class GuiBatchHost : public BatchHost {
 public:
  explicit GuiBatchHost(App& app)
      : bridge_(app.bridge), app_(&app), after_decode_hook_(app.after_decode_hook) {}

  std::string output_dir() override {
    std::string value;
    ask([&] { value = app_->tk().get_var(kVarOutputDir).str(); });
    return value;
  }
  bool lossless() override { return ask_bool(kVarLossless); }
  double quality() override {
    double value = 0;
    ask([&] { value = app_->tk().get_var(kVarQuality).as_double(); });
    return value;
  }
  bool keep_metadata() override { return ask_bool(kVarKeepMetadata); }

  void set_item(const std::string& src, const std::string& state) override {
    App* app = app_;
    bridge_->post([app, src, state] { app->_set_item(src, state); });
  }
  void progress(std::int64_t idx, std::int64_t ok, std::int64_t failed) override {
    App* app = app_;
    bridge_->post([app, idx, ok, failed] { app->_progress(idx, ok, failed); });
  }
  void finish(const std::string& msg) override {
    App* app = app_;
    bridge_->post([app, msg] { app->_finish(msg); });
  }

  void decoded(const std::string& src) override {
    if (after_decode_hook_) after_decode_hook_(src);
  }

 private:
  // Runs `read` on the GUI thread and waits for it.
  void ask(const std::function<void()>& read) {
    try {
      bridge_->ask(read);
    } catch (const BridgeClosed&) {
      throw HostGone();
    }
  }
  bool ask_bool(std::string_view name) {
    bool value = false;
    ask([&] { value = app_->tk().get_var(name).as_bool(); });
    return value;
  }

  const std::shared_ptr<GuiBridge> bridge_;
  App* const app_;  // touched only on the GUI thread, through the bridge
  const std::function<void(const std::string&)> after_decode_hook_;
};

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
    auto host = std::make_shared<GuiBatchHost>(*this);
    std::thread([queue = files, host] {
      try {
        convert_all(*queue, *host);
      } catch (...) {
        // Memory ran out outside any file: there is nobody left to tell,
        // and nothing may escape the thread.
      }
    }).detach();
  } catch (...) {
    // No worker (the system refused a thread): no batch runs, so the
    // button must not stay disabled.
    t.call({convert_btn, "configure", "-state", "normal"});
    throw;
  }
}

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
