#include "kernel/geoaccess/tiles/KeyValueBase.h"

#include <cstring>
#include <limits>

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"

namespace {

// A payload length as the 32-bit size the lists compute with; -1 when it does not fit.
int32_t SizeOrUnknown(uint64_t size) {
    return size <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
               ? static_cast<int32_t>(size)
               : -1;
}

uint64_t TextSize(const Utf8String& text) {
    return std::strlen(text.CStr()) + 1;
}

// An array payload that starts past its own end is refused. One that ends where it starts is
// an array without elements, which is what writing an empty array gives: it reads back as
// empty, so that a list this library wrote with one is not refused as a whole.
bool NoElementLeft(const ReaderHelper& reader, uint64_t payloadEnd) {
    return reader.Offset() > payloadEnd;
}

// Writes every element and returns the last element's code.
template <typename Values, typename WriteOne>
int32_t WriteEach(const Values& values, WriteOne writeOne) {
    int32_t rc = 0;
    for (const auto& v : values) {
        rc = writeOne(v);
    }
    return rc;
}

} // namespace

// Base: no payload, no value of any kind ---------------------------------------------------

int32_t KeyValueBase::Write(CWriterHelper&) const {
    return 0;
}
int32_t KeyValueBase::Read(ReaderHelper&, uint64_t) {
    return 0;
}
int32_t KeyValueBase::GetSize() const {
    return 0;
}
int32_t KeyValueBase::GetBool(bool&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetBoolArray(std::vector<bool>&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetInt(int32_t&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetIntArray(std::vector<int32_t>&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetString(Utf8String&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetStringArray(std::vector<Utf8String>&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetGuid(GUID&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::GetGuidArray(std::vector<GUID>&) const {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetBool(bool) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetBoolArray(const std::vector<bool>&) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetInt(int32_t) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetIntArray(const std::vector<int32_t>&) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetString(const Utf8String&) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetStringArray(const std::vector<Utf8String>&) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetGuid(const GUID&) {
    return geoerr::NotImplemented;
}
int32_t KeyValueBase::SetGuidArray(const std::vector<GUID>&) {
    return geoerr::NotImplemented;
}
KeyValueBase& KeyValueBase::CopyFrom(const KeyValueBase&) {
    return *this;
}
void KeyValueBase::ToString(Utf8String& text) const {
    text = "<null>";
}

std::unique_ptr<KeyValueBase> MakeKeyValue(int32_t kind) {
    switch (kind) {
    case 1:
        return std::make_unique<KeyValueBool>();
    case 2:
        return std::make_unique<KeyValueBoolArray>();
    case 5:
        return std::make_unique<KeyValueInt>();
    case 6:
        return std::make_unique<KeyValueIntArray>();
    case 7:
        return std::make_unique<KeyValueString>();
    case 8:
        return std::make_unique<KeyValueStringArray>();
    case 9:
        return std::make_unique<KeyValueGuid>();
    case 10:
        return std::make_unique<KeyValueGuidArray>();
    default:
        return std::make_unique<KeyValueRaw>(kind);
    }
}

// Boolean -----------------------------------------------------------------------------------

int32_t KeyValueBool::Write(CWriterHelper& writer) const {
    return writer.WriteByte(m_value ? 1 : 0);
}
int32_t KeyValueBool::Read(ReaderHelper& reader, uint64_t) {
    uint8_t b = 0;
    const int32_t rc = reader.ReadByte(b);
    if (rc == 0) {
        m_value = b != 0;
    }
    return rc;
}
int32_t KeyValueBool::GetBool(bool& value) const {
    value = m_value;
    return 0;
}
int32_t KeyValueBool::SetBool(bool value) {
    m_value = value;
    return 0;
}
KeyValueBase& KeyValueBool::CopyFrom(const KeyValueBase& other) {
    other.GetBool(m_value);
    return *this;
}

int32_t KeyValueBoolArray::Write(CWriterHelper& writer) const {
    return WriteEach(m_values, [&](bool v) { return writer.WriteByte(v ? 1 : 0); });
}
int32_t KeyValueBoolArray::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    m_values.clear();
    if (NoElementLeft(reader, payloadEnd)) {
        return geoerr::CannotReadBuffer;
    }
    for (uint64_t n = payloadEnd - reader.Offset(); n != 0; --n) {
        uint8_t b = 0;
        if (const int32_t rc = reader.ReadByte(b); rc != 0) {
            return rc;
        }
        m_values.push_back(b != 0);
    }
    return 0;
}
int32_t KeyValueBoolArray::GetSize() const {
    return SizeOrUnknown(m_values.size());
}
int32_t KeyValueBoolArray::GetBoolArray(std::vector<bool>& value) const {
    value = m_values;
    return 0;
}
int32_t KeyValueBoolArray::SetBoolArray(const std::vector<bool>& value) {
    m_values = value;
    return 0;
}
KeyValueBase& KeyValueBoolArray::CopyFrom(const KeyValueBase& other) {
    other.GetBoolArray(m_values);
    return *this;
}

// Integer -----------------------------------------------------------------------------------

int32_t KeyValueInt::Write(CWriterHelper& writer) const {
    return writer.WriteInt32(m_value);
}
int32_t KeyValueInt::Read(ReaderHelper& reader, uint64_t) {
    return reader.ReadInt32(m_value);
}
int32_t KeyValueInt::GetInt(int32_t& value) const {
    value = m_value;
    return 0;
}
int32_t KeyValueInt::SetInt(int32_t value) {
    m_value = value;
    return 0;
}
KeyValueBase& KeyValueInt::CopyFrom(const KeyValueBase& other) {
    other.GetInt(m_value);
    return *this;
}

int32_t KeyValueIntArray::Write(CWriterHelper& writer) const {
    return WriteEach(m_values, [&](int32_t v) { return writer.WriteInt32(v); });
}
int32_t KeyValueIntArray::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    m_values.clear();
    if (NoElementLeft(reader, payloadEnd)) {
        return geoerr::CannotReadBuffer;
    }
    for (uint64_t n = (payloadEnd - reader.Offset()) / 4; n != 0; --n) {
        int32_t v = 0;
        if (const int32_t rc = reader.ReadInt32(v); rc != 0) {
            return rc;
        }
        m_values.push_back(v);
    }
    return 0;
}
int32_t KeyValueIntArray::GetSize() const {
    return SizeOrUnknown(uint64_t{4} * m_values.size());
}
int32_t KeyValueIntArray::GetIntArray(std::vector<int32_t>& value) const {
    value = m_values;
    return 0;
}
int32_t KeyValueIntArray::SetIntArray(const std::vector<int32_t>& value) {
    m_values = value;
    return 0;
}
KeyValueBase& KeyValueIntArray::CopyFrom(const KeyValueBase& other) {
    other.GetIntArray(m_values);
    return *this;
}

// Text --------------------------------------------------------------------------------------

int32_t KeyValueString::Write(CWriterHelper& writer) const {
    return writer.WriteString(m_value);
}
int32_t KeyValueString::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    // The text belongs to this pair: its zero byte must come before the pair's end.
    return reader.ReadString(m_value, static_cast<size_t>(payloadEnd));
}
int32_t KeyValueString::GetSize() const {
    return SizeOrUnknown(TextSize(m_value));
}
int32_t KeyValueString::GetString(Utf8String& value) const {
    value = m_value;
    return 0;
}
int32_t KeyValueString::SetString(const Utf8String& value) {
    m_value = value;
    return 0;
}
KeyValueBase& KeyValueString::CopyFrom(const KeyValueBase& other) {
    other.GetString(m_value);
    return *this;
}

int32_t KeyValueStringArray::Write(CWriterHelper& writer) const {
    return WriteEach(m_values, [&](const Utf8String& v) { return writer.WriteString(v); });
}
int32_t KeyValueStringArray::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    m_values.clear();
    if (NoElementLeft(reader, payloadEnd)) {
        return geoerr::CannotReadBuffer;
    }
    while (reader.Offset() < payloadEnd) {
        Utf8String text;
        if (const int32_t rc = reader.ReadString(text, static_cast<size_t>(payloadEnd)); rc != 0) {
            return rc;
        }
        m_values.push_back(text);
    }
    return 0;
}
int32_t KeyValueStringArray::GetSize() const {
    uint64_t size = 0;
    for (const Utf8String& v : m_values) {
        size += TextSize(v);
    }
    return SizeOrUnknown(size);
}
int32_t KeyValueStringArray::GetStringArray(std::vector<Utf8String>& value) const {
    value = m_values;
    return 0;
}
int32_t KeyValueStringArray::SetStringArray(const std::vector<Utf8String>& value) {
    m_values = value;
    return 0;
}
KeyValueBase& KeyValueStringArray::CopyFrom(const KeyValueBase& other) {
    other.GetStringArray(m_values);
    return *this;
}

// GUID --------------------------------------------------------------------------------------

int32_t KeyValueGuid::Write(CWriterHelper& writer) const {
    return writer.WriteGuid(m_value);
}
int32_t KeyValueGuid::Read(ReaderHelper& reader, uint64_t) {
    return reader.ReadGuid(m_value);
}
int32_t KeyValueGuid::GetSize() const {
    return CWriterHelper::GuidSize(m_value, ekLeb31Plus7);
}
int32_t KeyValueGuid::GetGuid(GUID& value) const {
    value = m_value;
    return 0;
}
int32_t KeyValueGuid::SetGuid(const GUID& value) {
    m_value = value;
    return 0;
}
KeyValueBase& KeyValueGuid::CopyFrom(const KeyValueBase& other) {
    other.GetGuid(m_value);
    return *this;
}

int32_t KeyValueGuidArray::Write(CWriterHelper& writer) const {
    return WriteEach(m_values, [&](const GUID& v) { return writer.WriteGuid(v); });
}
int32_t KeyValueGuidArray::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    m_values.clear();
    if (NoElementLeft(reader, payloadEnd)) {
        return geoerr::CannotReadBuffer;
    }
    while (reader.Offset() < payloadEnd) {
        GUID g{};
        if (const int32_t rc = reader.ReadGuid(g); rc != 0) {
            return rc;
        }
        m_values.push_back(g);
    }
    return 0;
}
int32_t KeyValueGuidArray::GetSize() const {
    uint64_t size = 0;
    for (const GUID& v : m_values) {
        size += static_cast<uint64_t>(CWriterHelper::GuidSize(v, ekLeb31Plus7));
    }
    return SizeOrUnknown(size);
}
int32_t KeyValueGuidArray::GetGuidArray(std::vector<GUID>& value) const {
    value = m_values;
    return 0;
}
int32_t KeyValueGuidArray::SetGuidArray(const std::vector<GUID>& value) {
    m_values = value;
    return 0;
}
KeyValueBase& KeyValueGuidArray::CopyFrom(const KeyValueBase& other) {
    other.GetGuidArray(m_values);
    return *this;
}

// Raw bytes ---------------------------------------------------------------------------------

int32_t KeyValueRaw::Write(CWriterHelper& writer) const {
    return writer.WriteBytes(m_bytes.data(), m_bytes.size());
}
int32_t KeyValueRaw::Read(ReaderHelper& reader, uint64_t payloadEnd) {
    if (reader.Offset() >= payloadEnd) {
        return geoerr::BadKeyValueFormat;
    }
    const uint64_t n = payloadEnd - reader.Offset();
    // The declared length is checked against the bytes present before anything is allocated.
    if (n > reader.Remaining()) {
        reader.Skip(n);
        return geoerr::BadKeyValueFormat;
    }
    m_bytes.resize(static_cast<size_t>(n));
    reader.ReadBytes(m_bytes.data(), m_bytes.size());
    return reader.Offset() == payloadEnd ? 0 : geoerr::BadKeyValueFormat;
}
int32_t KeyValueRaw::GetSize() const {
    return SizeOrUnknown(m_bytes.size());
}
KeyValueBase& KeyValueRaw::CopyFrom(const KeyValueBase& other) {
    if (const auto* raw = dynamic_cast<const KeyValueRaw*>(&other)) {
        m_bytes = raw->m_bytes;
    }
    return *this;
}
