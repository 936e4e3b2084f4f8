#pragma once
// Files of sections for the data access tests: a version-4 frame written by the frame code
// with each section's bytes given, and little-endian byte building for expected contents.

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "testing/CacheTestSupport.h"
#include "testing/writers/FixtureBytes.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// int32 values, little-endian.
inline Bytes Int32s(std::initializer_list<int64_t> values) {
    Bytes bytes;
    for (int64_t value : values) {
        fixtures::AppendLE(bytes, static_cast<uint64_t>(value), 4);
    }
    return bytes;
}

inline Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

inline Bytes Zeros(size_t count) {
    return Bytes(count, 0);
}

inline Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Writes a frame file whose sections (by id, in ascending id order) hold the given bytes.
// False when the frame code refuses.
inline bool WriteSectionFile(FileCache& cache, const WideString& path,
                             const std::map<int32_t, Bytes>& sections) {
    int32_t total = 128;
    for (const auto& [id, bytes] : sections) {
        total += static_cast<int32_t>(bytes.size());
    }
    FileFrame frame(false, &cache);
    if (frame.Create(path, total) != 0) {
        return false;
    }
    for (const auto& [id, bytes] : sections) {
        if (frame.CreateSection(id, static_cast<int32_t>(bytes.size())) != 0) {
            return false;
        }
        if (!bytes.empty() &&
            cache.WriteBytes(frame.GetFileId(), bytes.data(), frame.GetSectionOffset(id),
                             static_cast<int32_t>(bytes.size())) != 0) {
            return false;
        }
    }
    return frame.Commit() == 0 && frame.Close() == 0;
}

// The bytes of one section of a closed file.
inline Bytes ReadSection(FileCache& cache, const WideString& path, int32_t id) {
    FileFrame frame(true, &cache);
    if (frame.Open(path) != 0) {
        return {};
    }
    const int32_t begin = frame.GetSectionOffset(id);
    const int32_t end = frame.GetSectionEnd(id);
    if (begin < 0 || end < begin) {
        return {};
    }
    Bytes bytes(static_cast<size_t>(end - begin));
    if (!bytes.empty()) {
        cache.ReadBytes(frame.GetFileId(), bytes.data(), begin, end - begin);
    }
    return bytes;
}
