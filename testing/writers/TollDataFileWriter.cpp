/*
 * Writes toll data files and toll flag files through the kernel's own creation and insertion
 * calls, and offers the single record encoders and offset calculations that go with them. A data
 * file is sized first, then created, then filled: storing a name yields the reference that the
 * record using it carries, so names go into the pool before their records are encoded. Records
 * other than locations collect in nine blocks, which become the areas of the global information.
 * The offset functions repeat the record sizes of the encoders, so a change to a record's fields
 * must be made in both places.
 */
#include "testing/writers/TollDataFileWriter.h"

#include "testing/writers/FixtureBytes.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace fixtures {

namespace {

// These sizes must equal what the matching append functions write, because the offset functions
// multiply by them. For prices and conditions the count byte in front of each group is not
// included.
constexpr int32_t kSectionSize = 31;
constexpr int32_t kPriceSize = 15;
constexpr int32_t kTimePeriodSize = 18;
constexpr int32_t kCategorySize = 17;
constexpr int32_t kConditionSize = 5;
constexpr int32_t kDataSetIdOffset = 44; // in the common meta information
// Area ids run from 1 to this number, and the block for an id sits at index id - 1.
constexpr int32_t kBlocks = 9;

// Copies the bit pattern instead of converting the value, so 1.0 becomes 0x3F800000 and not 1.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

WideString Wide(const std::string& path) {
    const std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8(path.c_str()).ToWide();
    return WideString(wide.get());
}

// Sections 2 and 1 (tile table), 3 (string pool) and 16 (global information).
class TollFileWriterAccess : public CDataAccessBase {
public:
    explicit TollFileWriterAccess(FileCache* cache)
        : CDataAccessBase(cache, false), m_tiles(cache, false), m_tilesReader(m_tiles, false),
          m_pool(cache, 0), m_poolReader(m_pool, true), m_info(dataaccessflags::Writable, cache),
          m_infoReader(m_info, true) {
        // The base class receives pointers to members of this object, so the object has to stay
        // where it is while the readers are registered.
        RegisterReader(&m_tilesReader);
        RegisterReader(&m_infoReader);
        RegisterReader(&m_poolReader);
    }
    // Closing happens here because the readers and the overrides below are still in place; by the
    // time the base destructor runs, the members are gone and virtual calls no longer reach this
    // class.
    ~TollFileWriterAccess() override { Close(); }

    // The range takes in every non-negative version, so a test can choose the use case version
    // freely.
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override {
        minimum = 0;
        maximum = 0x7FFFFFFF;
    }
    int32_t GetSectionId(int32_t kind) const override {
        switch (kind) {
        case readerkind::TileTable:
            return 2;
        case readerkind::TileData:
            return 1;
        case readerkind::StringPool0:
            return 3;
        case readerkind::GlobalInfo:
            return 16;
        default:
            // Kinds that these files do not contain are reported as -1.
            return -1;
        }
    }

    // Each reader is constructed from the object declared just before it. Members are initialized
    // in declaration order, so the pairs must keep this order whatever the initializer list says.
    TileSetBase m_tiles;
    CTileSetReader m_tilesReader;
    StringPool m_pool;
    CStringPoolReader m_poolReader;
    CGlobalInfo m_info;
    CGlobalInfoReader m_infoReader;
};

// Room to plan for one name in the string pool: the encoded text and one byte more. An empty name
// also counts one byte although nothing is stored for it, which only makes the estimate larger.
size_t NameBytes(const TollName& name) {
    return EncodeTollName(name).size() + 1;
}

} // namespace

// Joins the language variants of a name into one string: each text is followed by 07 and a single
// byte with its language id, and a further 07 separates the variants. Texts "A" and "B" with ids i
// and j give 'A' 07 i 07 'B' 07 j. An empty name gives an empty string.
std::string EncodeTollName(const TollName& name) {
    MARCTransform languages;
    std::string encoded;
    for (const auto& [code, text] : name) {
        if (!encoded.empty()) {
            encoded += '\x07';
        }
        encoded += text;
        encoded += '\x07';
        encoded += static_cast<char>(languages.GetLanguageId(code.c_str()));
    }
    return encoded;
}

// The record is 4 bytes long, 13 more with a detail and 4 more with the extra value. Bit 0 of the
// flags announces the extra value and bit 1 the detail, yet the detail is written first. The name
// reference is used only when there is a detail.
void AppendTollLocation(std::vector<uint8_t>& bytes, const TollLocation& location,
                        int32_t nameReference) {
    const uint8_t flags =
        static_cast<uint8_t>((location.extra ? 1 : 0) | (location.detail ? 2 : 0));
    AppendLE(bytes, flags, 1);
    AppendLE(bytes, location.x, 1);
    AppendLE(bytes, location.y, 1);
    AppendLE(bytes, location.n, 1);
    if (location.detail) {
        AppendLE(bytes, static_cast<uint32_t>(location.detail->id), 4);
        AppendLE(bytes, static_cast<uint32_t>(nameReference), 4);
        AppendLE(bytes, location.detail->type, 1);
        AppendLE(bytes, static_cast<uint32_t>(location.detail->firstSection), 4);
    }
    if (location.extra) {
        AppendLE(bytes, static_cast<uint32_t>(*location.extra), 4);
    }
}

// Writes a fixed 31 bytes. The two references are passed in because the section holds its names as
// text, while the record holds their places in the string pool.
void AppendTollSection(std::vector<uint8_t>& bytes, const TollSection& section,
                       int32_t streetReference, int32_t nameReference) {
    AppendLE(bytes, static_cast<uint32_t>(section.id), 4);
    AppendLE(bytes, static_cast<uint32_t>(section.from), 4);
    AppendLE(bytes, static_cast<uint32_t>(section.to), 4);
    AppendLE(bytes, section.provider, 1);
    AppendLE(bytes, static_cast<uint32_t>(section.priceGroup), 4);
    AppendLE(bytes, section.type, 1);
    AppendLE(bytes, static_cast<uint32_t>(section.length), 4);
    AppendLE(bytes, static_cast<uint32_t>(streetReference), 4);
    AppendLE(bytes, static_cast<uint32_t>(nameReference), 4);
    AppendLE(bytes, section.flags, 1);
}

// Writes a count byte and 15 bytes per price, so two prices take 31 bytes. The single count byte
// limits a group to 255 prices.
void AppendTollPriceGroup(std::vector<uint8_t>& bytes, const std::vector<TollPrice>& group) {
    AppendLE(bytes, group.size(), 1);
    for (const TollPrice& price : group) {
        AppendLE(bytes, static_cast<uint32_t>(price.category), 4);
        AppendLE(bytes, static_cast<uint32_t>(price.price), 4);
        AppendLE(bytes, price.currency, 1);
        AppendLE(bytes, static_cast<uint16_t>(price.specialFactor), 2);
        AppendLE(bytes, static_cast<uint32_t>(price.timePeriod), 4);
    }
}

// Writes 18 bytes: the year in two, eight single-byte fields whose order in the list below is
// their order in the record, and two 4-byte times.
void AppendTollTimePeriod(std::vector<uint8_t>& bytes, const TollTimePeriod& period) {
    AppendLE(bytes, period.yearBegin, 2);
    for (uint8_t value :
         {period.yearDuration, period.monthBegin, period.monthDuration, period.dayBegin,
          period.dayDuration, period.weekDayType, period.weekDayBegin, period.weekDayDuration}) {
        AppendLE(bytes, value, 1);
    }
    AppendLE(bytes, static_cast<uint32_t>(period.timeBegin), 4);
    AppendLE(bytes, static_cast<uint32_t>(period.timeDuration), 4);
}

void AppendTollCategory(std::vector<uint8_t>& bytes, const TollCategory& category) {
    AppendLE(bytes, static_cast<uint32_t>(category.conditions), 4);
    AppendLE(bytes, static_cast<uint16_t>(category.classId), 2);
    AppendLE(bytes, static_cast<uint32_t>(category.typeMask), 4);
    // The factor is stored as its bit pattern, so fractions survive.
    AppendLE(bytes, FloatBits(category.factor), 4);
    AppendLE(bytes, static_cast<uint16_t>(category.specialFactor), 2);
    AppendLE(bytes, category.editable, 1);
}

// Laid out like a price group, with 5 bytes per condition behind the count byte: three conditions
// take 16 bytes.
void AppendTollConditionGroup(std::vector<uint8_t>& bytes,
                              const std::vector<TollCondition>& group) {
    AppendLE(bytes, group.size(), 1);
    for (const TollCondition& condition : group) {
        AppendLE(bytes, condition.kind, 1);
        AppendLE(bytes, condition.minimum, 2);
        AppendLE(bytes, condition.maximum, 2);
    }
}

void AppendTollProvider(std::vector<uint8_t>& bytes, const TollProvider& provider,
                        int32_t nameReference) {
    AppendLE(bytes, provider.id, 1);
    AppendLE(bytes, static_cast<uint32_t>(nameReference), 4);
}

void AppendTollLink(std::vector<uint8_t>& bytes, const TollLink& link) {
    AppendLE(bytes, static_cast<uint32_t>(link.key), 4);
    AppendLE(bytes, static_cast<uint32_t>(link.value), 4);
}

void AppendTollCountry(std::vector<uint8_t>& bytes, const TollCountry& country) {
    AppendLE(bytes, country.currency, 2);
    AppendLE(bytes, country.secondCode, 2);
    for (const std::string& text : country.texts) {
        // Each text has a length byte in front and no terminator, so it can be at most 255 bytes
        // long.
        AppendLE(bytes, text.size(), 1);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
}

void AppendTollScenario(std::vector<uint8_t>& bytes, int32_t id, int32_t nameReference,
                        int32_t sourceReference, int32_t descriptionReference) {
    for (int32_t value : {id, nameReference, sourceReference, descriptionReference}) {
        AppendLE(bytes, static_cast<uint32_t>(value), 4);
    }
}

// Offsets count from the start of the block that holds the records: section 2 starts at 62.
int32_t TollSectionOffset(size_t index) {
    return static_cast<int32_t>(index) * kSectionSize;
}

// Groups differ in length, so the ones before the index are added up. After groups of two and one
// prices, group 2 starts at 31 + 16 = 47. An index past the last group gives the size of the whole
// block.
int32_t TollPriceGroupOffset(const TollDataFile& file, size_t index) {
    int32_t offset = 0;
    for (size_t i = 0; i < index && i < file.priceGroups.size(); ++i) {
        offset += 1 + kPriceSize * static_cast<int32_t>(file.priceGroups[i].size());
    }
    return offset;
}

int32_t TollTimePeriodOffset(size_t index) {
    return static_cast<int32_t>(index) * kTimePeriodSize;
}

int32_t TollCategoryOffset(size_t index) {
    return static_cast<int32_t>(index) * kCategorySize;
}

// Works as for price groups: after groups of three and one conditions, group 2 starts at 16 + 6 =
// 22.
int32_t TollConditionGroupOffset(const TollDataFile& file, size_t index) {
    int32_t offset = 0;
    for (size_t i = 0; i < index && i < file.conditionGroups.size(); ++i) {
        offset += 1 + kConditionSize * static_cast<int32_t>(file.conditionGroups[i].size());
    }
    return offset;
}

// Returns false as soon as the file cannot be created or reopened. A failure in between is
// remembered in ok while the closing steps still run, so the result is true only if every step
// succeeded.
bool WriteTollDataFile(const std::string& path, const TollDataFile& file) {
    // Sizes: every name once, every record, with room to spare.
    size_t poolBytes = 64;
    size_t tileBytes = 64;
    for (const TollTile& tile : file.tiles) {
        for (const TollLocation& location : tile.locations) {
            // The longest form of a location: 4 bytes, 13 for the detail and 4 for the extra
            // value.
            tileBytes += 21;
            if (location.detail) {
                poolBytes += NameBytes(location.detail->name);
            }
        }
    }
    for (const TollSection& section : file.sections) {
        poolBytes += NameBytes(section.street) + NameBytes(section.name);
    }
    for (const TollProvider& provider : file.providers) {
        poolBytes += NameBytes(provider.name);
    }
    if (file.scenario) {
        poolBytes += NameBytes(file.scenario->name) + NameBytes(file.scenario->source) +
                     NameBytes(file.scenario->description);
    }

    const std::string settings =
        (std::filesystem::path(path).parent_path() / "no-cache-settings.ini").string();
    FileCache cache(Wide(settings));
    TollFileWriterAccess access(&cache);
    access.SetFrameVersion(file.frameVersion);
    SCreateParams params;
    params.nTiles = static_cast<int32_t>(file.tiles.size()) + 1;
    params.nTileDataBytes = static_cast<int32_t>(tileBytes);
    params.nPool0Bytes = static_cast<int32_t>(poolBytes);
    params.bReserveEmpty = 1;
    params.nGlobalAreas = kBlocks;
    params.nUseCaseVersion = file.useCaseVersion;

    // The blocks are built once the names have their references.
    std::vector<uint8_t> blocks[kBlocks];
    size_t blockBytes = 0;
    const int32_t values[8] = {0, 0, 0, 0, 0, 0x10000, 1, file.useCaseVersion};

    // The global information must be sized before the names are stored: size every block
    // with placeholder references first, since references do not change the sizes.
    {
        // The append functions that later fill the blocks also do the measuring, so the estimate
        // follows any change to a record format. Only the number of bytes is used; the bytes
        // themselves are dropped.
        std::vector<uint8_t> sizing;
        for (const TollSection& section : file.sections)
            AppendTollSection(sizing, section, 0, 0);
        for (const auto& group : file.priceGroups)
            AppendTollPriceGroup(sizing, group);
        for (const auto& period : file.timePeriods)
            AppendTollTimePeriod(sizing, period);
        for (const auto& category : file.categories)
            AppendTollCategory(sizing, category);
        for (const auto& group : file.conditionGroups)
            AppendTollConditionGroup(sizing, group);
        for (const auto& provider : file.providers)
            AppendTollProvider(sizing, provider, 0);
        for (const auto& link : file.links)
            AppendTollLink(sizing, link);
        if (file.countryRecord)
            AppendTollCountry(sizing, *file.countryRecord);
        if (file.scenario)
            AppendTollScenario(sizing, 0, 0, 0, 0);
        blockBytes = sizing.size();
        // Raw blocks are counted on top of the built blocks they replace, which makes the sum an
        // upper bound.
        for (const auto& [id, bytes] : file.rawBlocks) {
            blockBytes += bytes.size();
        }
    }
    params.nGlobalDataBytes = static_cast<int32_t>(blockBytes + 64);

    // Creation fixes the room for tiles, names and areas, so all the sizes above must be final
    // here.
    if (access.Create(Wide(path), params, values) != 0 || access.Access() != 0) {
        return false;
    }
    // Stores a name and returns its reference. An empty name leaves the pool untouched and is
    // marked by -1. Use it only after access has been gained, since it writes to the open pool.
    const auto name = [&](const TollName& text) -> int32_t {
        if (text.empty()) {
            return -1;
        }
        return access.m_pool.InsertString(EncodeTollName(text));
    };
    bool ok = true;
    for (const TollTile& tile : file.tiles) {
        std::vector<uint8_t> bytes;
        for (const TollLocation& location : tile.locations) {
            AppendTollLocation(bytes, location, location.detail ? name(location.detail->name) : -1);
        }
        // After the first failed insertion the remaining tiles are skipped, but their names still
        // go into the pool.
        ok = ok && access.m_tiles.InsertTile(tile.tile, bytes.data(),
                                             static_cast<int32_t>(bytes.size())) == 0;
    }
    for (const TollSection& section : file.sections) {
        // The street is stored in a statement of its own because the order in which call arguments
        // are evaluated is not fixed. With both calls in the argument list, the order of names in
        // the pool could differ between compilers.
        const int32_t street = name(section.street);
        AppendTollSection(blocks[0], section, street, name(section.name));
    }
    for (const auto& group : file.priceGroups)
        AppendTollPriceGroup(blocks[1], group);
    for (const auto& period : file.timePeriods)
        AppendTollTimePeriod(blocks[2], period);
    for (const auto& category : file.categories)
        AppendTollCategory(blocks[3], category);
    for (const auto& group : file.conditionGroups)
        AppendTollConditionGroup(blocks[4], group);
    for (const auto& provider : file.providers) {
        AppendTollProvider(blocks[5], provider, name(provider.name));
    }
    for (const auto& link : file.links)
        AppendTollLink(blocks[6], link);
    if (file.countryRecord)
        AppendTollCountry(blocks[7], *file.countryRecord);
    if (file.scenario) {
        // Stored one by one for the same reason as the street above; the description can stay in
        // the call because no other argument there stores anything.
        const int32_t scenarioName = name(file.scenario->name);
        const int32_t source = name(file.scenario->source);
        AppendTollScenario(blocks[8], file.scenario->id, scenarioName, source,
                           name(file.scenario->description));
    }
    // A raw block replaces the built one completely: id 3 takes the place of the time periods.
    // Names already stored for the replaced records stay in the pool. Ids outside 1 to 9 are
    // ignored.
    for (const auto& [id, bytes] : file.rawBlocks) {
        if (id >= 1 && id <= kBlocks) {
            blocks[id - 1] = bytes;
        }
    }
    for (int32_t id = 1; id <= kBlocks; ++id) {
        const std::vector<uint8_t>& block = blocks[id - 1];
        // An empty block gets no area at all, so a file without links has no area 7, and an empty
        // raw block removes the area it stands for.
        if (!block.empty()) {
            ok = ok && access.m_info.AddArea(static_cast<uint32_t>(id), block.data(),
                                             block.data() + block.size()) == 0;
        }
    }
    // Each call stands to the left of ok so that it runs even after an earlier failure; the other
    // way round, a failed insertion would skip the closing steps.
    ok = access.Unaccess() == 0 && ok;
    ok = access.Commit() == 0 && ok;
    ok = access.Close() == 0 && ok;
    // The data-set id is the country code; the meta information's writer leaves it unset, so
    // it goes in once the file is closed.
    const uint8_t country[4] = {static_cast<uint8_t>(file.country),
                                static_cast<uint8_t>(file.country >> 8), 0, 0};
    FileFrame frame(false, &cache);
    if (frame.Open(Wide(path)) != 0) {
        return false;
    }
    const int32_t meta = frame.GetSectionOffset(CDataAccessBase::kCommonMetaSection);
    // A negative offset means the section was not found; nothing is written then and the result
    // becomes false, but the frame is still closed below.
    ok = ok && meta >= 0 &&
         cache.WriteBytes(frame.GetFileId(), country, meta + kDataSetIdOffset, 4) == 0;
    ok = frame.Close() == 0 && ok;
    return ok;
}

// Follows the same sequence of create, access, insert and close as the data file, but stores the
// records exactly as given. It adds no names or areas and leaves the data-set id as the file's
// creation wrote it.
bool WriteTollFlagFile(const std::string& path, const TollFlagFile& file) {
    const std::string settings =
        (std::filesystem::path(path).parent_path() / "no-cache-settings.ini").string();
    FileCache cache(Wide(settings));
    TollFileWriterAccess access(&cache);
    access.SetFrameVersion(file.frameVersion);
    SCreateParams params;
    params.nTiles = static_cast<int32_t>(file.records.size()) + 1;
    params.nTileDataBytes = 64;
    // The room is the sum of all record sizes on top of the 64 spare bytes set above.
    for (const auto& [tile, bytes] : file.records) {
        params.nTileDataBytes += static_cast<int32_t>(bytes.size());
    }
    params.nPool0Bytes = 16;
    params.nGlobalDataBytes = 16;
    params.nUseCaseVersion = file.useCaseVersion;
    const int32_t values[8] = {0, 0, 0, 0, 0, 0x10000, 1, file.useCaseVersion};
    if (access.Create(Wide(path), params, values) != 0 || access.Access() != 0) {
        return false;
    }
    bool ok = true;
    for (const auto& [tile, bytes] : file.records) {
        // A failed insertion skips the remaining records, and the closing steps below still run.
        ok = ok &&
             access.m_tiles.InsertTile(tile, bytes.data(), static_cast<int32_t>(bytes.size())) == 0;
    }
    ok = access.Unaccess() == 0 && ok;
    ok = access.Commit() == 0 && ok;
    ok = access.Close() == 0 && ok;
    return ok;
}

} // namespace fixtures
