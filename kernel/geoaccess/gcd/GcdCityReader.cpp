/*
 * Steps through the packed records of one tile, decoding a record header and then its postcode
 * entries, with one MoveNext per step. The getters answer for the current step from the fields the
 * last move left behind, and texts are looked up in the string pool by offset. The record version
 * decides the layout and whether the header is a step of its own. The same stepping code also
 * serves to rewrite string offsets into a copy when a mapper is passed. SetTileData comes first
 * and MoveFirst before any reading; damaged data ends the walk.
 */
#include "kernel/geoaccess/gcd/GcdCityReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/gcd/GcdReaderSupport.h"

#include <algorithm>

using namespace tilerecord;
using namespace gcdread;

namespace {

// Flag bits that stand for an optional string, in the order their words are stored. Bit 3 is not
// listed, so it never selects a string.
constexpr int32_t kStringBits[] = {0, 1, 2, 4, 5, 6, 7};
constexpr uint8_t kCountContinues = 255;
constexpr uint8_t kOtherTile = 255;
// A string word of 4 bytes and a key byte.
constexpr size_t kEntryBytes = 5;
constexpr uint8_t kSingleEntry = 1;
constexpr uint8_t kCountedEntries = 2;

// The top two bits of a string word: 0x80000010 gives mode 2.
uint8_t ModeOf(uint32_t word) {
    return static_cast<uint8_t>(word >> 30);
}

int32_t OffsetOf(uint32_t word) {
    return static_cast<int32_t>(word & CGcdCityReaderImpl::kOffsetMask);
}

} // namespace

// A null or reversed range counts as an empty tile. The position is set past the end, so MoveNext
// reports the end of the tile until MoveFirst is called.
void CGcdCityReaderImpl::SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                                     int16_t row) {
    m_pBegin = begin;
    m_size = begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0;
    m_pos = m_size + 1;
    m_column = column;
    m_row = row;
    m_nEntriesLeft = 0;
}

int32_t CGcdCityReaderImpl::MoveFirst() {
    m_pos = 0;
    m_nEntriesLeft = 0;
    m_target = RewriteTarget();
    return MoveNext(nullptr);
}

// The record's own point; in later versions an entry may replace it with one of its own.
void CGcdCityReaderImpl::ResetPosition() {
    m_gridX = GridCoordinate(m_column, m_x);
    m_gridY = GridCoordinate(m_row, m_y);
}

// Bad data parks the reader past the end, since the start of the next record is unknown. A record
// of another type gives kBadCode but has been read in full, so the next move carries on behind it.
int32_t CGcdCityReaderImpl::Finish(int32_t result) {
    if (result == kBadTileData) {
        m_pos = m_size + 1;
        m_nEntriesLeft = 0;
        return result;
    }
    return m_type != kCityType ? kBadCode : kOk;
}

// With entries still owed it reads the next one, otherwise a new header. Below version 2 the
// header is a step of its own, so a record with 3 entries takes 4 moves. From version 2 the header
// move also runs the first EntryStep.
int32_t CGcdCityReaderImpl::MoveNext(IStringOffsetMapper* mapper) {
    m_gridX = m_gridY = 0;
    m_bKeyValid = false;
    if (m_pos >= m_size) {
        // The tile ending while the record still owes postcode entries is a cut record, not
        // the tile's clean end.
        const bool cut = m_pos == m_size && m_nEntriesLeft > 0;
        // One past the end marks the walk as finished, so a cut record is reported once and
        // further calls give kEndOfTile.
        m_pos = m_size + 1;
        m_nEntriesLeft = 0;
        return cut ? kBadTileData : kEndOfTile;
    }
    if (m_nEntriesLeft == 0) {
        const int32_t result = ReadHeader(mapper);
        if (result != kOk) {
            return Finish(result);
        }
        ResetPosition();
        if (m_nVersion < 2) {
            MainPostcodeFromHeader();
            return Finish(kOk);
        }
    }
    return Finish(EntryStep(mapper));
}

// Clears what the previous record left, then reads the fields in stored order. Each read is
// preceded by a length check, because the tile may end anywhere. On success the position is at the
// first postcode entry, or at the next record if there is none.
int32_t CGcdCityReaderImpl::ReadHeader(IStringOffsetMapper* mapper) {
    m_nName = kAbsentString;
    m_nPostcode = kAbsentString;
    m_strings.fill(kAbsentString);
    m_nPairs = 0;
    m_flags = 0;
    m_postcodeMode = 0;
    m_mainPostcode.clear();
    m_bMainLoaded = false;
    m_bFirstStepDone = false;
    FieldReader in(m_pBegin, m_size, m_pos);
    if (!in.Has(4)) {
        return kBadTileData;
    }
    m_x = in.U8();
    m_y = in.U8();
    m_type = in.U8();
    const uint8_t levelByte = in.U8();
    m_level = ReportedLevel(static_cast<uint8_t>(levelByte >> 4), m_bCompat);
    m_valueC = levelByte & 0x0F;
    if (m_nVersion < 2) {
        if (!in.Has(8)) {
            return kBadTileData;
        }
        ReadByteReference(in, m_column, m_row, true, m_parent);
        ReadByteReference(in, m_column, m_row, true, m_second);
    } else {
        // From version 2 the references vary in length; 0 bytes used means the code could not be
        // read, and then nothing after it could be located.
        for (RecordReference* reference : {&m_parent, &m_second}) {
            const size_t used =
                DecodeReferenceCode(in.Here(), in.End(), m_column, m_row, *reference);
            if (used == 0) {
                return kBadTileData;
            }
            in.Skip(used);
        }
    }
    // Key byte, the byte of two half-byte values and the pair count, plus the flags byte from
    // version 1.
    const size_t fixedBytes = m_nVersion >= 1 ? 4 : 3;
    if (!in.Has(fixedBytes)) {
        return kBadTileData;
    }
    // Entries overwrite m_keyByte later; m_headerKey keeps the header's value.
    m_headerKey = m_keyByte = in.U8();
    const uint8_t gh = in.U8();
    m_valueG = static_cast<uint8_t>(gh >> 4);
    m_valueH = gh & 0x0F;
    if (m_nVersion >= 1) {
        m_flags = in.U8();
    }
    const int32_t pairs = in.U8();
    // Each pair takes 6 bytes, the 4-byte value before the 2-byte key. All of them are checked at
    // once, so the loop needs no test.
    if (!in.Has(6 * static_cast<size_t>(pairs))) {
        return kBadTileData;
    }
    for (int32_t i = 0; i < pairs; ++i) {
        m_pairs[static_cast<size_t>(i)].value = in.U32();
        m_pairs[static_cast<size_t>(i)].key = in.U16();
    }
    m_nPairs = pairs;
    const bool rewrite = mapper != nullptr && m_nVersion >= 2;
    if (!in.Has(4)) {
        return kBadTileData;
    }
    const uint8_t* nameField = in.Here();
    const uint32_t nameWord = in.U32();
    m_nName = OffsetOf(nameWord);
    m_postcodeMode = ModeOf(nameWord);
    if (rewrite) {
        // Only the offset is exchanged; the mode bits above it must survive, as they say how many
        // entries follow.
        m_target.Write(nameField,
                       (nameWord & ~kOffsetMask) |
                           (static_cast<uint32_t>(mapper->Map(m_nName)) & kOffsetMask),
                       4);
    }
    // Takes the field's address before the read moves on, since the rewrite needs it. The caller
    // checks for the 4 bytes. These words carry no mode bits.
    auto readString = [&](int32_t& offset) {
        const uint8_t* field = in.Here();
        offset = static_cast<int32_t>(in.U32());
        if (rewrite) {
            m_target.Write(field, static_cast<uint32_t>(mapper->Map(offset)), 4);
        }
    };
    // Version 2 stores one word for all flagged strings, the other versions from 1 on store one
    // word per flag. Flags 0x05 thus read one word for strings 0 and 2 here, and two words in the
    // branch below.
    if (m_nVersion == 2) {
        if (m_flags != 0) {
            if (!in.Has(4)) {
                return kBadTileData;
            }
            int32_t shared = kAbsentString;
            readString(shared);
            for (int32_t bit : kStringBits) {
                if ((m_flags & (1u << bit)) != 0) {
                    m_strings[static_cast<size_t>(bit)] = shared;
                }
            }
        }
    } else if (m_nVersion >= 1) {
        for (int32_t bit : kStringBits) {
            if ((m_flags & (1u << bit)) == 0) {
                continue;
            }
            if (!in.Has(4)) {
                return kBadTileData;
            }
            readString(m_strings[static_cast<size_t>(bit)]);
        }
    }
    if (m_postcodeMode == kSingleEntry) {
        m_nEntriesLeft = 1;
    } else if (m_postcodeMode == kCountedEntries) {
        int32_t count = 0;
        // The count is a sum of bytes that goes on after each 255: 255, 10 means 265, and 255, 0
        // means exactly 255.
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
        m_nEntriesLeft = count;
    } else {
        m_nEntriesLeft = 0;
    }
    return kOk;
}

void CGcdCityReaderImpl::MainPostcodeFromHeader() {
    // Only the record's own entries count: with no entry (mode 2, count 0) there is no main
    // postcode, and with one entry the bytes after it belong to the next record and hide
    // nothing.
    if (m_nEntriesLeft <= 0) {
        return;
    }
    FieldReader in(m_pBegin, m_size, m_pos);
    if (!in.Has(4)) {
        return;
    }
    // Only peeks, so the entries are still there for the moves that follow.
    const uint32_t first = in.Peek32();
    m_mainPostcode = PoolText(m_pPool, OffsetOf(first));
    m_bMainLoaded = true;
    if (m_postcodeMode != kCountedEntries) {
        return;
    }
    // The second word lies five bytes on; when the tile ends before it, its mode counts 0.
    size_t wild = ModeOf(first);
    if (m_nEntriesLeft >= 2 && in.Has(kEntryBytes + 4)) {
        wild += ModeOf(in.Peek32(kEntryBytes));
    }
    // The modes of the first two words add up to the number of trailing characters to hide: modes
    // 1 and 2 turn "12345" into "12***". A text no longer than that becomes all stars.
    if (wild != 0) {
        const size_t keep = m_mainPostcode.size() > wild ? m_mainPostcode.size() - wild : 0;
        m_mainPostcode.replace(keep, std::string::npos, m_mainPostcode.size() - keep, '*');
    }
}

// Handles one postcode entry. Below version 2 each call takes 5 bytes and yields a postcode. From
// version 2 the first call of a record yields none; it only supplies the main postcode, and the
// calls after it each take one entry.
int32_t CGcdCityReaderImpl::EntryStep(IStringOffsetMapper* mapper) {
    if (m_nEntriesLeft <= 0) {
        return kOk;
    }
    ResetPosition();
    m_nPostcode = kAbsentString;
    FieldReader in(m_pBegin, m_size, m_pos);
    if (m_nVersion < 2) {
        if (!in.Has(kEntryBytes)) {
            return kBadTileData;
        }
        m_nPostcode = OffsetOf(in.U32());
        m_keyByte = in.U8();
        --m_nEntriesLeft;
        return kOk;
    }
    if (!in.Has(4)) {
        return kBadTileData;
    }
    const uint32_t word = in.Peek32();
    const int32_t offset = OffsetOf(word);
    const uint8_t mode = ModeOf(word);
    if (mapper != nullptr) {
        // The first call may leave the word in place, and then the next call maps and writes it a
        // second time.
        m_target.Write(
            in.Here(),
            (word & ~kOffsetMask) | (static_cast<uint32_t>(mapper->Map(offset)) & kOffsetMask), 4);
    }
    if (!m_bMainLoaded) {
        m_mainPostcode = PoolText(m_pPool, offset);
        m_bMainLoaded = true;
    }
    // On the first call only a word of mode 1 is consumed, for its key byte, and it is not counted
    // as an entry. Any other first word stays unread and comes back on the next call as the first
    // real entry.
    if (mode == kSingleEntry || m_bFirstStepDone) {
        if (!in.Has(kEntryBytes)) {
            return kBadTileData;
        }
        in.Skip(4);
        m_keyByte = in.U8();
        if (m_nVersion >= 3 && mode != kSingleEntry) {
            if (!in.Has(1)) {
                return kBadTileData;
            }
            const uint8_t g = in.U8();
            // 255 announces a full position: a tile number with the column in the high and the row
            // in the low 16 bits, then x and y. Any other value is itself the x offset in the
            // record's own tile, followed by y.
            if (g == kOtherTile) {
                if (!in.Has(6)) {
                    return kBadTileData;
                }
                const uint32_t tile = in.U32();
                const uint8_t x = in.U8();
                const uint8_t y = in.U8();
                m_gridX = GridCoordinate(static_cast<int16_t>(tile >> 16), x);
                m_gridY = GridCoordinate(static_cast<int16_t>(tile & 0xFFFF), y);
            } else {
                if (!in.Has(1)) {
                    return kBadTileData;
                }
                m_gridX = GridCoordinate(m_column, g);
                m_gridY = GridCoordinate(m_row, in.U8());
            }
        }
        if (m_bFirstStepDone) {
            --m_nEntriesLeft;
            m_nPostcode = offset;
        }
    }
    m_bFirstStepDone = true;
    return kOk;
}

// Computed on the first request after a move and kept until the next one, since a move can change
// the name, the postcode and the key byte.
uint32_t CGcdCityReaderImpl::GetKey() {
    if (!m_bKeyValid) {
        const std::string name = PoolText(m_pPool, m_nName);
        const uint32_t hash = NameHash(name.c_str());
        if (m_nPostcode == kAbsentString) {
            // Without a postcode the low 16 bits are 0: key byte 2 and name hash 0x34 give
            // 0x02340000. With a postcode hash of 0x56 the other branch gives 0x02340056.
            m_key = (hash + uint32_t{m_keyByte} * 256) * 65536u;
        } else {
            const std::string postcode = PoolText(m_pPool, m_nPostcode);
            m_key = uint32_t{m_keyByte} << 24 | hash << 16 | PostcodeHash(postcode.c_str());
        }
        m_bKeyValid = true;
    }
    return m_key;
}

int32_t CGcdCityReaderImpl::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    return TextOf(m_pPool, m_nName, language, text, languageOut);
}

int32_t CGcdCityReaderImpl::GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) {
    return TextByIndexOf(m_pPool, m_nName, index, text, languageOut);
}

// The postcode of the current entry, not of the record; it is set only on the steps that take a
// counted entry.
int32_t CGcdCityReaderImpl::GetPostcode(Utf8String& text) {
    text = Utf8String::FromUtf8(PoolText(m_pPool, m_nPostcode).c_str());
    return kOk;
}

int32_t CGcdCityReaderImpl::GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const {
    return FirstPairValue(m_pairs, m_nPairs, key, value, keyOut);
}

// The helper is built for each call from the current record's version, flags and offsets, so its
// answer changes with every new header.
int32_t CGcdCityReaderImpl::GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                                           int32_t& languageOut) {
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .FurtherName(which, language, text, languageOut);
}

int32_t CGcdCityReaderImpl::GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                                  int32_t& languageOut) {
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .FurtherNameByIndex(which, index, text, languageOut);
}

int32_t CGcdCityReaderImpl::GetAlias(int32_t type, int32_t language, Utf8String& text,
                                     int32_t& languageOut) {
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .Alias(type, language, text, languageOut);
}

// Empty for a record without entries. It stays the same through all entry steps of a record.
int32_t CGcdCityReaderImpl::GetMainPostcode(Utf8String& text) {
    text = Utf8String::FromUtf8(m_mainPostcode.c_str());
    return kOk;
}

// Walks the whole tile with the mapper; records of another type are mapped too, as kBadCode does
// not stop the loop. Below version 2 nothing is written. The walk uses up the reader's position,
// so MoveFirst is needed before reading again.
int32_t CGcdCityReaderImpl::RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                                 IStringOffsetMapper& mapper) {
    if (m_nVersion < 2) {
        return kOk;
    }
    m_pos = 0;
    m_nEntriesLeft = 0;
    m_target = RewriteTarget(m_pBegin, destination, destinationEnd);
    while (!IsEOF()) {
        MoveNext(&mapper);
    }
    // Drops the destination, so that the reader keeps no pointer into the caller's buffer.
    m_target = RewriteTarget();
    return kOk;
}
