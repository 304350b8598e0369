// files.cpp -- the source read in pieces, the output put in place in one
// step, and the output folder.
#include "core/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <vector>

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
std::string temporary_name() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed =
      (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  const std::uint64_t n = seed + 0x9E3779B97F4A7C15ull * ++counter;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".velomir-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(n >> shift) & 15];
  name += ".tmp";
  return name;
}

std::string describe(const char* what, const fs::path& path, int error) {
  return std::string(what) + " " + path_to_text(path) + ": " +
         std::system_category().message(error);
}

// Where saves and the way out of the process meet.  Every commit, and every
// making and removing of a named temporary file, holds `lock`; so does
// abandon_pending_outputs(), which therefore never cuts into a commit and
// finds every temporary file that has a name: those `named` lists, from
// their making until they are put in place or removed.  Never destroyed:
// the process may end while a save is under way.
struct Outputs {
  std::mutex lock;
  bool abandoned = false;
  std::vector<OutputFile::State*> named;  // outputs whose temporary file has a name

  static Outputs& get() {
    static Outputs* outputs = new Outputs;
    return *outputs;
  }
  void forget(OutputFile::State* state) {
    named.erase(std::remove(named.begin(), named.end(), state), named.end());
  }
  // Under the lock.
  void refuse_if_abandoned(const fs::path& dst) const {
    if (abandoned) throw WriteError("the program is ending: " + path_to_text(dst));
  }
};

// Removes the named temporary file of `s` (the platform's part); under the
// lock.
void remove_temporary(OutputFile::State& s);

}  // namespace

#ifdef _WIN32

// ---- Windows ------------------------------------------------------------

FileSource::FileSource(const fs::path& path) : path_(path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw ReadError(describe("cannot open", path, GetLastError()));
  }
  // Pipes and character devices are no picture files, and a read from one
  // could wait for ever.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    throw ReadError("not a regular file: " + path_to_text(path));
  }
  handle_ = file;
  block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kSourcePiece);
}

FileSource::~FileSource() { CloseHandle(handle_); }

std::span<const std::uint8_t> FileSource::next(std::size_t max) {
  // (std::min): windows.h has a min macro.
  const DWORD want = static_cast<DWORD>((std::min)(max, kSourcePiece));
  DWORD done = 0;
  while (done < want) {
    DWORD got = 0;
    if (!ReadFile(handle_, block_.get() + done, want - done, &got, nullptr)) {
      throw ReadError(describe("cannot read", path_, GetLastError()));
    }
    if (got == 0) break;
    done += got;
  }
  return {block_.get(), done};
}

void FileSource::seek(std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
    throw ReadError(describe("cannot read", path_, GetLastError()));
  }
}

struct OutputFile::State {
  fs::path dst;
  fs::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  ~State() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

namespace {

// FILE_SHARE_DELETE lets this remove the file while it is open: it goes
// with the last handle.
void remove_temporary(OutputFile::State& s) { DeleteFileW(s.temp.c_str()); }

}  // namespace

OutputFile::OutputFile(const fs::path& dst) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.dst = dst;
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  outputs.refuse_if_abandoned(dst);
  fs::path temp;
  for (int attempt = 0; attempt < 100 && s.file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dst.parent_path() / temporary_name();
    // FILE_SHARE_DELETE: the way out can remove the file while it is open.
    s.file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (s.file == INVALID_HANDLE_VALUE) {
    throw WriteError(describe("cannot create", temp, GetLastError()));
  }
  s.temp = temp;
  outputs.named.push_back(&s);
}

void OutputFile::write(const std::vector<std::uint8_t>& bytes) {
  State& s = *state_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(s.file, bytes.data() + done, want, &put, nullptr) || put == 0) {
      throw WriteError(describe("cannot write", s.dst, GetLastError()));
    }
    done += put;
  }
}

void OutputFile::commit() {
  State& s = *state_;
  const BOOL closed = CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  if (!closed) throw WriteError(describe("cannot write", s.dst, GetLastError()));
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  outputs.refuse_if_abandoned(s.dst);
  if (!MoveFileExW(s.temp.c_str(), s.dst.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw WriteError(describe("cannot write", s.dst, GetLastError()));
  }
  outputs.forget(&s);
}

#else  // POSIX

// ---- Linux --------------------------------------------------------------

FileSource::FileSource(const fs::path& path) : path_(path) {
  // O_NONBLOCK: opening a FIFO or a device never waits (it is cleared again
  // for reading a regular file).  O_NOCTTY: a terminal put in the file's
  // place never becomes the program's own.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw ReadError(describe("cannot open", path, errno));
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    throw ReadError(describe("cannot read", path, error));
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    throw ReadError("not a regular file: " + path_to_text(path));
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    throw ReadError(describe("cannot read", path, error));
  }
  fd_ = fd;
  block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kSourcePiece);
}

FileSource::~FileSource() { close(fd_); }

std::span<const std::uint8_t> FileSource::next(std::size_t max) {
  const std::size_t want = std::min(max, kSourcePiece);
  std::size_t done = 0;
  while (done < want) {
    const ssize_t got = read(fd_, block_.get() + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ReadError(describe("cannot read", path_, errno));
    if (got == 0) break;  // a file that shrank meanwhile is judged as it is now
    done += static_cast<std::size_t>(got);
  }
  return {block_.get(), done};
}

void FileSource::seek(std::uint64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw ReadError(describe("cannot read", path_, errno));
  }
}

struct OutputFile::State {
  fs::path dst;       // for the messages
  int dir = -1;       // the output folder
  std::string name;   // the output name in it
  int fd = -1;        // the temporary file
  bool named = false;  // whether the temporary file has a name (no O_TMPFILE here)
  std::string temp;   // that name
  ~State() {
    if (fd >= 0) close(fd);
    if (dir >= 0) close(dir);
  }
};

namespace {

void remove_temporary(OutputFile::State& s) { unlinkat(s.dir, s.temp.c_str(), 0); }

bool write_all(int fd, const std::vector<std::uint8_t>& bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// A named temporary file in the output folder, for a file system without
// O_TMPFILE.  It is made and listed under the lock, so the way out either
// finds it or keeps it from being made.
void create_named(OutputFile::State& s) {
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  outputs.refuse_if_abandoned(s.dst);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name();
    s.fd = openat(s.dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (s.fd >= 0) {
      s.named = true;
      s.temp = std::move(temp);
      outputs.named.push_back(&s);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw WriteError(describe("cannot create a temporary file beside", s.dst, errno));
}

// Links the nameless temporary file into the folder as `to`; 0 or errno.
int link_as(const OutputFile::State& s, const char* to) {
  const std::string self = "/proc/self/fd/" + std::to_string(s.fd);
  if (linkat(AT_FDCWD, self.c_str(), s.dir, to, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the direct form, which needs CAP_DAC_READ_SEARCH.
  return linkat(s.fd, "", s.dir, to, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Gives the nameless temporary file the output name.  A free name is taken
// in one step; a taken one is replaced by way of a temporary name, which
// exists only within the commit.
void link_in_place(const OutputFile::State& s) {
  int error = link_as(s, s.name.c_str());
  if (error == 0) return;
  if (error != EEXIST) throw WriteError(describe("cannot write", s.dst, error));
  std::string temp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = temporary_name();
    error = link_as(s, temp.c_str());
    if (error != EEXIST) break;
  }
  if (error != 0) throw WriteError(describe("cannot write", s.dst, error));
  if (renameat(s.dir, temp.c_str(), s.dir, s.name.c_str()) != 0) {
    error = errno;
    unlinkat(s.dir, temp.c_str(), 0);
    throw WriteError(describe("cannot write", s.dst, error));
  }
}

// An existing regular file of the output name passes its permission bits on.
void keep_permission_bits(const OutputFile::State& s) {
  struct stat old;
  if (fstatat(s.dir, s.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) {
    return;
  }
  if (fchmod(s.fd, old.st_mode & 0777) != 0) {
    throw WriteError(describe("cannot write", s.dst, errno));
  }
}

}  // namespace

OutputFile::OutputFile(const fs::path& dst) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.dst = dst;
  s.name = dst.filename().string();
  // Everything below goes relative to the folder, so the temporary name
  // never makes a path longer than the output's own.
  const fs::path folder = dst.has_parent_path() ? dst.parent_path() : fs::path(".");
  s.dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (s.dir < 0) throw WriteError(describe("cannot open the folder of", dst, errno));
  s.fd = openat(s.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (s.fd >= 0) return;
  // EOPNOTSUPP: the file system has no O_TMPFILE; EISDIR: the kernel has none.
  if (errno != EOPNOTSUPP && errno != EISDIR) {
    throw WriteError(describe("cannot create a temporary file beside", dst, errno));
  }
  create_named(s);
}

void OutputFile::write(const std::vector<std::uint8_t>& bytes) {
  State& s = *state_;
  int error = 0;
  if (!write_all(s.fd, bytes, error)) throw WriteError(describe("cannot write", s.dst, error));
}

void OutputFile::commit() {
  State& s = *state_;
  keep_permission_bits(s);
  if (s.named) {
    // Closed first, with its errors: some file systems report a failed
    // write only here.
    const int closed = close(s.fd);
    s.fd = -1;
    if (closed != 0) throw WriteError(describe("cannot write", s.dst, errno));
  }
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  outputs.refuse_if_abandoned(s.dst);
  if (!s.named) {
    // Its descriptor closes with the State: the file systems that have
    // O_TMPFILE report a failed write at write() already.
    link_in_place(s);
    return;
  }
  if (renameat(s.dir, s.temp.c_str(), s.dir, s.name.c_str()) != 0) {
    throw WriteError(describe("cannot write", s.dst, errno));
  }
  outputs.forget(&s);
}

#endif

// A temporary file still listed is neither in place nor removed yet.
OutputFile::~OutputFile() {
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  if (std::find(outputs.named.begin(), outputs.named.end(), state_.get()) != outputs.named.end()) {
    remove_temporary(*state_);
    outputs.forget(state_.get());
  }
}

void abandon_pending_outputs() {
  Outputs& outputs = Outputs::get();
  const std::lock_guard lock(outputs.lock);
  outputs.abandoned = true;
  for (OutputFile::State* s : outputs.named) remove_temporary(*s);
  outputs.named.clear();
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& path) {
  FileSource source(path);
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::span<const std::uint8_t> piece = source.next(kSourcePiece);
    if (piece.empty()) return bytes;
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
}

void write_file_replacing(const fs::path& dst, const std::vector<std::uint8_t>& bytes) {
  OutputFile out(dst);
  out.write(bytes);
  out.commit();
}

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
