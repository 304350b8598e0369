// fuzz_check.hpp -- how a fuzz target reports a broken promise.
//
// A check that fails prints what was expected and aborts, so libFuzzer keeps
// the input as a crash and the replay runner (replay_main.cpp) fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);       \
      std::fflush(stderr);                                                                \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)
