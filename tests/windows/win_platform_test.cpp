// win_platform_test.cpp -- the Windows platform layer (app/platform_win.cpp)
// run under Wine: standard streams on NUL:, the executable's folder in its
// final and short forms, PROCESSOR_ARCHITECTURE, environment variables and
// the work area.  Expected values come from the Windows API directly.
#include "platform.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/paths.hpp"

namespace velomir::platform {
namespace {

std::string utf8(const std::wstring& w) { return path_to_text(std::filesystem::path(w)); }

// n is the path's length without the terminator, so the resize drops the unused zeros. The cut
// falls before the last backslash: C:\t\a.exe gives C:\t.
std::wstring module_folder() {
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return buf.substr(0, buf.find_last_of(L'\\'));
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
  const std::string folder = executable_folder(false);
  EXPECT_EQ(folder, utf8(module_folder()));
  EXPECT_NE(folder.back(), '\\');
}

TEST(ExecutableFolder, ShortFormIsTheSystemsShortName) {
  std::wstring shortened(32768, L'\0');
  const DWORD n = GetShortPathNameW(module_folder().c_str(), shortened.data(), static_cast<DWORD>(shortened.size()));
  // Zero means the call failed; otherwise n is the short path's length, used to trim the buffer.
  ASSERT_GT(n, 0u);
  shortened.resize(n);
  EXPECT_EQ(executable_folder(true), utf8(shortened));
}

// The environment belongs to the whole process, so each case puts back the variable it changes.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call returns 0 for a variable that is not set, and had_ then stays false.
    had_ = GetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", saved_, 64) > 0;
  }
  // A null value deletes the variable, so one that was absent before the case is absent again.
  void TearDown() override { SetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", had_ ? saved_ : nullptr); }
  wchar_t saved_[64] = {};
  bool had_ = false;
};

TEST_F(Environment, ProcessorNameIsProcessorArchitectureWhenSet) {
  SetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", L"ARM64");
  EXPECT_EQ(processor_name(), "ARM64");
  // A second value shows that the variable is read on each call and that its text is passed
  // through unchanged, even when it does not name this machine's processor.
  SetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", L"Itanium");
  EXPECT_EQ(processor_name(), "Itanium");
}

TEST_F(Environment, ProcessorNameFallsBackToTheSystemsProcessor) {
  SetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", nullptr);
  EXPECT_EQ(processor_name(), "AMD64");  // this test program is 64-bit x86
}

TEST(SystemName, IsWindows) { EXPECT_EQ(system_name(), "Windows"); }

TEST(SetEnv, ReplacesTheValueAndKeepsNonAsciiText) {
  set_env("VELOMIR_TEST_VAR", "C:\\eski");
  set_env("VELOMIR_TEST_VAR", "C:\\çiçek\\tcl");
  // Reading back through the wide call checks the conversion from UTF-8 as well as the
  // replacement.
  wchar_t buf[256];
  const DWORD n = GetEnvironmentVariableW(L"VELOMIR_TEST_VAR", buf, 256);
  EXPECT_EQ(utf8(std::wstring(buf, n)), "C:\\çiçek\\tcl");
}

TEST(Join, UsesABackslash) {
  EXPECT_EQ(join("C:\\x", "tcl"), "C:\\x\\tcl");
  // A drive root already ends in a backslash and must not get a second one.
  EXPECT_EQ(join("C:\\", "tcl"), "C:\\tcl");
}

TEST(WorkArea, IsWhatSystemParametersInfoReports) {
  RECT expected{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &expected, 0));
  // Four different start values make a field that the query leaves unset, or swaps with another,
  // show up in the comparisons.
  WorkArea area{1, 2, 3, 4};
  ASSERT_TRUE(query_work_area(nullptr, area));
  EXPECT_EQ(area.left, expected.left);
  EXPECT_EQ(area.top, expected.top);
  EXPECT_EQ(area.right, expected.right);
  EXPECT_EQ(area.bottom, expected.bottom);
  // Equal values alone would also pass for an empty rectangle.
  EXPECT_GT(area.right, area.left);
  EXPECT_GT(area.bottom, area.top);
}

TEST(StdStreams, AMissingStandardInputIsOpenedOnNul) {
  // The null handle stands for a process started without standard input; the saved one goes back
  // at the end for whatever runs later in this process.
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  ensure_std_streams();
  // NUL: reads as an empty stream, without error.
  EXPECT_EQ(std::fgetc(stdin), EOF);
  // fgetc returns EOF both at the end and on an error; the two flags tell which it was.
  EXPECT_TRUE(std::feof(stdin));
  EXPECT_FALSE(std::ferror(stdin));
  SetStdHandle(STD_INPUT_HANDLE, saved);
}

}  // namespace
}  // namespace velomir::platform
