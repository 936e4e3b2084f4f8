#pragma once
// The primary data files of an address level: names (".nam", StringFile), language entries
// (".lan", LanguageFile) and handle entries (".hdl", one class per level), each a LOC file
// with the 24-byte version header, record 0 empty. File names: dir + level + tag + extension
// (tags in AddressLevels.h). Results as IndexDataFile.h.

#include <cstdint>
#include <map>
#include <utility>

#include "kernel/locating/index/IndexDataFile.h"

using RegionHandleFile = RecordFile<RegionHandleCodec>;
using CityHandleFile = RecordFile<CityHandleCodec>;
using City2HandleFile = RecordFile<City2HandleCodec>;
using HNrHandleFile = RecordFile<HNrHandleCodec>;
using TownHandleFile = RecordFile<TownHandleCodec>;

// Street entries carry Length and LengthPhoneme in the top bytes of LanguageIndex and
// Reserved1, so an entry whose LanguageIndex or Reserved1 needs those bytes is refused
// (-4100) instead of being stored with a wrong index.
class StreetHandleFile : public RecordFile<StreetHandleCodec> {
public:
    using RecordFile::RecordFile;
    int32_t Append(const StreetHandle& record, uint32_t& number) override;
};

// The region type table in the header extension of Region.S.hdl: 32 entries of 9 bytes
// (type byte, i32 first HandleID, i32 last HandleID).
using RegionTypeTable = std::map<uint8_t, std::pair<int32_t, int32_t>>;
inline constexpr uint32_t kRegionTypeCount = 32;
inline constexpr uint32_t kRegionTypeEntrySize = 9;
inline constexpr uint32_t kRegionTypeTableSize = kRegionTypeCount * kRegionTypeEntrySize;

// Entries in file order; an entry whose type is already present is skipped.
RegionTypeTable DecodeRegionTypeTable(const uint8_t* bytes, uint32_t size);
void EncodeRegionTypeTable(const RegionTypeTable& table, uint8_t* bytes288);
