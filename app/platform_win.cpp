// platform_win.cpp -- operating-system services on Windows.
#ifdef _WIN32
#include "platform.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace velomir::platform {
namespace {

// Answers the start-up and placement questions with Win32 calls, keeping callers on UTF-8
// std::string while the path and environment calls work in UTF-16. narrow and widen convert at
// that border, the first for text going out, the second for text coming in. Nothing is kept
// between calls. A failed query falls back to a plainer answer or returns false, but a module path
// that cannot be read throws.
std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  // Measures first, in UTF-16 units; the length is passed in, so no terminator is counted: "é" is
  // two bytes and gives n = 1.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

}  // namespace

// A windowed process started from the desktop has no standard handles.
void ensure_std_streams() {
  struct Stream {
    DWORD id;
    FILE* file;
    const char* mode;
  };
  const Stream streams[] = {
      {STD_INPUT_HANDLE, stdin, "r"}, {STD_OUTPUT_HANDLE, stdout, "w"}, {STD_ERROR_HANDLE, stderr, "w"}};
  for (const Stream& s : streams) {
    HANDLE h = GetStdHandle(s.id);
    // Null means the process has no such handle, INVALID_HANDLE_VALUE that the query failed;
    // either way the C stream is reopened on NUL.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
      FILE* f = nullptr;
      freopen_s(&f, "NUL:", s.mode, s.file);
    }
  }
}

std::string executable_folder(bool short_form) {
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = 0;
  // A path that does not fit is cut short and n equals the buffer size, so the buffer doubles
  // (260, 520, 1040) until n is smaller.
  for (;;) {
    n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) throw std::runtime_error("cannot find the program's own folder");
    if (n < buf.size()) break;
    buf.resize(buf.size() * 2);
  }
  // The final path resolves links; the short form keeps the toolkit's
  // folders free of blanks and non-ASCII letters where the volume has 8.3 names.
  HANDLE h = CreateFileW(buf.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::wstring path(buf.data(), n);
  if (h != INVALID_HANDLE_VALUE) {
    std::vector<wchar_t> fin(32768);
    DWORD m = GetFinalPathNameByHandleW(h, fin.data(), static_cast<DWORD>(fin.size()), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (m > 0 && m < fin.size()) {
      path.assign(fin.data(), m);
      // The UNC prefix is tested first because it also starts with the shorter one:
      // \\?\UNC\srv\app\a.exe becomes \\srv\app\a.exe, and \\?\C:\app\a.exe becomes C:\app\a.exe.
      if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\\\" + path.substr(8);
      } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
      }
    }
  }
  if (short_form) {
    std::vector<wchar_t> shortbuf(32768);
    DWORD s = GetShortPathNameW(path.c_str(), shortbuf.data(), static_cast<DWORD>(shortbuf.size()));
    if (s > 0 && s < shortbuf.size()) path.assign(shortbuf.data(), s);
  }
  std::size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos) path.resize(cut);
  return narrow(path);
}

std::string join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

void set_env(const std::string& name, const std::string& value) {
  // An empty value removes the variable on Windows.
  _wputenv_s(widen(name).c_str(), widen(value).c_str());
}

std::string system_name() { return "Windows"; }

std::string processor_name() {
  wchar_t buf[64];
  DWORD n = GetEnvironmentVariableW(L"PROCESSOR_ARCHITECTURE", buf, 64);
  // An n of 64 or more is the size needed, not a length, and buf then holds no usable text.
  if (n > 0 && n < 64) return narrow(std::wstring(buf, n));
  SYSTEM_INFO si;
  GetNativeSystemInfo(&si);
  // "AMD64", "ARM64" and "x86" match the Windows rows of tkdnd_platform; "ARM" and "unknown" match
  // none and give an empty folder there.
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    default: return "unknown";
  }
}

bool query_work_area(void*, WorkArea& area) {
  RECT r{};
  // Read into a local RECT so that a failure leaves `area` untouched.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return false;
  area.left = r.left;
  area.top = r.top;
  area.right = r.right;
  area.bottom = r.bottom;
  return true;
}

}  // namespace velomir::platform
#endif  // _WIN32
