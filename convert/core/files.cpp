// files.cpp -- whole-file reads and writes of a conversion, and the output
// folder.
#include "core/files.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "core/errors.hpp"
#include "core/paths.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velomir {

namespace {

// A name no other save uses at the same time: a random part (different in
// every process) and a counter (different for every call in this one).
fs::path temporary_name(const fs::path& dst) {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed =
      (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  const std::uint64_t n = seed + 0x9E3779B97F4A7C15ull * ++counter;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".velomir-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(n >> shift) & 15];
  name += ".tmp";
  return dst.parent_path() / name;
}

std::string describe(const char* what, const fs::path& path, int error) {
  return std::string(what) + " " + path_to_text(path) + ": " +
         std::system_category().message(error);
}

}  // namespace

#ifdef _WIN32

std::vector<std::uint8_t> read_file_bytes(const fs::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw ReadError(describe("cannot open", path, GetLastError()));
  }
  std::vector<std::uint8_t> bytes;
  LARGE_INTEGER size;
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
  if (ok && static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX / 2) ok = false;
  if (ok) bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) ok = false;
    if (got == 0) break;
    done += got;
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) throw ReadError(describe("cannot read", path, error));
  bytes.resize(done);
  return bytes;
}

void write_file_replacing(const fs::path& dst, const std::vector<std::uint8_t>& bytes) {
  fs::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = temporary_name(dst);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    throw WriteError(describe("cannot create", temp, GetLastError()));
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + done, want, &put, nullptr) || put == 0) ok = false;
    done += put;
  }
  DWORD error = ok ? 0 : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && !MoveFileExW(temp.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    throw WriteError(describe("cannot write", dst, error));
  }
}

#else  // POSIX

std::vector<std::uint8_t> read_file_bytes(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ReadError(describe("cannot open", path, errno));
  std::vector<std::uint8_t> bytes;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EISDIR;  // folders, devices and pipes are no picture files
  } else if (static_cast<std::uint64_t>(info.st_size) > SIZE_MAX / 2) {
    error = EFBIG;
  }
  if (error == 0) bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  if (error != 0) throw ReadError(describe("cannot read", path, error));
  bytes.resize(done);  // a file that shrank meanwhile is judged as it is now
  return bytes;
}

namespace {

bool write_all(int fd, const std::vector<std::uint8_t>& bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

void write_file_replacing(const fs::path& dst, const std::vector<std::uint8_t>& bytes) {
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temporary_name(dst);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw WriteError(describe("cannot create", temp, errno));
  int error = 0;
  bool ok = write_all(fd, bytes, error);
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), dst.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    throw WriteError(describe("cannot write", dst, error));
  }
}

#endif

void create_folders(const std::string& folder) {
  const fs::path path = path_from_text(folder);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw WriteError("cannot create folder " + folder + ": " + ec.message());
  if (!fs::is_directory(path, ec)) {
    throw WriteError("not a folder: " + folder);
  }
}

}  // namespace velomir
