// syscall_filter.hpp -- seccomp filters that make the system behave as a
// test needs: refusing O_TMPFILE as a file system without it does, and
// holding a large write() until the process ends.
//
// A filter applies to the calling thread and to the threads and programs it
// starts afterwards, for good; tests install them in a process of their own
// (each test case runs in one, or in a child between fork and exec: both
// functions make system calls only).  Linux on x86-64.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace velomir::test {

namespace filter_detail {

constexpr std::uint32_t arg_low(int n) {
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * n);
}

inline long install(sock_filter* code, unsigned short length, unsigned int flags) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  sock_fprog program = {length, code};
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program);
}

}  // namespace filter_detail

// openat() with O_TMPFILE fails with EOPNOTSUPP, as on a file system without
// it.  Returns false when the filter could not be installed.
inline bool refuse_tmpfile() {
  using filter_detail::arg_low;
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(2)),  // the flags
      // O_TMPFILE is a bit of its own and O_DIRECTORY: the bit alone counts.
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
  };
  return filter_detail::install(code, sizeof code / sizeof code[0], 0) == 0;
}

// Every write() of at least `bytes` bytes waits for an answer on the
// returned descriptor (SECCOMP_IOCTL_NOTIF_RECV tells the writer and its
// arguments); no answer ever comes, so the writer waits until its process
// ends.  Returns -1 when the filter could not be installed.
inline int hold_large_writes(std::uint32_t bytes) {
  using filter_detail::arg_low;
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 6),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(2) + 4),  // the count's high half
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(2)),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, bytes, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
  return static_cast<int>(filter_detail::install(code, sizeof code / sizeof code[0],
                                                 SECCOMP_FILTER_FLAG_NEW_LISTENER));
}

}  // namespace velomir::test
