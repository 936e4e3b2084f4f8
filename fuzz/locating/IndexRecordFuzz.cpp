// Arbitrary bytes through every record decoder of the address index files, in every record
// size a file may carry, and through the region type table; a record packed again from what
// was decoded must decode to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/IndexRecords.h"
#include "kernel/locating/index/PrimaryDataFiles.h"

namespace {

template <typename Codec> void Check(const uint8_t* data, size_t size) {
    for (uint32_t length = 1; length <= Codec::kMaxSize; ++length) {
        if (!Codec::Accepts(length) || size < length) {
            continue;
        }
        typename Codec::Record record{};
        Codec::Unpack(data, length, record);
        if (length != Codec::kSize) {
            continue;
        }
        uint8_t packed[Codec::kMaxSize] = {};
        Codec::Pack(record, packed);
        typename Codec::Record again{};
        Codec::Unpack(packed, length, again);
        if (!(again == record)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check<ConnectorCodec>(data, size);
    Check<ListCodec>(data, size);
    Check<WordCodec>(data, size);
    Check<BytesCodec<5>>(data, size);
    Check<BytesCodec<4>>(data, size);
    Check<PostingCodec>(data, size);
    Check<LanguageCodec>(data, size);
    Check<RegionHandleCodec>(data, size);
    Check<CityHandleCodec>(data, size);
    Check<City2HandleCodec>(data, size);
    Check<StreetHandleCodec>(data, size);
    Check<HNrHandleCodec>(data, size);
    const RegionTypeTable table =
        DecodeRegionTypeTable(data, static_cast<uint32_t>(size < 288 ? size : 288));
    if (table.size() > kRegionTypeCount) {
        std::abort();
    }
    return 0;
}

// Bytes of every value, long enough for the longest record and the region type table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string rising(288, '\0');
    for (size_t i = 0; i < rising.size(); ++i) {
        rising[i] = static_cast<char>(i * 37 + 11);
    }
    fuzzseeds::Write({rising, "\x01\x00\x00\x80\xFF\xFF\xFF\x7F\x00\x10\x20\x30"});
    return 0;
}
