// tcl.cpp -- words, objects and C++ commands for the Tcl/Tk calling layer.
#include "tcl.hpp"

#include <tk.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace velomir::tcl {
namespace {

// Lets C++ code call Tcl with UTF-8 text and numbers, and lets Tcl call C++ handlers. Obj holds
// one reference to a Tcl object and converts text to Tcl's internal form on the way in and back on
// the way out. Interp::call evaluates a list of words and turns a Tcl error into an Error
// exception; command_proc does the reverse, turning a handler's exception into a Tcl error. Each
// command's CommandData belongs to Tcl once registered and is freed in command_delete, whether the
// command is deleted by name or goes with its owner window.
Tcl_Encoding utf8_encoding() {
  // Looked up once; Tcl keeps the encoding alive for the process.
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// Standard UTF-8 and Tcl's internal form differ only in NUL and in characters
// outside the BMP (four-byte sequences in UTF-8, surrogate pairs in Tcl).
bool needs_conversion_to_tcl(std::string_view s) {
  for (unsigned char c : s) {
    // Lead bytes from 0xF0 up start four-byte sequences: "✓" (E2 9C 93) passes unchanged, "📁" (F0
    // 9F 93 81) is converted.
    if (c == 0 || c >= 0xF0) return true;
  }
  return false;
}

bool needs_conversion_from_tcl(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // ED also starts ordinary Hangul from U+D000 to U+D7FF; such text merely takes the slower path
    // and comes out the same.
    if (c == 0xC0 || c == 0xED) return true;  // C0 80 is NUL, ED A0.. a surrogate
  }
  return false;
}

Tcl_Obj* new_string(std::string_view utf8) {
  if (!needs_conversion_to_tcl(utf8)) {
    return Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size()));
  }
  std::string t = to_tcl_utf(utf8);
  return Tcl_NewStringObj(t.data(), static_cast<int>(t.size()));
}

}  // namespace

std::string to_tcl_utf(std::string_view utf8) {
  Tcl_DString ds;
  // The call initialises `ds` itself; the text is copied out before the free releases it.
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

std::string from_tcl_utf(std::string_view tcl_utf) {
  if (!needs_conversion_from_tcl(tcl_utf)) return std::string(tcl_utf);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), tcl_utf.data(), static_cast<int>(tcl_utf.size()), &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

// Takes a reference of its own, so a new object (count zero) becomes owned here and one borrowed
// from Tcl stays alive as long as this Obj.
Obj::Obj(Tcl_Obj* o) : obj_(o) {
  if (obj_) Tcl_IncrRefCount(obj_);
}
Obj::Obj(const char* utf8) : Obj(std::string_view(utf8)) {}
Obj::Obj(std::string_view utf8) : Obj(new_string(utf8)) {}
Obj::Obj(const std::string& utf8) : Obj(std::string_view(utf8)) {}
Obj::Obj(int v) : Obj(Tcl_NewIntObj(v)) {}
Obj::Obj(long v) : Obj(Tcl_NewWideIntObj(v)) {}
Obj::Obj(long long v) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v))) {}
Obj::Obj(double v) : Obj(Tcl_NewDoubleObj(v)) {}
Obj::Obj(const Obj& other) : Obj(other.obj_) {}
// The source is left holding nothing, which later reads as an empty word.
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
// `other` is already a copy or a moved value, so after the swap its destructor releases the old
// object; self-assignment is harmless.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(obj_, other.obj_);
  return *this;
}
Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

Obj Obj::list(std::initializer_list<Obj> words) {
  return list(std::vector<Obj>(words));
}

Obj Obj::list(const std::vector<Obj>& words) {
  Tcl_Obj* l = Tcl_NewListObj(0, nullptr);
  // An Obj that holds nothing still adds an empty element, so later words keep their positions.
  for (const Obj& w : words) Tcl_ListObjAppendElement(nullptr, l, w.get() ? w.get() : Tcl_NewObj());
  return Obj(l);
}

namespace {

// Tcl's one empty word, for an Obj that holds nothing: the same reading
// Obj::list gives it.  Tcl never takes a null object.
Tcl_Obj* word_of(const Obj& w, Obj& empty) {
  // The pointer returned is borrowed: it is good only while `w` and the caller's `empty` live.
  // `empty` is filled on first need and reused for later words.
  if (w) return w.get();
  if (!empty) empty = Obj(Tcl_NewObj());
  return empty.get();
}

}  // namespace

std::string Obj::str() const {
  if (!obj_) return {};
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj_, &len);
  return from_tcl_utf(std::string_view(s, static_cast<std::size_t>(len)));
}

std::optional<std::string> Obj::byte_string() const {
  if (!obj_) return std::string();
  int len = 0;
  // Each character becomes one byte, not UTF-8: "é" gives the single byte E9, while "✓" (U+2713)
  // is above 0xFF and gives nullopt.
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(obj_, &len);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(len));
  for (int i = 0; i < len; ++i) {
    if (chars[i] > 0xFF) return std::nullopt;
    bytes += static_cast<char>(chars[i]);
  }
  return bytes;
}

long long Obj::as_int() const {
  Tcl_WideInt v = 0;
  // With a null interpreter Tcl leaves no message behind, so the error text is made here. An Obj
  // that holds nothing throws too, rather than reading as 0.
  if (!obj_ || Tcl_GetWideIntFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw Error("expected an integer but got \"" + str() + "\"");
  }
  return static_cast<long long>(v);
}

double Obj::as_double() const {
  double v = 0;
  if (!obj_ || Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw Error("expected a number but got \"" + str() + "\"");
  }
  return v;
}

bool Obj::as_bool() const {
  int v = 0;
  if (!obj_ || Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw Error("expected a boolean but got \"" + str() + "\"");
  }
  return v != 0;
}

std::vector<Obj> Obj::elements() const {
  int n = 0;
  Tcl_Obj** items = nullptr;
  if (!obj_) return {};
  if (Tcl_ListObjGetElements(nullptr, obj_, &n, &items) != TCL_OK) {
    throw Error("not a list: \"" + str() + "\"");
  }
  std::vector<Obj> out;
  out.reserve(static_cast<std::size_t>(n));
  // `items` points into the list's own storage; each new Obj takes its own reference, so the
  // results outlive the list.
  for (int i = 0; i < n; ++i) out.emplace_back(items[i]);
  return out;
}

Obj Interp::call(std::initializer_list<Obj> words) {
  return call(std::vector<Obj>(words));
}

Obj Interp::call(const std::vector<Obj>& words) {
  // Each Obj is passed as exactly one argument with no substitution, so a label text such as "a
  // [b] $c" arrives as written and needs no quoting.
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  Obj empty;
  for (const Obj& w : words) objv.push_back(word_of(w, empty));
  // The words are held by `words` (and `empty`) for the whole evaluation.
  int rc = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  // Takes a reference before the reset below, which would otherwise drop the interpreter's hold on
  // the result or error message.
  Obj result(Tcl_GetObjResult(interp_));
  if (rc != TCL_OK) {
    Tcl_ResetResult(interp_);
    throw Error(result.str());
  }
  Tcl_ResetResult(interp_);
  return result;
}

namespace {

struct CommandData {
  // Shared with each run, so that a command deleted while it runs (its
  // window destroyed by its own handler) keeps its handler until it returns.
  std::shared_ptr<Handler> fn;
  // For a window's command: the window, until the command is deleted or the
  // window destroyed, whichever comes first.
  Tk_Window owner = nullptr;
  Tcl_Interp* interp = nullptr;
  Tcl_Command token = nullptr;
};

int command_proc(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  // The handler may delete its own command, which frees the CommandData, so `cd` must not be read
  // once the handler has started.
  const std::shared_ptr<Handler> fn = static_cast<CommandData*>(cd)->fn;
  try {
    // objv[0] is the command's name; the handler sees only what follows, so a call with one
    // argument gives Args of size 1.
    Obj result = (*fn)(Args(objv + 1, static_cast<std::size_t>(objc - 1)));
    if (result) Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    // Exceptions must not unwind through Tcl's C frames, so they end here: printed, then passed on
    // as the Tcl result with TCL_ERROR.
    report_error(Tcl_GetString(objv[0]), e.what());
    Tcl_SetObjResult(interp, Obj(std::string_view(e.what())).get());
  } catch (...) {
    report_error(Tcl_GetString(objv[0]), "unknown error");
    Tcl_SetObjResult(interp, Obj("unknown error").get());
  }
  return TCL_ERROR;
}

void window_event(ClientData cd, XEvent* event);

void command_delete(ClientData cd) {
  auto* data = static_cast<CommandData*>(cd);
  // A non-null owner means the event handler is still installed; left in place, it would later be
  // called with freed data. The mask and arguments must match those in window_command.
  if (data->owner) Tk_DeleteEventHandler(data->owner, StructureNotifyMask, window_event, data);
  delete data;
}

// The owner window of a command is going: so is the command.
void window_event(ClientData cd, XEvent* event) {
  // StructureNotifyMask also brings moves, resizes and mapping, which must not delete the command.
  if (event->type != DestroyNotify) return;
  auto* data = static_cast<CommandData*>(cd);
  // Cleared before the deletion below, which runs command_delete and frees `data`; nothing may
  // touch it afterwards.
  data->owner = nullptr;  // Tk drops the window's handlers itself
  Tcl_DeleteCommandFromToken(data->interp, data->token);
}

std::atomic<unsigned long> command_counter{0};

CommandData* create_command(Tcl_Interp* interp, const std::string& name, Handler fn) {
  auto data = std::make_unique<CommandData>();
  data->fn = std::make_shared<Handler>(std::move(fn));
  data->interp = interp;
  CommandData* d = data.release();
  // From here Tcl owns `d`. Reusing an existing name deletes the old command first, along with its
  // data.
  d->token = Tcl_CreateObjCommand(interp, name.c_str(), command_proc, d, command_delete);
  return d;
}

// Counts up before use, so the first name is ::velomir_cmd1; the leading :: keeps it in the global
// namespace whatever the caller's.
std::string fresh_command_name() { return "::velomir_cmd" + std::to_string(++command_counter); }

std::function<Obj(Args)> without_arguments(std::function<void()> fn) {
  // Arguments are accepted and ignored, so Tcl may append some without causing an error.
  return [fn = std::move(fn)](Args) -> Obj {
    fn();
    return {};
  };
}

}  // namespace

Obj Interp::command(Handler fn, std::string_view name) {
  const std::string n = name.empty() ? fresh_command_name() : std::string(name);
  create_command(interp_, n, std::move(fn));
  return Obj(n);
}

Obj Interp::command0(std::function<void()> fn) { return command(without_arguments(std::move(fn))); }

Obj Interp::window_command(const std::string& window, Handler fn) {
  const Tk_Window main = Tk_MainWindow(interp_);
  // Looked up before the command is created, so a bad path throws without leaving a command
  // behind.
  const Tk_Window owner = main ? Tk_NameToWindow(interp_, window.c_str(), main) : nullptr;
  if (!owner) {
    Tcl_ResetResult(interp_);
    throw Error("bad window path name \"" + window + "\"");
  }
  const std::string n = fresh_command_name();
  CommandData* data = create_command(interp_, n, std::move(fn));
  // Set together with the event handler, since command_delete takes a non-null owner as the sign
  // that there is one to remove.
  data->owner = owner;
  Tk_CreateEventHandler(owner, StructureNotifyMask, window_event, data);
  return Obj(n);
}

Obj Interp::window_command0(const std::string& window, std::function<void()> fn) {
  return window_command(window, without_arguments(std::move(fn)));
}

// An unknown name is ignored, so deleting twice does no harm.
void Interp::delete_command(const Obj& name) { Tcl_DeleteCommand(interp_, Tcl_GetString(name.get())); }

void Interp::set_var(std::string_view name, const Obj& value) {
  Obj n(name);
  Obj empty;
  if (!Tcl_ObjSetVar2(interp_, n.get(), nullptr, word_of(value, empty), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
    // Held before the reset, which would otherwise discard the message.
    Obj msg(Tcl_GetObjResult(interp_));
    Tcl_ResetResult(interp_);
    throw Error(msg.str());
  }
}

Obj Interp::get_var(std::string_view name) {
  Obj n(name);
  // Reads the global variable even when called from inside a Tcl procedure; an unset one throws
  // rather than reading as empty.
  Tcl_Obj* v = Tcl_ObjGetVar2(interp_, n.get(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!v) {
    Obj msg(Tcl_GetObjResult(interp_));
    Tcl_ResetResult(interp_);
    throw Error(msg.str());
  }
  return Obj(v);
}

void report_error(std::string_view where, std::string_view what) {
  // The lengths are passed as precisions because a string_view need not end in NUL.
  std::fprintf(stderr, "velomir: error in %.*s: %.*s\n", static_cast<int>(where.size()), where.data(),
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
}

}  // namespace velomir::tcl
