#include "kernel/geoaccess/access/BdgDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr int32_t kReaderVersions = 5;
// The record reader implementation of each reader version.
constexpr int32_t kImplementation[kReaderVersions] = {0, 0, 0, 0, 0};

// The texts of one global block written at close.
struct BlockTexts {
    const char* allocate; // "Could not allocate buffer for storing <allocate> of size"
    const char* buffer;   // "Could not write <buffer> to a buffer"
    const char* same;     // the block exists with the same bytes
    const char* differs;  // the block exists with other bytes
    const char* failed;   // "Could not Write <failed> into GlobalInfo"
};

constexpr BlockTexts kEncodingTexts = {
    "AttributeEncodings", "BdgAttributeEncodings",
    "Attribute Encodings already exist in GlobalInfo, Update not possible, Assuming this is "
    "already the corrct one.",
    "Attribute Encodings already exist in GlobalInfo, size is different, update not possible",
    "AttributeEncodings"};

constexpr BlockTexts kModelTexts = {
    "ModelRecords", "ModelRecords",
    "Model records already exist in GlobalInfo, Update not possible, Assuming this is already "
    "the correct one.",
    "Model records already exist in GlobalInfo, size is different, update not possible",
    "ModelRecords"};

using Serialiser = std::function<int32_t(uint8_t*, uint8_t*, int32_t&)>;

int32_t WriteBlock(CGlobalInfo& info, uint32_t id, const Serialiser& serialise,
                   const BlockTexts& texts) {
    int32_t size = 0;
    int32_t result = serialise(nullptr, nullptr, size);
    if (result == geoerr::EndOfData) {
        std::vector<uint8_t> buffer;
        try {
            buffer.resize(static_cast<size_t>(std::max(0, size)));
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Always,
                      "Could not allocate buffer for storing %s of size %d.", texts.allocate, size);
        }
        if (buffer.size() == static_cast<size_t>(std::max(0, size))) {
            result = serialise(buffer.data(), buffer.data() + buffer.size(), size);
            if (result != 0) {
                LogFormat(kChannel, loglevel::Error,
                          "Could not write %s to a buffer (Error code %d.", texts.buffer, result);
            } else {
                result = info.AddArea(id, buffer.data(), buffer.data() + buffer.size());
                if (result == geoerr::AlreadyExists) {
                    const uint8_t* begin = nullptr;
                    const uint8_t* end = nullptr;
                    const bool same = info.GetArea(id, begin, end) == 0 &&
                                      end - begin == static_cast<std::ptrdiff_t>(buffer.size()) &&
                                      std::memcmp(begin, buffer.data(), buffer.size()) == 0;
                    LogText(kChannel, same ? loglevel::Warning : loglevel::Error,
                            same ? texts.same : texts.differs);
                    result = same ? 0 : geoerr::AlreadyExists;
                }
            }
        }
    }
    if (result != 0) {
        LogFormat(kChannel, loglevel::Error,
                  "Could not Write %s into GlobalInfo (Error code %d, size is %d)", texts.failed,
                  result, size);
    }
    return result;
}

} // namespace

BdgDataAccessBase::BdgDataAccessBase(FileCache* cache, bool readOnly)
    : CDataAccessBase(cache, readOnly),
      m_globalInfo(readOnly ? 0 : dataaccessflags::Writable, cache),
      m_globalInfoReader(m_globalInfo, true), m_pool(cache, 0), m_poolReader(m_pool, true),
      m_models(&m_encodings), m_bReadOnly(readOnly) {}

BdgDataAccessBase::~BdgDataAccessBase() = default;

void BdgDataAccessBase::RegisterSections(SectionReader* tiles) {
    RegisterReader(tiles);
    RegisterReader(&m_globalInfoReader);
    RegisterReader(&m_poolReader);
}

int32_t BdgDataAccessBase::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::StringPool0:
        return 3;
    case readerkind::StringPool1:
        return 14;
    case readerkind::Block128:
        return 15;
    case readerkind::GlobalInfo:
        return 16;
    case tileset2::kMetaKind:
        return 20;
    default:
        return -1;
    }
}

int32_t BdgDataAccessBase::ReaderVersionOf(int32_t useCaseVersion) {
    if (useCaseVersion < 0 || useCaseVersion >= 0x30000) {
        return -1;
    }
    if (useCaseVersion < 256) {
        return 0;
    }
    return useCaseVersion < 0x20000 ? 1 : 2;
}

int32_t BdgDataAccessBase::InternInitialize() {
    const auto present = [this](int32_t id) {
        const int32_t begin = Frame().GetSectionOffset(id);
        const int32_t end = Frame().GetSectionEnd(id);
        return begin >= 0 && end >= 0 && begin < end;
    };
    if (!present(TileDataSection()) && !present(TileListSection())) {
        return geoerr::VersionMismatch;
    }
    int32_t result = CDataAccessBase::InternInitialize();
    if (result != 0) {
        return result;
    }
    const int32_t version = ReaderVersionOf(GetCommonMetaInfo().GetUseCaseVersion());
    if (version < 0 || version >= kReaderVersions) {
        return geoerr::VersionMismatch;
    }
    m_nReaderVersion = version;

    m_globalInfo.Access();
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (m_globalInfo.GetArea(kEncodingBlock, begin, end) != 0) {
        begin = end = nullptr;
    }
    result = m_encodings.Decode(begin, end);
    if (result != 0) {
        LogFormat(kChannel, loglevel::Error, "Could not read AddtributeEncodings (Error code %d)",
                  result);
        m_globalInfo.Unaccess();
        return result;
    }
    if (m_globalInfo.GetArea(kModelBlock, begin, end) != 0) {
        begin = end = nullptr;
    }
    m_models.Decode(begin, end);
    m_globalInfo.Unaccess();
    return 0;
}

int32_t BdgDataAccessBase::WriteBlocks() {
    m_globalInfo.Access();
    int32_t result = WriteBlock(
        m_globalInfo, kEncodingBlock,
        [this](uint8_t* b, uint8_t* e, int32_t& s) { return m_encodings.Serialise(b, e, s); },
        kEncodingTexts);
    if (result == 0) {
        result = WriteBlock(
            m_globalInfo, kModelBlock,
            [this](uint8_t* b, uint8_t* e, int32_t& s) { return m_models.Serialise(b, e, s); },
            kModelTexts);
    }
    const int32_t unaccess = m_globalInfo.Unaccess();
    if (result == 0) {
        result = unaccess;
    }
    m_models.Clear();
    m_encodings.Clear();
    return result;
}

int32_t BdgDataAccessBase::Close() {
    int32_t result = 0;
    if (!m_bReadOnly && GetFileId() >= 0) {
        result = WriteBlocks();
    }
    const int32_t closed = CDataAccessBase::Close();
    return result != 0 ? result : closed;
}

std::unique_ptr<CBdgRecordReader> BdgDataAccessBase::CreateRecordReader() {
    const int32_t implementation = kImplementation[m_nReaderVersion];
    if (implementation != 0) {
        LogFormat(kChannel, loglevel::Error,
                  "requested implemetation (Version %d) of CBdgRecordReader not available",
                  implementation);
        return nullptr;
    }
    try {
        return std::make_unique<CBdgRecordReader_v0>(&m_pool, &m_models, &m_encodings);
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create BdgRecordReader Version %d.", implementation);
        return nullptr;
    }
}

int32_t CBdgTileSetReader::GetSizes(SectionSizes& sizes, const SCreateParams& params) {
    if (params.nTiles <= 0 && params.nTileDataBytes <= 0) {
        return 0;
    }
    const int32_t tiles = std::max(0, params.nTiles);
    sizes.size[readerkind::TileTable] = TileSetBase::kEntrySize * tiles + TileSetBase::kEntrySize;
    sizes.size[readerkind::TileData] = std::max(0, params.nTileDataBytes) + 5 * tiles;
    return 0;
}

int32_t CBdgTileSetReader::GetParams(const SectionSizes& sizes, SCreateParams& params) {
    params.nTiles = std::max(0, sizes.size[readerkind::TileTable] / TileSetBase::kEntrySize - 1);
    params.nTileDataBytes = std::max(0, sizes.size[readerkind::TileData] - 5 * params.nTiles);
    return 0;
}

BdgDataAccess::BdgDataAccess(FileCache* cache, bool readOnly)
    : BdgDataAccessBase(cache, readOnly), m_tiles(cache, false), m_tilesReader(m_tiles, false) {
    RegisterSections(&m_tilesReader);
}

BdgDataAccess::~BdgDataAccess() {
    Close();
}

void BdgDataAccess::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    maximum = 0x1FFFF;
}

int32_t BdgDataAccess::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::TileTable:
        return 2;
    case readerkind::TileData:
        return 1;
    default:
        return BdgDataAccessBase::GetSectionId(kind);
    }
}

BdgDataAccess2::BdgDataAccess2(FileCache* cache, bool readOnly)
    : BdgDataAccessBase(cache, readOnly), m_tiles(cache, readOnly), m_tilesReader(m_tiles, false) {
    RegisterSections(&m_tilesReader);
}

BdgDataAccess2::~BdgDataAccess2() {
    Close();
}

void BdgDataAccess2::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = 0x20000;
    maximum = 0x2FFFF;
}

int32_t BdgDataAccess2::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::TileTable:
        return 21;
    case readerkind::TileData:
        return 22;
    default:
        return BdgDataAccessBase::GetSectionId(kind);
    }
}
