// test_tcl_layer.cpp -- the calling layer: words reach Tcl unchanged in every
// direction, and an exception in a C++ handler becomes a Tcl error that is
// reported and leaves the program running.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A word in standard UTF-8 and the same text as Tcl writes it itself (a Tcl
// double-quoted literal of the test's own), so that each crossing is checked
// against Tcl's own idea of the characters, not against our conversion.
// Tcl 8.6 holds a character outside the BMP as a surrogate pair (its \U
// escape gives U+FFFD there), so the literals spell 📁 and 📅 as such pairs;
// it holds a lone surrogate as itself.
struct Word {
  const char* label;
  std::string utf8;
  const char* tcl_literal;
};

void PrintTo(const Word& w, std::ostream* os) { *os << w.label; }

const std::vector<Word>& words() {
  static const std::vector<Word> kWords = {
      {"Blanks", "a  b\tc", "\"a  b\\tc\""},
      {"Braces", "{a} }b{", "\"{a} }b{\""},
      {"LoneOpenBrace", "{", "\"{\""},
      {"Brackets", "[exit 3]", "\"\\[exit 3\\]\""},
      {"Dollar", "$env(HOME) $x", "\"\\$env(HOME) \\$x\""},
      {"Backslashes", "C:\\dir\\n\\", "\"C:\\\\dir\\\\n\\\\\""},
      {"Quote", "say \"hi\";", "\"say \\\"hi\\\";\""},
      {"Empty", "", "\"\""},
      {"Turkish", "Dönüşüm İşleniyor… ğĞıIçÇ", "\"D\\u00f6n\\u00fc\\u015f\\u00fcm \\u0130\\u015fleniyor\\u2026 "
                                              "\\u011f\\u011e\\u0131I\\u00e7\\u00c7\""},
      {"OutsideBmp", "📁 a📅", "\"\\ud83d\\udcc1 a\\ud83d\\udcc5\""},
      {"EmbeddedNul", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"Mixed", std::string("{📁 $x}\0[ş]", 14), "\"{\\ud83d\\udcc1 \\$x}\\u0000\\[\\u015f\\]\""},
      // Lone surrogates (the name text's stand-ins among them) cross as they
      // are, also beside a pair and where the string needs converting.
      {"LoneLowSurrogates", "M\xED\xB3\xBCller \xED\xB2\x80.png", "\"M\\udcfcller \\udc80.png\""},
      {"LoneHighSurrogate", "a\xED\xA0\x80" "b", "\"a\\ud800b\""},
      {"LoneSurrogatesBesideAPair", std::string("\xED\xA0\x80📁\xED\xB3\xBF\0", 11),
       "\"\\ud800\\ud83d\\udcc1\\udcff\\u0000\""},
  };
  return kWords;
}

// Whether `text` holds `part`.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TclWords : public GuiTest, public ::testing::WithParamInterface<Word> {
 protected:
  // Tcl's own form of the word, in the global variable ::probe_ref.
  void SetUp() override {
    GuiTest::SetUp();
    script(std::string("set ::probe_ref ") + GetParam().tcl_literal);
  }
  // Whether the Tcl value `v` holds exactly the characters of ::probe_ref.
  bool same_as_reference(const tcl::Obj& v) {
    return tk({"string", "equal", v, tk({"set", "::probe_ref"})}).as_bool();
  }
};

TEST_P(TclWords, ThroughAVariable) {
  const Word& w = GetParam();
  app().tk().set_var("::probe_var", w.utf8);
  EXPECT_TRUE(script("string equal $::probe_var $::probe_ref").as_bool());
  EXPECT_EQ(app().tk().get_var("::probe_var").str(), w.utf8);
  // A value Tcl made itself comes back as standard UTF-8.
  EXPECT_EQ(app().tk().get_var("::probe_ref").str(), w.utf8);
}

TEST_P(TclWords, ThroughALabelText) {
  const Word& w = GetParam();
  std::string label = child_path(app().tk(), ".");
  tk({"label", label, "-text", w.utf8});
  update();
  EXPECT_EQ(cget(label, "-text"), w.utf8);
  EXPECT_TRUE(same_as_reference(tk({label, "cget", "-text"})));
}

TEST_P(TclWords, ThroughAListElement) {
  const Word& w = GetParam();
  tcl::Obj list = tcl::Obj::list({w.utf8, "x", w.utf8});
  EXPECT_EQ(tk({"llength", list}).as_int(), 3);
  EXPECT_TRUE(same_as_reference(tk({"lindex", list, 2})));
  std::vector<tcl::Obj> back = list.elements();
  ASSERT_EQ(back.size(), 3U);
  EXPECT_EQ(back[0].str(), w.utf8);
  // A list Tcl built itself splits into the same words.
  std::vector<tcl::Obj> made = script("list $::probe_ref y").elements();
  ASSERT_EQ(made.size(), 2U);
  EXPECT_EQ(made[0].str(), w.utf8);
}

TEST_P(TclWords, ThroughACommandsArgumentsAndResult) {
  const Word& w = GetParam();
  std::vector<std::string> seen;
  tcl::Obj cmd = app().tk().command([&seen](tcl::Args args) -> tcl::Obj {
    for (Tcl_Obj* a : args) seen.push_back(tcl::Obj(a).str());
    return seen.empty() ? tcl::Obj("") : tcl::Obj(seen.front());
  });
  // From C++ words, and from a Tcl script that passes Tcl's own value.
  tcl::Obj result = tk({cmd, w.utf8, "z"});
  app().tk().set_var("::probe_cmd", cmd);
  tcl::Obj from_script = script("$::probe_cmd $::probe_ref");
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0], w.utf8);
  EXPECT_EQ(seen[1], "z");
  EXPECT_EQ(seen[2], w.utf8);
  EXPECT_TRUE(same_as_reference(result));
  EXPECT_TRUE(same_as_reference(from_script));
}

INSTANTIATE_TEST_SUITE_P(Words, TclWords, ::testing::ValuesIn(words()),
                         [](const ::testing::TestParamInfo<Word>& info) { return info.param.label; });

// A value read one byte per character, the way tkdnd hands dropped names
// over: only characters below U+0100 stand for bytes.
class TclByteStrings : public GuiTest {};

TEST_F(TclByteStrings, CharactersBelowU0100AreTheBytes) {
  const tcl::Obj made = script("format %c%c%c%c%c 0 0x41 0x80 0xFC 0xFF");
  EXPECT_EQ(made.byte_string(), std::string("\0A\x80\xFC\xFF", 5));
  EXPECT_EQ(tcl::Obj("").byte_string(), std::string());
  EXPECT_EQ(tcl::Obj("M\xC3\xBCller").byte_string(), std::string("M\xFCller"));
  for (const tcl::Obj& beyond : {tcl::Obj("\xC4\x9F"), script("format %c 0x100"), tcl::Obj("📁"),
                                 tcl::Obj("ab\xED\xB2\x80")}) {
    EXPECT_EQ(beyond.byte_string(), std::nullopt) << beyond.str();
  }
}

class TclCommands : public GuiTest {};

// A handler that deletes its own command runs to its end (a message window
// deletes its command this way when it goes); the command is gone after.
TEST_F(TclCommands, AHandlerMayDeleteItsOwnCommand) {
  tcl::Interp& t = app().tk();
  const std::string kept(64, 'k');  // held by the handler, read after the deletion
  t.command(
      [&t, kept](tcl::Args) -> tcl::Obj {
        t.delete_command("::probe_self");
        return tcl::Obj(kept);
      },
      "::probe_self");
  EXPECT_EQ(tk({"::probe_self"}).str(), kept);
  EXPECT_EQ(tk({"info", "commands", "::probe_self"}).str(), "");
  t.delete_command("::probe_self");  // none left: nothing happens
}

class TclErrors : public GuiTest {};

// An Obj that holds nothing is the empty word wherever it goes to Tcl.
TEST_F(TclErrors, AnObjHoldingNothingIsTheEmptyWord) {
  const tcl::Obj nothing;
  const tcl::Obj as_command = tk({"list", "a", nothing, "b"});
  const tcl::Obj as_element = tcl::Obj::list({"a", nothing, "b"});
  for (const tcl::Obj& l : {as_command, as_element}) {
    const std::vector<tcl::Obj> words = l.elements();
    ASSERT_EQ(words.size(), 3U) << l.str();
    EXPECT_EQ(words[1].str(), "");
  }
  EXPECT_EQ(tk({"string", "equal", as_command, as_element}).as_int(), 1);
  app().tk().set_var("::probe_nothing", nothing);
  EXPECT_EQ(tk({"info", "exists", "::probe_nothing"}).as_int(), 1);
  EXPECT_EQ(tk({"string", "length", tk({"set", "::probe_nothing"})}).as_int(), 0);
}

TEST_F(TclErrors, FailedCommandThrowsWithTheInterpretersMessage) {
  try {
    tk({"lindex", "{", 0});
    FAIL() << "no error";
  } catch (const tcl::Error& e) {
    EXPECT_STREQ(e.what(), "unmatched open brace in list");
  }
  // The interpreter is usable afterwards and its result holds no stale error.
  EXPECT_EQ(tk({"string", "length", "abc"}).as_int(), 3);
}

TEST_F(TclErrors, HandlerExceptionBecomesATclErrorAndIsReported) {
  int calls = 0;
  tcl::Obj cmd = app().tk().command([&calls](tcl::Args) -> tcl::Obj {
    ++calls;
    throw std::runtime_error("Dönüşüm bozuk: {x} 📁");
  });
  app().tk().set_var("::probe_cmd", cmd);
  CaptureStderr();
  tcl::Obj caught = script("list [catch {$::probe_cmd a b} msg] $msg");
  std::string err = GetCapturedStderr();
  std::vector<tcl::Obj> parts = caught.elements();
  ASSERT_EQ(parts.size(), 2U);
  EXPECT_EQ(parts[0].as_int(), 1);
  EXPECT_EQ(parts[1].str(), "Dönüşüm bozuk: {x} 📁");
  EXPECT_TRUE(contains(err, "Dönüşüm bozuk: {x} 📁")) << err;
  // The program goes on: the same command runs again, from C++ as well.
  EXPECT_THROW(tk({cmd}), tcl::Error);
  EXPECT_EQ(calls, 2);
}

TEST_F(TclErrors, ExceptionOfAnyKindIsStopped) {
  tcl::Obj cmd = app().tk().command([](tcl::Args) -> tcl::Obj { throw 42; });
  CaptureStderr();
  EXPECT_THROW(tk({cmd}), tcl::Error);
  const std::string err = GetCapturedStderr();
  EXPECT_TRUE(contains(err, "unknown error")) << err;
}

TEST_F(TclErrors, TkerrorIgnoresItsArguments) {
  EXPECT_EQ(tk({"tkerror"}).str(), "");
  EXPECT_EQ(tk({"tkerror", "boom", "more", "words"}).str(), "");
}

// A background error, from a C++ handler or from Tcl itself, is reported on
// stderr where it comes from C++, shown in no window, and the event loop runs on.
TEST_F(TclErrors, BackgroundErrorsAreShownNowhere) {
  update();
  const std::string children_before = tk({"winfo", "children", "."}).str();
  int ran = 0;
  tcl::Obj failing = app().tk().command([&ran](tcl::Args) -> tcl::Obj {
    ++ran;
    throw std::runtime_error("arka plan hatası");
  });
  app().tk().set_var("::probe_later", 0);
  // Tk's error window would wait for its button in a nested event loop; the
  // watchdog notes any such window and closes it, so that the test ends.
  script("set ::probe_dialog 0\n"
         "proc ::probe_watch {} {\n"
         "  if {[winfo exists .bgerrorDialog]} {set ::probe_dialog 1; destroy .bgerrorDialog}\n"
         "  after 50 ::probe_watch\n"
         "}\n"
         "::probe_watch");
  CaptureStderr();
  tk({"after", 0, tcl::Obj::list({failing})});
  tk({"after", 0, tcl::Obj::list({"error", "tcl background failure"})});
  tk({"after", 20, tcl::Obj::list({"set", "::probe_later", 1})});
  bool later = wait_until([&] { return app().tk().get_var("::probe_later").as_int() == 1; }, 5000);
  pump(300);  // time for an error window to come up, were one made
  std::string err = GetCapturedStderr();
  EXPECT_TRUE(later) << "the event loop stopped after a background error";
  EXPECT_EQ(app().tk().get_var("::probe_dialog").as_int(), 0) << "a background error was shown in a window";
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(contains(err, "arka plan hatası")) << err;
  EXPECT_EQ(tk({"winfo", "children", "."}).str(), children_before);
  EXPECT_EQ(tk({"wm", "state", "."}).str(), "normal");
}

}  // namespace
}  // namespace velomir::test
