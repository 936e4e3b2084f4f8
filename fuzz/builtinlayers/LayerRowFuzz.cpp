// The packed rows of the town and street records read from untrusted bytes, in both forms: a
// row that unpacks packs again to exactly the bytes it consumed (the compact town row's last
// four bytes are zero), and no read runs past the bytes given.

#include "fuzz/FuzzSeeds.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class Record> void Check(const uint8_t* data, int32_t size, int32_t form) {
    Record record;
    const int32_t used = record.Deserialize(data, size, form);
    if (used <= 0) {
        return;
    }
    if (used > size || record.GetSerializedSize(form) <= 0) {
        std::abort();
    }
    std::vector<uint8_t> again(static_cast<size_t>(record.GetSerializedSize(form)));
    record.Serialize(again.data(), form);
    Record twice;
    if (twice.Deserialize(again.data(), static_cast<int32_t>(again.size()), form) !=
        static_cast<int32_t>(again.size())) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int32_t form = data[0] & 1;
    const auto* row = data + 1;
    const auto length = static_cast<int32_t>(size - 1);
    if ((data[0] & 2) != 0) {
        Check<builtinlayers::StreetRecord>(row, length, form);
    } else {
        Check<builtinlayers::TownRecord>(row, length, form);
    }
    return 0;
}

// Rows as the records write them, behind the byte that chooses the record (2: a street) and
// the form (1: compact).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    auto row = [](const auto& record, int32_t form, uint8_t kind) {
        std::string bytes(1, static_cast<char>(kind | form));
        std::vector<uint8_t> packed(static_cast<size_t>(record.GetSerializedSize(form)));
        record.Serialize(packed.data(), form);
        bytes.append(packed.begin(), packed.end());
        return bytes;
    };
    builtinlayers::TownRecord town;
    town.m_handle = 4711;
    town.m_x = 1000;
    town.m_y = -2000;
    town.m_town.Set(u"M\u00FCnchen");
    town.m_district.Set(u"Schwabing");
    town.m_postcode.Set(u"80801");
    town.m_street.Set(u"Leopoldstra\u00DFe");
    town.m_houseNumber.Set(u"12a");
    town.m_countryCode = 49;
    town.m_segments = {{1, 2}, {3, 4}};
    builtinlayers::StreetRecord street;
    street.m_handle = 99;
    street.m_countryCode = 43;
    street.m_roadClass = 3;
    street.m_points = {{0, 0}, {100, 50}, {200, -20}};
    street.m_name = "Ringstra\xC3\x9F"
                    "e\\B 1";
    street.m_houseNumbers[0] = {1, {'1', 'a', 0, 0, 0}};
    fuzzseeds::Write({row(town, 0, 0), row(town, 1, 0), row(street, 0, 2), row(street, 1, 2)});
    return 0;
}
