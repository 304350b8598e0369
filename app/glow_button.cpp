// glow_button.cpp -- the hover button.
#include "glow_button.hpp"

#include <algorithm>

#include "widgets.hpp"

namespace velomir {
namespace {

// The one command every button's <Enter> and <Leave> run: "path colour"
// sets the button's background.  Shared, so that a button leaves no command
// behind when it is destroyed.
constexpr std::string_view kGlowCommand = "::velomir_glow_bg";

// Options the button sets itself: the last five are fixed, the first four
// come from the constructor's own arguments.
constexpr std::string_view kOwnOptions[] = {"-text", "-command", "-bg", "-fg", "-activebackground",
                                            "-activeforeground", "-relief", "-bd", "-cursor"};

bool has_option(const std::vector<ButtonOption>& options, std::string_view name) {
  return std::any_of(options.begin(), options.end(), [&](const ButtonOption& o) { return o.first == name; });
}

tcl::Obj glow_command(tcl::Interp& tk) {
  if (tk.call({"info", "commands", kGlowCommand}).str().empty()) {
    tcl::Interp* interp = &tk;
    tk.command(
        [interp](tcl::Args a) -> tcl::Obj {
          if (a.size() != 2) throw tcl::Error("usage: velomir_glow_bg path colour");
          interp->call({tcl::Obj(a[0]), "configure", "-bg", tcl::Obj(a[1])});
          return {};
        },
        kGlowCommand);
  }
  return tcl::Obj(kGlowCommand);
}

}  // namespace

GlowButton::GlowButton(tcl::Interp& tk, const std::string& master, const std::string& text,
                       const tcl::Obj& command, std::string_view bg, std::string_view fg,
                       std::vector<ButtonOption> options)
    : base_(bg), hover_(BLUE) {
  // The hover colour is the button's own and never reaches Tk.
  for (auto h = options.begin(); h != options.end();) {
    if (h->first == "hover") {
      hover_ = h->second.str();
      h = options.erase(h);
    } else {
      ++h;
    }
  }
  for (std::string_view own : kOwnOptions) {
    if (has_option(options, own)) throw tcl::Error("GlowButton sets " + std::string(own) + " itself");
  }
  if (!has_option(options, "-font")) options.emplace_back("-font", font(kUiFontFamily, 10, "bold"));
  if (!has_option(options, "-padx")) options.emplace_back("-padx", tcl::Obj(18));
  if (!has_option(options, "-pady")) options.emplace_back("-pady", tcl::Obj(11));

  path_ = child_path(tk, master);
  std::vector<tcl::Obj> words{"button", path_,
                              "-text", text,
                              "-command", command,
                              "-bg", base_,
                              "-fg", tcl::Obj(fg),
                              "-activebackground", hover_,
                              "-activeforeground", "white",
                              "-relief", "flat",
                              "-bd", 0,
                              "-cursor", "hand2"};
  for (const ButtonOption& o : options) {
    words.emplace_back(o.first);
    words.push_back(o.second);
  }
  tk.call(words);

  // Plain bindings of the button's own tag: they neither replace nor stop
  // Tk's Button class bindings, which run after them, in any state.
  const tcl::Obj glow = glow_command(tk);
  tk.call({"bind", path_, "<Enter>", tcl::Obj::list({glow, path_, hover_})});
  tk.call({"bind", path_, "<Leave>", tcl::Obj::list({glow, path_, base_})});
}

}  // namespace velomir
