#include "routing/base/RtgStream.h"

#include "routing/base/RtgException.h"

#include <bit>
#include <cstring>
#include <utility>

namespace rtg {

namespace {

template <typename T> void Encode(T value, uint8_t (&out)[sizeof(T)]) noexcept {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

template <typename T> T Decode(const uint8_t (&in)[sizeof(T)]) noexcept {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(in[i]) << (8 * i)));
    }
    return static_cast<T>(bits);
}

[[noreturn]] void ThrowWrongValueType() {
    throw RtgException(ExtBSTR(u"RtgStream::Add"), rtgcode::WrongValue,
                       ExtBSTR(u"wrong value type found in variant"));
}

} // namespace

RtgStream::RtgStream(int32_t version) : m_Version(version), m_Writing(true) {}

RtgStream::RtgStream(std::vector<uint8_t> bytes, int32_t version)
    : m_Version(version), m_Writing(false), m_Bytes(std::move(bytes)) {}

size_t RtgStream::Remaining() const noexcept {
    return m_Writing ? 0 : m_Bytes.size() - m_Position;
}

void RtgStream::Write(const void* bytes, size_t count) {
    if (!m_Writing || count == 0) {
        return;
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_Bytes.insert(m_Bytes.end(), first, first + count);
}

void RtgStream::Read(void* destination, size_t count, int32_t minVersion) {
    if (m_Writing || !Covers(minVersion) || count == 0) {
        return;
    }
    if (count > Remaining()) {
        throw RtgException(ExtBSTR(u"RtgStream::Read"), E_FAIL,
                           ExtBSTR(u"the route data ends before the value being read"));
    }
    std::memcpy(destination, m_Bytes.data() + m_Position, count);
    m_Position += count;
}

void RtgStream::AddChar(uint8_t value, int32_t minVersion) {
    if (Covers(minVersion)) {
        Write(&value, 1);
    }
}

void RtgStream::AddShort(int16_t value, int32_t minVersion) {
    if (Covers(minVersion)) {
        uint8_t bytes[sizeof value];
        Encode(value, bytes);
        Write(bytes, sizeof bytes);
    }
}

void RtgStream::AddLong(int32_t value, int32_t minVersion) {
    if (Covers(minVersion)) {
        uint8_t bytes[sizeof value];
        Encode(value, bytes);
        Write(bytes, sizeof bytes);
    }
}

void RtgStream::AddLongLong(int64_t value, int32_t minVersion) {
    if (Covers(minVersion)) {
        uint8_t bytes[sizeof value];
        Encode(value, bytes);
        Write(bytes, sizeof bytes);
    }
}

void RtgStream::AddDouble(double value, int32_t minVersion) {
    AddLongLong(std::bit_cast<int64_t>(value), minVersion);
}

void RtgStream::AddUnits(const OLECHAR* units, int32_t count, int32_t minVersion) {
    if (!Covers(minVersion)) {
        return;
    }
    // A longer text keeps its first 255 units: its count alone would read back as an empty
    // text.
    if (count > kMaxStoredText) {
        count = kMaxStoredText;
    }
    AddLong(count, minVersion);
    if (count < 1) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        AddShort(static_cast<int16_t>(units[i]), minVersion);
    }
}

void RtgStream::AddString(const ExtBSTR& text, int32_t minVersion) {
    AddUnits(text.Get(), text.Length(), minVersion);
}

void RtgStream::Add(const VARIANT& value, int32_t minVersion) {
    if (!Covers(minVersion)) {
        return;
    }
    switch (value.vt) {
    case VT_I4:
        AddLong(VT_I4, minVersion);
        AddLong(value.lVal, minVersion);
        break;
    case VT_INT:
        AddLong(VT_INT, minVersion);
        AddLong(value.intVal, minVersion);
        break;
    case VT_R8:
        AddLong(VT_R8, minVersion);
        AddDouble(value.dblVal, minVersion);
        break;
    case VT_BSTR:
        AddLong(VT_BSTR, minVersion);
        AddUnits(value.bstrVal, static_cast<int32_t>(SysStringLen(value.bstrVal)), minVersion);
        break;
    case VT_BOOL:
        AddLong(VT_BOOL, minVersion);
        AddChar(value.boolVal != VARIANT_FALSE ? 1 : 0, minVersion);
        break;
    default:
        ThrowWrongValueType();
    }
}

void RtgStream::ReadChar(uint8_t& target, int32_t minVersion) {
    Read(&target, 1, minVersion);
}

void RtgStream::ReadShort(int16_t& target, int32_t minVersion) {
    uint8_t bytes[sizeof target];
    if (!m_Writing && Covers(minVersion)) {
        Read(bytes, sizeof bytes, minVersion);
        target = Decode<int16_t>(bytes);
    }
}

void RtgStream::ReadLong(int32_t& target, int32_t minVersion) {
    uint8_t bytes[sizeof target];
    if (!m_Writing && Covers(minVersion)) {
        Read(bytes, sizeof bytes, minVersion);
        target = Decode<int32_t>(bytes);
    }
}

void RtgStream::ReadLongLong(int64_t& target, int32_t minVersion) {
    uint8_t bytes[sizeof target];
    if (!m_Writing && Covers(minVersion)) {
        Read(bytes, sizeof bytes, minVersion);
        target = Decode<int64_t>(bytes);
    }
}

void RtgStream::ReadDouble(double& target, int32_t minVersion) {
    int64_t bits = std::bit_cast<int64_t>(target);
    ReadLongLong(bits, minVersion);
    target = std::bit_cast<double>(bits);
}

void RtgStream::ReadString(ExtBSTR& target, int32_t minVersion) {
    if (m_Writing || !Covers(minVersion)) {
        return;
    }
    int32_t count = 0;
    ReadLong(count, minVersion);
    if (count < 1 || count > kMaxStoredText) {
        target = ExtBSTR::Empty();
        return;
    }
    OLECHAR units[kMaxStoredText];
    for (int32_t i = 0; i < count; ++i) {
        int16_t unit = 0;
        ReadShort(unit, minVersion);
        units[i] = static_cast<OLECHAR>(unit);
    }
    ExtBSTR text;
    if (FAILED(text.AppendChars(units, count))) {
        throw std::bad_alloc();
    }
    target = std::move(text);
}

void RtgStream::ReadVariant(VARIANT& target, int32_t minVersion) {
    if (m_Writing || !Covers(minVersion)) {
        return;
    }
    int32_t type = VT_EMPTY;
    ReadLong(type, minVersion);
    VARIANT value;
    VariantInit(&value);
    value.vt = static_cast<VARTYPE>(type);
    switch (type) {
    case VT_I2: {
        // Stored with four bytes, as VT_I4 is; the variant keeps the stored type.
        int32_t number = 0;
        ReadLong(number, minVersion);
        value.iVal = static_cast<SHORT>(number);
        break;
    }
    case VT_I4:
        ReadLong(value.lVal, minVersion);
        break;
    case VT_INT:
        ReadLong(value.intVal, minVersion);
        break;
    case VT_R8:
        ReadDouble(value.dblVal, minVersion);
        break;
    case VT_BSTR: {
        ExtBSTR text;
        ReadString(text, minVersion);
        value.bstrVal = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
        if (value.bstrVal == nullptr) {
            throw std::bad_alloc();
        }
        break;
    }
    case VT_BOOL: {
        uint8_t flag = 0;
        ReadChar(flag, minVersion);
        value.boolVal = flag != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    default:
        ThrowWrongValueType();
    }
    // The caller's previous value is ours to release before the read one goes in.
    VariantClear(&target);
    target = value;
}

} // namespace rtg
