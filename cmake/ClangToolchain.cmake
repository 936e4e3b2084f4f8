# The fuzz build's compiler: clang of the version that scripts/clang-version names, the one
# whose sanitizer and libFuzzer runtime (libclang-rt-<version>-dev) the install step installs.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/clang-version CARTAVION_CLANG_VERSION LIMIT_COUNT 1)
set(CMAKE_C_COMPILER clang-${CARTAVION_CLANG_VERSION})
set(CMAKE_CXX_COMPILER clang++-${CARTAVION_CLANG_VERSION})
