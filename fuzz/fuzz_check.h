#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a finding: say which, and abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(Condition)                                                                      \
  do {                                                                                             \
    if (!(Condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #Condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)
