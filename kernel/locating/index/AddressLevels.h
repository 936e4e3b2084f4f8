#pragma once
// The address level objects (Region, City, City2, Street, HNr, Town): each owns its primary data
// files (PrimaryDataFiles.h), a reader of its objects in the map data (MapRecordReader.h) and
// the result through which searches receive its records; it creates, opens and closes the
// files, appends names and entries, reads handle entries and fills records.
//
// Paths: dir (ending with "/") + level name + tag + extension. Tags: N ".N" (Street created as
// ".SN", opened as ".SN" only when direct), SN ".SN", S ".S", P ".P" (Street created as
// ".SP"), SP ".SP", multi-word MN created ".MN" / opened ".N", MP created ".MP" / opened ".P".
//
// Types: 1 standard, 2 phonetic, 3 multi-word standard, 4 multi-word phonetic. Open's flags:
// [0..3] which of those are mandatory, set [4..7] to which were found.
//
// Results: 0 or a negative code: the files' (IndexDataFile.h), -4000 for an unknown type or a
// missing mandatory file, -4100 for a language offset beyond the entry's run (logged) or an
// invalid region type, -4401 at the end of a region type. The GeoAccessSource is the
// database's, borrowed. One thread at a time per level.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/locating/index/MapRecordReader.h"
#include "kernel/locating/index/PrimData.h"
#include "kernel/locating/index/PrimaryDataFiles.h"

class GeoAccessSource;

struct RegionLevel {
    static constexpr const char* kName = "Region";
    static constexpr int32_t kId = 2;
    static constexpr bool kMultiWord = false;
    using HandleFile = RegionHandleFile;
    using Handle = RegionHandle;
    using Cursor = RegionRecordCursor;
    using Record = RegionPrimData;
};
struct CityLevel {
    static constexpr const char* kName = "City";
    static constexpr int32_t kId = 4;
    static constexpr bool kMultiWord = true;
    using HandleFile = CityHandleFile;
    using Handle = CityHandle;
    using Cursor = CityRecordCursor;
    using Record = CityPrimData;
};
struct City2Level {
    static constexpr const char* kName = "City2";
    static constexpr int32_t kId = 8;
    static constexpr bool kMultiWord = true;
    using HandleFile = City2HandleFile;
    using Handle = City2Handle;
    using Cursor = CityRecordCursor;
    using Record = City2PrimData;
};
struct StreetLevel {
    static constexpr const char* kName = "Street";
    static constexpr int32_t kId = 32;
    static constexpr bool kMultiWord = true;
    using HandleFile = StreetHandleFile;
    using Handle = StreetHandle;
    using Cursor = LineRecordCursor;
    using Record = StreetPrimData;
};
struct HNrLevel {
    static constexpr const char* kName = "HNr";
    static constexpr int32_t kId = 64;
    static constexpr bool kMultiWord = false;
    using HandleFile = HNrHandleFile;
    using Handle = HNrHandle;
    using Cursor = LineRecordCursor;
    using Record = HNrPrimData;
};
// The town level keeps the City2 level's files and fill with a longer handle entry.
struct TownLevel {
    static constexpr const char* kName = "Town";
    static constexpr int32_t kId = 128;
    static constexpr bool kMultiWord = true;
    using HandleFile = TownHandleFile;
    using Handle = TownHandle;
    using Cursor = CityRecordCursor;
    using Record = TownPrimData;
};

// The handle entry that stands for no record: zeros and the none map object.
template <typename Handle> Handle NoneHandle() {
    Handle handle{};
    handle.GeoAccessHandle = kNoneGeoAccessHandle;
    return handle;
}

template <typename Level> class PrimaryDataAccess;

// Puts a house-number range in ascending order: when both texts start with a decimal number
// and the start's is greater, start and end swap with their formats.
void OrderHouseNumberRange(HNrPrimData& record);

// The level's shared result: the handle entry last read, its language offset, the record that
// fills from it and a map data cursor. Every GetRecord of the level overwrites it.
template <typename Level> struct PrimaryDataResult {
    PrimaryDataAccess<Level>* level = nullptr; // the owning level
    typename Level::Record record;
    typename Level::Cursor cursor{nullptr};
    typename Level::Handle handle = NoneHandle<typename Level::Handle>();
    uint8_t languageOffset = 0;

    // Moves the cursor to the handle entry's map object; the cursor.
    typename Level::Cursor& PositionCursor();
};

// A record filled on demand for a multi-word hit.
template <typename Level> struct MultiWordResult {
    int32_t value = 0;
    uint8_t languageOffset = 0;
    typename Level::Record record;
    PrimaryDataAccess<Level>* level = nullptr;
    typename Level::Handle handle = NoneHandle<typename Level::Handle>();
    uint32_t multiWordOffset = 0;
    int32_t fillType = 1;
};

// The current record of an index's target level, kept by the index from its connector's bind
// to the next: the level's name record, its handle entry (preset to the none entry) and the
// index's bookkeeping around them.
template <typename Level> struct RecordHolder {
    uint32_t value = 0;
    uint8_t flag = 0;
    typename Level::Record record;
    int32_t field = 0;
    typename Level::Handle image = NoneHandle<typename Level::Handle>();
    uint32_t bookkeeping = 0;
    uint32_t active = 1;
};

template <typename Level> class PrimaryDataAccess {
public:
    using Handle = typename Level::Handle;
    using Record = typename Level::Record;
    using Cursor = typename Level::Cursor;

    PrimaryDataAccess();
    virtual ~PrimaryDataAccess();
    PrimaryDataAccess(const PrimaryDataAccess&) = delete;
    PrimaryDataAccess& operator=(const PrimaryDataAccess&) = delete;

    void SetDirectory(std::string dir) { m_dir = std::move(dir); }
    void SetBaseName(std::string baseName) { m_baseName = std::move(baseName); }
    const std::string& Directory() const { return m_dir; }
    static constexpr const char* Name() { return Level::kName; }
    static constexpr int32_t LevelId() { return Level::kId; }

    int32_t AppendName(const Utf8String& text, uint32_t& offset, int32_t type);
    int32_t AppendLanguageEntry(const LanguageEntry& entry, uint32_t& index, int32_t type);
    // Appends a handle entry to S (record 0 is the empty one Create wrote).
    int32_t AppendHandle(const Handle& entry, uint32_t& handleId);
    // Creates the files of the type, writes the header into each and binds the reader; the
    // files stay open and writable. The OR of the steps' results.
    int32_t CreateFiles(const VersionHeader& header, GeoAccessSource* source, int32_t type);
    int32_t Open(GeoAccessSource* source, bool readOnly, bool direct, std::array<uint8_t, 8>& flags,
                 uint32_t options);
    int32_t Close();
    int32_t ReleaseCursor();
    int32_t WriteHeaders(const VersionHeader& header);
    // Reads handle entry handleId of S into the shared result (the preset none entry stays when
    // the read fails) and hands the result back; the read's code.
    int32_t GetRecord(uint32_t handleId, uint8_t languageOffset, PrimaryDataResult<Level>*& result);
    // True when handle entry handleId reads and names a line record (street and house-number
    // levels) on a tile the level's map data set lacks, so that positioning a cursor on it
    // must fail: an index shared by several data sets lists the records of all of them. False
    // on every other level, for the none entry and when the entry does not read.
    bool LacksMapRecord(uint32_t handleId);
    // Resolves a handle entry and language offset into the record.
    int32_t Fill(Record& record, const Handle& handle, uint8_t languageOffset,
                 uint32_t multiWordOffset, int32_t type);
    // Moves a cursor that stands on a town's map record on to the step of the entry's postcode,
    // when the entry has one and the record lists it; the cursor stays where it is otherwise.
    void MoveToPostcodeStep(const Handle& handle, Cursor& cursor);

    // Marks the ranges of S and SN in the usage map (files read from a block container); the OR
    // of both results.
    int32_t MarkUsage(CPreloadJob& usageMap) const {
        const int32_t handles = m_S.MarkUsage(usageMap);
        return handles | m_SN.MarkUsage(usageMap);
    }
    // Hands the head areas of the level's files to the collector: N and SN (not on the
    // house-number level), S, then P and SP (neither on the house-number nor the region level);
    // the OR of the results.
    int32_t Preload(SpeedupIndex& collector) const {
        constexpr bool kNames = Level::kId != 64;
        constexpr bool kPhonetic = kNames && Level::kId != 2;
        int32_t result = 0;
        if (kNames) {
            result |= m_N.CollectHeaders(collector) | m_SN.CollectHeaders(collector);
        }
        result |= m_S.CollectHeaders(collector);
        if (kPhonetic) {
            result |= m_P.CollectHeaders(collector) | m_SP.CollectHeaders(collector);
        }
        return result;
    }
    // Marks the ranges of the name files N and P in the usage map (a search reads the names of
    // the records it compares there); the OR of both results.
    int32_t MarkNameUsage(CPreloadJob& usageMap) const {
        const int32_t names = m_N.MarkUsage(usageMap);
        return names | m_P.MarkUsage(usageMap);
    }
    // True when the speedup file holds a copy of the head of S.
    bool HasSpeedupCopy() const { return m_S.HasSpeedupCopy(); }

    StringFile& N() { return m_N; }
    LanguageFile& SN() { return m_SN; }
    typename Level::HandleFile& S() { return m_S; }
    StringFile& P() { return m_P; }
    LanguageFile& SP() { return m_SP; }
    StringFile& MN() { return m_MN; }
    StringFile& MP() { return m_MP; }
    MapRecordReader<Cursor>& Reader() { return m_reader; }
    PrimaryDataResult<Level>& Result() { return *m_pResult; }

protected:
    std::string Prefix(const char* tag) const { return m_dir + Level::kName + tag; }
    // The region level's choice of name (0 to 5); other levels ignore it.
    int32_t m_nNameType = 3;

private:
    int32_t FillHNr(HNrPrimData& record, const HNrHandle& handle);
    int32_t FillTown(TownPrimData& record, const TownHandle& handle, uint8_t languageOffset,
                     uint32_t multiWordOffset, int32_t type);

    LanguageFile m_SN{".lan"};
    StringFile m_N{".nam"};
    StringFile m_P{".nam"};
    MapRecordReader<Cursor> m_reader;
    typename Level::HandleFile m_S{".hdl"};
    std::string m_dir;
    std::string m_baseName;
    LanguageFile m_SP{".lan"};
    std::unique_ptr<MultiWordResult<Level>> m_pMultiWordResult;
    std::unique_ptr<PrimaryDataResult<Level>> m_pResult;
    StringFile m_MN{".nam"};
    StringFile m_MP{".nam"};
    // The house-number level's cursor for FillHNr, kept from one fill to the next so that the
    // fills of one street's numbers stay on their tile (released with the shared result's).
    LineRecordCursor m_numbers{nullptr};
};

class RegionPrimaryDataAccess : public PrimaryDataAccess<RegionLevel> {
public:
    using Range = std::pair<int32_t, int32_t>;

    int32_t SetRegionTypeRange(uint32_t type, int32_t first, int32_t last);
    // Reads the table from S's header extension once; the read's code.
    int32_t LoadRegionTypeTable();
    int32_t GetRegionTypeRange(uint32_t type, Range& range);
    // Writes the table into S's header extension.
    int32_t WriteRegionTypeTable();
    int32_t FirstOfType(PrimaryDataResult<RegionLevel>*& result, uint32_t type, int32_t nameType);
    int32_t NextOfType(PrimaryDataResult<RegionLevel>*& result, uint32_t type, int32_t nameType);
    int32_t ReadNextHandle(PrimaryDataResult<RegionLevel>*& result);
    int32_t NameType() const { return m_nNameType; }
    void SetNameType(int32_t nameType) { m_nNameType = nameType; }

private:
    RegionTypeTable m_types;
    int32_t m_nTypeCursor = 0;
};

class CityPrimaryDataAccess : public PrimaryDataAccess<CityLevel> {};

class City2PrimaryDataAccess : public PrimaryDataAccess<City2Level> {
public:
    // Bit 0 of the first byte of S's header extension; true when it cannot be read.
    bool ReadHeaderFlag();
};

class StreetPrimaryDataAccess : public PrimaryDataAccess<StreetLevel> {};

// The town level. Its fill reads both postcode names before the name, so a corrupt language
// offset (-4100, logged with the entry's map object) still leaves the postcodes filled; fill
// type 4 takes its language from the standard language entry at PhonemeIndex + offset.
class TownPrimaryDataAccess : public PrimaryDataAccess<TownLevel> {
public:
    // The level's open; whatever it returns, the link cache then holds one element per handle
    // entry, the new ones unread, those of an earlier open kept.
    int32_t Open(GeoAccessSource* source, bool readOnly, bool direct, std::array<uint8_t, 8>& flags,
                 uint32_t options);
    // LinkedIndex of the entry, read from S only the first time; 0 when it cannot be read.
    int32_t GetLinkedIndex(uint32_t handleId);
    // The entry's own number when its PostcodeOffset is 0, else its LinkedIndex.
    int32_t ResolveTownIndex(uint32_t handleId);
    int32_t GetExtraValue(uint32_t handleId);

private:
    static constexpr int32_t kUnread = -1;
    std::vector<int32_t> m_linkCache;
};
class HNrPrimaryDataAccess : public PrimaryDataAccess<HNrLevel> {};

using RegionHolder = RecordHolder<RegionLevel>;
using CityHolder = RecordHolder<CityLevel>;
using City2Holder = RecordHolder<City2Level>;
using StreetHolder = RecordHolder<StreetLevel>;
using TownHolder = RecordHolder<TownLevel>;

extern template class PrimaryDataAccess<RegionLevel>;
extern template class PrimaryDataAccess<CityLevel>;
extern template class PrimaryDataAccess<City2Level>;
extern template class PrimaryDataAccess<StreetLevel>;
extern template class PrimaryDataAccess<HNrLevel>;
extern template class PrimaryDataAccess<TownLevel>;
