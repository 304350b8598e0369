// bench_convert.cpp -- one file's conversion exactly as the batch worker makes
// it (read, decode, encode, write), timed.
//
//   velomir_bench_convert lossy|lossless <in.png> <out.webp> [quality]
//
// Prints the wall time of the conversion in milliseconds on standard output.
// The process converts one file only, so that /usr/bin/time's peak memory
// belongs to that one conversion.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/files.hpp"
#include "core/paths.hpp"
#include "core/picture.hpp"
#include "core/webp_writer.hpp"

int main(int argc, char** argv) {
  using namespace velomir;
  if (argc < 4 || argc > 5 || (std::string(argv[1]) != "lossy" && std::string(argv[1]) != "lossless")) {
    std::fprintf(stderr, "usage: %s lossy|lossless <in.png> <out.webp> [quality]\n", argv[0]);
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    Picture pic = read_picture(path_from_text(argv[2]));
    EncodeSettings settings;
    settings.lossless = std::string(argv[1]) == "lossless";
    settings.quality = argc == 5 ? std::atoi(argv[4]) : 85;
    write_file_replacing(path_from_text(argv[3]), encode_webp(std::move(pic), settings));
    const auto end = std::chrono::steady_clock::now();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomir_bench_convert: %s\n", e.what());
    return 1;
  }
}
