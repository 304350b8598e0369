// about.cpp -- the about window with its folding sections.
#include "about.hpp"

#include <memory>
#include <vector>

#include "../app/app.hpp"
#include "secondary.hpp"

namespace velomir {

const std::array<AboutSection, 5> kAboutData{{
    {"Program Nedir?", "#0284c7",
     "Velomir, PNG dosyalarını WebP biçimine dönüştürmek için hazırlanmış hızlı ve pratik bir masaüstü "
     "aracıdır."},
    {"Kalite ve Sıkıştırma", "#059669",
     "Kalite seviyesi ayarlanabilir. 85 değeri yüksek görsel kalite ile küçük dosya boyutu arasında dengeli "
     "bir başlangıç noktasıdır. Tam kayıpsız seçenek de vardır."},
    {"Toplu Dönüşüm", "#7c3aed",
     "Birden fazla PNG veya bir klasördeki PNG dosyaları tek işlemde dönüştürülebilir. Orijinal dosya adı "
     "korunur."},
    {"Gizlilik", "#d97706",
     "Dönüşüm bilgisayarınızda yerel olarak gerçekleştirilir. Görsellerin dönüştürülmesi için internet "
     "servisine yüklenmesi gerekmez."},
    {"Geliştirici / Marka", "#dc2626", "Velomir, Orvanta için özgün olarak hazırlanmıştır."},
}};

void toggle(tcl::Interp& tk, AboutState& state, std::size_t i, const std::string& b) {
  if (state.body) {
    tk.call({"destroy", *state.body});
    state.body.reset();
    if (state.idx == i) {
      // The open section was clicked: it folds and none stays open.
      state.idx.reset();
      return;
    }
  }
  const AboutSection& s = kAboutData.at(i);
  const std::string f = child_path(tk, state.host);
  tk.call({"frame", f, "-bg", "white", "-highlightthickness", 1, "-highlightbackground", s.col});
  tk.call({"pack", f, "-fill", "x", "-after", b, "-pady", tcl::Obj::list({0, 6})});
  const std::string text = child_path(tk, f);
  tk.call({"label", text, "-text", s.txt, "-bg", "white", "-fg", "#334155", "-font", font(kUiFontFamily, 10),
           "-justify", "left", "-wraplength", 620, "-padx", 14, "-pady", 12});
  tk.call({"pack", text, "-fill", "x"});
  state.body = f;
  state.idx = i;
}

void App::show_about() {
  tcl::Interp& t = tk();
  const std::string win = _simple_window("Hakkında • Velomir", 700, 520);

  window_header(t, win, "ℹ  Velomir HAKKINDA", "#0f766e", 15);

  const std::string host = window_host(t, win, 22, 18);

  // Each window folds on its own: the buttons' commands share this state,
  // which lives as long as any of them, that is, until the window closes.
  auto state = std::make_shared<AboutState>();
  state->host = host;
  tcl::Interp* interp = &t;
  std::vector<std::string> buttons;
  for (std::size_t i = 0; i < kAboutData.size(); ++i) {
    const AboutSection& s = kAboutData[i];
    const std::string b = child_path(t, host);
    t.call({"button", b, "-text", "▸  " + std::string(s.title), "-bg", s.col, "-fg", "white",
            "-activebackground", s.col, "-activeforeground", "white", "-relief", "flat", "-bd", 0, "-font",
            font(kUiFontFamily, 10, "bold"), "-anchor", "w", "-padx", 14, "-pady", 9});
    t.call({"pack", b, "-fill", "x", "-pady", tcl::Obj::list({0, 6})});
    // The command goes with its button, and the shared state with the last
    // of them, when the window closes.
    tcl::Obj cmd = t.window_command0(b, [interp, state, i, b] { toggle(*interp, *state, i, b); });
    t.call({b, "configure", "-command", tcl::Obj::list({cmd})});
    buttons.push_back(b);
  }
  toggle(t, *state, 0, buttons.front());
}

}  // namespace velomir
