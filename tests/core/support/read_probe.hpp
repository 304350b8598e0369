// read_probe.hpp -- what reading a picture file takes, seen from outside the
// reader: the bytes that read() returned and the peak resident size of a
// child process that reads the file and does nothing else.  POSIX only.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/picture.hpp"

namespace velomir::test {

struct ReadProbe {
  bool decoded = false;
  std::uint64_t bytes_read = 0;  // by read(), from any file
  long peak_kib = 0;             // ru_maxrss, the fork's share of the parent's included
  bool ran = false;              // the child reported back
};

// Reads `path` with read_picture() in a child process.
inline ReadProbe probe_read_picture(const std::filesystem::path& path) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    ReadProbe probe;
    try {
      read_picture(path);
      probe.decoded = true;
    } catch (const std::exception&) {
    }
    // What /proc/self/io shows leaves out the read that fetches it.
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key >> probe.bytes_read && key != "rchar:";) {
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    probe.peak_kib = usage.ru_maxrss;
    probe.ran = true;
    const ssize_t put = write(pipe_fds[1], &probe, sizeof probe);
    _exit(put == sizeof probe ? 0 : 1);
  }
  close(pipe_fds[1]);
  ReadProbe probe;
  if (pid > 0) {
    if (read(pipe_fds[0], &probe, sizeof probe) != sizeof probe) probe = {};
    waitpid(pid, nullptr, 0);
  }
  close(pipe_fds[0]);
  return probe;
}

}  // namespace velomir::test
