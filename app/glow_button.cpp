// glow_button.cpp -- the hover button.
#include "glow_button.hpp"

#include <algorithm>

#include "widgets.hpp"

namespace velomir {
namespace {

bool has_option(const std::vector<ButtonOption>& options, std::string_view name) {
  return std::any_of(options.begin(), options.end(), [&](const ButtonOption& o) { return o.first == name; });
}

}  // namespace

GlowButton::GlowButton(tcl::Interp& tk, const std::string& master, const std::string& text,
                       const tcl::Obj& command, std::string_view bg, std::string_view fg,
                       std::vector<ButtonOption> options)
    : base_(bg), hover_(BLUE) {
  // The hover colour is the button's own and never reaches Tk.
  auto h = std::find_if(options.begin(), options.end(), [](const ButtonOption& o) { return o.first == "hover"; });
  if (h != options.end()) {
    hover_ = h->second.str();
    options.erase(h);
  }
  for (const char* fixed : {"-activebackground", "-activeforeground", "-relief", "-bd", "-cursor"}) {
    if (has_option(options, fixed)) throw tcl::Error(std::string("GlowButton sets ") + fixed + " itself");
  }
  if (!has_option(options, "-font")) options.emplace_back("-font", font("Segoe UI", 10, "bold"));
  if (!has_option(options, "-padx")) options.emplace_back("-padx", tcl::Obj(18));
  if (!has_option(options, "-pady")) options.emplace_back("-pady", tcl::Obj(11));

  path_ = child_path(master);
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

  const std::string path = path_;
  const std::string base = base_;
  const std::string hover = hover_;
  tcl::Interp* interp = &tk;
  tcl::Obj enter = tk.command0([interp, path, hover] { interp->call({path, "configure", "-bg", hover}); });
  tcl::Obj leave = tk.command0([interp, path, base] { interp->call({path, "configure", "-bg", base}); });
  tk.call({"bind", path_, "<Enter>", tcl::Obj::list({enter})});
  tk.call({"bind", path_, "<Leave>", tcl::Obj::list({leave})});
}

}  // namespace velomir
