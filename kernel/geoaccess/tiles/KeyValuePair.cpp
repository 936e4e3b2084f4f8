#include "kernel/geoaccess/tiles/KeyValuePair.h"

#include <cstring>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"

namespace {

constexpr bool KindFitsOneByte(int32_t kind) {
    return kind >= 0 && kind <= 63;
}

std::vector<char> KeyBytes(const char* key) {
    if (key == nullptr) {
        return {};
    }
    return std::vector<char>(key, key + std::strlen(key) + 1);
}

} // namespace

KeyValuePair::KeyValuePair() : m_value(MakeKeyValue(0)) {}

KeyValuePair::KeyValuePair(const KeyValuePair& other) : m_key(other.m_key) {
    SetKind(other.m_kind);
    m_value->CopyFrom(*other.m_value);
}

KeyValuePair& KeyValuePair::operator=(const KeyValuePair& other) {
    if (this != &other) {
        m_key = other.m_key;
        SetKind(other.m_kind);
        m_value->CopyFrom(*other.m_value);
    }
    return *this;
}

KeyValuePair::KeyValuePair(const char* key, int32_t value, int32_t& result) : m_key(KeyBytes(key)) {
    SetKind(5);
    result = m_value->SetInt(value);
}

KeyValuePair::KeyValuePair(const char* key, const char* text, int32_t& result)
    : m_key(KeyBytes(key)) {
    SetKind(7);
    result = m_value->SetString(Utf8String::FromUtf8(text));
}

int32_t KeyValuePair::SetKind(int32_t kind) {
    if (kind == m_kind && m_value != nullptr) {
        return 0;
    }
    m_value = MakeKeyValue(kind);
    m_kind = kind;
    return 0;
}

int32_t KeyValuePair::GetKey(Utf8String& key) const {
    if (m_key.size() <= 1) {
        return geoerr::Unknown;
    }
    key = Utf8String::FromUtf8(m_key.data());
    return 0;
}

bool KeyValuePair::KeyEquals(const char* key) const noexcept {
    return key != nullptr && m_key.size() > 1 && std::strcmp(m_key.data(), key) == 0;
}

int32_t KeyValuePair::GetSize() const {
    const int32_t payload = m_value->GetSize();
    if (!KindFitsOneByte(m_kind) || payload < 0) {
        return -1;
    }
    const uint64_t size =
        m_key.size() +
        static_cast<uint64_t>(CWriterHelper::UnsignedLebSize(static_cast<uint64_t>(payload) + 1)) +
        static_cast<uint64_t>(CWriterHelper::UnsignedLebSize(static_cast<uint32_t>(m_kind))) +
        static_cast<uint64_t>(payload);
    return size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

int32_t KeyValuePair::Write(CWriterHelper& writer) const {
    if (m_key.empty()) {
        return geoerr::Unknown;
    }
    // A kind from 64 up or below 0 takes more than the one byte that S counts for it, and a
    // reader would then take the payload end one or more bytes too early.
    if (!KindFitsOneByte(m_kind)) {
        return geoerr::InconsistentType;
    }
    const int32_t payload = m_value->GetSize();
    if (payload < 0) {
        return geoerr::InconsistentType;
    }
    int32_t rc = writer.WriteBytes(m_key.data(), m_key.size());
    for (const int32_t r : {writer.WriteUnsignedLeb(static_cast<uint64_t>(payload) + 1),
                            writer.WriteSignedLeb(m_kind), m_value->Write(writer)}) {
        rc = rc != 0 ? rc : r;
    }
    return rc;
}

int32_t KeyValuePair::Read(ReaderHelper& reader, size_t keyLimit) {
    Utf8String key;
    uint64_t s = 0;
    int32_t kind = 0;
    int32_t rc = reader.ReadString(key, keyLimit);
    if (rc == 0) {
        m_key = KeyBytes(key.CStr());
        rc = reader.ReadUnsignedLeb(s);
    }
    const size_t afterS = reader.Offset();
    if (rc == 0) {
        rc = reader.ReadSignedLeb(kind);
    }
    SetKind(rc == 0 ? kind : 0);
    if (rc != 0) {
        return rc;
    }
    // S counts the kind byte and the payload; a length beyond any buffer saturates, and the
    // value's read then fails on the bytes present.
    const uint64_t payloadEnd = s <= UINT64_MAX - afterS ? afterS + s : UINT64_MAX;
    return m_value->Read(reader, payloadEnd);
}
