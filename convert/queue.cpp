// queue.cpp -- adding files, folders and drops to the queue, clearing it,
// and choosing the output folder.
//
// Every operation here is a toolkit handler (or called from one) and runs
// on the GUI thread.  The GUI thread is the only one that changes `files`,
// so it reads the queue without the lock; each single append and the
// emptying take the lock inside FileQueue, so that a running batch sees
// every entry as soon as it is appended.
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "../app/app.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"

namespace velomir {
namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// tkdnd 2.6 on X11 undoes the %XX escapes of a dropped text/uri-list one
// byte per character (U+0000 to U+00FF) and never decodes the result: the
// UTF-8 decoding of its own script is skipped (a bracket is missing there,
// so the step always fails).  "%C3%BC" therefore arrives as "Ã¼" and "%FC"
// as "ü".  A name whose characters all lie below U+0100 is thus the name's
// bytes, and becomes the name text of those bytes.  A name holding any
// character beyond U+00FF was handed over unescaped by its drag source and
// came decoded; it stays as it is.
std::string dropped_name(const tcl::Obj& given) {
  const std::optional<std::string> bytes = given.byte_string();
  return bytes ? name_bytes_to_text(*bytes) : given.str();
}
#endif

// The status text after an add: the whole queue's length and " PNG hazır".
std::string ready_text(std::size_t count) { return std::to_string(count) + " PNG hazır"; }

// Makes the row of the regular file `path` and appends its queue entry, or
// throws and leaves neither.  The row comes first: a running batch may take
// the entry the moment it is appended, and must find its row then.
void queue_file(App& app, const std::string& path) {
  tcl::Interp& t = app.tk();
  const std::string name = name_for_display(file_name(path));
  const std::string size = App::human_size(file_size(path));
  t.call({app.tree, "insert", "", "end", "-id", path, "-text", name, "-values",
          tcl::Obj::list({size, kStateWaiting})});
  try {
    app.files->append(path);  // locked: a running batch may take it at once
  } catch (...) {
    t.call({app.tree, "delete", tcl::Obj::list({path})});
    throw;
  }
}

}  // namespace

std::string App::human_size(std::uint64_t n) { return ::velomir::human_size(n); }

void App::add_files() {
  // -filetypes is a list of types, each a name and a list of patterns.
  const tcl::Obj filetypes = tcl::Obj::list({tcl::Obj::list({"PNG", tcl::Obj::list({"*.png"})})});
  const tcl::Obj chosen = tk().call(
      {"tk_getOpenFile", "-title", "PNG dosyalarını seç", "-filetypes", filetypes, "-multiple", 1});
  std::vector<std::string> paths;
  for (const tcl::Obj& p : chosen.elements()) paths.push_back(p.str());
  // Even a cancelled dialog (no paths) rewrites the status line.
  _add_paths(paths);
}

void App::add_folder() {
  const std::string folder = tk().call({"tk_chooseDirectory", "-title", "PNG klasörünü seç"}).str();
  if (folder.empty()) return;  // cancelled: nothing changes, not even the status
  _add_paths(find_pngs(folder));
}

void App::on_drop(const tcl::Obj& data) {
  // %D is a Tcl list of paths; a path with blanks comes in braces and
  // becomes one element.  A malformed list throws before anything is added.
  std::vector<std::string> paths;
  for (const tcl::Obj& p : data.elements()) {
#if !defined(_WIN32) && !defined(__APPLE__)
    paths.push_back(dropped_name(p));
#else
    paths.push_back(p.str());
#endif
  }
  _add_paths(paths);
}

void App::_add_paths(const std::vector<std::string>& paths) {
  tcl::Interp& t = tk();

  // Collect the candidates: folders give their search hits (tested as files
  // below, so a folder named "x.png" never gets in); other paths count when
  // their name ends in ".png" in any letter case.
  std::vector<std::string> expanded;
  for (const std::string& given : paths) {
    // A path with a NUL in it names nothing here, yet the system would read
    // it only up to the NUL, a different file; it can come only from a drop.
    if (given.find('\0') != std::string::npos) continue;
    std::string path = normalise_path(given);
    if (is_directory(path)) {
      for (std::string& hit : find_pngs(path)) expanded.push_back(std::move(hit));
    } else if (has_png_extension(path)) {
      expanded.push_back(std::move(path));
    }
  }

  // Add the new ones.  `old` makes the duplicate test one hash look-up, and
  // an already queued candidate costs no file-system access.  A candidate
  // that fails on its way in (its size cannot be read, its row cannot be
  // made, the queue cannot take it) is skipped, and the others go on.
  std::unordered_set<std::string> old(files->entries().begin(), files->entries().end());
  for (const std::string& candidate : expanded) {
    if (old.contains(candidate)) continue;
    if (!is_regular_file(candidate)) continue;
    old.insert(candidate);
    try {
      queue_file(*this, candidate);
    } catch (const std::exception&) {
      // Skipped without a message, as any path that does not qualify.
    }
  }

  t.set_var(kVarStatus, ready_text(files->size()));
}

void App::clear_files() {
  tcl::Interp& t = tk();
  files->clear();
  for (const tcl::Obj& item : t.call({tree, "children", ""}).elements()) {
    // `delete` takes a list of items: the id must be one element of it, or
    // an id with blanks or braces would be read as several.
    t.call({tree, "delete", tcl::Obj::list({item})});
  }
  t.call({progress, "configure", "-value", 0});
  t.set_var(kVarStatus, "Hazır");
}

void App::choose_output() {
  tcl::Interp& t = tk();
  const tcl::Obj chosen = t.call({"tk_chooseDirectory", "-title", "WebP çıktı klasörünü seç"});
  if (chosen.str().empty()) return;  // cancelled: the previous choice stays
  t.set_var(kVarOutputDir, chosen);
  t.call({out_label, "configure", "-text", chosen});
}

}  // namespace velomir
