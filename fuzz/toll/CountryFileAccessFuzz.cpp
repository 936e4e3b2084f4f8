// Country toll data files from arbitrary bytes: the input is cut into ten parts (each a
// little-endian uint16 length and its bytes; the last part takes the rest), written by the
// file's own data-access class as the records of one tile and blocks 1 to 9, and the file
// is read completely: every block type unpositioned and positioned at each of the first
// offsets, every record copied out. Nothing may be read outside a block or the tile's range.

#include "routing/toll/CountryFileAccess.h"

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kTile = 0x00030004;
// Part 0 becomes the tile's records and parts 1 to 9 become the blocks whose ids are their
// indexes.
constexpr int32_t kParts = 10;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

// The order of the members matters: folder is initialised from scratch, and the manager, declared
// last, is destroyed before the scratch folder.
struct Fixture {
    ScratchFolder scratch{"toll-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::unique_ptr<CDataAccessManager_Impl> manager;

    Fixture() {
        path = folder + "/country.tol";
        manager = std::make_unique<CDataAccessManager_Impl>(Wide(folder + "/none.ini"));
    }
};

// Built at the first input and kept for the whole run, so all inputs share one folder, one path
// and one manager with its file cache.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Reads every record reachable from one start position; -1 stands for unpositioned. MoveFirst and
// MoveNext both update key, so the position passed in is only the start. A failed MoveFirst means
// there is nothing to read.
template <typename Record>
void ScanAll(toll::CCountryFileAccess& access, int32_t type, int32_t position,
             const toll::TollTileData* tile) {
    toll::TollError status;
    Record record;
    int32_t key = position;
    if (!access.MoveFirst(type, key, status, tile)) {
        return;
    }
    // The input decides how the records follow one another, so the walk is capped: at most 100000
    // records are read for one start.
    int guard = 0;
    do {
        access.GetBlockValue(type, record, status);
    } while (access.MoveNext(type, key, status) && ++guard < 100000);
}

template <typename Record> void Scan(toll::CCountryFileAccess& access, int32_t type) {
    ScanAll<Record>(access, type, -1, nullptr);
    for (int32_t position = 0; position < 40; ++position) {
        ScanAll<Record>(access, type, position, nullptr);
    }
}

} // namespace

// Cuts the input into parts, has the writer build a country file from them, then opens that file
// through the reader and scans each block type. Input that the writer or the reader refuses ends
// the run early without a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> parts(kParts);
    size_t at = 0;
    for (int32_t i = 0; i < kParts; ++i) {
        size_t length = size - at;
        if (i + 1 < kParts) {
            // With fewer than two bytes left there is no length to read; this part and the later
            // ones stay empty.
            if (size - at < 2) {
                break;
            }
            // A length beyond the input is cut to what is left: the bytes 05 00 41 42 claim five
            // bytes but give a part of two, and the remaining parts stay empty.
            length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            at += 2;
        }
        parts[static_cast<size_t>(i)].assign(data + at, data + at + length);
        at += length;
    }
    Fixture& fixture = TheFixture();
    {
        // The writer has a scope of its own, so it is closed and destroyed before the reader opens
        // the same path.
        toll::CCountryDataAccess writer(fixture.manager->GetFileCache(), false);
        SCreateParams params;
        params.nTiles = 2;
        // The sizes follow the input so that the parts fit: the blocks together never hold more
        // than size bytes, and both areas get some room on top.
        params.nTileDataBytes = static_cast<int32_t>(parts[0].size()) + 16;
        params.nPool0Bytes = 64;
        params.bReserveEmpty = 1;
        params.nGlobalDataBytes = static_cast<int32_t>(size) + 64;
        params.nGlobalAreas = toll::CCountryFileAccess::kBlockCount;
        const int32_t values[8] = {0, 0, 0, 0, 0, 0x10000, 1, 0x10000};
        if (writer.Create(Wide(fixture.path), params, values) != 0 || writer.Access() != 0) {
            return 0;
        }
        // The literal is split because a hex escape takes in every hex digit behind it; joined,
        // \x072 would be the single character 0x72 instead of 0x07 followed by "2".
        writer.Pool().InsertString(std::string("Gate\x07"
                                               "2"));
        writer.Tiles().InsertTile(kTile, parts[0].data(), static_cast<int32_t>(parts[0].size()));
        for (int32_t id = 1; id < kParts; ++id) {
            const auto& block = parts[static_cast<size_t>(id)];
            // An empty part adds no area, so the reader also meets files in which some blocks are
            // absent.
            if (!block.empty()) {
                writer.GlobalInfo().AddArea(static_cast<uint32_t>(id), block.data(),
                                            block.data() + block.size());
            }
        }
        writer.Unaccess();
        writer.Commit();
        writer.Close();
    }
    toll::TollError status;
    uint16_t country = 0;
    toll::CCountryFileAccess access(fixture.manager.get(), fixture.path, 50, status, country);
    if (!status.Ok()) {
        return 0;
    }
    CachePointer pointer;
    toll::TollTileData tile;
    // Locations are the one type scanned through a locked tile: the tile's number is the start
    // position and its data is passed along. The other scans pass no tile.
    if (access.LockTile(kTile, pointer, tile)) {
        ScanAll<toll::TollLocationRecord>(access, toll::blocktype::kLocation,
                                          static_cast<int32_t>(kTile), &tile);
    }
    // These five types are also started at positions 0 to 39, which need not be the start of a
    // record; the four below are only read unpositioned.
    Scan<toll::TollSectionRecord>(access, toll::blocktype::kSection);
    Scan<toll::TollPriceRecord>(access, toll::blocktype::kPrice);
    Scan<toll::TimePeriodRecord>(access, toll::blocktype::kTimePeriod);
    Scan<toll::VehicleCategoryRecord>(access, toll::blocktype::kCategory);
    Scan<toll::VehicleConditionRecord>(access, toll::blocktype::kCondition);
    ScanAll<toll::TollProviderRecord>(access, toll::blocktype::kProvider, -1, nullptr);
    ScanAll<toll::ThroughSectionLink>(access, toll::blocktype::kLink, -1, nullptr);
    ScanAll<toll::CountryDataRecord>(access, toll::blocktype::kCountry, -1, nullptr);
    ScanAll<toll::TollScenarioRecord>(access, toll::blocktype::kScenario, -1, nullptr);
    return 0;
}

// Ten parts (a 16-bit length and its bytes; the last takes the rest): the tile's records,
// then blocks 1 to 9.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reverse of the cutting above: low length byte first, and no length before the last
    // value. A first part of 16 bytes is preceded by 10 00.
    auto parts = [](std::initializer_list<std::string> values) {
        std::string bytes;
        size_t index = 0;
        for (const std::string& value : values) {
            if (++index < values.size()) {
                bytes += static_cast<char>(value.size() & 0xFF);
                bytes += static_cast<char>(value.size() >> 8);
            }
            bytes += value;
        }
        return bytes;
    };
    // The explicit length keeps the zero bytes; without it the string would end after its first
    // byte.
    const std::string record("\x01\x00\x02\x00\x31\x00\x00\x00", 8);
    fuzzseeds::Write({
        parts({record + record, "\x01\x00\x05\x00", "\x02\x00\x07\x00\x08\x00", "\x00\x01", "\x03",
               "\x04\x00\x00\x00", "\x05", "\x06\x06", "\x07\x00\x07\x00", "\x09\x00\x00\x00\x01"}),
        parts({record, "", "\xFF\xFF\xFF\xFF", "", "", "", "", "", "", ""}),
    });
    return 0;
}
