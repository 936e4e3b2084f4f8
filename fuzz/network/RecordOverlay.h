#pragma once
// The network fuzz targets' second way in: a well-formed record built by the writers, with the
// input's bytes laid over it, so that most inputs get past the record's header.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzznetwork {

// The base record with the input's bytes laid over it from an offset the first byte picks.
inline std::vector<uint8_t> Overlay(const std::vector<uint8_t>& base, const uint8_t* data,
                                    size_t size) {
    std::vector<uint8_t> bytes = base;
    if (size == 0 || bytes.empty()) {
        return bytes;
    }
    const size_t at = data[0] % bytes.size();
    for (size_t i = 1; i < size && at + i - 1 < bytes.size(); ++i) {
        bytes[at + i - 1] = data[i];
    }
    return bytes;
}

} // namespace fuzznetwork
