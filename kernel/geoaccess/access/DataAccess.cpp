/*
 * Binds the sections of two kinds of map data file to the objects that decode them and hands out
 * record readers that fit the file's version. Thin adapters give the section objects one protocol;
 * the constructors register them with the base class, which drives them in registration order when
 * a file is opened, created or closed. At open the base runs first, then version data picks the
 * reader implementation. The factories rely on that choice, so the open has to come before them.
 * Each destructor closes the file while the adapters, which are members, still exist.
 */
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/CountryData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* kChannel = "GeoAccess";
// Use-case versions below this have major and minor 0: 255 is 0.0.255, while 256 is 0.1.0.
constexpr int32_t kSmallUseCaseLimit = 256;
// Equals version 4.0.0, one above CGcxDataAccess::kMaxUseCaseVersion (0x3FFFF, which is
// 3.255.255). The two have to move together.
constexpr int32_t kGcxVersionLimit = 0x40000;

// The columns of the implementation table that the data access uses.
struct SImplementationRow {
    int32_t frameVersion;
    // Serves two ways: as the version given to the meta record while no file is open, and as the
    // search key when a file of use-case version 0 is opened.
    int32_t metaVersion;
    // The three reader columns are looked up when a factory runs, not when the row is set, so a
    // later row change affects the next reader made.
    int32_t lineReader;
    int32_t areaReader;
    int32_t pointReader;
};
// The index is the implementation row. Rows 3 and 4 repeat the frame and meta versions of row 2
// but select line and area reader 0. The search at open stops at the first match, so meta version
// 6 yields row 2; rows 3 and 4 are reached through an explicit SetImplementationRow.
constexpr SImplementationRow kRows[CDataAccess::kRowCount] = {
    {4, 4, 0, 0, 0}, {4, 5, 1, 1, 0}, {4, 6, 1, 1, 0}, {4, 6, 0, 0, 0}, {4, 6, 0, 0, 0},
};

// Forgives exactly one error: a section that was not given. Other failures of an optional section,
// such as damaged content, still pass through and fail the open.
int32_t Optional(int32_t result, bool optional) {
    return optional && result == geoerr::NoMemoryGiven ? 0 : result;
}

// Writes the lowest byte first whatever the byte order of the machine: 0x00030201 becomes 01 02 03
// 00. The shift works on the unsigned value so that a negative one is not sign-extended.
void PutInt32(uint8_t* bytes, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// The file name after the last separator, as UTF-8.
std::string FileName(const WideString& path) {
    // Only the name is converted: both separators are single units of UTF-16 that no
    // surrogate can hold.
    const char16_t* text = path.CStr();
    const char16_t* end = text + path.Length();
    const char16_t* name = end;
    // Walks back from the end, so the path is scanned no further than its last separator. A path
    // ending in a separator gives an empty name, and a path without one gives the whole text.
    while (name != text && name[-1] != u'/' && name[-1] != u'\\') {
        --name;
    }
    // Names in ASCII, as map files have them, are their own UTF-8.
    if (std::all_of(name, end, [](char16_t unit) { return unit < 0x80; })) {
        std::string ascii(static_cast<size_t>(end - name), '\0');
        std::transform(name, end, ascii.begin(),
                       [](char16_t unit) { return static_cast<char>(unit); });
        return ascii;
    }
    // The name runs to the end of the path, so the path's own terminator ends it too and no copy
    // of the tail is needed.
    return Utf8String(name).CStr();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "height..." or "h_...".
bool IsHeightName(const std::string& name) {
    // compare() clips its range to the length of the name, so names shorter than the prefix, even
    // empty ones, simply differ. The test is case-sensitive: "Height1" does not match.
    return name.compare(0, 6, "height") == 0 || name.compare(0, 2, "h_") == 0;
}

// "<letter><digit><digit>..." or the two-character prefix.
bool IsClass(const std::string& name, const char* prefix, char letter) {
    if (name.compare(0, 2, prefix) == 0) {
        return true;
    }
    // The length test comes first because it guards the two digit positions. With letter 'm',
    // "m12_x" matches, while "m1" and "map" do not.
    return name.size() >= 3 && name[0] == letter && IsDigit(name[1]) && IsDigit(name[2]);
}

} // namespace

// Forwarding readers -------------------------------------------------------------------------

int32_t CGlobalInfoReader::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    return m_info.GetSizes(sizes, params);
}
int32_t CGlobalInfoReader::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    return m_info.GetParams(sizes, params);
}
int32_t CGlobalInfoReader::GetUsedSizes(SectionSizes& sizes) {
    return m_info.GetUsedSizes(sizes);
}
int32_t CGlobalInfoReader::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    return m_info.AssignSection(kind, fileId, begin, end);
}
// The section object has no InitNew or Finalize of its own: a new file maps to Create and an
// opened one to Load.
int32_t CGlobalInfoReader::InitNew(const SCreateParams& params) {
    return Optional(m_info.Create(params), m_bOptional);
}
int32_t CGlobalInfoReader::Finalize() {
    return Optional(m_info.Load(), m_bOptional);
}
int32_t CGlobalInfoReader::Release() {
    return m_info.Close();
}
bool CGlobalInfoReader::IsOpen() const {
    return m_info.IsOpen();
}
int32_t CGlobalInfoReader::Access() {
    return Optional(m_info.Access(), m_bOptional);
}
int32_t CGlobalInfoReader::Unaccess() {
    return Optional(m_info.Unaccess(), m_bOptional);
}
int32_t CGlobalInfoReader::Reset() {
    return m_info.Reset();
}

int32_t CTileSetReader::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    return m_tiles.GetSizes(sizes, params);
}
int32_t CTileSetReader::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    return m_tiles.GetParams(sizes, params);
}
int32_t CTileSetReader::GetUsedSizes(SectionSizes& sizes) {
    return m_tiles.GetUsedSizes(sizes);
}
int32_t CTileSetReader::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    return m_tiles.AssignSection(kind, fileId, begin, end);
}
// The creation parameters matter to the tile set only in GetSizes; by now its sections have their
// size and place.
int32_t CTileSetReader::InitNew(const SCreateParams& /*params*/) {
    return Optional(m_tiles.InitNew(), m_bOptional);
}
int32_t CTileSetReader::Finalize() {
    // The constructors here pass optional as false for tile sets, so a file without tile sections
    // gets the NoMemoryGiven error through, unlike the other readers.
    return Optional(m_tiles.Finalize(), m_bOptional);
}
int32_t CTileSetReader::Release() {
    return m_tiles.Release();
}
bool CTileSetReader::IsOpen() const {
    return m_tiles.IsOpen();
}
int32_t CTileSetReader::Access() {
    return Optional(m_tiles.Access(), m_bOptional);
}
int32_t CTileSetReader::Unaccess() {
    return Optional(m_tiles.Unaccess(), m_bOptional);
}
int32_t CTileSetReader::Reset() {
    return m_tiles.Reset();
}

int32_t CStringPoolReader::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    return m_pool.GetSizes(sizes, params);
}
int32_t CStringPoolReader::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    return m_pool.GetParams(sizes, params);
}
int32_t CStringPoolReader::GetUsedSizes(SectionSizes& sizes) {
    return m_pool.GetUsedSizes(sizes);
}
int32_t CStringPoolReader::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    return m_pool.AssignSection(kind, fileId, begin, end);
}
int32_t CStringPoolReader::InitNew(const SCreateParams& params) {
    return Optional(m_pool.Create(params), m_bOptional);
}
int32_t CStringPoolReader::Finalize() {
    return Optional(m_pool.Finalize(), m_bOptional);
}
int32_t CStringPoolReader::Release() {
    return m_pool.Close();
}
// The pool counts as open while it is accessed; that is the state this adapter reports.
bool CStringPoolReader::IsOpen() const {
    return m_pool.IsAccessed();
}
int32_t CStringPoolReader::Access() {
    return Optional(m_pool.Access(), m_bOptional);
}
int32_t CStringPoolReader::Unaccess() {
    return Optional(m_pool.Unaccess(), m_bOptional);
}
int32_t CStringPoolReader::Reset() {
    return m_pool.Reset();
}

// The size of this section is not computed but taken from the caller's nBlockBytes, and GetParams
// is the exact inverse. With nBlockBytes 0 the base class creates no section, and the optional
// reader then accepts its absence.
int32_t CRegioAttributeReader::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    sizes.size[RegioAttribute::kSectionKind] = params.nBlockBytes;
    return 0;
}
int32_t CRegioAttributeReader::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    params.nBlockBytes = sizes.size[RegioAttribute::kSectionKind];
    return 0;
}
int32_t CRegioAttributeReader::GetUsedSizes(SectionSizes& sizes) {
    sizes.size[RegioAttribute::kSectionKind] = m_block.SectionSize();
    return 0;
}
int32_t CRegioAttributeReader::AssignSection(int32_t kind, int32_t fileId, int32_t begin,
                                             int32_t end) {
    return m_block.AssignSection(kind, fileId, begin, end);
}
int32_t CRegioAttributeReader::InitNew(const SCreateParams& /*params*/) {
    return Optional(m_block.Create(), m_bOptional);
}
int32_t CRegioAttributeReader::Finalize() {
    return Optional(m_block.Initialize(), m_bOptional);
}
// Unlike the other adapters, this one reports success without looking at the block, and it leaves
// Access, Unaccess and Reset to the base class.
int32_t CRegioAttributeReader::Release() {
    m_block.Close();
    return 0;
}
bool CRegioAttributeReader::IsOpen() const {
    return m_block.IsOpen();
}

// CDataAccess ---------------------------------------------------------------------------------

CDataAccess::CDataAccess(uint32_t flags, FileCache* cache)
    : CDataAccessBase(cache, (flags & dataaccessflags::Writable) == 0),
      m_meta((flags & dataaccessflags::Writable) == 0), m_globalInfo(flags, cache),
      m_globalInfoReader(m_globalInfo, true), m_tileSet(cache, true),
      m_tileSetReader(m_tileSet, false), m_pool0(cache, 0), m_pool0Reader(m_pool0, true),
      m_pool1(cache, 1), m_pool1Reader(m_pool1, true), m_regioAttribute(cache),
      m_regioAttributeReader(m_regioAttribute, true) {
    // The section objects are declared before their adapters in the class, so each reference bound
    // above refers to a constructed object.
    m_meta.SetCache(cache);
    // The base class keeps these addresses and offers sections in this order. The adapters are
    // members, so the pointers hold as long as this object does.
    RegisterReader(&m_globalInfoReader);
    RegisterReader(&m_tileSetReader);
    RegisterReader(&m_pool0Reader);
    RegisterReader(&m_pool1Reader);
    RegisterReader(&m_regioAttributeReader);
    // No file is open yet, so this also sets the frame and meta versions that a new file would
    // get.
    SetImplementationRow(kDefaultRow);
}

// Closing has to happen here: in the base destructor the registered adapters are already destroyed
// and virtual calls no longer reach this class.
CDataAccess::~CDataAccess() {
    Close();
}

// Maps a reader kind to the section number in the file. The numbers are part of the file format,
// so changing one makes existing files unreadable. A kind answered with -1 is skipped by the base
// class loops; the meta information is among these and is handled by CreateOwnSections and
// InternInitialize.
int32_t CDataAccess::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::TileTable:
        return 2;
    case readerkind::TileData:
        return 1;
    case readerkind::StringPool0:
        return 3;
    case readerkind::StringPool1:
        return 14;
    case readerkind::Block128:
        return 15;
    case readerkind::GlobalInfo:
        return 16;
    default:
        return -1;
    }
}

void CDataAccess::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    // 0xFFFF is version 0.255.255, so a use-case version with a major part is refused.
    maximum = 0xFFFF;
}

void CDataAccess::GetGeoDbVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    maximum = 0xFFFF;
}

int32_t CDataAccess::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    const int32_t result = CDataAccessBase::GetSizes(sizes, params);
    if (result != 0) {
        return result;
    }
    // Counted here so that the total frame size has room for the meta record, although the section
    // itself is made later in CreateOwnSections.
    sizes.size[readerkind::MetaInfo] = m_meta.GetRecordSize();
    return 0;
}

int32_t CDataAccess::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    return CDataAccessBase::GetParams(sizes, params);
}

void CDataAccess::SetMetaBlock(const uint8_t block[32]) {
    // The parameter decays to a pointer, so the size has to be taken from the member array.
    std::memcpy(m_metaBlock, block, sizeof(m_metaBlock));
    // Stays set, so later Create calls reuse this block and ignore the version values passed to
    // them for the meta record.
    m_bHasMetaBlock = true;
}

// An index outside the table is stored and returned as it is, and no versions change. The
// factories check the range again and then answer null.
int32_t CDataAccess::SetImplementationRow(int32_t row) {
    m_nRow = row;
    if (!Frame().IsOpen() && row >= 0 && row < kRowCount) {
        SetFrameVersion(kRows[row].frameVersion);
        m_meta.SetVersion(kRows[row].metaVersion);
    }
    return row;
}

// Called by the base Create after the readers' sections exist and before they are initialised. The
// record is given its memory first, then filled from the 32-byte block, then saved; Create and
// Save need the memory in place.
int32_t CDataAccess::CreateOwnSections(const SectionSizes& sizes) {
    const int32_t size = sizes.size[readerkind::MetaInfo];
    if (size <= 0) {
        return 0;
    }
    int32_t result = Frame().CreateSection(kMetaSection, size);
    if (result == 0) {
        result = m_meta.SetMemory(MetaInfoBase::kSectionKind, GetFileId(),
                                  Frame().GetSectionOffset(kMetaSection),
                                  Frame().GetSectionEnd(kMetaSection));
    }
    if (result != 0) {
        return result;
    }
    result = m_meta.Create(m_metaBlock);
    return result != 0 ? result : m_meta.Save();
}

int32_t CDataAccess::Create(const WideString& path, const SCreateParams& params,
                            const int32_t commonValues[8]) {
    if (!m_bHasMetaBlock) {
        // Rebuilt on each call, so a second file does not inherit the versions of the first. Index
        // 6 is the GeoDb version and index 7 the use-case version; they land in the last eight
        // bytes and the other fields stay 0.
        std::memset(m_metaBlock, 0, sizeof(m_metaBlock));
        PutInt32(m_metaBlock + 24, commonValues[6]);
        PutInt32(m_metaBlock + 28, commonValues[7]);
    }
    return CDataAccessBase::Create(path, params, commonValues);
}

// The base step has to come first: it loads the common meta information that is compared below and
// gives the readers their sections.
int32_t CDataAccess::InternInitialize() {
    int32_t result = CDataAccessBase::InternInitialize();
    if (result != 0) {
        return result;
    }
    const int32_t start = Frame().GetSectionOffset(kMetaSection);
    const int32_t end = Frame().GetSectionEnd(kMetaSection);
    if (start < 0) {
        return geoerr::NoMetaInfo;
    }
    result = m_meta.SetMemory(MetaInfoBase::kSectionKind, GetFileId(), start, end);
    if (result == 0) {
        result = m_meta.Load();
    }
    if (result != 0) {
        return result;
    }
    const CommonMetaInfo& common = GetCommonMetaInfo();
    int32_t useCase = 0;
    int32_t geoDb = 0;
    // Cleared once a mismatch is found, because CheckVersions would overwrite that error with 0
    // when the versions themselves lie in range.
    bool check = true;
    // The meta record is the first source of the versions, the common one the fallback. With both
    // open they must agree; with neither open the file is refused.
    if (m_meta.IsOpen()) {
        useCase = m_meta.GetUseCaseVersion();
        geoDb = m_meta.GetGeoDbVersion();
        if (common.IsOpen() &&
            (common.GetUseCaseVersion() != useCase || common.GetGeoDbVersion() != geoDb)) {
            LogText(kChannel, loglevel::Error,
                    "CDataAccess::InternInitialize(): Versions from MetaInfo and CommonMetaInfo "
                    "differ!");
            result = geoerr::VersionMismatch;
            check = false;
        }
    } else if (!common.IsOpen()) {
        result = geoerr::VersionMismatch;
        check = false;
    } else {
        useCase = common.GetUseCaseVersion();
        geoDb = common.GetGeoDbVersion();
    }
    if (check) {
        result = CheckVersions(useCase, geoDb);
    }
    // From here on the state is set even if the version check failed; the error is kept in result
    // and returned at the end.
    m_bSmallUseCase = useCase < kSmallUseCaseLimit ? 1 : 0;
    // Use-case versions 2 and up take row 2. Version 1 takes row 1, and for version 0 the version
    // of the meta record decides.
    int32_t row = 2;
    if (useCase == 0) {
        // A record of version 3 has no row of its own; it shares the 288-byte row of version 4.
        row = 0;
        for (int32_t candidate = 0; candidate < kRowCount; ++candidate) {
            // A file of use-case version 0 with meta version 5 gets row 1, and with meta version 6
            // row 2.
            if (kRows[candidate].metaVersion == m_meta.GetVersion()) {
                row = candidate;
                break;
            }
        }
    } else if (useCase == 1) {
        row = 1;
    }
    // The frame is open by now, so this stores the row without touching the versions already read
    // from the file.
    SetImplementationRow(row);
    m_nTileFactor = m_meta.GetTileFactor();
    const std::string path = Utf8String(Path()).CStr();
    // The last character of the path is the level: "x.lv3" gives 3. A path that does not end in a
    // digit counts as level 1.
    m_nMapLevel = !path.empty() && IsDigit(path.back()) ? path.back() - '0' : 1;
    // Reads the list only after all checks have passed, so an earlier error is not replaced.
    if (result == 0 && ReadOnly()) {
        result = m_tileSet.CheckReadList();
    }
    return result;
}

int32_t CDataAccess::Uninitialize() {
    // The readers are released before the meta record, the reverse of the order at open.
    CDataAccessBase::Uninitialize();
    m_meta.Close();
    return 0;
}

std::unique_ptr<CLineReader> CDataAccess::CreateLineReader() {
    // A row outside the table becomes version -1, which falls through to the error log below
    // instead of indexing past the table.
    const int32_t version = m_nRow >= 0 && m_nRow < kRowCount ? kRows[m_nRow].lineReader : -1;
    if (version == 0 || version == 1) {
        try {
            if (version == 0) {
                // The reader is handed the addresses of this object's pools, so it should not be
                // used after this object is gone.
                return std::make_unique<CLineReader_v0>(&m_pool0, &m_pool1);
            }
            // Version 1 also needs a parameter from the meta record, so the meta information must
            // be loaded before this call.
            return std::make_unique<CLineReader_v1>(&m_pool0, &m_pool1,
                                                    m_meta.GetLineReaderParameter());
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create CLineReader Version %d.", version);
            return nullptr;
        }
    }
    LogFormat(kChannel, loglevel::Error,
              "requested implemetation (Version %d) of CLineReader not "
              "available",
              version);
    return nullptr;
}

std::unique_ptr<CAreaReader> CDataAccess::CreateAreaReader() {
    const int32_t version = m_nRow >= 0 && m_nRow < kRowCount ? kRows[m_nRow].areaReader : -1;
    if (version == 0 || version == 1) {
        try {
            // One class covers both versions and gets the number as an argument, whereas the line
            // reader has a class for each.
            return std::make_unique<CAreaReaderImpl>(&m_pool0, version);
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create CAreaReader Version %d", version);
            return nullptr;
        }
    }
    LogFormat(kChannel, loglevel::Error,
              "requested implemetation (version %d) of CAreaReader not "
              "available",
              version);
    return nullptr;
}

std::unique_ptr<CPointReader> CDataAccess::CreatePointReader() {
    const int32_t version = m_nRow >= 0 && m_nRow < kRowCount ? kRows[m_nRow].pointReader : -1;
    if (version == 0) {
        try {
            // Each row of the table names point reader 0, so the error below is met when the row
            // itself is out of range. The small use-case flag comes from the last open.
            return std::make_unique<CPointReader_v0>(&m_pool0, m_bSmallUseCase != 0);
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create CPointReader Version %d", version);
            return nullptr;
        }
    }
    LogFormat(kChannel, loglevel::Error,
              "requested implemetation (version %d) of CPointReader not "
              "available",
              version);
    return nullptr;
}

std::unique_ptr<CCountryDataReader> CDataAccess::CreateCountryDataReader() {
    const std::string path = Utf8String(Path()).CStr();
    // Tests the path itself and not m_nMapLevel, which is also 1 for a path without a final digit.
    // Such a path gets null here, without a log line.
    if (path.empty() || path.back() != '1') {
        return nullptr;
    }
    try {
        return std::make_unique<CCountryDataReader>(&m_globalInfo);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error, "Not enough memory to create CCountryDataReader");
        return nullptr;
    }
}

bool CDataAccess::IsHeightDataFile(const WideString& path) {
    return IsHeightName(FileName(path));
}

bool CDataAccess::IsSClassFile(const WideString& path) {
    return IsClass(FileName(path), "s_", 'm');
}

bool CDataAccess::IsFClassFile(const WideString& path) {
    return IsClass(FileName(path), "f_", 'f');
}

// Converts the name once for the three tests, where calling the three single functions would do it
// three times.
bool CDataAccess::IsHeightOrClassFile(const WideString& path) {
    const std::string name = FileName(path);
    return IsHeightName(name) || IsClass(name, "s_", 'm') || IsClass(name, "f_", 'f');
}

// CGcxDataAccess ------------------------------------------------------------------------------

CGcxDataAccess::CGcxDataAccess(FileCache* cache, uint32_t flags)
    : CDataAccessBase(cache, (flags & dataaccessflags::Writable) == 0), m_tileSet(cache, false),
      m_tileSetReader(m_tileSet, false) {
    // The tile set is the one reader of this class and is not optional.
    RegisterReader(&m_tileSetReader);
}

CGcxDataAccess::~CGcxDataAccess() {
    Close();
}

void CGcxDataAccess::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    // The GeoDb range is not overridden, so the base limits of 0 to 0xFFFF apply to it.
    maximum = kMaxUseCaseVersion;
}

int32_t CGcxDataAccess::GetSectionId(int32_t kind) const {
    return kind == readerkind::TileTable ? 2 : kind == readerkind::TileData ? 1 : -1;
}

int32_t CGcxDataAccess::InternInitialize() {
    const int32_t result = CDataAccessBase::InternInitialize();
    if (result != 0) {
        return result;
    }
    // Common meta information with a use-case version above the maximum was already refused in the
    // base step.
    if (GetCommonMetaInfo().GetUseCaseVersion() < kGcxVersionLimit) {
        m_nVersion = 0;
    }
    return ReadOnly() ? m_tileSet.CheckReadList() : 0;
}

int32_t CGcxDataAccess::Create(const WideString& path, const SCreateParams& params,
                               const int32_t commonValues[8]) {
    // Index 7 is the use-case version of the new file. 0x3FFFF gives reader version 0; 0x40000
    // gives -1, for which CreateGcxCrossingReader answers null.
    m_nVersion = commonValues[7] < kGcxVersionLimit ? 0 : -1;
    return CDataAccessBase::Create(path, params, commonValues);
}

std::unique_ptr<CGcxCrossingReader> CGcxDataAccess::CreateGcxCrossingReader() {
    if (m_nVersion == 0) {
        try {
            return std::make_unique<CGcxCrossingReader_v0>();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create CGcxCrossingReader_v0 in "
                    "CGcxDataAccess::CreateGcxCrossingReader()");
            return nullptr;
        }
    }
    // Reached when the file was created with a use-case version of 4.0.0 or higher.
    LogFormat(kChannel, loglevel::Error,
              "Requested implementation (version %d) of CGcxCrossingReader is not available",
              m_nVersion);
    return nullptr;
}
