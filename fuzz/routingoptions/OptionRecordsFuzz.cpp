// The route-file option records (the general options record, then the section map record)
// read from arbitrary bytes at every supported route-file version: the first byte picks the
// version (504 to 538), the rest is the record data. A refused record is an RtgException;
// anything else is a fault. What was read is written again. With CARTAVION_FUZZ_SEEDS naming a
// folder, the start writes the records of a route with three section sets into it.

#include "platform/base/Environment.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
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
    rtg::GeneralOptions general;
    bool modified = false;
    rtg::CSOMap sections(&modified);
    try {
        general.ReadFromStream(stream);
        sections.ReadFromStream(stream);
    } catch (const rtg::RtgException&) {
    }
    rtg::RtgStream writer;
    general.WriteToStream(writer);
    sections.WriteToStream(writer);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::optional<std::string> folder = platform::base::ReadSetting("CARTAVION_FUZZ_SEEDS");
    if (!folder) {
        return 0;
    }
    rtg::GeneralOptions general;
    general.MapName = ExtBSTR(u"maps/de");
    general.StartDateTime = 45000.5; // a fixed start in place of the default (now)
    general.BlockedCountries = {{1, 49}, {1, 43}};
    rtg::CSOMap sections;
    sections.Find(2, true).REAttributeOptions.assign(rtg::kAttributeOptionCount,
                                                     rtg::REAttributeOption{1, 7});
    sections.Find(5, true).Vehicle.m_EmissionTechnology = 1;
    rtg::RtgStream writer;
    general.WriteToStream(writer);
    sections.WriteToStream(writer);
    std::ofstream out(*folder + "/seed" + std::to_string(kVersions - 1), std::ios::binary);
    out.put(static_cast<char>(kVersions - 1));
    out.write(reinterpret_cast<const char*>(writer.Bytes().data()),
              static_cast<std::streamsize>(writer.Bytes().size()));
    return 0;
}
