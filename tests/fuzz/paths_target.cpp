// paths_target.cpp -- fuzz target for the path side of a drop: the Tcl list
// that carries the dropped paths, and the normalisation every queued path
// goes through.
//
// The input is a sequence of words separated by the byte FF (which no UTF-8
// text holds); a word that is not valid UTF-8 is read as Latin-1, so every
// word is a text the program could be handed.  Checked:
// - a Tcl list built from the words, taken as a plain string (as tkdnd hands
//   %D over) and split by tcl::Obj::elements, the drop handler's splitting,
//   gives back exactly the words, also after a trip through standard UTF-8;
// - splitting the whole input as a list either fails with tcl::Error or
//   gives elements that survive being listed and split again;
// - normalise_path (and its Linux form with other current folders) never
//   fails, gives an absolute path without "." or ".." components, runs of
//   separators or a trailing separator, and gives the same path again when
//   handed its own result; the Windows form keeps to backslashes and is
//   idempotent too;
// - the whole input taken as a Linux file name's bytes, and as a Windows
//   name's UTF-16 units, gives a name text that converts back to exactly
//   that name, and that crosses Tcl (a word, a list element) unchanged;
// - each word handed to a command as a word of its own (tcl::Interp::call,
//   the way every path reaches the toolkit), and a command written as a Tcl
//   list of words and evaluated as a script (the form of the program's
//   callback scripts), runs exactly one command, which gets the word
//   unchanged: no word is ever run or substituted.  A trace on the
//   interpreter sees every command that starts.
#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../support/latin1.hpp"
#include "core/paths.hpp"
#include "fuzz_check.hpp"
#include "tcl.hpp"

namespace {

using velomir::tcl::Obj;

// ---- Words out of the input ------------------------------------------------

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string as_text(std::string_view bytes) {
  return valid_utf8(bytes) ? std::string(bytes) : velomir::test::latin1_to_utf8(bytes);
}

std::vector<std::string> words_of(std::string_view input) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\xFF', start);
    words.push_back(as_text(input.substr(start, end == std::string_view::npos ? input.npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return words;
}

// ---- The list ------------------------------------------------------------

// The string form of `o`, as a fresh object that is not yet a list.
Obj plain_string(const Obj& o) {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(o.get(), &len);
  return Obj(Tcl_NewStringObj(s, len));
}

void check_words(const std::vector<Obj>& got, const std::vector<std::string>& words) {
  FUZZ_CHECK(got.size() == words.size());
  for (std::size_t i = 0; i < words.size(); ++i) FUZZ_CHECK(got[i].str() == words[i]);
}

void check_list_round_trip(const std::vector<std::string>& words) {
  std::vector<Obj> objs(words.begin(), words.end());
  const Obj list = Obj::list(objs);
  // As tkdnd hands the data over: the list's string in Tcl's own form.
  check_words(plain_string(list).elements(), words);
  // Through standard UTF-8 and back, as a text that passes through C++.
  check_words(Obj(list.str()).elements(), words);
}

void check_split(const std::string& text) {
  std::vector<Obj> first;
  try {
    first = plain_string(Obj(text)).elements();
  } catch (const velomir::tcl::Error&) {
    return;  // not a list: the drop handler adds nothing
  }
  const std::vector<Obj> again = plain_string(Obj::list(first)).elements();
  FUZZ_CHECK(again.size() == first.size());
  for (std::size_t i = 0; i < first.size(); ++i) FUZZ_CHECK(again[i].str() == first[i].str());
}

// ---- Normalisation -----------------------------------------------------

void check_posix_form(const std::string& p) {
  FUZZ_CHECK(!p.empty() && p.front() == '/');
  FUZZ_CHECK(p == "/" || p.back() != '/');
  FUZZ_CHECK(p.find("//") == std::string::npos);
  const std::string framed = p + "/";
  FUZZ_CHECK(framed.find("/./") == std::string::npos);
  FUZZ_CHECK(framed.find("/../") == std::string::npos);
}

void check_normalise(const std::string& word, const std::string& other) {
  const std::string p = velomir::normalise_path(word);
  check_posix_form(p);
  FUZZ_CHECK(velomir::normalise_path(p) == p);

  // Against another current folder (itself any absolute path).
  const std::string cwd = velomir::normalise_posix_path("/" + other, "/");
  check_posix_form(cwd);
  const std::string q = velomir::normalise_posix_path(word, cwd);
  check_posix_form(q);
  FUZZ_CHECK(velomir::normalise_posix_path(q, "/elsewhere") == q);
}

void check_windows(const std::string& word) {
  for (const char* cwd : {"C:\\work\\dir", "\\\\server\\share\\dir"}) {
    const std::string p = velomir::normalise_windows_path(word, cwd);
    FUZZ_CHECK(p.find('/') == std::string::npos);
    FUZZ_CHECK(velomir::normalise_windows_path(p, cwd) == p);
  }
}

// ---- Name texts ----------------------------------------------------------

void check_crosses_tcl(const std::string& text) {
  FUZZ_CHECK(Obj(text).str() == text);
  const std::vector<Obj> back = plain_string(Obj::list({Obj(text), Obj("x")})).elements();
  FUZZ_CHECK(back.size() == 2 && back[0].str() == text);
}

void check_name_texts(std::string_view bytes) {
  const std::string text = velomir::name_bytes_to_text(bytes);
  FUZZ_CHECK(velomir::name_text_to_bytes(text) == bytes);
  check_crosses_tcl(text);

  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]));
  }
  const std::string wide_text = velomir::name_utf16_to_text(units);
  FUZZ_CHECK(velomir::name_text_to_utf16(wide_text) == units);
  check_crosses_tcl(wide_text);
}

// ---- Words as command arguments ---------------------------------------

constexpr const char* kProbe = "::velomir_probe";

Tcl_Interp* interp = nullptr;
int commands_run = 0;
std::vector<std::string> probe_args;

// Runs before every command the interpreter starts; only the probe may run.
int on_command(ClientData, Tcl_Interp*, int, const char*, Tcl_Command, int objc,
               Tcl_Obj* const objv[]) {
  commands_run += 1;
  FUZZ_CHECK(objc >= 1 && std::string_view(Tcl_GetString(objv[0])) == kProbe);
  return TCL_OK;
}

void check_single_command(const std::vector<std::string>& words, bool as_script) {
  std::vector<Obj> command = {Obj(kProbe)};
  command.insert(command.end(), words.begin(), words.end());
  commands_run = 0;
  probe_args.clear();
  velomir::tcl::Interp tcl(interp);
  if (as_script) {
    const Obj script = plain_string(Obj::list(command));
    FUZZ_CHECK(Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL) == TCL_OK);
    Tcl_ResetResult(interp);
  } else {
    tcl.call(command);
  }
  FUZZ_CHECK(commands_run == 1);
  FUZZ_CHECK(probe_args == words);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Tcl's encodings and object types; no Tk is needed.
  Tcl_FindExecutable(argc != nullptr && *argc > 0 ? (*argv)[0] : nullptr);
  interp = Tcl_CreateInterp();
  velomir::tcl::Interp(interp).command(
      [](velomir::tcl::Args args) -> Obj {
        for (Tcl_Obj* a : args) probe_args.push_back(Obj(a).str());
        return {};
      },
      kProbe);
  Tcl_CreateObjTrace(interp, 0, 0, on_command, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = words_of(input);
  check_name_texts(input);
  check_list_round_trip(words);
  check_split(as_text(input));
  check_single_command(words, false);
  check_single_command(words, true);
  for (std::size_t i = 0; i < words.size(); ++i) {
    check_normalise(words[i], words[(i + 1) % words.size()]);
    check_windows(words[i]);
  }
  return 0;
}
