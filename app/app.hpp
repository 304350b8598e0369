// app.hpp -- the main window `App`, which is also the toolkit's root window.
//
// One App exists for the whole run.  Its operations are toolkit event
// handlers and run on the GUI thread.  A batch's worker runs the toolkit-free
// engine (convert/batch_engine.hpp) and reaches the GUI thread only through
// a GuiBridge.  The operations are defined in the files of their area: app/
// (window, styles, layout, side panel, message window), convert/ (queue and
// the batch's GUI side), dialogs/ (secondary windows).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "constants.hpp"
#include "gui_bridge.hpp"
#include "tcl.hpp"
#include "widgets.hpp"
#include "../convert/file_queue.hpp"

namespace velomir {

// The root kind: creates the Tcl interpreter, Tcl and Tk in it from the
// folders beside the executable, and the root window ".".  With `with_dnd`
// it also loads the tkdnd package; throws std::runtime_error("Unable to load
// tkdnd library.") or ("Plaform not supported.") when that fails.
class BaseTk {
 public:
  explicit BaseTk(bool with_dnd);
  BaseTk(const BaseTk&) = delete;
  BaseTk& operator=(const BaseTk&) = delete;
  virtual ~BaseTk();

  tcl::Interp& tk() { return tk_; }
  // Runs the event loop until no main window remains.
  void mainloop();

 private:
  void load_tkdnd();
  tcl::Interp tk_;
};

// Names of the Tcl variables that hold the shared state.
inline constexpr std::string_view kVarOutputDir = "velomir_output_dir";
inline constexpr std::string_view kVarStatus = "velomir_status";
inline constexpr std::string_view kVarQuality = "velomir_quality";
inline constexpr std::string_view kVarLossless = "velomir_lossless";
inline constexpr std::string_view kVarKeepMetadata = "velomir_keep_metadata";

class App : public BaseTk {
 public:
  // Builds, places and shows the main window (the root ".").
  App();
  ~App() override;

  // ---- Message window -------------------------------------------------
  // A modal message window over the main window; returns at once.
  void popup(const std::string& title, const std::string& msg, const std::string& kind = "info");

  // ---- File queue -----------------------------------------------------
  static std::string human_size(std::uint64_t n);
  void add_files();
  void add_folder();
  // `data` is the <<Drop>> event's %D field: the dropped paths as a Tcl list.
  void on_drop(const tcl::Obj& data);
  void _add_paths(const std::vector<std::string>& paths);
  void clear_files();
  void choose_output();

  // ---- Batch conversion -----------------------------------------------
  // Starts a batch on a worker thread (convert_all, convert/batch_engine.hpp)
  // whose host is this window; the operations below run its tellings.
  void start_convert();
  void _set_item(const std::string& src, const std::string& state);
  void _progress(std::int64_t idx, std::int64_t ok, std::int64_t failed);
  void _finish(const std::string& msg);

  // ---- Secondary windows ----------------------------------------------
  // A modal secondary window centred on the main window; returns its path.
  std::string _simple_window(const std::string& title, int w = 680, int h = 500);
  void show_license();
  void show_about();
  void show_settings();

  // ---- Shared state ---------------------------------------------------
  // The queue; shared with the batch worker, which may outlive a handler.
  std::shared_ptr<FileQueue> files;
  // How the worker reaches the GUI thread.
  std::shared_ptr<GuiBridge> bridge;

  // ---- Stored widgets (Tk path names) ---------------------------------
  std::string drop, drop_label, progress, convert_btn, tree, qval, out_label;

  // Test hook: when set, the worker calls it (on its own thread) with each
  // source path right after the picture has been decoded, before it reads
  // the options.  Never set by the program itself.
  std::function<void(const std::string&)> after_decode_hook;

 private:
  void _style();
  void _build();
  // The conversion side panel, built into the middle area `mid`.
  void _build_side(const std::string& mid);
};

}  // namespace velomir
