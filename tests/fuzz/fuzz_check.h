// A promise of a parser that an input broke: said on stderr with its line,
// then the process aborts so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace pq::fuzz {

[[noreturn]] inline void broken(const char* what, int line) {
  std::fprintf(stderr, "fuzz: broken promise at line %d: %s\n", line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace pq::fuzz

#define FUZZ_CHECK(cond)                              \
  do {                                                \
    if (!(cond)) ::pq::fuzz::broken(#cond, __LINE__); \
  } while (0)
