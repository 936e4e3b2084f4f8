/*
 * Steps through the region records and the global region records of a ".gcd" tile and hands out
 * their fields, texts and codes. Both readers keep one byte position into borrowed tile bytes, and
 * MoveNext decodes the record there into members that the getters then answer from. Names are held
 * as string pool offsets and looked up when a getter asks for them. The same MoveNext also serves
 * RewriteStringOffsets: given a mapper, it writes the mapped offsets to a destination buffer while
 * it reads, so a rewrite pass moves the reader off its current record.
 */
#include "kernel/geoaccess/gcd/GcdRegionReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/bytes/LittleEndian.h"
#include "kernel/geoaccess/gcd/GcdReaderSupport.h"

#include <algorithm>
#include <cstring>
#include <span>

using namespace tilerecord;
using namespace gcdread;

namespace {

// Divides the code text of a global region record into its codes.
constexpr uint8_t kCodeSeparator = 7;
// The flag bits that carry a string after the name, in the order they are stored.
constexpr int32_t kStringBits[] = {0, 1, 2, 4, 5, 6, 7};

} // namespace

// Region reader ------------------------------------------------------------------------------

void CGcdRegionReaderImpl::SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                                       int16_t row) {
    m_pBegin = begin;
    // Null or reversed bounds give an empty tile, on which every move answers kEndOfTile.
    m_size = begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0;
    // Binding reads nothing: the position starts past the end, so MoveNext answers kEndOfTile
    // until MoveFirst has been called.
    m_pos = m_size + 1;
    m_column = column;
    m_row = row;
}

int32_t CGcdRegionReaderImpl::MoveFirst() {
    m_pos = 0;
    m_target = RewriteTarget();
    return MoveNext(nullptr);
}

// Ends the reading after a malformed record, whose length is unknown, so no next record can be
// found. The position goes to m_size + 1 because m_size itself is where it stands while the last
// record is still current.
int32_t CGcdRegionReaderImpl::Fail(int32_t code) {
    m_pos = m_size + 1;
    return code;
}

int32_t CGcdRegionReaderImpl::MoveNext(IStringOffsetMapper* mapper) {
    if (m_pos >= m_size) {
        m_pos = m_size + 1;
        return kEndOfTile;
    }
    // Cleared before any field is read, so that a short record or one without optional strings
    // does not show the strings, pairs or key of the record before it.
    m_nName = kAbsentString;
    m_strings.fill(kAbsentString);
    m_bKeyValid = false;
    m_nPairs = 0;
    m_flags = 0;
    FieldReader in(m_pBegin, m_size, m_pos);
    if (!in.Has(4)) {
        return Fail(kBadTileData);
    }
    m_x = in.U8();
    m_y = in.U8();
    m_type = in.U8();
    const uint8_t levelByte = in.U8();
    // One byte holds two values: 0x35 passes 3 to ReportedLevel and leaves 5 for m_valueC.
    m_level = ReportedLevel(static_cast<uint8_t>(levelByte >> 4), m_bCompat);
    m_valueC = levelByte & 0x0F;
    if (m_nVersion < 2) {
        if (!in.Has(8)) {
            return Fail(kBadTileData);
        }
        // A none parent still carries information in its slot: dx -128 with dy 2 gives slot 130,
        // while a none own reference gives slot 0. Each reference takes 4 bytes, hence the check
        // for 8.
        ReadByteReference(in, m_column, m_row, true, m_parent);
        ReadByteReference(in, m_column, m_row, false, m_own);
    } else {
        for (RecordReference* reference : {&m_parent, &m_own}) {
            // The code form varies in length, so the own reference can be found only by decoding
            // the parent first.
            const size_t used =
                DecodeReferenceCode(in.Here(), in.End(), m_column, m_row, *reference);
            if (used == 0) {
                return Fail(kBadTileData);
            }
            in.Skip(used);
        }
        // The parent is dropped after the loop rather than skipped, since its bytes have to be
        // consumed in any case.
        if (m_type <= kTopLevelType) {
            m_parent = RecordReference();
        }
    }
    // Key byte and pair count, with the flag byte between them from version 1 on.
    const size_t keyBytes = m_nVersion >= 1 ? 3 : 2;
    if (!in.Has(keyBytes)) {
        return Fail(kBadTileData);
    }
    m_keyByte = in.U8();
    if (m_nVersion >= 1) {
        m_flags = in.U8();
    }
    const int32_t pairs = in.U8();
    if (!in.Has(6 * static_cast<size_t>(pairs))) {
        return Fail(kBadTileData);
    }
    for (int32_t i = 0; i < pairs; ++i) {
        m_pairs[static_cast<size_t>(i)].value = in.U32();
        m_pairs[static_cast<size_t>(i)].key = in.U16();
    }
    // Set once the pairs are filled; a record that fails earlier reports none.
    m_nPairs = pairs;
    auto readString = [&](int32_t& offset) {
        // The address has to be taken before U32 moves the position, as Write needs the field's
        // place in the source. The member keeps the unmapped offset, so texts still come from the
        // present pool.
        const uint8_t* field = in.Here();
        offset = static_cast<int32_t>(in.U32());
        if (mapper != nullptr && m_nVersion >= 2) {
            m_target.Write(field, static_cast<uint32_t>(mapper->Map(offset)), 4);
        }
    };
    if (!in.Has(4)) {
        return Fail(kBadTileData);
    }
    readString(m_nName);
    if (m_nVersion >= 1) {
        // Offsets are stored for set bits alone, without gaps: flags 0x11 mean 8 more bytes, for
        // bits 0 and 4. A set bit 3 consumes nothing.
        for (int32_t bit : kStringBits) {
            if ((m_flags & (1u << bit)) == 0) {
                continue;
            }
            if (!in.Has(4)) {
                return Fail(kBadTileData);
            }
            readString(m_strings[static_cast<size_t>(bit)]);
        }
    }
    // A city record is reported as kBadCode although it was read in full; the position is already
    // behind it and the next MoveNext carries on.
    return m_type == kCityType ? kBadCode : kOk;
}

// Computed on first request and kept until MoveNext clears m_bKeyValid, which saves the pool
// lookup for records whose key is not wanted. The low 16 bits of the sum end up in the upper half:
// hash 0x0012 with key byte 3 gives 0x03120000, and higher bits of the sum fall away.
uint32_t CGcdRegionReaderImpl::GetKey() {
    if (!m_bKeyValid) {
        const std::string name = PoolText(m_pPool, m_nName);
        const uint32_t hash = NameHash(name.c_str());
        m_key = (hash + uint32_t{m_keyByte} * 256) * 65536u;
        m_bKeyValid = true;
    }
    return m_key;
}

int32_t CGcdRegionReaderImpl::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    return TextOf(m_pPool, m_nName, language, text, languageOut);
}

int32_t CGcdRegionReaderImpl::GetNameByIndex(int32_t index, Utf8String& text,
                                             int32_t& languageOut) {
    return TextByIndexOf(m_pPool, m_nName, index, text, languageOut);
}

// Without a pair for the key the first pair answers, so callers compare keyOut with key. A record
// with no pairs gives value 0 and leaves keyOut untouched.
int32_t CGcdRegionReaderImpl::GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const {
    return FirstPairValue(m_pairs, m_nPairs, key, value, keyOut);
}

int32_t CGcdRegionReaderImpl::GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                                             int32_t& languageOut) {
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .FurtherName(which, language, text, languageOut);
}

int32_t CGcdRegionReaderImpl::GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                                    int32_t& languageOut) {
    // The flags are not consulted here; a missing name shows as kEndOfTile through the
    // kAbsentString that MoveNext filled in.
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .FurtherNameByIndex(which, index, text, languageOut);
}

int32_t CGcdRegionReaderImpl::GetAlias(int32_t type, int32_t language, Utf8String& text,
                                       int32_t& languageOut) {
    return OptionalStrings(m_pPool, m_nVersion, m_flags, m_strings)
        .Alias(type, language, text, languageOut);
}

int32_t CGcdRegionReaderImpl::RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                                   IStringOffsetMapper& mapper) {
    if (m_nVersion < 2) {
        return kOk;
    }
    m_pos = 0;
    m_target = RewriteTarget(m_pBegin, destination, destinationEnd);
    // Results are not looked at, so the kBadCode of a city record does not stop the pass. Call
    // MoveFirst afterwards to read again.
    while (!IsEOF()) {
        MoveNext(&mapper);
    }
    m_target = RewriteTarget();
    return kOk;
}

// Global region reader -----------------------------------------------------------------------

int32_t CGcdGlobalRegionReaderImpl::SetTileData(const uint8_t* begin, const uint8_t* end) {
    m_pBegin = begin;
    m_size = begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0;
    m_pos = m_size + 1;
    // Unlike the region reader, binding already reads the first record and returns its result.
    return MoveFirst();
}

int32_t CGcdGlobalRegionReaderImpl::MoveFirst() {
    m_pos = 0;
    m_nCount = 0;
    m_target = RewriteTarget();
    return MoveNext(nullptr);
}

int32_t CGcdGlobalRegionReaderImpl::MoveNext(IStringOffsetMapper* mapper) {
    if (m_pos >= m_size) {
        m_pos = m_size + 1;
        m_nCount = -1;
        return kEndOfTile;
    }
    // One-based number of the current record; -1 once MoveNext finds the end.
    ++m_nCount;
    m_names.fill(kAbsentString);
    for (std::string& code : m_codes) {
        code.clear();
    }
    // The position is below m_size here, so the subtraction cannot wrap.
    if (m_size - m_pos < static_cast<size_t>(kRecordBytes)) {
        m_pos = m_size + 1;
        return kBadTileData;
    }
    const uint8_t* record = m_pBegin + m_pos;
    const std::span<const uint8_t> fields(record, static_cast<size_t>(kRecordBytes));
    // Moved before the codes are examined: a record with an overlong code returns kBadTileData,
    // yet the next call goes on with the record after it. A truncated record ends the reading
    // instead.
    m_pos += kRecordBytes;
    m_valueD = record[4];
    m_valueE = static_cast<int16_t>(littleendian::Read16(fields, 8));
    for (size_t i = 0; i < m_names.size(); ++i) {
        const uint8_t* field = record + 12 + 4 * i;
        m_names[i] = static_cast<int32_t>(littleendian::Read32(fields, 12 + 4 * i));
        if (mapper != nullptr) {
            // The mapper is asked for each name, also when the offset is kAbsentString.
            m_target.Write(field, static_cast<uint32_t>(mapper->Map(m_names[i])), 4);
        }
    }
    m_valueF = static_cast<int16_t>(littleendian::Read16(fields, 24));
    // The code text ends at its first NUL or after its 18 bytes; each code keeps at most its
    // 9 characters, and a longer one makes the record a format error.
    const uint8_t* text = record + 26;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(text, 0, kCodeBytes));
    const uint8_t* textEnd = nul != nullptr ? nul : text + kCodeBytes;
    bool tooLong = false;
    size_t code = 0;
    // The bytes "AB", 7, "CDE", NUL give "AB" as code 0, "CDE" as code 1 and leave the others
    // empty. Two separators in a row leave an empty code between them, and text after the last
    // code's separator is ignored.
    for (const uint8_t* p = text; p < textEnd && code < m_codes.size(); ++p) {
        if (*p == kCodeSeparator) {
            ++code;
        } else if (m_codes[code].size() < kMaxCodeLength) {
            m_codes[code].push_back(static_cast<char>(*p));
        } else {
            // The surplus characters are dropped but the walk continues, so the later codes are
            // still filled.
            tooLong = true;
        }
    }
    return tooLong ? kBadTileData : kOk;
}

int32_t CGcdGlobalRegionReaderImpl::GetName(int32_t which, int32_t language, Utf8String& text,
                                            int32_t& languageOut) {
    if (which < 0 || which >= static_cast<int32_t>(m_names.size())) {
        return kNotSupported;
    }
    return TextOf(m_pPool, m_names[static_cast<size_t>(which)], language, text, languageOut);
}

int32_t CGcdGlobalRegionReaderImpl::GetNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                                   int32_t& languageOut) {
    if (which < 0 || which >= static_cast<int32_t>(m_names.size())) {
        return kNotSupported;
    }
    return TextByIndexOf(m_pPool, m_names[static_cast<size_t>(which)], index, text, languageOut);
}

// Kinds 0 and 1 are stored in swapped order: the text "AB", 7, "CDE" answers "CDE" for kind 0 and
// "AB" for kind 1. The reference is to a member that the next MoveNext overwrites.
const std::string& CGcdGlobalRegionReaderImpl::CodeOfKind(int32_t kind) const {
    static const std::string kEmpty;
    switch (kind) {
    case 0:
        return m_codes[1];
    case 1:
        return m_codes[0];
    case 2:
        return m_codes[2];
    case 3:
        return m_codes[3];
    default:
        return kEmpty;
    }
}

int32_t CGcdGlobalRegionReaderImpl::GetCode(int32_t kind, Utf8String& text,
                                            int32_t& languageOut) const {
    const std::string& code = CodeOfKind(kind);
    // Both outputs are set even when the code is empty and kBadCode is returned.
    text = Utf8String::FromUtf8(code.c_str());
    languageOut = kCodeLanguage;
    return code.empty() ? kBadCode : kOk;
}

int32_t CGcdGlobalRegionReaderImpl::GetCodeByIndex(int32_t kind, int32_t index, Utf8String& text,
                                                   int32_t& languageOut) const {
    // A code has a single text, so an enumeration ends at index 1; an empty code ends it at once.
    if (index > 0) {
        return kEndOfTile;
    }
    return GetCode(kind, text, languageOut) == kOk ? kOk : kEndOfTile;
}

int32_t CGcdGlobalRegionReaderImpl::RewriteStringOffsets(uint8_t* destination,
                                                         uint8_t* destinationEnd,
                                                         IStringOffsetMapper& mapper) {
    // No version check here, unlike the region reader. The pass starts from the first record
    // wherever the reader stood.
    m_pos = 0;
    m_nCount = 0;
    m_target = RewriteTarget(m_pBegin, destination, destinationEnd);
    while (!IsEOF()) {
        MoveNext(&mapper);
    }
    m_target = RewriteTarget();
    return kOk;
}
