// tcl.hpp -- the one layer through which the program talks to Tcl and Tk.
//
// A toolkit command is a list of words, each its own Tcl_Obj, run with
// Tcl_EvalObjv: no value is ever spliced into a script, so blanks, braces,
// brackets, dollar signs and backslashes reach the toolkit unchanged.  Where
// Tk wants a script (-command, bind, after) the script is itself a Tcl list
// built from words.
//
// Text crosses this boundary as UTF-8 on the C++ side: standard UTF-8, in
// which a lone surrogate may also stand as its own three bytes (the name
// text of core/paths.hpp).  Tcl 8.6 keeps NUL as C0 80 and characters
// outside the BMP as surrogate pairs in its internal form, and a lone
// surrogate as the same three bytes; the conversion is made here and
// nowhere else.
//
// Every call belongs to the GUI thread, the thread that created the
// interpreter.
#pragma once

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::tcl {

// A failed toolkit command; what() is the interpreter's error message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owns one reference to a Tcl_Obj.  A default-constructed Obj holds nothing;
// given to Tcl as a word (in a list, a command or a variable) it is the empty
// word, never a null object.
class Obj {
 public:
  Obj() = default;
  // Takes a reference of its own to `o` (which may be a fresh object).
  explicit Obj(Tcl_Obj* o);
  Obj(const char* utf8);              // NOLINT: words are written as literals
  Obj(std::string_view utf8);         // NOLINT
  Obj(const std::string& utf8);       // NOLINT
  Obj(int v);                         // NOLINT
  Obj(long v);                        // NOLINT
  Obj(long long v);                   // NOLINT
  Obj(double v);                      // NOLINT
  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  // A Tcl list whose elements are the given words.
  static Obj list(std::initializer_list<Obj> words);
  static Obj list(const std::vector<Obj>& words);

  Tcl_Obj* get() const { return obj_; }
  explicit operator bool() const { return obj_ != nullptr; }

  // The value as UTF-8 (a lone surrogate as its own three bytes).
  std::string str() const;
  // The value read as a string of bytes, one byte per character, as Tcl's
  // byte arrays hold them; nothing when a character lies beyond U+00FF.
  std::optional<std::string> byte_string() const;
  // Numeric readings; throw Error when the value is not of that kind.
  long long as_int() const;
  double as_double() const;
  bool as_bool() const;
  // The elements of the value read as a Tcl list; throws Error when it is not one.
  std::vector<Obj> elements() const;

 private:
  Tcl_Obj* obj_ = nullptr;
};

// Converts between UTF-8 (lone surrogates as their own three bytes) and
// Tcl's internal form.
std::string to_tcl_utf(std::string_view utf8);
std::string from_tcl_utf(std::string_view tcl_utf);

// Arguments of a command implemented in C++, without the command's own name.
using Args = std::span<Tcl_Obj* const>;
using Handler = std::function<Obj(Args)>;

// The Tcl interpreter of the GUI thread, seen through words.
class Interp {
 public:
  explicit Interp(Tcl_Interp* interp) : interp_(interp) {}
  Tcl_Interp* raw() const { return interp_; }

  // Runs one command made of `words`; returns its result.  Throws Error.
  Obj call(std::initializer_list<Obj> words);
  Obj call(const std::vector<Obj>& words);

  // Creates a Tcl command that runs `fn` and returns the command's name.
  // `fn` runs inside a barrier: an exception it throws is reported on the
  // standard error stream and becomes a Tcl error, and the program goes on.
  Obj command(Handler fn, std::string_view name = {});
  // Same, for a handler that takes no arguments and returns nothing.
  Obj command0(std::function<void()> fn);
  // Deletes the command `name` made by command(); nothing when there is
  // none.  A handler may delete its own command: it runs to its end.
  void delete_command(const Obj& name);

  // A command that belongs to the Tk window `window`: it is deleted, and
  // with it `fn` and all that `fn` holds, when that window is destroyed, so
  // a window that is opened and closed again and again leaves nothing
  // behind.  A command deleted while it runs finishes its run first.
  // Throws Error when `window` names no window.
  Obj window_command(const std::string& window, Handler fn);
  Obj window_command0(const std::string& window, std::function<void()> fn);

  void set_var(std::string_view name, const Obj& value);
  Obj get_var(std::string_view name);

 private:
  Tcl_Interp* interp_;
};

// Reports an error of a C++ handler on the standard error stream.
void report_error(std::string_view where, std::string_view what);

}  // namespace velomir::tcl
