#pragma once
// A test facility of the file layer: chosen opens fail as the system fails them, so that a test
// can meet every open of a component failing in turn (by default with EMFILE, the error of a
// process out of descriptors).
//
// Every open of the platform asks OpenRefused first: the files it opens (the whole-file read,
// stdio streams, mapped, shared-read and stream files, profile files), the folders it lists
// (FindFirstFileW) and the libraries it loads (SharedObject). While nothing is armed that costs
// one relaxed atomic load. Once armed, every open is counted from 1 on, in the order the opens
// ask (over all threads), and recorded; the one chosen fails: it sets errno and never reaches
// the system, so the caller meets the failure exactly as it would meet the system's own.
//
// A path is matched as the open names it, with "/" separators and without a folder's final
// "/": a name matches the path it equals and every path that ends with "/" and the name.
//
// Any thread may call. Only tests arm it.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::base::openfaults {

enum class OpenKind : uint8_t { File, Folder, Library };

struct Open {
    std::string path;
    OpenKind kind = OpenKind::File;
    bool refused = false;
};

// Counts and records every open from now on; none fails.
void Record();
// Fails the n-th open from now (1 is the next one) with the error; every other open goes
// ahead. Recorded as Record does.
void FailNth(uint64_t n, int error = EMFILE);
// Fails the occurrence-th open from now of the named path (1 is the first; 0 fails every
// one) with the error. Recorded as Record does.
void FailNamed(const std::string& name, uint32_t occurrence = 1, int error = EMFILE);
// The opens since arming, in their order.
std::vector<Open> Recorded();
// How many opens were refused since arming.
uint64_t RefusedCount();
// Off again: nothing counted, recorded or refused.
void Reset();

// Whether the name matches the path as the arming functions match it.
bool NameMatches(const std::string& path, const std::string& name);

namespace detail {
extern std::atomic<bool> g_armed;
bool Consult(const char* path, OpenKind kind) noexcept;
} // namespace detail

// For the platform's own opens, asked just before the system call: true, with errno set, when
// this open is to fail.
inline bool OpenRefused(const char* path, OpenKind kind) noexcept {
    return detail::g_armed.load(std::memory_order_relaxed) && detail::Consult(path, kind);
}

} // namespace platform::base::openfaults
