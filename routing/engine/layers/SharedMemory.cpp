/*
 * Lays out, maps and reads a block of layers that processes share through a file. A new block
 * takes its size from Layout::DataSize, is mapped by SharedMemoryHandler::Create and is then
 * filled by InitialiseBlock, in that order. A reader calls ShmLayerAccess::Open, which attaches a
 * handler of its own and caches the data pointer and row counts; Row and Slot turn row numbers
 * into checked places, and GetProfileRecord follows a layer's inner offsets from there. Pointers
 * into the data end with Close or the next Open. DumpSharedMemory needs no handler, just the bytes
 * and their length.
 */
#include "routing/engine/layers/SharedMemory.h"

#include "platform/sync/BaseTypes.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

namespace rtg {

namespace shm {

// The row one past the last has its slot start where the block ends, so RESlot of the total count
// is the size. With 2 GL slots of 16384 and 2 road-editor slots of 4096 the table ends at 36 + 4 *
// 104 = 452, the GL area at 33220 and the block at 41412.
int64_t Layout::DataSize() const {
    if (glSize < 0 || glCount < 0 || reSize < 0 || reCount < 0) {
        return -1;
    }
    const int64_t size = RESlot(glCount + reCount);
    // The 4 extra bytes are the size word in front of the data; Create needs the sum to fit in an
    // int32 as well.
    return size + 4 > std::numeric_limits<int32_t>::max() ? -1 : size;
}

// The layout must have passed DataSize first: that is what makes the narrowing of each slot offset
// to int32 lossless. Offsets count from the start of the data, not of the file. For the layout
// 16384 x 2 and 4096 x 2 the four rows get 452, 16836, 33220 and 37316.
void InitialiseBlock(uint8_t* data, const Layout& layout, int16_t previewHours,
                     int32_t updateCheckSeconds, int32_t maxDurationDays) {
    Write<int16_t>(data + kMainSizeAt, kMainSize);
    Write<int16_t>(data + kRowSizeAt, kRowSize);
    Write<int32_t>(data + kGLSizeAt, layout.glSize);
    Write<int16_t>(data + kGLCountAt, layout.glCount);
    Write<int32_t>(data + kRESizeAt, layout.reSize);
    Write<int16_t>(data + kRECountAt, layout.reCount);
    Write<int32_t>(data + 16, 0);
    Write<int16_t>(data + kIAAddrOffsetAt, 0);
    Write<int16_t>(data + kPreviewAt, previewHours);
    Write<int32_t>(data + kUpdateCheckAt, updateCheckSeconds);
    Write<int32_t>(data + kTableSemaphoreAt, 0);
    Write<int32_t>(data + kMaxDurationAt, maxDurationDays);
    for (int32_t row = 0; row < layout.glCount + layout.reCount; ++row) {
        uint8_t* record = data + kMainSize + int64_t{kRowSize} * row;
        const int64_t slot = row < layout.glCount ? layout.GLSlot(row) : layout.RESlot(row);
        Write<int32_t>(record + kSlotOffsetAt, static_cast<int32_t>(slot));
    }
}

std::string FileName(uint32_t key) {
    return std::to_string(key) + ".fmo";
}

} // namespace shm

namespace {

constexpr int32_t kMapFailed = -3000;

WideString WidePath(const std::string& path) {
    return WideString::FromUtf8(path.c_str());
}

} // namespace

SharedMemoryHandler::SharedMemoryHandler(uint32_t key, std::string folder)
    : m_folder(std::move(folder)), m_nKey(key), m_name(std::to_string(key)) {}

SharedMemoryHandler::~SharedMemoryHandler() {
    Close();
}

// Either kind of trailing separator is accepted, so none is doubled. An empty folder gets no
// separator, which leaves a relative name such as "77.fmo" instead of one in the root.
std::string SharedMemoryHandler::FilePath() const {
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    return path + shm::FileName(m_nKey);
}

// Whatever was mapped before is released first, even when the new size is then refused, so a
// failed call leaves the object Closed. A size of 0 is accepted and gives a block with the size
// word alone.
int32_t SharedMemoryHandler::Create(int32_t size) {
    Close();
    if (size < 0 || size > std::numeric_limits<int32_t>::max() - 4) {
        return kMapFailed;
    }
    const uint32_t total = static_cast<uint32_t>(size) + 4;
    if (!m_file.Create(WidePath(FilePath()), total) || !m_file.LockShared()) {
        // The error code is fetched before the clean-up, whose own system calls could replace it.
        const auto error = static_cast<int32_t>(GetLastError());
        m_file.CloseMapping();
        return error != 0 ? error : kMapFailed;
    }
    m_view.length = total;
    if (!m_file.MapView(m_view, 0)) {
        const auto error = static_cast<int32_t>(GetLastError());
        m_file.CloseMapping();
        return error != 0 ? error : kMapFailed;
    }
    auto* view = reinterpret_cast<uint8_t*>(m_view.data);
    shm::Write<int32_t>(view, size);
    // Callers see the data without the size word, so offset 0 is the first byte of ShMemMain.
    m_pData = view + 4;
    m_nDataSize = size;
    m_nState = Opened;
    return 0;
}

// Maps twice: first just the size word, to learn how long the data are, then the word and data
// together. The file may be longer than announced, but not shorter: a size word of 41412 needs at
// least 41416 bytes. Every failure ends with the mapping closed and the state Closed.
int32_t SharedMemoryHandler::Attach() {
    Close();
    if (!m_file.Open(WidePath(FilePath()), false) || !m_file.LockShared() || m_file.Size() < 4) {
        m_file.CloseMapping();
        return kMapFailed;
    }
    m_view.length = 4;
    if (!m_file.MapView(m_view, 0)) {
        m_file.CloseMapping();
        return kMapFailed;
    }
    const auto size = shm::Read<int32_t>(reinterpret_cast<const uint8_t*>(m_view.data));
    // The same view object serves for the second mapping, so the 4-byte one has to go before its
    // length is changed.
    m_file.UnmapView(m_view);
    // A size word the file does not hold is refused rather than mapped past the file's end.
    if (size < 0 || uint64_t{static_cast<uint32_t>(size)} + 4 > m_file.Size()) {
        m_file.CloseMapping();
        return kMapFailed;
    }
    m_view.length = static_cast<uint32_t>(size) + 4;
    if (!m_file.MapView(m_view, 0)) {
        m_file.CloseMapping();
        return kMapFailed;
    }
    m_pData = reinterpret_cast<uint8_t*>(m_view.data) + 4;
    m_nDataSize = size;
    m_nState = Opened;
    return 0;
}

// The view is unmapped before the mapping behind it is closed. Repeated calls do no harm, and
// Create, Attach and the destructor rely on that. Pointers obtained from Data are dead afterwards.
int32_t SharedMemoryHandler::Close() {
    if (m_view.Mapped()) {
        m_file.UnmapView(m_view);
    }
    m_file.CloseMapping();
    m_pData = nullptr;
    m_nDataSize = 0;
    m_nState = Closed;
    return 0;
}

ShmLayerAccess::ShmLayerAccess(std::string folder) : m_folder(std::move(folder)) {}

// Destroying m_handler closes the mapping, so no call to the virtual Close is needed here.
ShmLayerAccess::~ShmLayerAccess() = default;

// The handler stays local until all checks have passed. An early return therefore unmaps the block
// by itself and leaves this object closed, since the previous block was already given up at the
// start.
int32_t ShmLayerAccess::Open(uint32_t key) {
    constexpr int32_t kOpenFailed = -101;
    Close();
    // Read as signed, keys from 2147483648 upwards are negative and are refused together with 0.
    if (static_cast<int32_t>(key) <= 0) {
        return kOpenFailed;
    }
    auto handler = std::make_unique<SharedMemoryHandler>(key, m_folder);
    if (handler->Attach() != 0 || handler->DataSize() < shm::kMainSize) {
        return kOpenFailed;
    }
    const uint8_t* data = handler->Data();
    const auto recordSize = shm::Read<int16_t>(data + shm::kRowSizeAt);
    const auto glCount = shm::Read<int16_t>(data + shm::kGLCountAt);
    const auto reCount = shm::Read<int16_t>(data + shm::kRECountAt);
    // The table must lie inside the block; the rows are read by these fields' offsets.
    if (recordSize < shm::kRowSize || glCount < 0 || reCount < 0 ||
        shm::kMainSize + int64_t{recordSize} * (glCount + reCount) > handler->DataSize()) {
        return kOpenFailed;
    }
    m_nKey = key;
    m_pData = handler->Data();
    m_nDataSize = handler->DataSize();
    // The block's own row size becomes the stride between rows. It may exceed 104, in which case
    // the known fields keep their offsets and the extra bytes are skipped.
    m_nRecordSize = recordSize;
    m_nFirstRERow = glCount;
    m_nRERowCount = reCount;
    m_nRowCount = static_cast<int16_t>(glCount + reCount);
    m_handler = std::move(handler);
    return 0;
}

// Resetting the handler unmaps the data, so the pointer and the counts are cleared with it. With
// no rows left, the row methods give their out-of-range answers instead of touching released
// memory.
int32_t ShmLayerAccess::Close() {
    if (m_handler == nullptr) {
        return -102;
    }
    m_handler.reset();
    m_pData = nullptr;
    m_nDataSize = 0;
    m_nFirstRERow = m_nRERowCount = m_nRowCount = 0;
    return 0;
}

uint8_t* ShmLayerAccess::Row(int32_t row) const {
    if (m_pData == nullptr || row < 0 || row >= m_nRowCount) {
        return nullptr;
    }
    return m_pData + m_nTableOffset + static_cast<int64_t>(row) * m_nRecordSize;
}

// The size is the row's LayerSize, the length of the layer it holds, not the capacity of the slot;
// 0 is accepted. Callers should use the two values returned here rather than read the row again,
// because these are the ones that were checked. On false they may hold the rejected values, or be
// untouched if the row does not exist.
bool ShmLayerAccess::Slot(int32_t row, int32_t& offset, int32_t& size) const {
    const uint8_t* record = Row(row);
    if (record == nullptr) {
        return false;
    }
    offset = shm::Read<int32_t>(record + shm::kSlotOffsetAt);
    size = shm::Read<int32_t>(record + shm::kLayerSizeAt);
    return offset >= 0 && size >= 0 && int64_t{offset} + size <= m_nDataSize;
}

// Works for GL and road-editor rows alike. A result of 0 can also be the stored value, so it does
// not prove that the row is missing.
int32_t ShmLayerAccess::GetLayerStart(int16_t row) {
    const uint8_t* record = Row(row);
    return record != nullptr ? shm::Read<int32_t>(record + shm::kStartAt) : 0;
}

int32_t ShmLayerAccess::GetLayerDuration(int16_t row) {
    const uint8_t* record = Row(row);
    return record != nullptr ? shm::Read<int32_t>(record + shm::kDurationAt) : 0;
}

uint8_t ShmLayerAccess::MapBlockCode(int32_t code) {
    switch (code) {
    case 0:
        return 0;
    case 5:
        return 1;
    case 6:
        return 2;
    default:
        return 255;
    }
}

// Follows a chain of offsets: area table, country head, index entry, record. Each link is checked
// against the layer's size before the next is read, in 64 bits so that sums of large offsets
// cannot wrap. Arguments are tested in the order row, code, direction, and the first bad one
// decides the result. On a closed object m_nFirstRERow is 0, so every row gives -201.
int32_t ShmLayerAccess::GetProfileRecord(int16_t row, int32_t segmentCode, int32_t direction) {
    constexpr int32_t kNone = -1;
    if (row < 0 || row >= m_nFirstRERow) {
        return -201;
    }
    if (segmentCode <= 0) {
        return -203;
    }
    if (direction != 0 && direction != 1) {
        return -204;
    }
    // Code 20,000,001 splits into country 2 and segment 1. Segment numbers start at 1, so a
    // remainder of 0 names no segment. An int32 code can yield countries up to 214, hence the
    // upper bound.
    const int32_t country = segmentCode / 10'000'000;
    const int32_t segment = segmentCode % 10'000'000;
    int32_t slot = 0;
    int32_t size = 0;
    if (country >= 128 || segment == 0 || !Slot(row, slot, size) || size < shm::kHeadSize) {
        return kNone;
    }
    const uint8_t* layer = m_pData + slot;
    // Areas are stored as four runs of 256 offsets, one run per kind, each offset counted from the
    // start of the layer. For country 2 the GL area (kind 3) is entry 770, at byte 11 + 4 * 770 =
    // 3091.
    const auto area = [&](int32_t kind) {
        return shm::Read<int32_t>(layer + shm::kHeadAreasAt + int64_t{4} * (kind * 256 + country));
    };
    const int64_t head = area(0);
    const int64_t index = area(1);
    const int64_t profiles = area(3);
    if (head < 0 || index < 0 || profiles < 0 || head + shm::kCountryHeadSegmentsAt + 4 > size) {
        return kNone;
    }
    if (shm::Read<int32_t>(layer + head + shm::kCountryHeadSegmentsAt) < segment) {
        return kNone;
    }
    // Each segment has a pair of int32 in the index, forward then backward. Segment 3 backward
    // lies at index + 16 + 4.
    const int64_t entry = index + 8 * int64_t{segment - 1} + int64_t{4} * direction;
    if (entry + 4 > size) {
        return kNone;
    }
    const int32_t relative = shm::Read<int32_t>(layer + entry);
    // The index entry counts from the country's GL area, not from the layer; a negative one means
    // no profile.
    const int64_t record = profiles + relative;
    if (relative < 0 || record + 4 > size) {
        return kNone;
    }
    // The whole record, with every phase entry, must lie inside the slot.
    const int32_t phases = shm::Read<int16_t>(layer + record + 2);
    // A record is two int16 followed by 2 bytes per phase. The sign of the count is not part of
    // the number of entries: -3 means three phases and 4 + 6 = 10 bytes. Held as int32, even
    // -32768 can be negated.
    if (record + 4 + 2 * int64_t{phases < 0 ? -phases : phases} > size) {
        return kNone;
    }
    // The slot is added because callers index from the start of the data, while all checks above
    // were relative to the layer.
    return static_cast<int32_t>(slot + record);
}

// Rows keep their table-wide numbers: with 2 GL rows the first road-editor row is 2, not 0. The
// stored field is returned as it stands; Slot is the method that compares it with the block.
int32_t ShmLayerAccess::GetLayerDataOffset(int16_t row) {
    const uint8_t* record = row >= m_nFirstRERow ? Row(row) : nullptr;
    return record != nullptr ? shm::Read<int32_t>(record + shm::kSlotOffsetAt) : -201;
}

int32_t ShmLayerAccess::GetLayerSize(int16_t row) {
    const uint8_t* record = row >= m_nFirstRERow ? Row(row) : nullptr;
    return record != nullptr ? shm::Read<int32_t>(record + shm::kLayerSizeAt) : -201;
}

namespace {

// Collects the dump in one string. Take moves that string out, so it is called once, at the end.
class DumpWriter {
public:
    void Text(const char* text) { m_out += text; }
    void Key(const char* name, int64_t value) { Format("%s\t= %" PRId64 "\n", name, value); }
    void Date(const char* name, int32_t value) {
        const time_t seconds = value;
        struct tm local {};
        // If the time cannot be converted, the zeroed fields print as 00.01.1900 00:00:00; the raw
        // number beside it is still right.
        if (localtime_r(&seconds, &local) == nullptr) {
            local = {};
        }
        std::array<char, 64> when{};
        std::snprintf(when.data(), when.size(), "%02d.%02d.%d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                      local.tm_sec);
        Format("%s\t= %d\t%s\n", name, value, when.data());
    }
    // The attribute lets the compiler check arguments against the format; the format is number 2
    // because the implicit this counts as 1.
    __attribute__((format(printf, 2, 3))) void Format(const char* format, ...) {
        std::array<char, 512> line{};
        va_list args;
        va_start(args, format);
        // The result is the length the full text would need, not what was stored. It is capped at
        // 511, so a text of 600 characters is cut there instead of being read past the buffer.
        const int length = std::vsnprintf(line.data(), line.size(), format, args);
        va_end(args);
        if (length > 0) {
            m_out.append(line.data(),
                         std::min<size_t>(static_cast<size_t>(length), line.size() - 1));
        }
    }
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

constexpr const char* kDashes = "----------------------------------------------------------\n";

} // namespace

std::string DumpSharedMemory(const uint8_t* data, int32_t dataSize) {
    DumpWriter out;
    if (data == nullptr || dataSize < shm::kMainSize) {
        return {};
    }
    out.Text(kDashes);
    out.Text("--------------------    ShMemMain    ---------------------\n");
    out.Text(kDashes);
    out.Text("\n");
    out.Key("ShMemMainSize\t", shm::Read<int16_t>(data + shm::kMainSizeAt));
    out.Key("LayerTableRecSize", shm::Read<int16_t>(data + shm::kRowSizeAt));
    out.Key("NormLayerSize\t", shm::Read<int32_t>(data + shm::kGLSizeAt));
    out.Key("NormLayerMaxCount", shm::Read<int16_t>(data + shm::kGLCountAt));
    out.Key("RecPosIAAddrOffset", shm::Read<int16_t>(data + shm::kIAAddrOffsetAt));
    out.Key("PreviewIntervall", shm::Read<int16_t>(data + shm::kPreviewAt));
    out.Key("UpdateCheckIntervall", shm::Read<int32_t>(data + shm::kUpdateCheckAt));
    out.Key("TabSemaphoreField", shm::Read<int32_t>(data + shm::kTableSemaphoreAt));
    out.Key("MaxLayerDuration", shm::Read<int32_t>(data + shm::kMaxDurationAt));
    out.Text("\n\n");

    const auto recordSize = shm::Read<int16_t>(data + shm::kRowSizeAt);
    int32_t glCount = shm::Read<int16_t>(data + shm::kGLCountAt);
    // A stride below 104 would make the fields of one row run into the next or past the block, so
    // no rows are shown then. The main section above still prints the stored values.
    if (recordSize < shm::kRowSize || glCount < 0) {
        glCount = 0;
    }
    // Only the rows that lie inside the block are dumped.
    while (glCount > 0 && shm::kMainSize + int64_t{recordSize} * glCount > dataSize) {
        // With 300 bytes and a count of 3, three rows would end at 348 and two end at 244, so two
        // are dumped.
        --glCount;
    }
    const auto row = [&](int32_t i) { return data + shm::kMainSize + int64_t{recordSize} * i; };

    out.Text(kDashes);
    out.Text("--------------------   LAYER TABLE   ---------------------\n");
    out.Text(kDashes);
    out.Text("\n");
    for (int32_t i = 0; i < glCount; ++i) {
        const uint8_t* r = row(i);
        out.Format("----------------- LayerTable - Index %d -------------------\n", i);
        out.Key("SemaphoreField\t", shm::Read<int32_t>(r + shm::kSemaphoreAt));
        out.Key("ValidLayer\t", shm::Read<int16_t>(r + shm::kValidAt));
        // The name may fill all 64 bytes without a terminator, so it is taken by length first and
        // then cut at the first zero byte.
        std::string profile(reinterpret_cast<const char*>(r + shm::kProfileAt),
                            shm::kProfileLength);
        profile.resize(profile.find('\0') == std::string::npos ? profile.size()
                                                               : profile.find('\0'));
        out.Format("%s\t=%s\n", "Profile\t\t", profile.empty() ? " " : profile.c_str());
        out.Key("AccessCount\t", shm::Read<int16_t>(r + shm::kAccessCountAt));
        out.Date("DateTimeStart\t", shm::Read<int32_t>(r + shm::kStartAt));
        out.Key("Duration\t", shm::Read<int32_t>(r + shm::kDurationAt));
        out.Date("LoadTime\t", shm::Read<int32_t>(r + shm::kLoadTimeAt));
        out.Date("LastUpdateCheckTime", shm::Read<int32_t>(r + shm::kUpdateCheckTimeAt));
        out.Date("LastAccessTime\t", shm::Read<int32_t>(r + shm::kLastAccessAt));
        out.Key("LayerSize\t", shm::Read<int32_t>(r + shm::kLayerSizeAt));
        out.Key("NormLayerAddrOffset", shm::Read<int32_t>(r + shm::kSlotOffsetAt));
        out.Text("\n");
    }

    out.Text(kDashes);
    out.Text("--------------------   LAYER DATA    ---------------------\n");
    out.Text(kDashes);
    out.Text("\n");
    // Indexed by j / 256, so the order must match the four runs of the area table in the head.
    static constexpr std::array<const char*, 4> kKinds = {"CountryHeadset:\t", "IndexArea:\t",
                                                          "HashArea:\t", "GLArea:\t\t"};
    for (int32_t i = 0; i < glCount; ++i) {
        const uint8_t* r = row(i);
        const int32_t offset = shm::Read<int32_t>(r + shm::kSlotOffsetAt);
        const int32_t size = shm::Read<int32_t>(r + shm::kLayerSizeAt);
        // A head that does not lie inside the block is dumped as zeros.
        std::array<uint8_t, shm::kHeadSize> head{};
        if (offset >= 0 && int64_t{offset} + shm::kHeadSize <= dataSize) {
            // Working on a copy lets the code below read the head's fields without further checks,
            // whether or not the head was inside the block.
            std::memcpy(head.data(), data + offset, head.size());
        }
        out.Format("---------- MainHeadSet - LayerData - Index %d -------------\n", i);
        out.Date("DatumUhrzeitStart", shm::Read<int32_t>(head.data() + shm::kHeadStartAt));
        out.Key("Dauer\t\t", shm::Read<int16_t>(head.data() + shm::kHeadDurationAt));
        out.Key("Version\t\t", head[shm::kHeadVersionAt]);
        out.Date("DatumUhrzeitGen\t", shm::Read<int32_t>(head.data() + shm::kHeadGeneratedAt));
        // The area table is listed only for rows marked 1. If such a row's head was left as zeros,
        // every area is 0 and the loop prints nothing.
        if (shm::Read<int16_t>(r + shm::kValidAt) == 1) {
            out.Key("TableInfo-IndexTabRecs",
                    shm::Read<int32_t>(head.data() + shm::kHeadIndexRecsAt));
            out.Key("TableInfot-HashTabRecs",
                    shm::Read<int32_t>(head.data() + shm::kHeadHashRecsAt));
            for (int32_t j = 0; j < 1024; ++j) {
                const int32_t area =
                    shm::Read<int32_t>(head.data() + shm::kHeadAreasAt + int64_t{4} * j);
                if (area <= 0) {
                    continue;
                }
                const std::string where = "\t" + std::to_string(area);
                out.Format("%s\t= %d\t%s\n", kKinds[static_cast<size_t>(j / 256)], j % 256,
                           where.c_str());
                // Only GL areas start with a profile record, whose first two int16 are shown. They
                // must lie inside both the layer and the block, since the row's LayerSize has not
                // been compared with the block here. The phase count is printed with its sign.
                if (j / 256 == 3 && int64_t{area} + 4 <= size &&
                    int64_t{offset} + area + 4 <= dataSize) {
                    out.Key("\tGLRasterung", shm::Read<int16_t>(data + offset + area));
                    out.Key("\tPhasenanzahl", shm::Read<int16_t>(data + offset + area + 2));
                }
            }
        }
        out.Text("\n");
    }
    out.Text("\n\n----------------------   Ende   --------------------------");
    return out.Take();
}

} // namespace rtg
