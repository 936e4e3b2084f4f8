/*
 * Decodes the variable-length line records of a tile, in two layouts that share a base class, and
 * answers names, house numbers and address links from the current record. SetTileData binds the
 * bytes, MoveFirst or MoveToRecordOffset picks a position, and MoveNext decodes one record into
 * member fields that the getters read afterwards. The position points just behind the current
 * record, and size plus one means that there is none. The same walk can write remapped string
 * offsets into a second buffer. Version 1 searches with a light scan and fully decodes only the
 * record it finds.
 */
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/bytes/LittleEndian.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/records/StringPool.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

using namespace tilerecord;
using littleendian::Read16;
using littleendian::Read32;

namespace {

constexpr uint32_t kNameOffsetMask = 0x01FFFFFF; // bits 0 to 24 of a name word

// The reads of a line record, as ReaderHelper does them, inline: every line of every drawn tile
// is read through here, and a call per field cost more than the record's other work.
class RecordBytes {
public:
    RecordBytes(const uint8_t* begin, size_t size, size_t offset) noexcept
        : m_begin(begin), m_size(begin != nullptr ? size : 0) {
        // An offset beyond the data collapses to size plus one, the same state a failed read
        // leaves, so all later reads fail as well. An offset equal to the size is valid and simply
        // has nothing left.
        m_offset = offset <= m_size ? offset : m_size + 1;
    }
    size_t Offset() const noexcept { return m_offset; }
    size_t Remaining() const noexcept { return m_offset < m_size ? m_size - m_offset : 0; }
    // Each answers 0, or nonzero with the position past the end.
    int32_t Skip(uint64_t n) noexcept {
        // A failed read is sticky: the offset moves past the end, so a caller may chain reads and
        // test them once.
        if (!Has(n)) {
            return PastEnd();
        }
        m_offset += static_cast<size_t>(n);
        return 0;
    }
    int32_t ReadByte(uint8_t& value) noexcept {
        if (!Has(1)) {
            return PastEnd();
        }
        value = m_begin[m_offset++];
        return 0;
    }
    int32_t ReadUInt16(uint16_t& value) noexcept {
        if (!Has(2)) {
            return PastEnd();
        }
        const uint8_t* b = m_begin + m_offset;
        value = static_cast<uint16_t>(b[0] | b[1] << 8);
        m_offset += 2;
        return 0;
    }
    int32_t ReadUInt32(uint32_t& value) noexcept {
        if (!Has(4)) {
            return PastEnd();
        }
        const uint8_t* b = m_begin + m_offset;
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        m_offset += 4;
        return 0;
    }

private:
    // The first test must come first: at size plus one the subtraction would wrap to a huge number
    // and let the read through. Comparing against the rest, not adding n to the offset, also
    // avoids overflow.
    bool Has(uint64_t n) const noexcept { return m_offset <= m_size && n <= m_size - m_offset; }
    int32_t PastEnd() noexcept {
        m_offset = m_size + 1;
        return geoerr::EndOfData;
    }

    const uint8_t* m_begin;
    size_t m_size;
    size_t m_offset = 0;
};
// A coordinate pair with this column byte carries marker data in its second byte and is not a
// point of the line.
constexpr uint8_t kMarkerColumn = 255;
constexpr uint8_t kMarkerValueMask = 0x3F;
constexpr uint8_t kTileBorderLow = 0;
constexpr uint8_t kTileBorderHigh = 254;
constexpr uint8_t kLinkMarkerByte = 22; // bytes 42 and 43 of a version 1 link record
constexpr uint8_t kNameCut = 30;        // version 1 names end at a byte below this
constexpr size_t kSubTextCapacity = 1023;

// False when either coordinate lies on a border value: (0, 40) and (120, 254) are on the border,
// (120, 40) is inside.
bool InsideTile(int32_t column, int32_t row) {
    return column != kTileBorderLow && column != kTileBorderHigh && row != kTileBorderLow &&
           row != kTileBorderHigh;
}

// Parity code of a range: 3 without parity flag, 1 both odd, 2 both even, else 0.
uint8_t ParityCode(uint8_t flag, int32_t first, int32_t last) {
    if (flag == 0) {
        return 3;
    }
    // With the flag set, 1 to 9 gives 1, 2 to 8 gives 2, and 1 to 8 gives 0. A zero or negative
    // end also gives 0.
    if (first > 0 && last > 0) {
        if (first % 2 == 1 && last % 2 == 1) {
            return 1;
        }
        if (first % 2 == 0 && last % 2 == 0) {
            return 2;
        }
    }
    return 0;
}

// The number's decimal text and its terminating zero, as "%d" writes it: an int32 always fits.
void WriteNumber(uint8_t* field, int32_t value) {
    // The longest int32 text, "-2147483648", has 11 characters, so a field needs at least 12 bytes
    // with the zero.
    static_assert(CLineReader::kNumberTextSize > 11);
    char* text = reinterpret_cast<char*>(field);
    // The last byte is kept out of the range because to_chars writes no terminating zero.
    const std::to_chars_result written =
        std::to_chars(text, text + CLineReader::kNumberTextSize - 1, value);
    *written.ptr = '\0';
}

std::string CutAtBracketOrBelow(const std::string& text, uint8_t limit) {
    size_t n = 0;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise compare as
    // negative and end the text early.
    while (n < text.size() && text[n] != '[' && static_cast<uint8_t>(text[n]) >= limit) {
        ++n;
    }
    return text.substr(0, n);
}

} // namespace

// Shared part ----------------------------------------------------------------------------------

void CLineReaderCommon::SetTileData(const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr || end < begin) {
        m_pBegin = nullptr;
        m_nSize = 0;
    } else {
        m_pBegin = begin;
        m_nSize = static_cast<size_t>(end - begin);
    }
    // No record is current after binding. The fields of the last record stay as they were, but
    // this position makes GetRecordOffset refuse the old length.
    m_nPos = m_nSize + 1;
}

int32_t CLineReaderCommon::MoveFirst() {
    if (m_pBegin == nullptr) {
        m_nPos = 1;
        m_nSize = 0;
        return kBadCode;
    }
    m_nPos = 0;
    return MoveNext(nullptr, nullptr);
}

bool CLineReaderCommon::GetRecordOffset(size_t& offset) const {
    const auto length = static_cast<size_t>(m_nRecordLength);
    // Fails before the first move and after the end or a bad record, since each of these leaves
    // the position past the size or the length at 0.
    if (m_pBegin == nullptr || m_nPos > m_nSize || m_nRecordLength <= 0 || length > m_nPos) {
        return false;
    }
    // The position is already behind the record: position 30 and length 12 give a start of 18.
    offset = m_nPos - length;
    return true;
}

int32_t CLineReaderCommon::MoveToRecordOffset(size_t offset) {
    // Only the tile's end is checked. The offset must be the start of a record, as GetRecordOffset
    // gives it, because the bytes there are decoded as a record header.
    if (m_pBegin == nullptr || offset >= m_nSize) {
        m_nPos = m_nSize + 1;
        return kBadCode;
    }
    m_nPos = offset;
    return MoveNext(nullptr, nullptr);
}

int32_t CLineReaderCommon::RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                                IStringOffsetMapper* mapper,
                                                IStringOffsetMapper16* mapper2) {
    // Having nothing to read or nowhere to write counts as success with no work done.
    if (m_pBegin == nullptr || dest == nullptr || destEnd < dest) {
        return kOk;
    }
    m_rewrite = RewriteTarget(m_pBegin, dest, destEnd);
    // The walk uses the reader's own position, so the record that was current before the call is
    // lost.
    m_nPos = 0;
    while (!IsEOF()) {
        MoveNext(mapper, mapper2);
    }
    // The target is bound only during the walk, so the reader keeps no pointer into the caller's
    // buffer afterwards.
    m_rewrite = RewriteTarget();
    return kOk;
}

void CLineReaderCommon::ResetRecord() {
    m_k = 0;
    m_l = 0;
    m_nPoints = 0;
    m_startMarker = 0;
    m_endMarker = 0;
    // Version 0 records have no markers to read the flags from, so theirs start set. Version 1
    // starts them cleared and sets them from a marker or from an end point inside the tile.
    m_bStartFlag = !IsVersion1();
    m_bEndFlag = !IsVersion1();
    m_nName = kAbsentString;
    std::memset(m_flags, 0, sizeof(m_flags));
    m_nPool2Offset = kAbsentString;
    m_bHouseNumbers = false;
    m_houseLength = 0;
    m_parity = 0;
    m_a1 = m_a2 = m_b1 = m_b2 = 0;
    m_nSubText = kAbsentString;
    m_nSecondName = kAbsentString;
    m_nLinks = 0;
    // A link selected with SetAddressLink therefore holds only until the next record is read.
    m_nCurrentLink = 0;
    m_nRanges = 0;
    m_nRecordLength = 0;
    // GetAddressLink hands out a pointer to this buffer, so its contents do not outlive the
    // current record.
    std::memset(m_linkRecord, 0, sizeof(m_linkRecord));
}

void CLineReaderCommon::MapNameWord(const uint8_t* field, uint32_t word,
                                    IStringOffsetMapper* mapper) {
    if (mapper == nullptr) {
        return;
    }
    // Only the low 25 bits go through the mapper; the flag bits above them are kept. The word
    // 0x22000010 with 0x10 mapped to 0x40 becomes 0x22000040.
    const uint32_t mapped =
        static_cast<uint32_t>(mapper->Map(static_cast<int32_t>(word & kNameOffsetMask)));
    m_rewrite.Write(field, (word & ~kNameOffsetMask) | (mapped & kNameOffsetMask), 4);
}

std::string CLineReaderCommon::PoolText(StringPool* pool, int32_t offset) const {
    // A missing pool or an absent string reads as empty text, so callers need no check of their
    // own. Offset 0 is a valid string here.
    if (pool == nullptr || offset == kAbsentString || offset < 0) {
        return {};
    }
    return pool->GetString(offset).CStr();
}

Utf8String CLineReaderCommon::GetStoredName() {
    return Utf8String::FromUtf8(PoolText(m_pPool, m_nName).c_str());
}

int32_t CLineReaderCommon::GetFlags(uint8_t& f1, uint8_t& f2) const {
    f1 = m_flags[0];
    f2 = m_flags[1];
    return kOk;
}

int32_t CLineReaderCommon::GetFlag(int32_t number, uint8_t& flag) const {
    // Flags are numbered from 1: flag 1 is bit 25 of the name word and flag 7 is bit 31. Version 0
    // fills only the first two; a number out of range answers 0.
    flag = number >= 1 && number <= 7 ? m_flags[number - 1] : 0;
    return kOk;
}

int32_t CLineReaderCommon::GetHouseNumbers(int32_t& a1, int32_t& a2, int32_t& b1,
                                           int32_t& b2) const {
    a1 = m_a1;
    a2 = m_a2;
    b1 = m_b1;
    b2 = m_b2;
    return kOk;
}

void CLineReaderCommon::FillLinkRecord(int32_t first, int32_t last, uint8_t parityFlag,
                                       uint8_t side) {
    // Clearing first removes the longer text of an earlier number and zeroes the bytes that
    // version 0 leaves unset.
    std::memset(m_linkRecord, 0, sizeof(m_linkRecord));
    const bool v1 = IsVersion1();
    // Version 1 leaves the text empty for a number of 0 or less, while version 0 writes it, so 0
    // becomes "0".
    if (!v1 || first > 0) {
        WriteNumber(m_linkRecord, first);
    }
    if (!v1 || last > 0) {
        WriteNumber(m_linkRecord + kNumberTextSize, last);
    }
    if (v1) {
        m_linkRecord[42] = kLinkMarkerByte;
        m_linkRecord[43] = kLinkMarkerByte;
        m_linkRecord[44] = ParityCode(parityFlag, first, last);
    }
    m_linkRecord[45] = side;
}

// Builds the record of one house number range in the reader's own buffer. The next call overwrites
// it, so a caller that needs two ranges must copy the first.
int32_t CLineReaderCommon::GetAddressLink(const uint8_t*& record, int32_t index) {
    const int32_t ranges = GetHouseNumberRangeCount();
    if (index < 0 || index >= ranges) {
        return geoerr::NoSuchAddressLink;
    }
    bool bSide = false;
    // With two ranges, even indexes give the b numbers and odd ones the a numbers. With one range,
    // the nonzero b1 decides which pair it is.
    if (ranges == 2) {
        bSide = index % 2 == 0;
    } else {
        bSide = m_b1 != 0;
    }
    if (bSide) {
        FillLinkRecord(m_b1, m_b2, m_parity, 0);
    } else {
        FillLinkRecord(m_a1, m_a2, m_parity, 1);
    }
    record = m_linkRecord;
    return kOk;
}

// Version 0 ------------------------------------------------------------------------------------

std::unique_ptr<CLineReader> CLineReader_v0::Clone() const {
    // Running out of memory answers null here and does not throw, so callers must test the result.
    try {
        return std::unique_ptr<CLineReader>(new CLineReader_v0(*this));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t CLineReader_v0::MoveNext(IStringOffsetMapper* mapper, IStringOffsetMapper16* /*mapper2*/) {
    // The end is reported once as kEndOfTile, with the position equal to the size; each further
    // move answers kBadCode until the reader is repositioned.
    if (m_nPos > m_nSize) {
        return kBadCode;
    }
    if (m_nPos == m_nSize) {
        m_nPos = m_nSize + 1;
        return kEndOfTile;
    }
    // The end checks come first, so running off the tile leaves the fields of the last record in
    // place, while a damaged record leaves them reset or partly filled.
    ResetRecord();
    RecordBytes in(m_pBegin, m_nSize, m_nPos);
    const size_t start = m_nPos;
    // A bad record ends the walk: its length is unknown, so the start of the next one cannot be
    // found.
    auto fail = [&]() {
        m_nPos = m_nSize + 1;
        return kBadTileData;
    };
    uint8_t head = 0;
    uint8_t bits = 0;
    if (in.ReadByte(head) != 0 || in.ReadByte(bits) != 0) {
        return fail();
    }
    // The second byte says what follows. For example, 0xA3 means 3 points, a name word and house
    // numbers.
    m_k = static_cast<uint8_t>(head >> 4);
    m_l = static_cast<uint8_t>(head & 0x0F);
    int32_t count = bits & 0x1F;
    const bool hasName = (bits & 0x20) != 0;
    m_bHouseNumbers = (bits & 0x80) != 0;
    // A count of 1 is an escape: the real count follows as a 16-bit value.
    if (count == 1) {
        uint16_t wide = 0;
        if (in.ReadUInt16(wide) != 0) {
            return fail();
        }
        count = wide;
    }
    // In this version the name word stands before the points; in version 1 it follows them.
    if (hasName) {
        const uint8_t* field = m_pBegin + in.Offset();
        uint32_t word = 0;
        if (in.ReadUInt32(word) != 0) {
            return fail();
        }
        m_nName = static_cast<int32_t>(word & kNameOffsetMask);
        m_flags[0] = static_cast<uint8_t>((word >> 25) & 1);
        m_flags[1] = static_cast<uint8_t>((word >> 26) & 1);
        MapNameWord(field, word, mapper);
    }
    // Checked before the copy because the wide count can reach 65535 while m_points has a fixed
    // size.
    if (count > kMaxPoints) {
        return fail();
    }
    if (in.Remaining() < 2 * static_cast<size_t>(count)) {
        return fail();
    }
    const uint8_t* points = m_pBegin + in.Offset();
    for (int32_t i = 0; i < 2 * count; ++i) {
        m_points[i] = points[i];
    }
    m_nPoints = count;
    in.Skip(2 * static_cast<uint64_t>(count));
    if (m_bHouseNumbers) {
        uint8_t lengthByte = 0;
        if (in.ReadByte(lengthByte) != 0) {
            return fail();
        }
        // The length byte is signed. A negative one is stepped over by its absolute size without
        // being decoded: 0xFC is -4, so 4 bytes are skipped and the numbers stay 0.
        const int32_t signedLength = static_cast<int8_t>(lengthByte);
        const size_t length = static_cast<size_t>(signedLength < 0 ? -signedLength : signedLength);
        if (in.Remaining() < length) {
            return fail();
        }
        const std::span<const uint8_t> block(m_pBegin + in.Offset(), length);
        m_houseLength = static_cast<uint8_t>(length);
        // Four bytes hold one byte per number, eight hold 16 bits per number. Other lengths are
        // skipped and leave the numbers at 0.
        if (signedLength == 4) {
            m_a1 = block[0];
            m_a2 = block[1];
            m_b1 = block[2];
            m_b2 = block[3];
        } else if (signedLength == 8) {
            m_a1 = Read16(block, 0);
            m_a2 = Read16(block, 2);
            m_b1 = Read16(block, 4);
            m_b2 = Read16(block, 6);
        }
        in.Skip(length);
    }
    // The position moves only when the whole record has been read, and the length taken from it is
    // what GetRecordOffset subtracts.
    m_nPos = in.Offset();
    m_nRecordLength = static_cast<int32_t>(m_nPos - start);
    return kOk;
}

int32_t CLineReader_v0::FindLine(int32_t column1, int32_t row1, int32_t /*marker1*/,
                                 int32_t column2, int32_t row2, int32_t /*marker2*/, bool cont) {
    // A continued search that already stands at the end starts again from the first record.
    int32_t result = cont && !IsEOF() ? MoveNext(nullptr, nullptr) : MoveFirst();
    while (result == kOk) {
        // Ends must match in stored order: a line stored from (3, 4) to (9, 9) is not found when
        // asked for from (9, 9) to (3, 4). Markers are ignored.
        if (m_nPoints > 0 && m_points[0] == column1 && m_points[1] == row1 &&
            m_points[2 * m_nPoints - 2] == column2 && m_points[2 * m_nPoints - 1] == row2) {
            return kOk;
        }
        result = MoveNext(nullptr, nullptr);
    }
    return kBadCode;
}

int32_t CLineReader_v0::GetParityFlag(uint8_t& flag) const {
    flag = 0;
    return kOk;
}

int32_t CLineReader_v0::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    bool found = false;
    text = MultiLanguageString(GetStoredName()).GetText(language, found, languageOut);
    return kOk;
}

int32_t CLineReader_v0::GetNameForEntry(Utf8String& text, int32_t language, int32_t /*entry*/,
                                        int32_t& languageOut) {
    return GetName(language, text, languageOut);
}

int32_t CLineReader_v0::GetSubTexts(int32_t /*kind*/, Utf8String& text) {
    text = Utf8String();
    return kOk;
}

int32_t CLineReader_v0::GetHouseNumberRangeCount() const {
    if (!m_bHouseNumbers) {
        return 0;
    }
    // A side counts as a range when its first number is not 0: a1 = 1 and b1 = 0 give one range.
    return (m_a1 != 0 ? 1 : 0) + (m_b1 != 0 ? 1 : 0);
}

int32_t CLineReader_v0::GetAddressLinkValues(int32_t /*k*/, int32_t values[4], Utf8String& street,
                                             uint8_t& parity) {
    // This version stores no address links, so the outputs are cleared and the call fails for any
    // k.
    for (int32_t i = 0; i < 4; ++i) {
        values[i] = 0;
    }
    street = Utf8String();
    parity = 0;
    return kBadCode;
}

// Version 1 ------------------------------------------------------------------------------------

std::unique_ptr<CLineReader> CLineReader_v1::Clone() const {
    try {
        return std::unique_ptr<CLineReader>(new CLineReader_v1(*this));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t CLineReader_v1::MoveNext(IStringOffsetMapper* mapper, IStringOffsetMapper16* mapper2) {
    if (m_nPos > m_nSize) {
        return kBadCode;
    }
    if (m_nPos == m_nSize) {
        m_nPos = m_nSize + 1;
        return kEndOfTile;
    }
    ResetRecord();
    RecordBytes in(m_pBegin, m_nSize, m_nPos);
    const size_t start = m_nPos;
    auto fail = [&]() {
        m_nPos = m_nSize + 1;
        return kBadTileData;
    };
    uint8_t head = 0;
    uint8_t bits = 0;
    if (in.ReadByte(head) != 0 || in.ReadByte(bits) != 0) {
        return fail();
    }
    m_k = static_cast<uint8_t>(head >> 4);
    m_l = static_cast<uint8_t>(head & 0x0F);
    // Four bits hold the count here, since bit 0x10 announces the extended part. The parts follow
    // in fixed order: points, name word, second pool offset, house numbers, extended part.
    int32_t count = bits & 0x0F;
    const bool hasExtended = (bits & 0x10) != 0;
    const bool hasName = (bits & 0x20) != 0;
    const bool hasPool2 = (bits & 0x40) != 0;
    m_bHouseNumbers = (bits & 0x80) != 0;
    if (count == 1) {
        uint16_t wide = 0;
        if (in.ReadUInt16(wide) != 0) {
            return fail();
        }
        count = wide;
    }
    // The count still includes marker pairs at this stage, so this one check covers all pair reads
    // below.
    if (in.Remaining() < 2 * static_cast<size_t>(count)) {
        return fail();
    }
    const uint8_t* pairs = m_pBegin + in.Offset();
    in.Skip(2 * static_cast<uint64_t>(count));
    // A marker pair may stand before the first point and another behind the last. The pair (255,
    // 0x85) gives marker 5 with the flag set.
    if (count > 0 && pairs[0] == kMarkerColumn) {
        m_startMarker = static_cast<uint8_t>(pairs[1] & kMarkerValueMask);
        m_bStartFlag = (pairs[1] >> 7) != 0;
        pairs += 2;
        --count;
    }
    if (count > 0 && pairs[2 * count - 2] == kMarkerColumn) {
        m_endMarker = static_cast<uint8_t>(pairs[2 * count - 1] & kMarkerValueMask);
        m_bEndFlag = (pairs[2 * count - 1] >> 7) != 0;
        --count;
    }
    // Tested after the markers are taken off, because they use no slot in m_points.
    if (count > kMaxPoints) {
        return fail();
    }
    for (int32_t i = 0; i < 2 * count; ++i) {
        m_points[i] = pairs[i];
    }
    m_nPoints = count;
    if (count > 0) {
        // An end inside the tile always has its flag set, whatever a marker said. An end on the
        // border keeps the marker's flag, or false without a marker.
        if (InsideTile(m_points[0], m_points[1])) {
            m_bStartFlag = true;
        }
        if (InsideTile(m_points[2 * count - 2], m_points[2 * count - 1])) {
            m_bEndFlag = true;
        }
    }
    if (hasName) {
        const uint8_t* field = m_pBegin + in.Offset();
        uint32_t word = 0;
        if (in.ReadUInt32(word) != 0) {
            return fail();
        }
        m_nName = static_cast<int32_t>(word & kNameOffsetMask);
        // Bits 25 to 31 become m_flags[0] to m_flags[6].
        for (int32_t i = 0; i < 7; ++i) {
            m_flags[i] = static_cast<uint8_t>((word >> (25 + i)) & 1);
        }
        MapNameWord(field, word, mapper);
    }
    if (hasPool2) {
        const uint8_t* field = m_pBegin + in.Offset();
        uint16_t offset = 0;
        if (in.ReadUInt16(offset) != 0) {
            return fail();
        }
        m_nPool2Offset = offset;
        // This offset belongs to the second pool and is 16 bits wide, so it has its own mapper and
        // a two-byte write.
        if (mapper2 != nullptr) {
            m_rewrite.Write(field, mapper2->Map(offset), 2);
        }
    }
    if (m_bHouseNumbers) {
        uint8_t g = 0;
        if (in.ReadByte(g) != 0) {
            return fail();
        }
        // The byte packs the length in 6 bits, then the parity flag, then the two-sides flag. 0xC4
        // means two sides with parity and four one-byte numbers; 0x04 means one side with two
        // 16-bit numbers.
        const size_t length = g & 0x3F;
        m_parity = static_cast<uint8_t>((g >> 6) & 1);
        const bool twoSides = (g & 0x80) != 0;
        m_houseLength = static_cast<uint8_t>(length);
        if (in.Remaining() < length) {
            return fail();
        }
        const std::span<const uint8_t> block(m_pBegin + in.Offset(), length);
        if (!twoSides && length == 2) {
            m_a1 = block[0];
            m_a2 = block[1];
        } else if (!twoSides && length == 4) {
            m_a1 = Read16(block, 0);
            m_a2 = Read16(block, 2);
        } else if (twoSides && length == 4) {
            m_a1 = block[0];
            m_a2 = block[1];
            m_b1 = block[2];
            m_b2 = block[3];
        } else if (twoSides && length == 8) {
            m_a1 = Read16(block, 0);
            m_a2 = Read16(block, 2);
            m_b1 = Read16(block, 4);
            m_b2 = Read16(block, 6);
        }
        // The whole block is skipped even when its length matched no known form, so the extended
        // part is still read from the right place.
        in.Skip(length);
    }
    if (hasExtended) {
        uint8_t e = 0;
        if (in.ReadByte(e) != 0) {
            return fail();
        }
        uint32_t value = 0;
        // The optional fields follow in the order of these tests, so the order cannot change. Both
        // offsets take the full 32 bits, without flag bits.
        if ((e & 0x40) != 0) {
            if (in.ReadUInt32(value) != 0) {
                return fail();
            }
            m_nSubText = static_cast<int32_t>(value);
        }
        if ((e & 0x20) != 0) {
            if (in.ReadUInt32(value) != 0) {
                return fail();
            }
            m_nSecondName = static_cast<int32_t>(value);
        }
        if ((e & 0x10) != 0) {
            uint8_t h = 0;
            if (in.ReadByte(h) != 0) {
                return fail();
            }
            // The block's length is checked before any link is copied.
            if (h > kMaxLinkBlockBytes || in.Remaining() < h) {
                return fail();
            }
            const uint8_t* block = m_pBegin + in.Offset();
            in.Skip(h);
            // One link too many makes the whole record bad, not just the link list.
            if (ReadAddressLinks(block, h) != kOk) {
                return fail();
            }
        }
    }
    if (!m_bHouseNumbers) {
        m_nRanges = 0;
    } else if (m_houseLength == 0) {
        // House numbers announced with an empty block still count as one range, although the
        // numbers read 0.
        m_nRanges = 1;
    } else {
        m_nRanges = (m_a1 != 0 ? 1 : 0) + (m_b1 != 0 ? 1 : 0);
    }
    m_nPos = in.Offset();
    m_nRecordLength = static_cast<int32_t>(m_nPos - start);
    return kOk;
}

int32_t CLineReader_v1::ReadAddressLinks(const uint8_t* begin, size_t length) {
    const std::span<const uint8_t> block(begin, length);
    size_t at = 0;
    // Entries follow one another to the block's end; a rest shorter than an entry word holds
    // no further link.
    while (at + 4 <= length) {
        // Tested before the entry is written, since m_links has a fixed size.
        if (m_nLinks >= kMaxAddressLinks) {
            return kBadTileData;
        }
        const uint32_t word = Read32(block, at);
        AddressLink& link = m_links[m_nLinks];
        // The slots are reused from record to record, so old numbers and street text must be
        // cleared.
        link = AddressLink();
        const int32_t offset = static_cast<int32_t>(word & kNameOffsetMask);
        // The absent value is cut to 25 bits for the comparison because that is all the entry can
        // store, then widened back to kAbsentString.
        link.street = offset == static_cast<int32_t>(kAbsentString & kNameOffsetMask)
                          ? kAbsentString
                          : offset;
        link.parity = static_cast<uint8_t>((word >> 26) & 1);
        // The top 5 bits hold the data length plus the entry's own position, modulo 32. At
        // position 8 a stored 12 gives 4 bytes; at position 36 a stored 8 also gives 4, as the
        // difference wraps.
        const size_t dataLength = ((word >> 27) - at) & 0x1F;
        const size_t data = at + 4;
        const size_t room = length - data;
        if (dataLength == 4 && room >= 4) {
            for (size_t i = 0; i < 4; ++i) {
                link.values[i] = block[data + i];
            }
        } else if (dataLength == 8 && room >= 8) {
            for (size_t i = 0; i < 4; ++i) {
                link.values[i] = Read16(block, data + 2 * i);
            }
        }
        // The step is at least 4 and is cut to the block's rest, so the loop ends and never passes
        // the length.
        at += 4 + (dataLength < room ? dataLength : room);
        if (link.street != kAbsentString) {
            // The text is fetched while the record is read, so the pool must be set before the
            // move.
            link.streetText = PoolText(m_pPool, link.street);
        }
        ++m_nLinks;
    }
    return kOk;
}

// Reads only the end points and the record's length, changing nothing in the reader. It follows
// the same layout as MoveNext, so a change to the record format must be made in both.
bool CLineReader_v1::ScanRecord(size_t at, RawEnds& ends, size_t& next) const {
    RecordBytes in(m_pBegin, m_nSize, at);
    uint8_t head = 0;
    uint8_t bits = 0;
    if (in.ReadByte(head) != 0 || in.ReadByte(bits) != 0) {
        return false;
    }
    size_t count = bits & 0x0F;
    if (count == 1) {
        uint16_t wide = 0;
        if (in.ReadUInt16(wide) != 0) {
            return false;
        }
        count = wide;
    }
    if (in.Remaining() < 2 * count) {
        return false;
    }
    const uint8_t* pairs = m_pBegin + in.Offset();
    in.Skip(2 * count);
    ends = RawEnds();
    size_t first = 0;
    size_t n = count;
    if (n > 0 && pairs[0] == kMarkerColumn) {
        ends.startMarker = pairs[1] & kMarkerValueMask;
        // The marker pair is passed by moving the first index: 5 pairs with a start marker leave
        // points 1 to 4.
        first = 1;
        --n;
    }
    if (n > 0) {
        size_t last = first + n - 1;
        // A single pair after a start marker is the last point; no end marker is looked for.
        if (n >= 2 && pairs[2 * last] == kMarkerColumn) {
            ends.endMarker = pairs[2 * last + 1] & kMarkerValueMask;
            --last;
        }
        ends.hasPoints = true;
        ends.firstColumn = pairs[2 * first];
        ends.firstRow = pairs[2 * first + 1];
        ends.lastColumn = pairs[2 * last];
        ends.lastRow = pairs[2 * last + 1];
    }
    // The rest of the record is skipped by its header bits and block lengths.
    if ((bits & 0x20) != 0 && in.Skip(4) != 0) {
        return false;
    }
    if ((bits & 0x40) != 0 && in.Skip(2) != 0) {
        // The skipped sizes mirror the reads in MoveNext: 4 bytes for the name word, 2 for the
        // second pool offset, then the blocks by their length bytes.
        return false;
    }
    if ((bits & 0x80) != 0) {
        uint8_t g = 0;
        if (in.ReadByte(g) != 0 || in.Skip(g & 0x3F) != 0) {
            return false;
        }
    }
    if ((bits & 0x10) != 0) {
        uint8_t e = 0;
        if (in.ReadByte(e) != 0) {
            return false;
        }
        if ((e & 0x40) != 0 && in.Skip(4) != 0) {
            return false;
        }
        if ((e & 0x20) != 0 && in.Skip(4) != 0) {
            return false;
        }
        if ((e & 0x10) != 0) {
            uint8_t h = 0;
            if (in.ReadByte(h) != 0 || in.Skip(h) != 0) {
                return false;
            }
        }
    }
    next = in.Offset();
    return true;
}

int32_t CLineReader_v1::FindLine(int32_t column1, int32_t row1, int32_t marker1, int32_t column2,
                                 int32_t row2, int32_t marker2, bool cont) {
    if (m_pBegin == nullptr) {
        return kBadCode;
    }
    auto matches = [](int32_t column, int32_t row, int32_t marker, int32_t wantColumn,
                      int32_t wantRow, int32_t wantMarker) {
        // A wanted marker of -1 accepts any marker; column and row must be equal.
        return column == wantColumn && row == wantRow && (wantMarker == -1 || marker == wantMarker);
    };
    // With the second end given as -1 throughout, a line is found when either of its ends is the
    // first node.
    const bool eitherEnd = column2 == -1 && row2 == -1 && marker2 == -1;
    // A continued search starts behind the current record. Past the end it finds nothing, unlike
    // version 0, which starts over.
    size_t at = cont ? m_nPos : 0;
    while (at < m_nSize) {
        RawEnds ends;
        size_t next = 0;
        // A record that cannot be scanned gives no next position, so the search ends as if nothing
        // had matched.
        if (!ScanRecord(at, ends, next)) {
            break;
        }
        if (ends.hasPoints) {
            const bool startIs1 =
                matches(ends.firstColumn, ends.firstRow, ends.startMarker, column1, row1, marker1);
            const bool endIs1 =
                matches(ends.lastColumn, ends.lastRow, ends.endMarker, column1, row1, marker1);
            bool found = false;
            if (eitherEnd) {
                found = startIs1 || endIs1;
            } else {
                // Both directions are tried: a line stored from A to B is found for A, B and for
                // B, A.
                found = (startIs1 && matches(ends.lastColumn, ends.lastRow, ends.endMarker, column2,
                                             row2, marker2)) ||
                        (endIs1 && matches(ends.firstColumn, ends.firstRow, ends.startMarker,
                                           column2, row2, marker2));
            }
            if (found) {
                // Stepping back to the record's start lets MoveNext decode it in full, so the
                // getters work and the position ends up behind it.
                m_nPos = at;
                return MoveNext(nullptr, nullptr);
            }
        }
        at = next;
    }
    m_nPos = m_nSize + 1;
    return kBadCode;
}

int32_t CLineReader_v1::GetParityFlag(uint8_t& flag) const {
    flag = m_nCurrentLink != 0 ? m_links[m_nCurrentLink - 1].parity : m_parity;
    return kOk;
}

int32_t CLineReader_v1::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    bool found = false;
    const Utf8String whole =
        MultiLanguageString(GetStoredName()).GetText(language, found, languageOut);
    // Version 1 names may carry more text after '[' or a control byte; only the part before it is
    // returned.
    text = Utf8String::FromUtf8(CutAtBracketOrBelow(whole.CStr(), kNameCut).c_str());
    languageOut = ReportLanguage(languageOut);
    return kOk;
}

int32_t CLineReader_v1::GetNameForEntry(Utf8String& text, int32_t language, int32_t entry,
                                        int32_t& languageOut) {
    bool found = false;
    if (m_nCurrentLink != 0) {
        const AddressLink& link = m_links[m_nCurrentLink - 1];
        // Links count from 1 and their key is one higher, so link 1 asks its street text for key
        // 2.
        text = MultiLanguageString(Utf8String::FromUtf8(link.streetText.c_str()))
                   .GetKeyedText(language, m_nCurrentLink + 1, found, languageOut);
    } else {
        // Entries are grouped by range: with two ranges, entries 0 and 1 use key 1, and 2 and 3
        // use key 2. No ranges gives key 1 and avoids a division by zero.
        const int32_t key = m_nRanges == 0 ? 1 : entry / m_nRanges + 1;
        text = MultiLanguageString(GetStoredName()).GetKeyedText(language, key, found, languageOut);
    }
    languageOut = ReportLanguage(languageOut);
    return kOk;
}

int32_t CLineReader_v1::GetNameByIndexForEntry(int32_t index, Utf8String& text, int32_t entry,
                                               int32_t& languageOut) {
    // The same text and key as GetNameForEntry: a selected link names its own street.
    int32_t result = kOk;
    if (m_nCurrentLink != 0) {
        const AddressLink& link = m_links[m_nCurrentLink - 1];
        result = MultiLanguageString(Utf8String::FromUtf8(link.streetText.c_str()))
                     .GetKeyedTextByIndex(index, m_nCurrentLink + 1, text, languageOut);
    } else {
        const int32_t key = m_nRanges == 0 ? 1 : entry / m_nRanges + 1;
        result =
            MultiLanguageString(GetStoredName()).GetKeyedTextByIndex(index, key, text, languageOut);
    }
    languageOut = ReportLanguage(languageOut);
    return result;
}

int32_t CLineReader_v1::GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) {
    const int32_t result =
        MultiLanguageString(GetStoredName()).GetTextByIndex(index, text, languageOut);
    languageOut = ReportLanguage(languageOut);
    return result;
}

Utf8String CLineReader_v1::GetSecondPoolText() {
    return Utf8String::FromUtf8(PoolText(m_pPool2, m_nPool2Offset).c_str());
}

Utf8String CLineReader_v1::GetSecondName() {
    // Offset 0 means no second name here, although PoolText would accept it.
    if (m_nSecondName <= 0) {
        return Utf8String();
    }
    return Utf8String::FromUtf8(PoolText(m_pPool, m_nSecondName).c_str());
}

int32_t CLineReader_v1::GetSubTexts(int32_t kind, Utf8String& text) {
    // Each kind has its own buffer: kind 0 uses the first and every other kind the second.
    std::string& buffer = m_subTexts[kind == 0 ? 0 : 1];
    buffer.clear();
    if (m_nSubText > 0) {
        const std::string source = PoolText(m_pPool, m_nSubText);
        size_t i = 0;
        while (i < source.size()) {
            const uint8_t byte = static_cast<uint8_t>(source[i]);
            // Bytes 22 and 20 open a text of kind 0, byte 21 one of the other kind. From 22 "A" 21
            // "B" 20 "C", kind 0 gives "A#C" and kind 1 gives "B".
            const bool marker = kind == 0 ? (byte == 22 || byte == 20) : byte == 21;
            ++i;
            if (!marker) {
                continue;
            }
            size_t runEnd = i;
            while (runEnd < source.size() && static_cast<uint8_t>(source[runEnd]) >= kNameCut) {
                ++runEnd;
            }
            if (!buffer.empty()) {
                buffer += '#';
            }
            buffer.append(source, i, runEnd - i);
            // The byte that ended the run is looked at again, since it may itself open the next
            // text.
            i = runEnd;
        }
        if (buffer.size() > kSubTextCapacity) {
            buffer.resize(kSubTextCapacity);
        }
    }
    text = Utf8String::FromUtf8(buffer.c_str());
    return kOk;
}

int32_t CLineReader_v1::GetAddressLinkValues(int32_t k, int32_t values[4], Utf8String& street,
                                             uint8_t& parity) {
    // Links are numbered from 1. A number out of range leaves the outputs untouched, where version
    // 0 clears them.
    if (k < 1 || k > m_nLinks) {
        return kBadCode;
    }
    const AddressLink& link = m_links[k - 1];
    for (int32_t i = 0; i < 4; ++i) {
        values[i] = link.values[i];
    }
    street = Utf8String::FromUtf8(link.streetText.c_str());
    parity = link.parity;
    return kOk;
}

int32_t CLineReader_v1::SetAddressLink(int32_t k) {
    if (k < 1 || k > m_nLinks) {
        return kBadCode;
    }
    // From here on, the names by entry, parity, house numbers and link records come from this
    // link. Zero is refused above; reading another record clears the choice.
    m_nCurrentLink = k;
    return kOk;
}

int32_t CLineReader_v1::GetHouseNumbers(int32_t& a1, int32_t& a2, int32_t& b1, int32_t& b2) const {
    if (m_nCurrentLink != 0) {
        const AddressLink& link = m_links[m_nCurrentLink - 1];
        a1 = link.values[0];
        a2 = link.values[1];
        b1 = link.values[2];
        b2 = link.values[3];
        return kOk;
    }
    return CLineReaderCommon::GetHouseNumbers(a1, a2, b1, b2);
}

int32_t CLineReader_v1::GetAddressLink(const uint8_t*& record, int32_t index) {
    // Without a selected link, the record's own house numbers are used.
    if (m_nCurrentLink == 0) {
        return CLineReaderCommon::GetAddressLink(record, index);
    }
    if (m_nCurrentLink > m_nLinks) {
        return kBadCode;
    }
    const AddressLink& link = m_links[m_nCurrentLink - 1];
    // Index 1 takes the first two values as side 1 and index 0 the last two as side 0, the same
    // sides as in the base class.
    if (index == 1) {
        FillLinkRecord(link.values[0], link.values[1], link.parity, 1);
    } else if (index == 0) {
        FillLinkRecord(link.values[2], link.values[3], link.parity, 0);
    } else {
        // Any other index succeeds with a record that holds only the two marker bytes.
        std::memset(m_linkRecord, 0, sizeof(m_linkRecord));
        m_linkRecord[42] = kLinkMarkerByte;
        m_linkRecord[43] = kLinkMarkerByte;
    }
    record = m_linkRecord;
    return kOk;
}

// Takes both end nodes from the reader's current record, so a successful move must come first.
// With a single point, both nodes get the same position and differ only in their markers.
int32_t GetLineEndNodes(const CLineReader& reader, XYNOffset& first, XYNOffset& last) {
    const int32_t count = reader.GetPointCount();
    const int32_t* points = reader.GetPoints();
    if (count <= 0 || points == nullptr) {
        return geoerr::Unknown;
    }
    first.Set(static_cast<uint8_t>(points[0]), static_cast<uint8_t>(points[1]),
              reader.GetStartMarker());
    // Points are stored as column and row in turn: with 3 points, the last one is at indexes 4 and
    // 5.
    last.Set(static_cast<uint8_t>(points[ptrdiff_t{2} * (count - 1)]),
             static_cast<uint8_t>(points[2 * (count - 1) + 1]), reader.GetEndMarker());
    return 0;
}
