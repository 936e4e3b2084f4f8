#include "kernel/geoaccess/access/RegioAttribute.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/cache/FileCache.h"

#include <cstring>

int32_t RegioAttribute::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (kind != kSectionKind) {
        return geoerr::SectionNotUsed;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (begin < 0 || end < begin) {
        return geoerr::SectionTooSmall;
    }
    // A section too short for the record is still taken: Initialize and Create then answer
    // NoMemoryGiven, which leaves this optional section closed instead of failing the file.
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    return 0;
}

int32_t RegioAttribute::Initialize() {
    if (m_nBegin < 0 || m_nEnd - m_nBegin < kRecordSize) {
        return geoerr::NoMemoryGiven;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    std::memset(m_record, 0, sizeof(m_record));
    m_nState = 0;
    return 0;
}

int32_t RegioAttribute::Create() {
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (m_nBegin < 0 || m_nEnd - m_nBegin < kRecordSize) {
        return geoerr::NoMemoryGiven;
    }
    std::memset(m_record, 0, sizeof(m_record));
    m_nState = 0;
    return WriteRecord(m_nBegin, m_nEnd, 0);
}

int32_t RegioAttribute::WriteRecord(int32_t begin, int32_t end, int32_t index) {
    // The record's place is worked out in 64 bits: a large index must be refused, not wrap to
    // an offset before the section.
    const int64_t at = int64_t{begin} + int64_t{index} * kRecordSize;
    if (int64_t{end} - begin < kRecordSize || index < 0 || at + kRecordSize > end) {
        return geoerr::SectionTooSmall;
    }
    return m_pCache->WriteBytes(m_nFileId, m_record, static_cast<int32_t>(at), kRecordSize) == 0
               ? 0
               : geoerr::CannotModify;
}

void RegioAttribute::Close() {
    m_nBegin = -1;
    m_nEnd = -1;
    std::memset(m_record, 0, sizeof(m_record));
    m_nState = -1;
}
