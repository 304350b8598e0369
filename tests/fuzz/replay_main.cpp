// replay_main.cpp -- runs a fuzz target over saved inputs, without libFuzzer.
//
//   <target>_replay <file or folder>...
//
// Linked with a target's source into an ordinary program, so that the
// regression inputs (and the seed corpus) run in every ctest, in every
// build, sanitizer builds included.  Folders are read in name order, not
// recursively.  A broken promise aborts inside the target (FUZZ_CHECK), and
// an exception that escapes it ends the program, so either fails the test;
// otherwise the exit status is 0 once every input has run, 1 when an
// argument could not be read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool run_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // An input of its own, so that reading one byte past it is an error the
  // sanitizers see, as under libFuzzer.
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  input.shrink_to_fit();
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  bool ok = true;
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = argv[i];
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      ok = run_file(arg) && ok;
      count += 1;
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(arg, ec)) {
      if (entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    if (ec) {
      std::fprintf(stderr, "cannot list %s\n", arg.c_str());
      ok = false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      ok = run_file(f) && ok;
      count += 1;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  return ok ? 0 : 1;
}
