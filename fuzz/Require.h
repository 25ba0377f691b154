// FUZZ_REQUIRE: ends the run with a message when a property of the code
// under test does not hold; libFuzzer then keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                         \
  do {                                                                  \
    if (!(condition)) {                                                 \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, \
                   __FILE__, __LINE__);                                 \
      std::abort();                                                     \
    }                                                                   \
  } while (0)
