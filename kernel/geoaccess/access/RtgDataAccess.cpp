/*
 * Opens, creates and closes a routing data file by tying one file frame to three parts: the
 * routing meta information, the common meta information and the tile set. The frame comes first,
 * because its section offsets are what SetMemory binds the parts to; only a bound part can be
 * initialised or created, and the tile set goes last because it works on several sections.
 * Creation adds up the section sizes beforehand, since the file is made at its full length.
 * Closing runs the other way, parts before frame. The parts share the borrowed cache and the
 * read-only flag.
 */
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kCreateChannel = "gdb_lib.RtgDataAccess.Create";

// Lowest byte first, whatever the byte order of the host: 0x0120 with width 2 becomes 20 01. Bits
// above the width are dropped.
void PutLE(uint8_t* bytes, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetLE(const uint8_t* bytes, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        // The byte is widened before the shift; promoted to a plain int, it could not be shifted
        // by 32 or more.
        value |= uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

void PutDouble(uint8_t* bytes, double value) {
    uint64_t bits = 0;
    // Copies the bit pattern; reading the double through a cast pointer would break the aliasing
    // rules.
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(bytes, bits, 8);
}

} // namespace

RtgMetaInfo::RtgMetaInfo(bool readOnly, FileCache* cache)
    : m_bReadOnly(readOnly), m_pCache(cache) {}

// A version of 0 or more counts as in use too: Create sets the version but not m_bOpen, so after
// Create as after Initialize only Close makes a new binding possible.
int32_t RtgMetaInfo::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (m_bOpen || m_nVersion >= 0) {
        return geoerr::AlreadyOpen;
    }
    if (kind != kSectionKind) {
        return geoerr::SectionNotUsed;
    }
    // With begin 1000, an end of 1288 just fits and 1287 is refused.
    if (begin < 0 || end < 0 || int64_t{end} - begin < kSize) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    return 0;
}

int32_t RtgMetaInfo::Create() {
    if (m_nBegin < 0 || m_nEnd < 0 || int64_t{m_nEnd} - m_nBegin < kSize) {
        return geoerr::NoMemoryGiven;
    }
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    m_bounds = {32767, 0, 0, 32767};
    m_nVersion = 4;
    m_nReference1 = 345000;
    m_nReference2 = 475000;
    m_nSectionBegin = m_nBegin;
    return Write();
}

int32_t RtgMetaInfo::Write() {
    if (int64_t{m_nEnd} - m_nBegin < kSize) {
        return geoerr::SectionTooSmall;
    }
    // The layout of new files; Initialize reads another one (see the header).
    uint8_t bytes[kSize] = {};
    // The stored length is that of the whole section, which may be more than kSize.
    PutLE(bytes, static_cast<uint32_t>(m_nEnd - m_nBegin), 4);
    PutLE(bytes + 4, static_cast<uint32_t>(m_nVersion), 4);
    bytes[202] = 1;
    PutDouble(bytes + 203, m_nReference1);
    PutDouble(bytes + 211, m_nReference2);
    // The bounds go out in the order 0, 3, 2, 1, so the values set by Create are stored as 32767,
    // 32767, 0, 0.
    PutLE(bytes + 272, static_cast<uint32_t>(m_bounds[0]), 4);
    PutLE(bytes + 276, static_cast<uint32_t>(m_bounds[3]), 4);
    PutLE(bytes + 280, static_cast<uint32_t>(m_bounds[2]), 4);
    PutLE(bytes + 284, static_cast<uint32_t>(m_bounds[1]), 4);
    // The fill has to come first: it covers the whole section, including any tail behind the 288
    // bytes, and would wipe the record if it ran after the write.
    if (m_pCache->FillBytes(m_nFileId, m_nBegin, m_nEnd - m_nBegin, 0) != 0 ||
        m_pCache->WriteBytes(m_nFileId, bytes, m_nBegin, kSize) != 0) {
        return geoerr::CannotModify;
    }
    return 0;
}

// A failed read returns before any member is changed, so the section stays bound and the call can
// be repeated.
int32_t RtgMetaInfo::Initialize() {
    if (m_nBegin < 0 || int64_t{m_nEnd} - m_nBegin < kSize) {
        return geoerr::NoMemoryGiven;
    }
    uint8_t bytes[kSize];
    if (m_pCache->ReadBytes(m_nFileId, bytes, m_nBegin, kSize) != 0) {
        return geoerr::NoMemoryGiven;
    }
    m_nSectionBegin = m_nBegin;
    m_bOpen = true;
    // The reading layout differs from the one Write uses, on purpose (see the header).
    m_nVersion = static_cast<int32_t>(GetLE(bytes + 12, 2));
    for (size_t i = 0; i < m_bounds.size(); ++i) {
        // The cast restores the sign: the bytes FF FF FF FF give -1.
        m_bounds[i] = static_cast<int32_t>(GetLE(bytes + 36 + 4 * i, 4));
    }
    m_nReference1 = 0;
    m_nReference2 = 0;
    return 0;
}

int32_t RtgMetaInfo::Close() {
    if (m_bOpen) {
        m_bOpen = false;
    }
    // Resetting the version lets SetMemory accept a range again; resetting the range makes Create
    // and Initialize refuse until it has done so.
    m_nVersion = -1;
    m_nBegin = -1;
    m_nEnd = -1;
    return 0;
}

CRtgDataAccess::CRtgDataAccess(bool readOnly, FileCache* cache)
    : m_FileFrame(readOnly, cache), m_pCache(cache), m_metaInfo(readOnly, cache),
      m_commonMetaInfo(readOnly, cache, -1), m_tileSet(readOnly, cache), m_bReadOnly(readOnly) {}

// In a destructor the virtual call reaches this class's InternClose, not an override, so a derived
// class must do its own closing in its own destructor.
CRtgDataAccess::~CRtgDataAccess() {
    InternClose();
    m_FileFrame.Close();
}

// For C:\map\AB.RTG the last separator is at 6 and the dot at 9. The length 13 equals 9 + 4, so
// the two characters from 7 on are taken and the result is ab. baseName is written only on
// success.
int32_t CRtgDataAccess::ParseFileName(const WideString& path, AnsiString& baseName) {
    // Copied within the statement, because the temporary Utf8String and its buffer are gone after
    // it.
    std::string text = Utf8String(path).CStr();
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    const size_t dot = text.rfind('.');
    const size_t slash = text.rfind('/');
    // A dot inside a folder name, as in /a.b/file, lies before the last slash and starts no
    // extension. The length of the extension is counted in UTF-8 bytes.
    if (dot == std::string::npos || slash == std::string::npos || slash > dot ||
        text.size() != dot + 4) {
        LogText("gdblib", loglevel::Always,
                "CRtgDataAccess::Initialize() finished unsuccessfully, invalid file name");
        return geoerr::BadMapFileName;
    }
    std::string base = text.substr(slash + 1, dot - slash - 1);
    for (char& c : base) {
        // Only ASCII letters change; the bytes of longer UTF-8 sequences lie outside this range
        // and stay intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    baseName = AnsiString(base.c_str());
    return 0;
}

// When a step after Open fails, the frame stays open until Close or the destructor runs.
int32_t CRtgDataAccess::Initialize(const WideString& path) {
    const int32_t result = m_FileFrame.Open(path);
    if (result != 0) {
        return result;
    }
    const int32_t named = ParseFileName(path, m_baseName);
    if (named != 0) {
        return named;
    }
    return InternInitialize();
}

int32_t CRtgDataAccess::InternInitialize() {
    const int32_t slot = m_FileFrame.GetImpl() != nullptr ? m_FileFrame.GetFileId() : -1;
    // Equal offsets mean an empty section, which counts as absent, so the tile set is not bound to
    // it.
    const auto present = [this](int32_t id) {
        const int32_t begin = m_FileFrame.GetSectionOffset(id);
        const int32_t end = m_FileFrame.GetSectionEnd(id);
        return begin >= 0 && end >= 0 && begin < end;
    };
    const auto begin = [this](int32_t id) { return m_FileFrame.GetSectionOffset(id); };
    const auto end = [this](int32_t id) { return m_FileFrame.GetSectionEnd(id); };

    if (begin(sidRtgMetaInfo) < 0) {
        return geoerr::NoMetaInfo;
    }
    int32_t result = m_metaInfo.SetMemory(RtgMetaInfo::kSectionKind, slot, begin(sidRtgMetaInfo),
                                          end(sidRtgMetaInfo));
    if (result == 0) {
        result = m_metaInfo.Initialize();
    }
    if (result != 0) {
        return result;
    }
    // This section may be absent, but one that is there must bind and initialise or the opening
    // fails. Only the start is tested, so a bad end is left for SetMemory to refuse.
    if (begin(sidCommonMetaInfo) >= 0) {
        result = m_commonMetaInfo.SetMemory(CommonMetaInfo::kSectionKind, slot,
                                            begin(sidCommonMetaInfo), end(sidCommonMetaInfo));
        if (result == 0) {
            result = m_commonMetaInfo.Initialize();
        }
        if (result != 0) {
            return result;
        }
    }
    if (present(sidRtgTileList)) {
        result = m_tileSet.SetMemory(readerkind::TileTable, slot, begin(sidRtgTileList),
                                     end(sidRtgTileList));
        if (result != 0) {
            return result;
        }
    }
    // The other bindings are taken only while nothing is open; their answers do not stop the
    // opening (a missing part shows when the tile set initialises).
    if (present(sidRtgTileData)) {
        m_tileSet.SetMemory(readerkind::TileData, slot, begin(sidRtgTileData), end(sidRtgTileData));
    }
    if (present(sidTileLink)) {
        m_tileSet.SetMemory(RtgTileSet::kTileLinks, slot, begin(sidTileLink), end(sidTileLink));
    }
    if (present(sidDescVector)) {
        m_tileSet.SetMemory(RtgTileSet::kDescVector, slot, begin(sidDescVector),
                            end(sidDescVector));
    }
    if (present(sidDescData)) {
        m_tileSet.SetMemory(RtgTileSet::kDescData, slot, begin(sidDescData), end(sidDescData));
    }
    return m_tileSet.Initialize();
}

// Leaves the frame open. The parts must be closed before InternInitialize can run again, as
// RtgMetaInfo refuses a second binding.
int32_t CRtgDataAccess::InternClose() {
    m_metaInfo.Close();
    m_commonMetaInfo.Close();
    m_tileSet.Close();
    return 0;
}

// The base name and the damage counters survive a close; a count taken after reopening includes
// the earlier damage.
int32_t CRtgDataAccess::Close() {
    InternClose();
    m_FileFrame.Close();
    return 0;
}

int32_t CRtgDataAccess::Create(const WideString& path, const int32_t* params,
                               const int32_t values[8]) {
    LogFormat(kCreateChannel, loglevel::Debug, "File %s\n", Utf8String(path).CStr());
    std::array<int32_t, skCount> sizes{};
    {
        // Taken as 64-bit values so that the size formulas below cannot overflow before they are
        // checked.
        const int64_t tiles = params[createparam::Tiles];
        const int64_t categories = params[createparam::pkTileCategories] == 0
                                       ? TileSetCategorySorted::kDefaultCategories
                                       : params[createparam::pkTileCategories];
        const int64_t tileBytes = params[createparam::TileDataBytes];
        const int64_t descBytes = params[createparam::DescDataBytes];
        const int64_t longRecords = params[createparam::LongRecords];
        const int64_t extra = params[createparam::ExtraSpace];
        if (tiles < 0 || categories < 0 || tileBytes < 0 || descBytes < 0 || longRecords < 0 ||
            extra < 0) {
            return geoerr::NoSectionSizes;
        }
        // With 10 categories, 100 tiles, 5000 tile data bytes, 3 long records and 1000 description
        // bytes, the sizes are 860, 5212, 404, 460 and 1200.
        const std::array<std::pair<ESizeKind, int64_t>, 5> wanted = {{
            {skTileList, (categories + 2 * tiles) * 4 + 20},
            {skTileData, tileBytes + 4 * longRecords + 2 * tiles},
            {skTileLink, 4 * tiles + 4},
            {skDescVector, (categories + tiles) * 4 + 20},
            {skDescData, descBytes + 2 * tiles},
        }};
        sizes[skFileFrame] = m_FileFrame.GetHeaderSize();
        sizes[skCommonMetaInfo] = CommonMetaInfo::kSize;
        m_metaInfo.GetSizes(sizes);
        for (const auto& [kind, size] : wanted) {
            if (size > INT32_MAX) {
                return geoerr::NoSectionSizes;
            }
            sizes[kind] = static_cast<int32_t>(size);
        }
        sizes[skExtraSpace] = static_cast<int32_t>(extra);
    }
    // The total is summed over this table, not over the array: a size kind missing here would get
    // no room in the file. skStrings is set nowhere above and adds 0.
    static constexpr std::array<std::pair<ESizeKind, const char*>, 10> kLines = {{
        {skFileFrame, "skFileFrame"},
        {skMetaInfo, "skMetaInfo"},
        {skTileList, "skTileList"},
        {skTileData, "skTileData"},
        {skStrings, "skStrings"},
        {skTileLink, "skTileLink"},
        {skDescVector, "skDescVector"},
        {skDescData, "skDescData"},
        {skExtraSpace, "skExtraSpace"},
        {skCommonMetaInfo, "skCommonMetaInfo"},
    }};
    int64_t total = 0;
    for (const auto& [kind, name] : kLines) {
        LogFormat(kCreateChannel, loglevel::Debug, "  sizes[%s]:%d\n", name, sizes[kind]);
        total += sizes[kind];
    }
    // Sizes that fit one by one can still exceed the limit together, for example two of 1500000000
    // bytes.
    if (total > INT32_MAX) {
        return geoerr::NoSectionSizes;
    }
    LogFormat(kCreateChannel, loglevel::Debug, "total:%d\n", static_cast<int32_t>(total));

    int32_t result = m_FileFrame.Create(path, static_cast<int32_t>(total));
    if (result != 0) {
        LogFormat(kCreateChannel, loglevel::Severe, "m_FileFrame.Create() returned %d\n", result);
        return result;
    }
    const int32_t slot = m_FileFrame.GetFileId();
    struct SectionStep {
        int32_t id;
        ESizeKind kind;
        const char* name; // as the failure message names it
    };
    static constexpr std::array<SectionStep, 7> kSteps = {{
        {sidRtgMetaInfo, skMetaInfo, "sidRtgMetaInfo"},
        {sidCommonMetaInfo, skCommonMetaInfo, "sidCommonMetaInfo"},
        {sidRtgTileList, skTileList, "sidRtgTileList "},
        {sidRtgTileData, skTileData, "sidRtgTileData"},
        {sidDescVector, skDescVector, "sidDescVector"},
        {sidDescData, skDescData, "sidDescData"},
        {sidTileLink, skTileLink, "sidTileLink"},
    }};
    for (const SectionStep& step : kSteps) {
        // Tile data and description data can come to 0 bytes; they then get no section and stay
        // unbound. The other sizes have a fixed part and are always positive.
        if (sizes[step.kind] <= 0) {
            continue;
        }
        result = (m_FileFrame.GetImpl() == nullptr || m_bReadOnly)
                     ? geoerr::CannotModify
                     : m_FileFrame.CreateSection(step.id, sizes[step.kind]);
        if (result != 0) {
            LogFormat(kCreateChannel, loglevel::Severe, "%s failed with code :%d\n", step.name,
                      result);
            return result;
        }
        const int32_t begin = m_FileFrame.GetSectionOffset(step.id);
        const int32_t end = m_FileFrame.GetSectionEnd(step.id);
        // The two meta parts are written as soon as they are bound. The tile set only collects its
        // ranges here and is created after the loop.
        switch (step.id) {
        case sidRtgMetaInfo:
            result = m_metaInfo.SetMemory(RtgMetaInfo::kSectionKind, slot, begin, end);
            if (result == 0) {
                result = m_metaInfo.Create();
            }
            break;
        case sidCommonMetaInfo:
            result = m_commonMetaInfo.SetMemory(CommonMetaInfo::kSectionKind, slot, begin, end);
            if (result == 0) {
                result = m_commonMetaInfo.Create(values);
            }
            break;
        case sidRtgTileList:
            result = m_tileSet.SetMemory(readerkind::TileTable, slot, begin, end);
            break;
        case sidRtgTileData:
            result = m_tileSet.SetMemory(readerkind::TileData, slot, begin, end);
            break;
        case sidDescVector:
            result = m_tileSet.SetMemory(RtgTileSet::kDescVector, slot, begin, end);
            break;
        case sidDescData:
            result = m_tileSet.SetMemory(RtgTileSet::kDescData, slot, begin, end);
            break;
        // Stands for sidTileLink, the one id left. A step added to kSteps needs a case of its own,
        // or its section would be bound as the tile links.
        default:
            result = m_tileSet.SetMemory(RtgTileSet::kTileLinks, slot, begin, end);
            break;
        }
        if (result != 0) {
            return result;
        }
    }
    return m_tileSet.Create(params);
}

// The exchange succeeds only while the code is still 0, so a later code raises the count but does
// not replace the first. The code is stored before the count goes up: a thread that sees the new
// count also finds a code.
void CRtgDataAccess::NoteDamage(int32_t code) noexcept {
    int32_t none = 0;
    m_firstDamage.compare_exchange_strong(none, code, std::memory_order_acq_rel);
    m_damageCount.fetch_add(1, std::memory_order_acq_rel);
}
