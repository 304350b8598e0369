// test_about.cpp -- the about window and its folding sections, driven
// through the real section buttons.
#include <optional>
#include <string>
#include <vector>

#include "dialog_test.hpp"

namespace velomir::test {
namespace {

struct Section {
  const char* title;
  const char* col;
  const char* txt;
};
const Section kSections[] = {
    {"Program Nedir?", "#0284c7",
     "Velomir, PNG dosyalarını WebP biçimine dönüştürmek için hazırlanmış hızlı ve pratik bir masaüstü aracıdır."},
    {"Kalite ve Sıkıştırma", "#059669",
     "Kalite seviyesi ayarlanabilir. 85 değeri yüksek görsel kalite ile küçük dosya boyutu arasında dengeli bir "
     "başlangıç noktasıdır. Tam kayıpsız seçenek de vardır."},
    {"Toplu Dönüşüm", "#7c3aed",
     "Birden fazla PNG veya bir klasördeki PNG dosyaları tek işlemde dönüştürülebilir. Orijinal dosya adı korunur."},
    {"Gizlilik", "#d97706",
     "Dönüşüm bilgisayarınızda yerel olarak gerçekleştirilir. Görsellerin dönüştürülmesi için internet servisine "
     "yüklenmesi gerekmez."},
    {"Geliştirici / Marka", "#dc2626", "Velomir, Orvanta için özgün olarak hazırlanmıştır."},
};

class About : public DialogTest {
 protected:
  // Opens an about window through the program and finds its parts.
  void open() {
    const std::vector<tcl::Obj> before = tk({"winfo", "children", "."}).elements();
    app().show_about();
    const std::vector<tcl::Obj> after = tk({"winfo", "children", "."}).elements();
    ASSERT_EQ(after.size(), before.size() + 1);
    win = after.back().str();
    const std::vector<std::string> parts = slaves(win);
    ASSERT_EQ(parts.size(), 2u);
    header = parts[0];
    host = parts[1];
    buttons.clear();
    for (const std::string& s : slaves(host)) {
      if (tk({"winfo", "class", s}).str() == "Button") buttons.push_back(s);
    }
    ASSERT_EQ(buttons.size(), 5u);
  }
  void click(std::size_t i) { tk({buttons.at(i), "invoke"}); }

  // Checks that exactly section `open` (or none) shows its body directly
  // below its button, that nothing else lies in `host`, and that the buttons
  // are unchanged.  Returns the body's path.
  std::string expect_state(std::optional<std::size_t> open) {
    std::vector<std::string> want(buttons.begin(), buttons.end());
    const std::vector<std::string> got = slaves(host);
    std::string body;
    if (open) {
      EXPECT_EQ(got.size(), 6u);
      if (got.size() != 6u) return {};
      body = got[*open + 1];
      want.insert(want.begin() + static_cast<long>(*open) + 1, body);
      EXPECT_EQ(tk({"winfo", "class", body}).str(), "Frame");
      EXPECT_EQ(cget(body, "-highlightbackground"), kSections[*open].col);
      const std::vector<std::string> text = slaves(body);
      EXPECT_EQ(text.size(), 1u);
      if (!text.empty()) {
        EXPECT_EQ(cget(text[0], "-text"), kSections[*open].txt);
      }
    }
    EXPECT_EQ(got, want);
    // Folded bodies are destroyed, not merely unpacked.
    EXPECT_EQ(tk({"winfo", "children", host}).elements().size(), open ? 6u : 5u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(cget(buttons[i], "-text"), std::string("▸  ") + kSections[i].title);
      EXPECT_EQ(cget(buttons[i], "-bg"), kSections[i].col);
    }
    return body;
  }

  std::string win, header, host;
  std::vector<std::string> buttons;
};

TEST_F(About, WindowHeaderAndButtons) {
  open();
  EXPECT_EQ(tk({"wm", "title", win}).str(), "Hakkında • Velomir");
  EXPECT_EQ(tk({"wm", "geometry", win}).str().substr(0, 8), "700x520+");
  EXPECT_EQ(cget(header, "-text"), "ℹ  Velomir HAKKINDA");
  EXPECT_EQ(cget(header, "-bg"), "#0f766e");
  EXPECT_EQ(cget(header, "-fg"), "white");
  EXPECT_EQ(cget(header, "-font"), "{Segoe UI} 16 bold");
  EXPECT_EQ(cget(header, "-pady"), "15");
  EXPECT_EQ(pack_opt(header, "-fill"), "x");
  EXPECT_EQ(cget(host, "-bg"), "#f8fafc");
  EXPECT_EQ(pack_opt(host, "-fill"), "both");
  EXPECT_EQ(pack_opt(host, "-expand"), "1");
  EXPECT_EQ(pack_opt(host, "-padx"), "22");
  EXPECT_EQ(pack_opt(host, "-pady"), "18");

  const char* const fixed[][2] = {{"-fg", "white"},  {"-activeforeground", "white"},
                                  {"-relief", "flat"}, {"-bd", "0"},
                                  {"-font", "{Segoe UI} 10 bold"}, {"-anchor", "w"},
                                  {"-padx", "14"},   {"-pady", "9"},
                                  {"-cursor", ""}};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(cget(buttons[i], "-activebackground"), kSections[i].col);
    for (const auto& o : fixed) EXPECT_EQ(cget(buttons[i], o[0]), o[1]) << i << " " << o[0];
    EXPECT_EQ(pack_opt(buttons[i], "-fill"), "x");
    EXPECT_EQ(pack_opt(buttons[i], "-pady"), "0 6");
  }
}

TEST_F(About, NewWindowShowsTheFirstSectionBelowItsButton) {
  open();
  const std::string body = expect_state(0);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(cget(body, "-bg"), "white");
  EXPECT_EQ(cget(body, "-highlightthickness"), "1");
  EXPECT_EQ(pack_opt(body, "-fill"), "x");
  EXPECT_EQ(pack_opt(body, "-pady"), "0 6");
  const std::string text = slaves(body).at(0);
  EXPECT_EQ(tk({"winfo", "class", text}).str(), "Label");
  const char* const opts[][2] = {{"-bg", "white"}, {"-fg", "#334155"}, {"-font", "{Segoe UI} 10"},
                                 {"-justify", "left"}, {"-wraplength", "620"}, {"-padx", "14"},
                                 {"-pady", "12"}};
  for (const auto& o : opts) EXPECT_EQ(cget(text, o[0]), o[1]) << o[0];
  EXPECT_EQ(pack_opt(text, "-fill"), "x");

  // On screen: the body lies between its button and the next.
  update();
  const long long body_y = tk({"winfo", "y", body}).as_int();
  EXPECT_GT(body_y, tk({"winfo", "y", buttons[0]}).as_int());
  EXPECT_LT(body_y, tk({"winfo", "y", buttons[1]}).as_int());
}

TEST_F(About, ClicksFoldAndUnfoldAsTheStateTableSays) {
  open();
  struct Step {
    std::size_t button;
    std::optional<std::size_t> open_after;
  };
  const Step steps[] = {
      {3, 3},             // another section: the open one folds, this one opens
      {3, std::nullopt},  // its own button again: every section closed
      {3, 3},             // and once more: open again
      {0, 0},
      {4, 4},
      {4, std::nullopt},
      {1, 1},             // from all closed, straight to a section
  };
  // Window names are used again once free, so the new body may carry the old
  // one's name: its destruction is seen through its <Destroy> event.
  std::string previous = expect_state(0);
  for (const Step& s : steps) {
    SCOPED_TRACE("click " + std::to_string(s.button));
    tk({"set", "::destroyed", ""});
    if (!previous.empty()) tk({"bind", previous, "<Destroy>", tcl::Obj::list({"lappend", "::destroyed", "%W"})});
    click(s.button);
    if (!previous.empty()) {
      EXPECT_EQ(tk({"set", "::destroyed"}).str(), previous) << "the old body must be destroyed";
    }
    previous = expect_state(s.open_after);
  }
}

TEST_F(About, EachWindowFoldsOnItsOwn) {
  open();
  const std::string first_host = host;
  const std::vector<std::string> first_buttons = buttons;
  click(2);
  open();  // a second about window, with section 0 open
  expect_state(0);
  click(4);
  expect_state(4);

  host = first_host;
  buttons = first_buttons;
  expect_state(2);
  click(2);
  expect_state(std::nullopt);
}

}  // namespace
}  // namespace velomir::test
