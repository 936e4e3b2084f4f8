// A small library for the loader tests, built under several file names. It exports two
// functions by name and two by ordinal only.

#include "platform/dynlib/DynamicLibrary.h"

#ifndef TEST_LIBRARY_NAME
#define TEST_LIBRARY_NAME "unnamed"
#endif

extern "C" __attribute__((visibility("default"))) int TestLibraryAdd(int a, int b) {
    return a + b;
}

extern "C" __attribute__((visibility("default"))) const char* TestLibraryName() {
    return TEST_LIBRARY_NAME;
}

namespace {
int Seven() {
    return 7;
}
int Twice(int x) {
    return 2 * x;
}
} // namespace

PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(3, Seven), PLATFORM_ORDINAL(6, Twice));
