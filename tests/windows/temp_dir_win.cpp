// temp_dir_win.cpp -- the tests' file-system helpers (support/temp_dir.hpp)
// for the Windows build: the private temporary folder is made with the
// Windows API under %TEMP%, and the folder listing comes from
// FindFirstFileW, independent of the code under test.  Names cross as UTF-8.
#include "support/temp_dir.hpp"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/paths.hpp"

namespace fs = std::filesystem;

namespace velomir::test {

// The folder's name joins the process id, the tick count and the attempt number. CreateDirectoryW
// fails on a name that exists, so a folder it makes belongs to this object alone.
TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  // On success n is the length without the terminator, at most MAX_PATH here; a larger value is
  // the size it needed, and base then holds no usable path.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    // GetTempPathW's result ends in a backslash, so the name follows it directly.
    const std::wstring name = std::wstring(base) + L"velomir-test." +
                              std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(GetTickCount64() % 100000) + L"." +
                              std::to_wstring(attempt);
    if (CreateDirectoryW(name.c_str(), nullptr)) {
      path_ = fs::path(name);
      return;
    }
    // Only a taken name is worth another attempt; any other error would come back each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const {
  return path_to_text(path_ / path_from_text(name));
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  // Binary mode keeps a byte 10 from being written as 13 10.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path_to_text(path));
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path_to_text(path));
  // These iterators take the raw characters, white space included; an empty file gives empty
  // Bytes.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> readdir_names(const std::string& folder) {
  std::vector<std::string> names;
  const std::wstring pattern = (path_from_text(folder) / L"*").wstring();
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  // A folder that cannot be listed gives the same empty result as one without entries.
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled data with the first entry, so it is used before
  // FindNextFileW is called. The names stay in the system's order.
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(path_to_text(fs::path(name)));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

}  // namespace velomir::test
