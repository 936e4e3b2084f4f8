/*
 * Walks the packed area records of a borrowed tile, decoding one record per MoveNext into members
 * that the getters return. The walk hangs on one cursor, m_nPos: one past the tile size means the
 * end, and SetTileData puts it there, so MoveFirst has to come before the first read.
 * RewriteStringOffsets drives the same cursor and the same decoder, so it leaves the reader at the
 * end.
 */
#include "kernel/geoaccess/records/AreaReader.h"

#include <new>

#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/records/StringPool.h"

using namespace tilerecord;

namespace {
constexpr uint8_t kFlagUBit = 0x04;
} // namespace

void CAreaReaderImpl::SetTileData(const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr || end < begin) {
        m_pBegin = nullptr;
        m_nSize = 0;
    } else {
        m_pBegin = begin;
        m_nSize = static_cast<size_t>(end - begin);
    }
    m_nPos = m_nSize + 1;
}

int32_t CAreaReaderImpl::MoveFirst() {
    if (m_pBegin == nullptr) {
        return kEndOfTile;
    }
    m_nPos = 0;
    return MoveNext(nullptr);
}

int32_t CAreaReaderImpl::MoveNext(IStringOffsetMapper* mapper) {
    // A cursor equal to the size stands behind the last record, but IsEOF is still false there; it
    // takes this further call to make it true.
    if (m_nPos >= m_nSize) {
        m_nPos = m_nSize + 1;
        return kEndOfTile;
    }
    m_r = m_s = m_t = m_u = 0;
    m_nName = kAbsentString;
    m_nPoints = 0;
    m_nRecordLength = 0;
    ReaderHelper in(m_pBegin, m_nSize);
    in.SetOffset(m_nPos);
    const size_t start = m_nPos;
    // Records carry no length to resume from, so a bad one ends the walk; IsEOF is then true and
    // loops on it stop.
    auto fail = [&]() {
        m_nPos = m_nSize + 1;
        return kBadTileData;
    };
    uint8_t head = 0;
    uint8_t bits = 0;
    if (in.ReadByte(head) != 0 || in.ReadByte(bits) != 0) {
        return fail();
    }
    // Example: head 0xA3 gives R 5 and S 3; bits 0x8B gives T 1, count 5 and a name.
    m_r = static_cast<uint8_t>(head >> 5);
    m_s = static_cast<uint8_t>(head & 0x1F);
    m_t = static_cast<uint8_t>(bits >> 7);
    int32_t count = (bits >> 1) & 0x3F;
    if ((bits & 1) != 0) {
        // Taken before the read moves on, because the rewrite must land on the offset's own four
        // bytes.
        const uint8_t* field = m_pBegin + in.Offset();
        uint32_t word = 0;
        if (in.ReadUInt32(word) != 0) {
            return fail();
        }
        m_nName = static_cast<int32_t>(word);
        if (mapper != nullptr) {
            m_rewrite.Write(field, static_cast<uint32_t>(mapper->Map(m_nName)), 4);
        }
        if (m_nVersion >= 1) {
            uint8_t flags = 0;
            if (in.ReadByte(flags) != 0) {
                return fail();
            }
            m_u = (flags & kFlagUBit) != 0 ? 1 : 0;
        }
    }
    // A count of 1 is the escape for a 16-bit count, so a single point is stored as 1 followed by
    // a wide 1.
    if (count == 1) {
        uint16_t wide = 0;
        if (in.ReadUInt16(wide) != 0) {
            return fail();
        }
        count = wide;
    }
    // The count comes from the file: it is checked against the limit and the bytes present
    // before a point is copied.
    if (count > kMaxPoints || in.Remaining() < 2 * static_cast<size_t>(count)) {
        return fail();
    }
    const uint8_t* points = m_pBegin + in.Offset();
    // The buffer never shrinks, so values of a larger earlier record may follow the current
    // points; only GetPointCount() pairs are valid.
    if (m_points.size() < 2 * static_cast<size_t>(count)) {
        try {
            m_points.resize(2 * static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            return fail();
        }
    }
    for (int32_t i = 0; i < 2 * count; ++i) {
        m_points[i] = points[i];
    }
    m_nPoints = count;
    in.Skip(2 * static_cast<uint64_t>(count));
    m_nPos = in.Offset();
    m_nRecordLength = static_cast<int32_t>(m_nPos - start);
    return kOk;
}

int32_t CAreaReaderImpl::GetFlagU(uint8_t& flag) const {
    flag = m_nVersion >= 1 ? m_u : 0;
    return kOk;
}

Utf8String CAreaReaderImpl::GetStoredName() {
    // An offset with its top bit set turns negative in the signed member and counts as no name.
    if (m_pPool == nullptr || m_nName == kAbsentString || m_nName < 0) {
        return Utf8String();
    }
    return m_pPool->GetString(m_nName);
}

int32_t CAreaReaderImpl::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    bool found = false;
    text = MultiLanguageString(GetStoredName()).GetText(language, found, languageOut);
    return kOk;
}

int32_t CAreaReaderImpl::GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) {
    if (m_nVersion == 0) {
        return kNotSupported;
    }
    return MultiLanguageString(GetStoredName()).GetTextByIndex(index, text, languageOut);
}

int32_t CAreaReaderImpl::RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                              IStringOffsetMapper* mapper) {
    if (m_pBegin == nullptr || dest == nullptr || destEnd < dest) {
        return kOk;
    }
    m_rewrite = RewriteTarget(m_pBegin, dest, destEnd);
    m_nPos = 0;
    while (!IsEOF()) {
        // The result is not needed: the end and a bad record both put the cursor past the end,
        // which stops the loop.
        MoveNext(mapper);
    }
    // Back to the default target, so no pointer into the caller's copy outlasts the call.
    m_rewrite = RewriteTarget();
    return kOk;
}
