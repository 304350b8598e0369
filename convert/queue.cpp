// queue.cpp -- adding files, folders and drops to the queue, clearing it,
// and choosing the output folder.
//
// Every operation here is a toolkit handler (or called from one) and runs
// on the GUI thread.  The GUI thread is the only one that changes `files`,
// so it reads the queue without the lock; each single append and the
// emptying take the lock inside FileQueue, so that a running batch sees
// every entry as soon as it is appended.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "../app/app.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"

namespace velomir {
namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// Reads one UTF-8 sequence of `s` at `i`; returns its code point and moves
// `i` past it, or returns -1 (leaving `i` alone) when the bytes there are
// no valid UTF-8: a bad lead byte, a missing continuation byte, an overlong
// form, a surrogate, or a value beyond U+10FFFF.
long next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t len = 0;
  long cp = 0;
  long min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return -1;
  }
  if (s.size() - i < len) return -1;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += len;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (next_code_point(s, i) < 0) return false;
  }
  return true;
}

// tkdnd 2.6 on X11 undoes the %XX escapes of a dropped text/uri-list one
// byte per character and never decodes the result, so a file name's UTF-8
// bytes arrive as Latin-1 characters ("ğ", bytes C4 9F, comes as "Ä" and
// U+009F).  This turns such a name back into the UTF-8 it was, as
// `encoding convertfrom utf-8` would, but only when that reading is
// certain: every character lies below U+0100 (so each stands for one
// byte), at least one is not ASCII, and the bytes form valid UTF-8.  A name
// that holds any character beyond U+00FF was delivered correctly and stays
// as it is; so does one whose bytes are no valid UTF-8, such as a name
// written in single Latin-1 letters ("é" alone is the byte E9, which starts
// no valid sequence).
std::string restore_dropped_name(const std::string& utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  bool any_high = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const long cp = next_code_point(utf8, i);
    if (cp < 0 || cp > 0xFF) return utf8;
    any_high = any_high || cp >= 0x80;
    bytes.push_back(static_cast<char>(cp));
  }
  if (!any_high || !is_valid_utf8(bytes)) return utf8;
  return bytes;
}
#endif

// The status text after an add: the whole queue's length and " PNG hazır".
std::string ready_text(std::size_t count) { return std::to_string(count) + " PNG hazır"; }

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
    paths.push_back(restore_dropped_name(p.str()));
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
  // an already queued candidate costs no file-system access.
  std::unordered_set<std::string> old(files->entries().begin(), files->entries().end());
  for (const std::string& candidate : expanded) {
    if (old.contains(candidate)) continue;
    if (!is_regular_file(candidate)) continue;
    files->append(candidate);  // locked: a running batch may take it at once
    old.insert(candidate);
    const std::string name = file_name(candidate);
    const std::string size = human_size(file_size(candidate));
    t.call({tree, "insert", "", "end", "-id", candidate, "-text", name, "-values",
            tcl::Obj::list({size, kStateWaiting})});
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
