#pragma once
// A road attribute of one segment or ferry connection as one value object: the attribute code
// (kernel/network/SegmentAttributeCodes.h), one typed value per driving direction and a
// validity period, and the list in which a producer hands back several values of a segment.
//
// Values are plain data with value semantics (texts shared as Utf8String shares them).
// Validate reports by return code only. A list owns its elements; any thread may read a list
// that no thread changes.

#include "common/text/Utf8String.h"
#include "interfaces/roadeditor/RoadEditorEnums.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum AttributeValueKind : int32_t {
    avkNone = 0,
    avkBool = 1,
    avkShort = 2, // unsigned 16-bit
    avkInt = 3,   // signed 32-bit
    avkDouble = 4,
    avkText = 5,
};

namespace attrvalue {
// Neither direction holds a value.
inline constexpr int32_t NoValue = -5102;
// The code is 0.
inline constexpr int32_t UndefinedCode = -5103;
// The code takes no stored values.
inline constexpr int32_t UnknownCode = -5104;
// The value's kind does not fit the code.
inline constexpr int32_t BadValue = -5105;
} // namespace attrvalue

// The typed value of one direction. The number member holds a boolean in its first byte, a
// 16-bit integer in its first two, a 32-bit integer in its first four and a double in all
// eight; the text member holds kind 5.
class AttributeValue {
public:
    AttributeValue() = default;
    static AttributeValue Bool(bool value);
    static AttributeValue Short(uint16_t value);
    static AttributeValue Int(int32_t value);
    static AttributeValue Double(double value);
    static AttributeValue Text(const Utf8String& value);

    AttributeValueKind Kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == avkNone; }
    // The number member read as each kind, whatever the kind says.
    bool AsBool() const { return m_number[0] != 0; }
    uint16_t AsShort() const;
    int32_t AsInt() const;
    double AsDouble() const;
    const Utf8String& AsText() const { return m_text; }

    // A new value of the target kind; this one is unchanged. A conversion to a number kind
    // keeps the text member, one to text keeps the number member; an empty source is only
    // relabelled.
    AttributeValue ConvertTo(AttributeValueKind target) const;
    // Kind 2, or kind 3 whose value is not greater than 65535 (negative values count).
    bool IsShort() const;

private:
    void SetShort(uint16_t value);
    void SetInt(int32_t value);
    void SetDouble(double value);
    void SetBool(bool value);

    std::array<uint8_t, 8> m_number{};
    Utf8String m_text;
    AttributeValueKind m_kind = avkNone;
};

// The time condition under which an attribute applies, carried unchanged; never evaluated here.
struct ValidityPeriod {
    int32_t begin = 0; // seconds since 1970-01-01, 0 = open
    int32_t end = 0;
    uint8_t recurrent = 0;
    int8_t frequency = 0;
    int32_t duration = 0;
    int32_t reference = 0;
    uint8_t beginMonth = 0;
    uint8_t beginDay = 0;
    uint8_t months = 0;
    int32_t tag = 0;
};

class DirectionalValue {
public:
    DirectionalValue() = default;
    DirectionalValue(const DirectionalValue&) = default;
    DirectionalValue& operator=(const DirectionalValue&) = default;
    virtual ~DirectionalValue() = default;
    // 0 when acceptable, else the concrete type's code.
    virtual int32_t Validate() const = 0;

    int32_t identifier = 0;
    AttributeValue first;
    AttributeValue second;
    ValidityPeriod period;
};

// Whether two direction values fit the value kinds of an attribute code (the code table of
// RoadEditorEnums.h): 0, attrvalue::NoValue when both are empty (checked first),
// UndefinedCode for code 0, UnknownCode for an unrecognised code, BadValue otherwise.
int32_t ValidateAttributeValues(AttributeValues kinds, const AttributeValue& first,
                                const AttributeValue& second);

class SegmentAttributeValue : public DirectionalValue {
public:
    SegmentAttributeValue() = default;
    SegmentAttributeValue(int32_t codeValue, const AttributeValue& firstValue,
                          const AttributeValue& secondValue = AttributeValue())
        : code(codeValue) {
        first = firstValue;
        second = secondValue;
    }
    // 0, attrvalue::NoValue, UndefinedCode, UnknownCode or BadValue.
    int32_t Validate() const override;

    int32_t code = 0;
};

// The read side of a list of attribute values.
class SegmentAttributeListBase {
public:
    virtual ~SegmentAttributeListBase() = default;
    virtual uint32_t Count() const = 0;
    // i below Count(); owned by the list.
    virtual const SegmentAttributeValue* At(uint32_t i) const = 0;
};

class SegmentAttributeList : public SegmentAttributeListBase {
public:
    // A new empty list, or null when memory is exhausted.
    static std::unique_ptr<SegmentAttributeList> Create() noexcept;

    uint32_t Count() const override { return static_cast<uint32_t>(m_values.size()); }
    const SegmentAttributeValue* At(uint32_t i) const override { return &m_values.at(i); }
    SegmentAttributeValue* At(uint32_t i) { return &m_values.at(i); }
    void Append(const SegmentAttributeValue& value) { m_values.push_back(value); }
    void Clear() { m_values.clear(); }

private:
    std::vector<SegmentAttributeValue> m_values;
};
