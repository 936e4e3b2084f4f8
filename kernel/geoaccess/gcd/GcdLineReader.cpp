/*
 * Steps through the entries of a tile in lockstep with a separate line reader. Each MoveNext first
 * lets NextLine choose a house number range or one side of an address link, then reads one
 * coordinate pair from the tile, preceded by a group header when the last group is used up. Header
 * values stay valid for the whole group, while street names and house numbers are fetched from the
 * line reader through m_nEntryIndex. SetTileData must come before MoveFirst, and MoveFirst or
 * RestoreMark before further steps. A position above m_size marks the ended state.
 */
#include "kernel/geoaccess/gcd/GcdLineReader.h"

#include "kernel/geoaccess/gcd/GcdReaderSupport.h"

#include <cstring>

using namespace tilerecord;
using namespace gcdread;

namespace {

constexpr uint8_t kCountContinues = 255;
constexpr size_t kEntryBytes = 2;
constexpr size_t kNumberTextBytes = 21;
constexpr int32_t kFirstLinkByte = 42;
constexpr int32_t kLastLinkByte = 45;

// A grid coordinate from an offset and a tile delta; none leaves the offset alone.
int32_t GridOf(int16_t tile, int32_t delta, bool none, uint8_t offset) {
    if (none) {
        return offset;
    }
    // The sum wraps to 16 unsigned bits, so tile 0 with delta -1 becomes 65535 and not a negative
    // coordinate.
    const auto sum = static_cast<uint16_t>(tile + delta);
    return offset + kGridUnitsPerTile * static_cast<int32_t>(sum);
}

} // namespace

// Leaves the reader in the ended state, so MoveNext is refused until MoveFirst sets the position
// to 0. Only versions 1 and up pass the line bytes on from here; in version 0 the line reader
// keeps the data it already has.
int32_t CGcdLineReaderImpl::SetTileData(const uint8_t* lineBegin, const uint8_t* lineEnd,
                                        const uint8_t* begin, const uint8_t* end, int16_t column,
                                        int16_t row) {
    m_pBegin = begin;
    m_size = begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0;
    m_pos = m_size + 1;
    m_column = column;
    m_row = row;
    if (m_size == 0) {
        return kEndOfTile;
    }
    if (m_nVersion >= 1 && m_pLine) {
        m_pLine->SetTileData(lineBegin, lineEnd);
    }
    return kOk;
}

// Puts the reader into the ended state and returns the code unchanged, so callers can fail in one
// statement. Afterwards IsEOF is true and MoveNext gives kBadCode.
int32_t CGcdLineReaderImpl::Fail(int32_t code) {
    m_pos = m_size + 1;
    m_nGroupIndex = 0;
    return code;
}

bool CGcdLineReaderImpl::IsEOF() const {
    return m_pos > m_size || !m_pLine || m_pLine->IsEOF();
}

// Zeroing the line counters makes NextLine treat the current line as finished and load its counts,
// while m_bFirstLine keeps it from moving past that first line. The zero group index forces a
// header read.
int32_t CGcdLineReaderImpl::MoveFirst() {
    m_nCachedIndex = -1;
    if (!m_pLine) {
        return kBadCode;
    }
    m_pos = 0;
    const int32_t result = m_pLine->MoveFirst();
    if (result != 0) {
        return Fail(result);
    }
    m_nGroupIndex = 0;
    m_nLineRanges = m_nLineEntries = m_nLineLinks = m_nLinkSteps = m_nLinksInUse = 0;
    m_nLinesAdvanced = m_nLinksMet = m_nEntriesRead = 0;
    m_bFirstLine = true;
    return MoveNext();
}

// Chooses what the next tile entry belongs to: first each range of the line, then, from version 2
// on, two steps per address link. A line with 2 ranges and 1 link gives four steps with entry
// indexes 0, 1, 1, 0. Lines having neither are skipped, since they own no tile entries.
int32_t CGcdLineReaderImpl::NextLine() {
    const bool links = m_nVersion >= 2;
    const bool finished =
        m_nLineEntries >= m_nLineRanges && (!links || m_nLinkSteps >= 2 * m_nLineLinks);
    if (finished) {
        if (!m_bFirstLine) {
            const int32_t result = m_pLine->MoveNext(nullptr, nullptr);
            if (result != 0) {
                return Fail(result);
            }
            ++m_nLinesAdvanced;
        }
        m_bFirstLine = false;
        auto take = [&]() {
            m_nLineRanges = m_pLine->GetHouseNumberRangeCount();
            m_nLineLinks = links ? m_pLine->GetAddressLinkCount() : 0;
        };
        take();
        while (m_nLineRanges == 0 && m_nLineLinks == 0 && !m_pLine->IsEOF()) {
            // The end of the lines leaves no range (below); any other failure of the line
            // reader is its own error, passed on like the one of the first move.
            const int32_t moved = m_pLine->MoveNext(nullptr, nullptr);
            if (moved == kEndOfTile) {
                break;
            }
            if (moved != 0) {
                return Fail(moved);
            }
            take();
        }
        m_nLineEntries = 0;
        m_nLinkSteps = 0;
        m_nLinksInUse = 0;
        // Adds the links of a line when the line is entered, not when its links are stepped
        // through.
        m_nLinksMet += m_nLineLinks;
    }
    if (m_nLineEntries < m_nLineRanges) {
        m_nEntryIndex = m_nLineEntries;
        ++m_nLineEntries;
        return kOk;
    }
    if (links && m_nLinkSteps < 2 * m_nLineLinks) {
        // Even steps select a new link, numbered from 1, and take entry 1; odd steps stay on that
        // link and take entry 0. Steps 0 and 1 use link 1, steps 2 and 3 use link 2.
        const bool aSide = m_nLinkSteps % 2 == 0;
        if (aSide) {
            m_pLine->SetAddressLink(m_nLinkSteps / 2 + 1);
        }
        m_nEntryIndex = aSide ? 1 : 0;
        ++m_nLinkSteps;
        ++m_nLinksInUse;
        // Cancels the increment on the first side, so a link is counted only once both of its
        // sides have been stepped.
        if (m_nLinkSteps % 2 == 1) {
            --m_nLinksInUse;
        }
        return kOk;
    }
    // Reached when the skip loop ran out of lines with neither a range nor a link to offer.
    return kBadCode;
}

// The line side moves before the tile side, and both must advance by exactly one step per call;
// otherwise coordinates would be paired with the wrong range or link. The cached link record is
// dropped first because the same entry index can recur on another line or link.
int32_t CGcdLineReaderImpl::MoveNext() {
    m_nCachedIndex = -1;
    if (!m_pLine) {
        return kBadCode;
    }
    if (m_pos > m_size) {
        return kBadCode;
    }
    const int32_t line = NextLine();
    if (line != kOk) {
        return line;
    }
    if (m_pos == m_size && m_nGroupIndex != 0) {
        // A group whose header promised further entries is cut by the tile's end.
        return Fail(kBadTileData);
    }
    // A group of no entries is used up at once: the next group's header follows it.
    do {
        if (m_pos == m_size) {
            m_pos = m_size + 1;
            return kEndOfTile;
        }
        // Entries of the current group remain, so the bytes at the position are an entry and not a
        // header.
        if (m_nGroupIndex != 0) {
            break;
        }
        const int32_t result = ReadHeader();
        if (result != kOk) {
            return Fail(result);
        }
    } while (m_nGroupCount == 0);
    FieldReader in(m_pBegin, m_size, m_pos);
    if (!in.Has(kEntryBytes)) {
        return Fail(kBadTileData);
    }
    const uint8_t x = in.U8();
    const uint8_t y = in.U8();
    m_entryX = GridCoordinate(m_column, x);
    m_entryY = GridCoordinate(m_row, y);
    ++m_nEntriesRead;
    // Index 0 means that a header comes next. In a group of 2 the index goes to 1 after the first
    // entry and back to 0 after the second.
    if (++m_nGroupIndex >= m_nGroupCount) {
        m_nGroupIndex = 0;
    }
    return kOk;
}

// Reads the entry count and the values shared by the group. Count bytes are summed until one is
// below 255: 255, 255, 10 gives 520, and 255, 0 gives exactly 255. The members are overwritten as
// the fields are read, so on failure they may hold a mix of old and new values; MoveNext then ends
// the reader.
int32_t CGcdLineReaderImpl::ReadHeader() {
    FieldReader in(m_pBegin, m_size, m_pos);
    int32_t count = 0;
    for (;;) {
        if (!in.Has(1)) {
            return kBadTileData;
        }
        const uint8_t byte = in.U8();
        count += byte;
        if (byte != kCountContinues) {
            break;
        }
    }
    m_nGroupCount = count;
    if (m_nVersion == 0) {
        // One check covers the whole fixed-size remainder: 16 bytes for two references and two
        // grid positions, then the postcode field.
        if (!in.Has(16 + kPostcodeBytesV0)) {
            return kBadTileData;
        }
        ReadByteReference(in, m_column, m_row, false, m_first);
        ReadByteReference(in, m_column, m_row, true, m_second);
        int32_t* grids[2][2] = {{&m_grid1X, &m_grid1Y}, {&m_grid2X, &m_grid2Y}};
        for (auto& grid : grids) {
            const auto dx = static_cast<int8_t>(in.U8());
            const auto dy = static_cast<int8_t>(in.U8());
            // One absent delta is enough to drop the tile part from both coordinates.
            const bool none = dx == kNoneByteDelta || dy == kNoneByteDelta;
            const uint8_t x = in.U8();
            const uint8_t y = in.U8();
            *grid[0] = GridOf(m_column, dx, none, x);
            *grid[1] = GridOf(m_row, dy, none, y);
        }
        const auto* text = reinterpret_cast<const char*>(in.Here());
        // A postcode that fills its field has no NUL, so the length is bounded; the full field
        // width is skipped whatever the text length.
        m_postcode.assign(text, strnlen(text, kPostcodeBytesV0));
        in.Skip(kPostcodeBytesV0);
        return kOk;
    }
    // Versions 1 and 2: references and positions in the code form.
    uint16_t secondIndex = 0;
    for (RecordReference* reference : {&m_first, &m_second}) {
        int32_t dx = 0;
        int32_t dy = 0;
        const size_t used = DecodeTileDelta(in.Here(), in.End(), dx, dy);
        if (used == 0) {
            return kBadTileData;
        }
        in.Skip(used);
        if (!in.Has(2)) {
            return kBadTileData;
        }
        const uint16_t index = in.U16();
        // The index bytes have been consumed already, so an absent reference still leaves the
        // reader at the next field.
        if (dx == kNoDelta || dy == kNoDelta) {
            *reference = RecordReference();
        } else {
            reference->column = static_cast<int16_t>(m_column + dx);
            reference->row = static_cast<int16_t>(m_row + dy);
            reference->slot = uint32_t{index} << 16;
        }
        // After the loop this holds the index of the second reference, even when that reference is
        // absent.
        secondIndex = index;
    }
    int32_t* grids[2][2] = {{&m_grid1X, &m_grid1Y}, {&m_grid2X, &m_grid2Y}};
    for (auto& grid : grids) {
        int32_t dx = 0;
        int32_t dy = 0;
        const size_t used = DecodeTileDelta(in.Here(), in.End(), dx, dy);
        if (used == 0) {
            return kBadTileData;
        }
        in.Skip(used);
        if (!in.Has(2)) {
            return kBadTileData;
        }
        const bool none = dx == kNoDelta || dy == kNoDelta;
        const uint8_t x = in.U8();
        const uint8_t y = in.U8();
        *grid[0] = GridOf(m_column, dx, none, x);
        *grid[1] = GridOf(m_row, dy, none, y);
    }
    // The postcode and its NUL within 15 bytes and the tile.
    const size_t room = std::min(m_size - m_pos, kMaxPostcodeLength + 1);
    const auto* nul = static_cast<const uint8_t*>(std::memchr(in.Here(), 0, room));
    if (nul == nullptr) {
        return kBadTileData;
    }
    m_postcode.assign(reinterpret_cast<const char*>(in.Here()),
                      static_cast<size_t>(nul - in.Here()));
    in.Skip(m_postcode.size() + 1);
    // The low part of the slot comes from the postcode, which is stored last, so the slot set in
    // the loop is replaced here. Index 3 supplies 0x00030000, into which the hash is merged.
    m_second.slot = uint32_t{secondIndex} << 16 | PostcodeHash(m_postcode.c_str());
    return kOk;
}

int32_t CGcdLineReaderImpl::GetPostcode(Utf8String& text) const {
    text = Utf8String::FromUtf8(m_postcode.c_str());
    return kOk;
}

int32_t CGcdLineReaderImpl::GetPointCount() const {
    return m_pLine ? m_pLine->GetPointCount() : 0;
}

const int32_t* CGcdLineReaderImpl::GetPoints() const {
    return m_pLine ? m_pLine->GetPoints() : nullptr;
}

// The helper delivers both ends of the line; the unwanted one goes to a local.
int32_t CGcdLineReaderImpl::GetStartNode(XYNOffset& node) const {
    XYNOffset last;
    return m_pLine ? GetLineEndNodes(*m_pLine, node, last) : kBadCode;
}

int32_t CGcdLineReaderImpl::GetEndNode(XYNOffset& node) const {
    XYNOffset first;
    return m_pLine ? GetLineEndNodes(*m_pLine, first, node) : kBadCode;
}

// The entry index set by NextLine tells the line reader which range or link side the name is for.
int32_t CGcdLineReaderImpl::GetStreetName(int32_t language, Utf8String& text,
                                          int32_t& languageOut) {
    return m_pLine ? m_pLine->GetNameForEntry(text, language, m_nEntryIndex, languageOut)
                   : kBadCode;
}

int32_t CGcdLineReaderImpl::GetStreetNameByIndex(int32_t index, Utf8String& text,
                                                 int32_t& languageOut) {
    return m_pLine ? m_pLine->GetNameByIndexForEntry(index, text, m_nEntryIndex, languageOut)
                   : kBadCode;
}

// Fetches the link record once per step and reuses the pointer for later getters. A failed fetch
// invalidates the cache, so the next call tries again, and leaves the caller's pointer untouched.
int32_t CGcdLineReaderImpl::LinkRecord(const uint8_t*& record) {
    if (!m_pLine) {
        return kBadCode;
    }
    if (m_nCachedIndex != m_nEntryIndex || m_pLinkRecord == nullptr) {
        const uint8_t* fetched = nullptr;
        const int32_t result = m_pLine->GetAddressLink(fetched, m_nEntryIndex);
        if (result != 0) {
            m_nCachedIndex = -1;
            return result;
        }
        m_pLinkRecord = fetched;
        m_nCachedIndex = m_nEntryIndex;
    }
    record = m_pLinkRecord;
    return kOk;
}

// The number occupies the first 21 bytes of the record. It may fill them without a NUL, so a
// bounded copy supplies the terminator for the conversion.
int32_t CGcdLineReaderImpl::GetFirstHouseNumber(Utf8String& text) {
    const uint8_t* record = nullptr;
    const int32_t result = LinkRecord(record);
    if (result == kOk) {
        const auto* number = reinterpret_cast<const char*>(record);
        text = Utf8String::FromUtf8(std::string(number, strnlen(number, kNumberTextBytes)).c_str());
    }
    return result;
}

// Same form as the first number, in bytes 21 to 41 of the record.
int32_t CGcdLineReaderImpl::GetLastHouseNumber(Utf8String& text) {
    const uint8_t* record = nullptr;
    const int32_t result = LinkRecord(record);
    if (result == kOk) {
        const auto* number = reinterpret_cast<const char*>(record + kNumberTextBytes);
        text = Utf8String::FromUtf8(std::string(number, strnlen(number, kNumberTextBytes)).c_str());
    }
    return result;
}

// Accepts record offsets 42 to 45, which directly follow the two 21-byte numbers. Other offsets
// are refused before any record is fetched.
int32_t CGcdLineReaderImpl::GetLinkByte(int32_t at, uint8_t& value) {
    if (at < kFirstLinkByte || at > kLastLinkByte) {
        return kNotSupported;
    }
    const uint8_t* record = nullptr;
    const int32_t result = LinkRecord(record);
    if (result == kOk) {
        value = record[at];
    }
    return result;
}

// Below version 2 the arguments keep the values the caller gave them.
void CGcdLineReaderImpl::GetCounters(int32_t& lines, int32_t& links, int32_t& entries) const {
    if (m_nVersion < 2) {
        return;
    }
    lines = m_nLinesAdvanced;
    links = m_nLinksMet;
    entries = m_nEntriesRead;
}

// Copies the full stepping state, including the line's record offset and the link in use, so that
// stepping can resume from here. The cached record is left out because it can be fetched again.
// False means the reader has ended, has no line reader or gets no record offset from it; the mark
// is then unchanged.
bool CGcdLineReaderImpl::SaveMark(GcdLineMark& mark) const {
    size_t lineOffset = 0;
    if (!m_pLine || m_pos > m_size || !m_pLine->GetRecordOffset(lineOffset)) {
        return false;
    }
    mark.pos = m_pos;
    mark.groupCount = m_nGroupCount;
    mark.groupIndex = m_nGroupIndex;
    mark.first = m_first;
    mark.second = m_second;
    mark.grid[0] = m_grid1X;
    mark.grid[1] = m_grid1Y;
    mark.grid[2] = m_grid2X;
    mark.grid[3] = m_grid2Y;
    mark.postcode = m_postcode;
    mark.entryX = m_entryX;
    mark.entryY = m_entryY;
    mark.lineRanges = m_nLineRanges;
    mark.lineEntries = m_nLineEntries;
    mark.lineLinks = m_nLineLinks;
    mark.linkSteps = m_nLinkSteps;
    mark.linksInUse = m_nLinksInUse;
    mark.entryIndex = m_nEntryIndex;
    mark.counters[0] = m_nLinesAdvanced;
    mark.counters[1] = m_nLinksMet;
    mark.counters[2] = m_nEntriesRead;
    mark.firstLine = m_bFirstLine;
    mark.lineOffset = lineOffset;
    mark.lineLink = m_pLine->GetAddressLinkInUse();
    return true;
}

// The mark holds offsets, so the tile and line data it was taken from must be set again
// beforehand. The line reader is repositioned first and the saved fields are copied only once that
// has worked; a failure on the way ends the reader.
int32_t CGcdLineReaderImpl::RestoreMark(const GcdLineMark& mark) {
    m_nCachedIndex = -1;
    m_pLinkRecord = nullptr;
    if (!m_pLine) {
        return kBadCode;
    }
    // A position equal to the size is accepted: it is the state after the last entry was read.
    if (mark.pos > m_size) {
        return Fail(kBadCode);
    }
    const int32_t line = m_pLine->MoveToRecordOffset(mark.lineOffset);
    if (line != kOk) {
        return Fail(line);
    }
    // The link is chosen after the line move because its number counts within that line; 0 means
    // that none was in use.
    if (mark.lineLink != 0 && m_pLine->SetAddressLink(mark.lineLink) != kOk) {
        return Fail(kBadCode);
    }
    m_pos = mark.pos;
    m_nGroupCount = mark.groupCount;
    m_nGroupIndex = mark.groupIndex;
    m_first = mark.first;
    m_second = mark.second;
    m_grid1X = mark.grid[0];
    m_grid1Y = mark.grid[1];
    m_grid2X = mark.grid[2];
    m_grid2Y = mark.grid[3];
    m_postcode = mark.postcode;
    m_entryX = mark.entryX;
    m_entryY = mark.entryY;
    m_nLineRanges = mark.lineRanges;
    m_nLineEntries = mark.lineEntries;
    m_nLineLinks = mark.lineLinks;
    m_nLinkSteps = mark.linkSteps;
    m_nLinksInUse = mark.linksInUse;
    m_nEntryIndex = mark.entryIndex;
    m_nLinesAdvanced = mark.counters[0];
    m_nLinksMet = mark.counters[1];
    m_nEntriesRead = mark.counters[2];
    m_bFirstLine = mark.firstLine;
    return kOk;
}
