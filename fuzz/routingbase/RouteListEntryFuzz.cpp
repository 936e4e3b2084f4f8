// Route-list entries of every route-file version read from arbitrary bytes: the first byte
// picks the version (504 to 538), the rest is read entry after entry until it ends or a record
// is refused. A refused record is an RtgException; anything else is a fault. With
// CARTAVION_FUZZ_SEEDS naming a folder, the start writes entries of several versions from the
// entry's own writer into it.

#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int32_t kOldestVersion = 504;
constexpr int32_t kVersions = rtg::RtgStream::kCurrentVersion - kOldestVersion + 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int32_t version = kOldestVersion + data[0] % kVersions;
    rtg::RtgStream stream(std::vector<uint8_t>(data + 1, data + size), version);
    try {
        while (stream.Remaining() > 0) {
            rtg::RouteListEntry entry;
            entry.ReadFrom(stream);
            rtg::RtgStream writer;
            entry.WriteTo(writer);
        }
    } catch (const rtg::RtgException&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    rtg::RouteListEntry entry;
    entry.m_Polygon = {POINT{1, 2}, POINT{3, 4}};
    entry.m_StreetName = u"A 7";
    entry.m_BreakDescription = u"Pause";
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    entry.m_Attributes.emplace_back(49, value);
    for (int32_t version : {504, 511, 512, 520, 536, 538}) {
        rtg::RtgStream writer(version);
        entry.WriteTo(writer);
        entry.WriteTo(writer);
        std::ofstream out(std::string(folder) + "/seed" + std::to_string(version),
                          std::ios::binary);
        out.put(static_cast<char>(version - kOldestVersion));
        out.write(reinterpret_cast<const char*>(writer.Bytes().data()),
                  static_cast<std::streamsize>(writer.Bytes().size()));
    }
    return 0;
}
