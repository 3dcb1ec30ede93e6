#pragma once

#include <cstdio>
#include <cstdlib>

// A property a harness checks: when it does not hold, the input is a finding
// like a crash (libFuzzer keeps it as a crash artifact).
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, what);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
