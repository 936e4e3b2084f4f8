// Archive heads from arbitrary bytes: the input as the head itself, and the input as the
// records behind a valid start (version, head size, a count taken from the first byte, first
// offset 1024) so the record walk is reached at once. Every member the head reports must be
// found again by its name.

#include "kernel/geoaccess/GeoAccessError.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/KxFileRO.h"
#include "testing/writers/KxArchiveWriter.h"

namespace {

void Check(const std::vector<uint8_t>& bytes) {
    KxFileRO head(bytes.data());
    uint16_t count = 0;
    head.GetCount(count);
    if (count > KxFile::kMaxMembers) {
        std::abort();
    }
    for (uint16_t i = 0; i < count; ++i) {
        WideString name;
        int64_t begin = 0;
        int64_t end = 0;
        uint16_t found = 0;
        if (head.GetName(i, name) != 0 || head.GetBegin(i, begin) != 0 ||
            head.GetEnd(i, end) != 0 || head.Find(name.CStr(), found) != 0 || found > i ||
            name.Length() > KxFile::kNameUnits) {
            std::abort();
        }
    }
    int64_t offset = 0;
    if (head.GetBegin(count, offset) != geoerr::NoSuchElement) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, KxFile::kHeadSize));
    bytes.resize(KxFile::kHeadSize, 0);
    Check(bytes);

    std::vector<uint8_t> wrapped = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    wrapped[8] = static_cast<uint8_t>(size == 0 ? 0 : data[0] % 31);
    if (size > 1) {
        wrapped.insert(wrapped.end(), data + 1, data + std::min<size_t>(size, 1024 - 19));
    }
    wrapped.resize(KxFile::kHeadSize, 0);
    Check(wrapped);
    return 0;
}

// Heads as the tests' writer writes them, and the records alone (the first byte the count).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint8_t> archive =
        fixtures::BuildKxArchive({{"de.lv1", "level one"}, {"de.gcd", "geocoding"}});
    fixtures::KxHead head;
    head.records = {{1024, "a.bin"}, {1030, "b.bin"}, {1040, ""}};
    std::vector<uint8_t> records = fixtures::BuildKxHead(head);
    records.erase(records.begin() + 1, records.begin() + 20);
    records[0] = 2;
    records.resize(200);
    fuzzseeds::Write({std::vector<uint8_t>(archive.begin(), archive.begin() + 1024), records});
    return 0;
}
