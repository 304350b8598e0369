// test_batch_faults.cpp -- whole batches meeting bad sources and failing
// output folders, through the real drop handler and convert button.
//
// Each batch holds a failing (or hostile) file between two good ones.  What
// must hold every time: the file ends with "Hata" (or converts, where
// nothing is wrong with it), the good ones convert, no source file changes,
// a WebP file of the failing file's name from before is left as it was, no
// temporary file stays in the output folder, and the process never took
// memory near the size of files several GiB large.
//
// The worker is held right after it has decoded the first file
// (App::after_decode_hook), so a later file can be spoiled between being
// queued and its turn.
//
// Root reads and writes past permission bits.  Where a case needs them to
// count, the GUI thread gives up the two capabilities that allow this before
// it starts the batch; capabilities belong to a thread, and the worker
// starts with those of the thread that creates it.
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "batch_test.hpp"
#include "core/texts.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

bool is_webp(const Bytes& b) {
  return b.size() > 12 && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
         std::equal(b.begin() + 8, b.begin() + 12, "WEBP");
}

// Holds the worker once, right after it has decoded `at`.
class Hold {
 public:
  explicit Hold(std::string at) : at_(std::move(at)) {}
  void arrive(const std::string& src) {
    if (src != at_) return;
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  bool arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const std::string at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
};

// The calling thread's effective capabilities without the two that let root
// pass permission bits, while it lives; then back.  Does nothing for a user
// other than root, whom the bits bind anyway.
class PermissionBitsCount {
 public:
  PermissionBitsCount() {
    if (geteuid() != 0) {
      ok_ = true;
      return;
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof reduced);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &header_, reduced) == 0;
    dropped_ = ok_;
  }
  ~PermissionBitsCount() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
  bool dropped_ = false;
};

class BatchFaults : public BatchTest {
 protected:
  BatchFaults() : BatchTest("faults") {}
  // The test's folder goes after this, with the fixture.
  void TearDown() override {
    if (hold_) hold_->release();
    BatchTest::TearDown();
    bits_.reset();
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
  }

  fs::path source(const std::string& rel, std::uint32_t w = 32, std::uint32_t h = 24, std::uint32_t seed = 1) {
    const fs::path p = at(rel);
    fs::create_directories(p.parent_path());
    write_bytes(p, noise_png(w, h, seed));
    sources_[p] = read_bytes(p);
    return p;
  }

  // Drops `paths` on the drop zone's handler as tkdnd hands them over: one
  // string holding a Tcl list.
  void drop(const std::vector<fs::path>& paths) {
    std::vector<tcl::Obj> words;
    for (const auto& p : paths) words.emplace_back(p.string());
    app().on_drop(tcl::Obj(tcl::Obj::list(words).str()));
  }

  // Clicks the convert button; the worker stops after decoding `hold_at`
  // until the test lets it go on.
  void convert(const fs::path& hold_at = {}) {
    if (!hold_at.empty()) {
      hold_ = std::make_shared<Hold>(hold_at.string());
      app().after_decode_hook = [h = hold_](const std::string& src) { h->arrive(src); };
    }
    update();
    tk({app().convert_btn, "invoke"});
  }
  bool held() { return wait_until([&] { return hold_->arrived(); }); }

  // Makes permission bits count for this thread (and the worker it starts).
  bool permission_bits_count() {
    bits_ = std::make_unique<PermissionBitsCount>();
    return bits_->ok();
  }

  std::string summary() {
    for (const tcl::Obj& w : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", w}).str() == "Toplevel") return tk({"wm", "title", w}).str();
    }
    return {};
  }

  // A converted file: a WebP beside it (or in `out`) and its result in its row.
  void expect_converted(const fs::path& src, const fs::path& webp) {
    ASSERT_TRUE(fs::exists(webp)) << webp;
    EXPECT_TRUE(is_webp(read_bytes(webp))) << webp;
    EXPECT_EQ(row_state(src), result_text(size_of(src), size_of(webp)));
  }

  // No half-written output anywhere below the test's folder.
  std::vector<std::string> temporary_files() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(".velomir-", 0) == 0) found.push_back(e.path().string());
    }
    return found;
  }

  // Every source that is still there as the test made it is unchanged.
  void expect_sources_unchanged(const fs::path& except = {}) {
    for (const auto& [p, bytes] : sources_) {
      if (p == except) continue;
      EXPECT_EQ(read_bytes(p), bytes) << p;
    }
  }

  std::shared_ptr<Hold> hold_;
  std::unique_ptr<PermissionBitsCount> bits_;
  std::string mounted_;
  std::map<fs::path, Bytes> sources_;
};

// ---- One bad (or hostile) file between two good ones --------------------

struct SourceCase {
  const char* name;
  const char* file;  // the middle file's name, and the WebP name it gives
  const char* webp;
  // Applied to the middle file before it is queued, and while the worker
  // is held after decoding the first file (between queueing and its turn).
  std::function<void(const fs::path&)> before_queue, before_its_turn;
  bool permission_bits = false;  // the case needs permission bits to count
  bool converts = false;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class BatchSourceFaults : public BatchFaults, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(BatchSourceFaults, FailsThatFileOnlyAndKeepsEverything) {
  const SourceCase& c = GetParam();
  const fs::path a = source("a.png", 32, 24, 1);
  const fs::path mid = source(c.file, 40, 30, 2);
  const fs::path z = source("z.png", 32, 24, 3);
  const Bytes old_webp = {'o', 'l', 'd', ' ', 'w', 'e', 'b', 'p'};
  write_bytes(at(c.webp), old_webp);
  if (c.before_queue) c.before_queue(mid);
  if (c.permission_bits) {
    if (!permission_bits_count()) GTEST_SKIP() << "cannot give up the capabilities that pass permission bits";
    if (const int fd = open(mid.c_str(), O_RDONLY); fd >= 0) {
      close(fd);
      GTEST_SKIP() << "this user reads files whatever their permissions";
    }
  }
  drop({a, mid, z});
  ASSERT_EQ(tk({app().tree, "children", ""}).elements().size(), 3u);
  EXPECT_EQ(statuses_.back(), "3 PNG hazır");

  convert(a);
  ASSERT_TRUE(held());
  if (c.before_its_turn) c.before_its_turn(mid);
  hold_->release();
  ASSERT_TRUE(finished());

  expect_converted(a, at("a.webp"));
  expect_converted(z, at("z.webp"));
  if (c.converts) {
    expect_converted(mid, at(c.webp));
    EXPECT_EQ(statuses_.at(statuses_.size() - 2), "3/3 • 3 başarılı • 0 hata");
  } else {
    EXPECT_EQ(row_state(mid), "Hata");
    EXPECT_EQ(read_bytes(at(c.webp)), old_webp);  // the earlier WebP survives
    EXPECT_EQ(statuses_.at(statuses_.size() - 2), "3/3 • 2 başarılı • 1 hata");
  }
  EXPECT_EQ(summary(), "Dönüşüm tamamlandı");
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  expect_sources_unchanged(c.before_queue || c.before_its_turn ? mid : fs::path());
  struct rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1024 * 1024) << "KiB at the peak";  // a GiB, well below the files' sizes
}

constexpr std::uint64_t kGiB = 1ull << 30;

void make_fifo(const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << std::strerror(errno); }

// Puts a link to the PNG at `p` in its place.
void link_in_place(const fs::path& p) {
  fs::rename(p, p.parent_path() / "target.png");
  fs::create_symlink("target.png", p);
}

// The link at `p` now leads to a FIFO that nobody writes to.
void repoint_at_fifo(const fs::path& p) {
  make_fifo(p.parent_path() / "pipe");
  fs::remove(p);
  fs::create_symlink("pipe", p);
}

// The PNG at `p` with 2,000 profiles of 1 MiB each before its IEND: each
// within the profile limit, together far past what one file may inflate.
void flood_with_profiles(const fs::path& p) {
  const Bytes profile(1 << 20, 'a');
  uLongf size = compressBound(profile.size());
  Bytes data = {'i', 'c', 'c', 0, 0};
  Bytes z(size);
  ASSERT_EQ(compress2(z.data(), &size, profile.data(), profile.size(), 9), Z_OK);
  data.insert(data.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(size));
  const Bytes iccp = png_chunk("iCCP", data);
  Bytes png = read_bytes(p);
  Bytes flood;
  for (int i = 0; i < 2000; ++i) flood.insert(flood.end(), iccp.begin(), iccp.end());
  png.insert(png.end() - 12, flood.begin(), flood.end());  // IEND is the last 12 bytes
  write_bytes(p, png);
}

// Every character Tcl gives a meaning to, in a script or in a list.
constexpr const char* kHostile = "t [x] {y} $z \\w ;\"q\" #{u} }{\t\n.png";
constexpr const char* kHostileWebp = "t [x] {y} $z \\w ;\"q\" #{u} }{\t\n.webp";

INSTANTIATE_TEST_SUITE_P(
    Sources, BatchSourceFaults,
    ::testing::Values(
        SourceCase{"Deleted", "m.png", "m.webp", nullptr, [](const fs::path& p) { fs::remove(p); }},
        SourceCase{"Truncated", "m.png", "m.webp", nullptr,
                   [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        SourceCase{"ReplacedByFolder", "m.png", "m.webp", nullptr,
                   [](const fs::path& p) {
                     fs::remove(p);
                     fs::create_directory(p);
                   }},
        SourceCase{"ZeroBytes", "m.png", "m.webp", [](const fs::path& p) { fs::resize_file(p, 0); }, nullptr},
        SourceCase{"NoReadPermission", "m.png", "m.webp",
                   [](const fs::path& p) { fs::permissions(p, fs::perms::none); }, nullptr, true},
        SourceCase{"ReplacedByFifo", "m.png", "m.webp", nullptr,
                   [](const fs::path& p) {
                     fs::remove(p);
                     make_fifo(p);
                   }},
        SourceCase{"LinkRepointedAtFifo", "m.png", "m.webp", link_in_place, repoint_at_fifo},
        SourceCase{"SparseGigabytesAfterThePicture", "m.png", "m.webp",
                   [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) + 5 * kGiB); }, nullptr, false,
                   true},
        SourceCase{"SparseGigabytesOfNoPicture", "m.png", "m.webp",
                   [](const fs::path& p) {
                     fs::resize_file(p, 0);
                     fs::resize_file(p, 4 * kGiB);
                   },
                   nullptr},
        SourceCase{"FloodOfProfileChunks", "m.png", "m.webp", flood_with_profiles, nullptr},
        SourceCase{"NameWithTclSpecials", kHostile, kHostileWebp, nullptr, nullptr, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Output folders that fail during a batch ------------------------------

TEST_F(BatchFaults, OutputFolderMadeReadOnlyDuringABatch) {
  const fs::path a = source("src/a.png", 32, 24, 1);
  const fs::path b = source("src/b.png", 32, 24, 2);
  const fs::path c = source("src/c.png", 32, 24, 3);
  const fs::path out = at("out");
  fs::create_directories(out);
  const Bytes old_webp = {'o', 'l', 'd'};
  write_bytes(out / "c.webp", old_webp);
  tk({"set", std::string(kVarOutputDir), out.string()});
  if (!permission_bits_count()) GTEST_SKIP() << "cannot give up the capabilities that pass permission bits";
  drop({a, b, c});

  convert(b);  // a is written; b is held after decoding
  ASSERT_TRUE(held());
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (const int fd = open((out / "probe").c_str(), O_WRONLY | O_CREAT, 0644); fd >= 0) {
    close(fd);
    hold_->release();
    GTEST_SKIP() << "this user writes into read-only folders";
  }
  hold_->release();
  ASSERT_TRUE(finished());

  expect_converted(a, out / "a.webp");
  EXPECT_EQ(row_state(b), "Hata");
  EXPECT_EQ(row_state(c), "Hata");
  EXPECT_FALSE(fs::exists(out / "b.webp"));
  EXPECT_EQ(read_bytes(out / "c.webp"), old_webp);
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "3/3 • 1 başarılı • 2 hata");
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  expect_sources_unchanged();
}

TEST_F(BatchFaults, OutputFolderFillsUpDuringTheWrite) {
  const fs::path out = at("out");
  fs::create_directories(out);
  // 64 KiB: room for the small WebP files, not for the large one.
  if (mount("tmpfs", out.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs for the output folder (" << std::strerror(errno)
                 << "); needs root or CAP_SYS_ADMIN";
  }
  mounted_ = out.string();
  const fs::path a = source("src/a.png", 24, 24, 1);
  const fs::path big = source("src/big.png", 512, 512, 2);
  const fs::path z = source("src/z.png", 24, 24, 3);
  const Bytes old_webp = {'o', 'l', 'd'};
  write_bytes(out / "big.webp", old_webp);
  tk({"set", std::string(kVarOutputDir), out.string()});
  drop({a, big, z});
  convert();
  ASSERT_TRUE(finished());

  expect_converted(a, out / "a.webp");
  EXPECT_EQ(row_state(big), "Hata");
  EXPECT_EQ(read_bytes(out / "big.webp"), old_webp);
  // The space the failed write took is given back: the next file fits.
  expect_converted(z, out / "z.webp");
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "3/3 • 2 başarılı • 1 hata");
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  expect_sources_unchanged();
}

}  // namespace
}  // namespace velomir::test
