/*
 * Gives access to a geocoding file made of numbered sections: meta information, tile lists and
 * data, a string pool and global information. Open and Create set up the frame that holds the
 * sections, and the use-case version picks a row of kRows that decides which tile set and reader
 * versions are used. InternInitialize binds the sections to their objects and Uninitialize
 * releases them. ResizeSection and Commit change the frame between those two steps, because
 * section offsets may move. Reading happens between Access and Unaccess, and the Create...Reader
 * methods build readers for the current row.
 */
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include <climits>
#include <cstring>

namespace {

constexpr const char* kChannel = "GeoAccess";
// Exclusive limit: use-case version 255 still counts as small, 256 does not.
constexpr int32_t kSmallUseCaseLimit = 256;
// Highest meta version for which InternInitialize looks up a row.
constexpr int32_t kMaxMetaVersion = 6;

// Section ids in the frame. A file without the meta section is refused at its open, while the pool
// and global sections may be absent.
constexpr int32_t kMetaSection = 0;
constexpr int32_t kPoolSection = 3;
constexpr int32_t kGlobalSection = 16;

// The tile set's sections with their kinds, in the order they are handed over.
struct SSectionKind {
    int32_t id;
    // Serves both as the kind given to the tile set and as the index into SectionSizes::size.
    int32_t kind;
};
// Each list stands directly before its data. InternInitialize steps through the table in twos and
// relies on that, so entries may only be moved as pairs.
constexpr SSectionKind kTileSections[] = {
    {2, gcdkind::ListA},  {1, gcdkind::DataA},  {12, gcdkind::ListB},
    {11, gcdkind::DataB}, {19, gcdkind::ListC}, {18, gcdkind::DataC},
};
// The order in which Commit fits the sections.
constexpr int32_t kCommitOrder[] = {2, 1, 3, 12, 11, 19, 18};

// Commit uses the result as an array index without a check, so each id in kCommitOrder must be the
// pool section or stand in kTileSections; other ids give -1.
int32_t KindOfSection(int32_t id) {
    if (id == kPoolSection) {
        return readerkind::StringPool0;
    }
    for (const SSectionKind& section : kTileSections) {
        if (section.id == id) {
            return section.kind;
        }
    }
    return -1;
}

// Reads the lowest byte first at any alignment: 05 01 00 00 gives 0x105, or 261. The bytes are
// widened to unsigned before the shift, so a high top byte does not overflow a signed value.
int32_t GetInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void LogVersionViolation(const char* name, const char* relation, const char* bound, int32_t value,
                         int32_t limit, const WideString& path) {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t limitMajor = 0;
    int32_t limitMinor = 0;
    int32_t limitBuild = 0;
    CDataAccessBase::SplitVersion(value, major, minor, build);
    CDataAccessBase::SplitVersion(limit, limitMajor, limitMinor, limitBuild);
    const Utf8String narrow(path);
    LogFormat(kChannel, loglevel::Error, "%s (%d,%d,%d) is %s than %s %s (%d,%d,%d) in File %s\n",
              name, major, minor, build, relation, bound, name, limitMajor, limitMinor, limitBuild,
              narrow.CStr());
}

} // namespace

// The index of a row is the value RowOfUseCaseVersion returns, so rows cannot be moved or inserted
// without changing that method too.
const CGcdDataAccess::SRow CGcdDataAccess::kRows[kRowCount] = {
    {4, 4, 0, 0, 0, 0, 0}, {4, 5, 0, 0, 0, 1, 1}, {4, 6, 0, 0, 1, 2, 2}, {4, 6, 0, 0, 1, 2, 3},
    {4, 6, 0, 0, 2, 2, 3}, {4, 6, 1, 0, 2, 2, 3}, {4, 6, 2, 0, 2, 2, 3},
};

// The frame, meta information, tile set, pool and global information work on the same cache. The
// default row gives the meta information a version, and the tile set its implementation, before
// any file is open.
CGcdDataAccess::CGcdDataAccess(FileCache* cache, bool readOnly)
    : m_pCache(cache), m_bReadOnly(readOnly), m_frame(readOnly, cache), m_meta(readOnly),
      m_globalInfo(0, cache), m_tileSet(cache, readOnly), m_pool(cache, 0) {
    m_meta.SetCache(cache);
    SetImplementationRow(kDefaultRow);
}

CGcdDataAccess::~CGcdDataAccess() {
    Close();
}

// Maps version ranges to rows: 0x10050 gives 3, 0x10100 gives 4, 0x300FF gives 5 and 0x30100 gives
// 6. From 0x40000 on there is no row and the result is -1. On opening, CheckVersions has already
// turned negative versions away.
int32_t CGcdDataAccess::RowOfUseCaseVersion(int32_t u) {
    if (u == 0 || u == 1) {
        return u;
    }
    if (u < 0x10000) {
        return 2;
    }
    if (u < 0x10100) {
        return 3;
    }
    if (u < 0x20000) {
        return 4;
    }
    if (u <= 0x300FF) {
        return 5;
    }
    if (u < 0x40000) {
        return 6;
    }
    return -1;
}

int32_t CGcdDataAccess::SetImplementationRow(int32_t row) {
    // An unknown row, -1 included, changes nothing; the return value tells which row is in force.
    if (row < 0 || row >= kRowCount) {
        return m_nRow;
    }
    m_nRow = row;
    // With an open frame the meta information keeps its version, which is then that of the file.
    // Before Create the frame is closed, so the row decides the version of the new record.
    if (!m_frame.IsOpen()) {
        m_meta.SetVersion(kRows[row].metaVersion);
    }
    // The implementation is exchanged only while it is closed, since an open one is bound to
    // sections of the file.
    if (!m_tileSet.HasImpl() || !m_tileSet.Impl()->IsOpen()) {
        m_tileSet.ChooseImpl(kRows[row].tileSet);
    }
    return m_nRow;
}

// Runs all four tests instead of stopping at the first, so the log names each value out of range.
// Both limits are inclusive.
int32_t CGcdDataAccess::CheckVersions(int32_t useCaseVersion, int32_t geoDbVersion) {
    int32_t result = 0;
    if (useCaseVersion < 0) {
        LogVersionViolation("UseCaseVersion", "smaller", "minimum", useCaseVersion, 0, m_path);
        result = geoerr::VersionMismatch;
    }
    if (useCaseVersion > kMaxUseCaseVersion) {
        LogVersionViolation("UseCaseVersion", "larger", "maximum", useCaseVersion,
                            kMaxUseCaseVersion, m_path);
        result = geoerr::VersionMismatch;
    }
    if (geoDbVersion < 0) {
        LogVersionViolation("GeoDbVersion", "smaller", "minimum", geoDbVersion, 0, m_path);
        result = geoerr::VersionMismatch;
    }
    if (geoDbVersion > kMaxGeoDbVersion) {
        LogVersionViolation("GeoDbVersion", "larger", "maximum", geoDbVersion, kMaxGeoDbVersion,
                            m_path);
        result = geoerr::VersionMismatch;
    }
    return result;
}

// If InternInitialize fails, the frame stays open until Close, the destructor or a later Open
// deals with it.
int32_t CGcdDataAccess::Open(const WideString& path) {
    Uninitialize();
    m_path = path;
    const int32_t result = m_frame.Open(path);
    if (result != 0) {
        return result;
    }
    return InternInitialize();
}

int32_t CGcdDataAccess::Close() {
    Uninitialize();
    return m_frame.Close();
}

// Releases what is bound to the sections but leaves the frame open, so that ResizeSection and
// Commit can go on working with it.
int32_t CGcdDataAccess::Uninitialize() {
    // Must come first: Unaccess looks at m_bGlobalInfo and the objects closed below. Each round
    // lowers the count, so the loop ends.
    while (m_nAccessCount > 0) {
        Unaccess();
    }
    m_meta.Close();
    m_pool.Close();
    if (m_tileSet.HasImpl()) {
        m_tileSet.Impl()->Close();
    }
    m_globalInfo.Close();
    m_bGlobalInfo = false;
    // LoadGlobalBlocks skips areas that a file lacks. Without this reset, the map information,
    // affixes and abbreviations of the previous file would show through.
    m_mapInformation.Clear();
    for (int32_t table = 0; table < 2; ++table) {
        m_affixes[table] = AffixInformation();
        m_abbreviations[table] = AbbreviationInformation();
    }
    m_nFileId = -1;
    return 0;
}

int32_t CGcdDataAccess::BindTileSection(int32_t id, int32_t kind) {
    const int32_t begin = m_frame.GetSectionOffset(id);
    const int32_t end = m_frame.GetSectionEnd(id);
    // A missing or empty section is no error; the tile set is simply not given that kind. The
    // caller must have made sure that an implementation exists.
    if (begin < 0 || end <= begin) {
        return 0;
    }
    return m_tileSet.Impl()->SetMemory(kind, m_nFileId, begin, end);
}

// The order is fixed by what each step needs: the meta information gives the use-case version, the
// version gives the row, the row gives the tile set implementation, and only then can tile
// sections be bound. Open, ResizeSection and Commit call it, each after Uninitialize.
int32_t CGcdDataAccess::InternInitialize() {
    // Asked for anew each time, because MakeRoom may have closed and opened the frame in between.
    m_nFileId = m_frame.GetFileId();
    const int32_t metaBegin = m_frame.GetSectionOffset(kMetaSection);
    if (metaBegin < 0) {
        return geoerr::NoMetaInfo;
    }
    int32_t result = m_meta.SetMemory(MetaInfoBase::kSectionKind, m_nFileId, metaBegin,
                                      m_frame.GetSectionEnd(kMetaSection));
    if (result == 0) {
        result = m_meta.Load();
    }
    if (result != 0) {
        return result;
    }
    const int32_t useCase = m_meta.GetUseCaseVersion();
    result = CheckVersions(useCase, m_meta.GetGeoDbVersion());
    if (result != 0) {
        return result;
    }
    m_bSmallUseCase = useCase < kSmallUseCaseLimit ? 1 : 0;
    int32_t row = RowOfUseCaseVersion(useCase);
    // Row 0 comes only from use-case version 0. In that case the meta version decides, and the
    // first row that has the same one is taken.
    if (row == 0) {
        // A meta information of a version without a row of its own (3, or above 6) takes
        // row 0, whose 288-byte record version 3 shares.
        for (int32_t candidate = 0; candidate < kRowCount; ++candidate) {
            if (m_meta.GetVersion() <= kMaxMetaVersion &&
                kRows[candidate].metaVersion == m_meta.GetVersion()) {
                row = candidate;
                break;
            }
        }
    }
    // The frame is open here, so this call changes the tile set but not the version of the meta
    // information.
    SetImplementationRow(row);
    if (!m_tileSet.HasImpl()) {
        return geoerr::VersionMismatch;
    }
    // Read tile data comes with its tile list (ids 1 and 2, 11 and 12, 18 and 19): data
    // without a list is a frame that lost a section, and the tile set would read as empty. A
    // list with tiles but no data is refused when the list is first read (TileSetBase).
    for (size_t pair = 0; m_bReadOnly && pair + 1 < std::size(kTileSections); pair += 2) {
        // The pairs are list 2 with data 1, list 12 with data 11 and list 19 with data 18.
        const int32_t list = kTileSections[pair].id;
        const int32_t data = kTileSections[pair + 1].id;
        if (m_frame.GetSectionOffset(list) < 0 &&
            m_frame.GetSectionEnd(data) > m_frame.GetSectionOffset(data)) {
            LogFormat(kChannel, loglevel::Error, "Section %d of %s has no section %d beside it",
                      data, Utf8String(m_path).CStr(), list);
            return geoerr::BadTileSetFormat;
        }
    }
    for (const SSectionKind& section : kTileSections) {
        result = BindTileSection(section.id, section.kind);
        if (result != 0) {
            return result;
        }
    }
    result = m_tileSet.Impl()->Initialize();
    if (result != 0) {
        return result;
    }
    if (m_bReadOnly) {
        // The first use period reads the tile lists and refuses a damaged one, so a file
        // that cannot be read is refused at its open, not met as an empty search later.
        result = m_tileSet.Impl()->Access(false);
        if (result != 0) {
            return result;
        }
        // Ends the trial period at once. It was started on the tile set directly and is not part
        // of m_nAccessCount.
        m_tileSet.Impl()->Unaccess(false);
    }
    const int32_t poolBegin = m_frame.GetSectionOffset(kPoolSection);
    if (poolBegin >= 0) {
        result = m_pool.AssignSection(readerkind::StringPool0, m_nFileId, poolBegin,
                                      m_frame.GetSectionEnd(kPoolSection));
        if (result == 0) {
            result = m_pool.Finalize();
        }
        if (result != 0) {
            return result;
        }
    }
    const int32_t globalBegin = m_frame.GetSectionOffset(kGlobalSection);
    // A file without global information opens successfully; m_bGlobalInfo stays false and the
    // blocks stay unread.
    if (globalBegin < 0) {
        return 0;
    }
    result = m_globalInfo.AssignSection(CGlobalInfo::kSectionKind, m_nFileId, globalBegin,
                                        m_frame.GetSectionEnd(kGlobalSection));
    if (result == 0) {
        result = m_globalInfo.Load();
    }
    if (result != 0) {
        return result;
    }
    // Set only after a successful Load, because Access and Unaccess use this flag to decide
    // whether the global information takes part.
    m_bGlobalInfo = true;
    return LoadGlobalBlocks();
}

// Reads the blocks within one access period of the global information. The first block that fails
// ends the loading through the tests of result, not through a return, so that the Unaccess at the
// end is still reached.
int32_t CGcdDataAccess::LoadGlobalBlocks() {
    int32_t result = m_globalInfo.Access();
    if (result != 0) {
        return result;
    }
    // The language information has no block of its own in this file form. The blocks load in
    // the order map information, affixes 1 and 6, abbreviations 2 and 7, region types; an area
    // the file lacks is skipped and its table stays empty.
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (m_globalInfo.GetArea(kMapInformationArea, begin, end) == 0) {
        result = m_mapInformation.Load(begin, end);
    }
    const int32_t affixAreas[2] = {kAffixArea1, kAffixArea2};
    for (int32_t table = 0; table < 2 && result == 0; ++table) {
        if (m_globalInfo.GetArea(static_cast<uint32_t>(affixAreas[table]), begin, end) == 0) {
            result = m_affixes[table].Load(begin, end);
        }
    }
    const int32_t abbreviationAreas[2] = {kAbbreviationArea1, kAbbreviationArea2};
    for (int32_t table = 0; table < 2 && result == 0; ++table) {
        if (m_globalInfo.GetArea(static_cast<uint32_t>(abbreviationAreas[table]), begin, end) ==
            0) {
            result = m_abbreviations[table].Load(begin, end);
        }
    }
    if (result == 0 && m_globalInfo.GetArea(kRegionTypeArea, begin, end) == 0) {
        result = m_regionTypes.Load(reinterpret_cast<const std::byte*>(begin),
                                    reinterpret_cast<const std::byte*>(end));
    }
    m_globalInfo.Unaccess();
    return result;
}

// Starts a use period for the tile set and, where the file has them, the pool and the global
// information. Only a successful call is counted, and each one needs its own Unaccess.
int32_t CGcdDataAccess::Access() {
    if (!m_tileSet.HasImpl()) {
        return geoerr::VersionMismatch;
    }
    int32_t result = m_tileSet.Impl()->Access(false);
    if (result == 0 && m_frame.GetSectionOffset(kPoolSection) >= 0) {
        result = m_pool.Access();
    }
    if (result == 0 && m_bGlobalInfo) {
        result = m_globalInfo.Access();
    }
    if (result == 0) {
        ++m_nAccessCount;
    }
    return result;
}

int32_t CGcdDataAccess::Unaccess() {
    // A surplus call does nothing and returns 0, so the count cannot drop below zero.
    if (m_nAccessCount == 0) {
        return 0;
    }
    --m_nAccessCount;
    // Releases in the reverse order of Access, with the same conditions; these must not change
    // while a period is open. The result is that of the tile set alone.
    if (m_bGlobalInfo) {
        m_globalInfo.Unaccess();
    }
    if (m_frame.GetSectionOffset(kPoolSection) >= 0) {
        m_pool.Unaccess();
    }
    return m_tileSet.HasImpl() ? m_tileSet.Impl()->Unaccess(false) : 0;
}

int32_t CGcdDataAccess::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    if (!m_tileSet.HasImpl()) {
        return geoerr::NoSectionSizes;
    }
    sizes.size[readerkind::FrameHeader] += m_frame.GetHeaderSize();
    sizes.size[readerkind::MetaInfo] = m_meta.GetRecordSize();
    if (m_tileSet.Impl()->SizesFromParams(sizes, params) != 0 ||
        m_pool.GetSizes(sizes, params) != 0 || m_globalInfo.GetSizes(sizes, params) != 0) {
        LogText(kChannel, loglevel::Error, "Could'nt determine sizes of file sections");
        return geoerr::NoSectionSizes;
    }
    return 0;
}

// Makes a new file: the row is chosen from the meta block, the sizes are added up, the frame is
// made with that total and the sections follow one by one. The use-case version is read from bytes
// 28 to 31 of the meta block, which must therefore hold at least 32 bytes. A failure on the way
// returns at once and leaves the frame as far as it got.
int32_t CGcdDataAccess::Create(const SGcdCreateParams& create) {
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    // A file still open is closed first, so its sections let go of their objects.
    Close();
    m_path = create.path;
    // A use-case version without a row cannot make a file that this object could open again.
    const int32_t row = RowOfUseCaseVersion(GetInt32(create.metaBlock + 28));
    if (row < 0) {
        return geoerr::VersionMismatch;
    }
    // The file was closed above, so this sets both the meta version and the tile set, and GetSizes
    // measures for the right row.
    SetImplementationRow(row);
    SectionSizes sizes;
    int32_t result = GetSizes(sizes, create.params);
    if (result != 0) {
        return result;
    }
    // Added up in 64 bits, with negative sizes counted as nothing. Two sections of 1,500,000,000
    // bytes make 3,000,000,000, which a 32-bit sum could not hold and which the test below
    // refuses.
    int64_t total = 0;
    for (int32_t size : sizes.size) {
        total += size > 0 ? size : 0;
    }
    if (total > INT32_MAX) {
        return geoerr::NoSectionSizes;
    }
    result = m_frame.Create(create.path, static_cast<int32_t>(total));
    if (result != 0) {
        return result;
    }
    m_nFileId = m_frame.GetFileId();
    if (sizes.size[readerkind::MetaInfo] >= 1) {
        // A section has to exist in the frame before its offset and end can be asked for, so
        // CreateSection comes before the binding here and for the sections below.
        result = m_frame.CreateSection(kMetaSection, sizes.size[readerkind::MetaInfo]);
        if (result == 0) {
            result = m_meta.SetMemory(MetaInfoBase::kSectionKind, m_nFileId,
                                      m_frame.GetSectionOffset(kMetaSection),
                                      m_frame.GetSectionEnd(kMetaSection));
        }
        if (result == 0) {
            result = m_meta.Create(create.metaBlock);
        }
        if (result == 0) {
            result = m_meta.Save();
        }
        if (result != 0) {
            return result;
        }
    }
    for (const SSectionKind& section : kTileSections) {
        // Kinds without a size get no section, and opening the file later treats them as absent.
        if (sizes.size[section.kind] <= 0) {
            continue;
        }
        result = m_frame.CreateSection(section.id, sizes.size[section.kind]);
        if (result == 0) {
            result = BindTileSection(section.id, section.kind);
        }
        if (result != 0) {
            return result;
        }
    }
    // Runs only after the sections have been made and bound, since the tile set works in their
    // memory.
    result = m_tileSet.Impl()->Create(create.params);
    if (result != 0) {
        return result;
    }
    if (sizes.size[readerkind::StringPool0] > 0) {
        result = m_frame.CreateSection(kPoolSection, sizes.size[readerkind::StringPool0]);
        if (result == 0) {
            result = m_pool.AssignSection(readerkind::StringPool0, m_nFileId,
                                          m_frame.GetSectionOffset(kPoolSection),
                                          m_frame.GetSectionEnd(kPoolSection));
        }
        if (result == 0) {
            result = m_pool.Finalize();
        }
        if (result == 0) {
            result = m_pool.Create(create.params);
        }
        if (result != 0) {
            return result;
        }
    }
    if (sizes.size[readerkind::GlobalInfo] > 0) {
        result = m_frame.CreateSection(kGlobalSection, sizes.size[readerkind::GlobalInfo]);
        if (result == 0) {
            result = m_globalInfo.AssignSection(CGlobalInfo::kSectionKind, m_nFileId,
                                                m_frame.GetSectionOffset(kGlobalSection),
                                                m_frame.GetSectionEnd(kGlobalSection));
        }
        if (result == 0) {
            result = m_globalInfo.Create(create.params);
        }
        // The flag follows the result, so later Access calls leave out global information that
        // could not be made.
        m_bGlobalInfo = result == 0;
        return result;
    }
    return 0;
}

// Sets one section to a new size, or creates it if the frame has none with this id. Open use
// periods end here and are not started again, so callers must call Access anew and must not keep
// pointers into the sections.
int32_t CGcdDataAccess::ResizeSection(int32_t id, int32_t size) {
    Uninitialize();
    int32_t result = geoerr::CannotModify;
    if (!m_bReadOnly) {
        // Comes before the offset is asked for, because making room may close and reopen the
        // frame.
        result = MakeRoom(id, size);
        if (result == 0) {
            result = m_frame.GetSectionOffset(id) >= 0 ? m_frame.ResizeSection(id, size)
                                                       : m_frame.CreateSection(id, size);
        }
    }
    // Runs after a failure too, and for a read-only object, so that the sections are bound again.
    // The error of the resize takes precedence over one met here.
    const int32_t again = InternInitialize();
    return result != 0 ? result : again;
}

// Grows the file when the free space of the frame cannot take the section. Example: a section from
// 100 to 400 is to have 1000 bytes, the frame ends at 5000 and is used up to 4800; 1000 - 300 -
// 200 leaves 500 bytes missing. The sections must already be released, since the frame may be
// closed here.
int32_t CGcdDataAccess::MakeRoom(int32_t id, int32_t size) {
    FileFrame_Impl* impl = m_frame.GetImpl();
    if (impl == nullptr || size < 0) {
        return geoerr::CannotModify;
    }
    const int32_t begin = m_frame.GetSectionOffset(id);
    const int64_t old = begin >= 0 ? int64_t{m_frame.GetSectionEnd(id)} - begin : 0;
    const int64_t missing =
        int64_t{size} - old - (int64_t{impl->GetFrameEnd()} - impl->GetUsedEnd());
    // Holds when the section shrinks or the free space is enough; the file then keeps its size.
    if (missing <= 0) {
        return 0;
    }
    // The frame works inside the file's bytes: the file grows first, and the frame is read
    // again with its new end.
    const int32_t fileId = m_frame.GetFileId();
    const int64_t grown = int64_t{m_pCache->GetFileSize(fileId)} + missing;
    if (grown > INT32_MAX) {
        return geoerr::NoSectionSizes;
    }
    // If the file cannot grow, the frame has not been touched and is still open.
    int32_t result = m_pCache->ResizeFile(fileId, static_cast<int32_t>(grown));
    if (result != 0) {
        return result;
    }
    m_frame.Close();
    return m_frame.Open(m_path);
}

// Fits the sections of kCommitOrder to the bytes they really use and then commits the frame. The
// meta and global sections are not in that list and keep their size. Use periods that are still
// open are ended and not started again.
int32_t CGcdDataAccess::Commit() {
    if (m_bReadOnly) {
        return geoerr::CannotModify;
    }
    if (!m_tileSet.HasImpl()) {
        return geoerr::NoSectionSizes;
    }
    while (m_nAccessCount > 0) {
        Unaccess();
    }
    SectionSizes sizes;
    // The global information is measured within an access period of its own, as those of the
    // callers have just been ended.
    if (m_bGlobalInfo) {
        m_globalInfo.Access();
    }
    // All sizes are taken before the loop, because each ResizeSection below releases the sections
    // and binds them again.
    const bool sized = m_tileSet.Impl()->CurrentSizes(sizes) == 0 &&
                       m_pool.GetUsedSizes(sizes) == 0 && m_globalInfo.GetUsedSizes(sizes) == 0;
    if (m_bGlobalInfo) {
        m_globalInfo.Unaccess();
    }
    if (!sized) {
        LogText(kChannel, loglevel::Error, "Could'nt determine sizes of file sections");
        return geoerr::NoSectionSizes;
    }
    int32_t first = 0;
    for (int32_t id : kCommitOrder) {
        const int32_t size = sizes.size[KindOfSection(id)];
        // A section that the row's tile set does not use is not created for nothing.
        if (m_frame.GetSectionOffset(id) < 0 && size <= 0) {
            continue;
        }
        const int32_t result = ResizeSection(id, size);
        // A failed section does not stop the loop; the others are still fitted, and the first
        // error is kept for the return value.
        if (first == 0) {
            first = result;
        }
    }
    // The objects let go of their sections before the frame is committed and are bound again
    // afterwards. This happens even after a failed resize, whose error is then returned ahead of
    // the later ones.
    Uninitialize();
    const int32_t result = m_frame.Commit();
    const int32_t again = InternInitialize();
    if (first != 0) {
        return first;
    }
    return result != 0 ? result : again;
}

std::unique_ptr<CGcdRegionReader> CGcdDataAccess::CreateGcdRegionReader() {
    const int32_t version = kRows[m_nRow].regionReader;
    if (version < 0 || version > 2) {
        LogFormat(kChannel, loglevel::Error,
                  "Requested implementation  ( %d of CGcdRegionReader not available", version);
        return nullptr;
    }
    try {
        return std::make_unique<CGcdRegionReaderImpl>(version, &m_pool, IsSmallUseCase());
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create CGcdRegionReader in "
                "CGcdDataAccess::CreateGcdRegionReader()");
        return nullptr;
    }
}

std::unique_ptr<CGcdGlobalRegionReader> CGcdDataAccess::CreateGcdGlobalRegionReader() {
    const int32_t version = kRows[m_nRow].globalRegionReader;
    // Version 0 is the only one there is, unlike for the other readers.
    if (version != 0) {
        LogFormat(kChannel, loglevel::Error,
                  "Requested implementation of CGcdGlobalRegionReader (version %d) not available",
                  version);
        return nullptr;
    }
    std::unique_ptr<CGcdGlobalRegionReader> reader;
    try {
        reader = std::make_unique<CGcdGlobalRegionReaderImpl>(&m_pool);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create CGcdGlobalRegionReader in "
                "CGcdDataAccess::CreateGcdGlobalRegionReader()");
        return nullptr;
    }
    // Without a global region area the reader stands at the end of an empty table.
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (!m_bGlobalInfo ||
        m_globalInfo.GetArea(static_cast<uint32_t>(kGlobalRegionArea), begin, end) != 0) {
        // Both pointers are reset together, so the reader gets an empty range whichever of the two
        // conditions failed.
        begin = end = nullptr;
    }
    reader->SetTileData(begin, end);
    return reader;
}

// Works like CreateGcdRegionReader but accepts versions 0 to 3. The small use-case mark passed
// along was set from the file's use-case version when it was opened.
std::unique_ptr<CGcdCityReader> CGcdDataAccess::CreateGcdCityReader() {
    const int32_t version = kRows[m_nRow].cityReader;
    if (version < 0 || version > 3) {
        LogFormat(kChannel, loglevel::Error,
                  "Requested implementation (version %d) of CGcdCityReader is not available",
                  version);
        return nullptr;
    }
    try {
        return std::make_unique<CGcdCityReaderImpl>(version, &m_pool, IsSmallUseCase());
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create CGcdCityReader version %d in "
                  "CGcdDataAccess::CreateGcdCityReader()",
                  version);
        return nullptr;
    }
}

// Takes over the line reader in every case: if the version is unknown or memory runs out, it is
// destroyed with the parameter, and the caller cannot use it again. Versions 0 to 2 are accepted,
// and this reader gets neither the pool nor the small use-case mark.
std::unique_ptr<CGcdLineReader>
CGcdDataAccess::CreateGcdLineReader(std::unique_ptr<CLineReader> lineReader) {
    const int32_t version = kRows[m_nRow].lineReader;
    if (version < 0 || version > 2) {
        LogFormat(kChannel, loglevel::Error,
                  "Requested implementation (version %d) of CGcdLineReader is not available",
                  version);
        return nullptr;
    }
    try {
        return std::make_unique<CGcdLineReaderImpl>(version, std::move(lineReader));
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create CGcdLineReader version %d in "
                  "CGcdDataAccess::CreateGcdLineReader()",
                  version);
        return nullptr;
    }
}
