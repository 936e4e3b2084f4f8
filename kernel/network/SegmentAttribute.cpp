/*
 * Stores one typed value as eight raw bytes plus a text, converts it between kinds, and checks
 * whether a pair of direction values suits an attribute code. The factories fill the payload and
 * then set the kind. The As readers copy bytes back without looking at the kind, so the caller
 * must pick the one that matches Kind(). ConvertTo changes a copy and reads the source through
 * those same readers. SegmentAttributeValue::Validate looks up what its code accepts and hands
 * that, with both directions, to ValidateAttributeValues.
 */
#include "kernel/network/SegmentAttribute.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kShortLimit = 65535;

// A double truncated toward zero to 64 bits; values outside that range and NaN give 0, where
// the plain conversion would be undefined.
int64_t Truncate(double value) {
    // The literal has no exact double and rounds up to 2^63, which is already one too large for
    // int64_t, hence the >= at the top. The lower bound -2^63 fits both types exactly, so that
    // value itself still converts.
    constexpr double kLimit = 9223372036854775807.0;
    if (std::isnan(value) || value >= kLimit || value < -kLimit) {
        return 0;
    }
    return static_cast<int64_t>(value);
}

} // namespace

AttributeValue AttributeValue::Bool(bool value) {
    AttributeValue v;
    v.SetBool(value);
    v.m_kind = avkBool;
    return v;
}

AttributeValue AttributeValue::Short(uint16_t value) {
    AttributeValue v;
    v.SetShort(value);
    v.m_kind = avkShort;
    return v;
}

AttributeValue AttributeValue::Int(int32_t value) {
    AttributeValue v;
    v.SetInt(value);
    v.m_kind = avkInt;
    return v;
}

AttributeValue AttributeValue::Double(double value) {
    AttributeValue v;
    v.SetDouble(value);
    v.m_kind = avkDouble;
    return v;
}

AttributeValue AttributeValue::Text(const Utf8String& value) {
    AttributeValue v;
    v.m_text = value;
    v.m_kind = avkText;
    return v;
}

uint16_t AttributeValue::AsShort() const {
    uint16_t value = 0;
    // Copying the bytes avoids reading the array through a pointer of another type, which the
    // aliasing rules forbid.
    std::memcpy(&value, m_number.data(), sizeof value);
    return value;
}

int32_t AttributeValue::AsInt() const {
    int32_t value = 0;
    std::memcpy(&value, m_number.data(), sizeof value);
    return value;
}

double AttributeValue::AsDouble() const {
    double value = 0;
    std::memcpy(&value, m_number.data(), sizeof value);
    return value;
}

void AttributeValue::SetBool(bool value) {
    // Only the first byte is written; the other seven keep what they held. After the integer 512
    // is converted to a boolean, AsInt would read 513 on a little-endian machine, so a converted
    // value has to be read as its new kind.
    m_number[0] = value ? 1 : 0;
}
void AttributeValue::SetShort(uint16_t value) {
    std::memcpy(m_number.data(), &value, sizeof value);
}
void AttributeValue::SetInt(int32_t value) {
    std::memcpy(m_number.data(), &value, sizeof value);
}
void AttributeValue::SetDouble(double value) {
    std::memcpy(m_number.data(), &value, sizeof value);
}

AttributeValue AttributeValue::ConvertTo(AttributeValueKind target) const {
    AttributeValue result = *this;
    result.m_kind = target;
    if (m_kind == avkNone || m_kind == target) {
        return result;
    }
    // From here the source holds a value of a kind other than the target. The default branch of
    // each inner switch therefore stands for the one kind left over: text for the number targets,
    // double for the text target.
    switch (target) {
    case avkBool:
        switch (m_kind) {
        case avkShort:
            result.SetBool(AsShort() != 0);
            break;
        case avkInt:
            result.SetBool(AsInt() != 0);
            break;
        case avkDouble:
            result.SetBool(AsDouble() != 0.0);
            break;
        default:
            result.SetBool(m_text.ToBool(false));
            break;
        }
        break;
    case avkShort:
        switch (m_kind) {
        case avkBool:
            result.SetShort(m_number[0]);
            break;
        case avkInt:
            // Keeps the low 16 bits instead of clamping: 65537 becomes 1 and -1 becomes 65535.
            result.SetShort(static_cast<uint16_t>(AsInt()));
            break;
        case avkDouble:
            // Goes through 64 bits because a direct conversion of an out-of-range double is
            // undefined. 70000.9 is cut to 70000 and then wraps to 4464; NaN gives 0.
            result.SetShort(static_cast<uint16_t>(Truncate(AsDouble())));
            break;
        default:
            result.SetShort(static_cast<uint16_t>(m_text.ToInt(0)));
            break;
        }
        break;
    case avkInt:
        switch (m_kind) {
        case avkBool:
            result.SetInt(m_number[0]);
            break;
        case avkShort:
            result.SetInt(AsShort());
            break;
        case avkDouble:
            // The low 32 bits are kept: 4294967295.0 becomes -1 and 4294967296.0 becomes 0.
            result.SetInt(static_cast<int32_t>(static_cast<uint32_t>(Truncate(AsDouble()))));
            break;
        default:
            result.SetInt(m_text.ToInt(0));
            break;
        }
        break;
    case avkDouble:
        switch (m_kind) {
        case avkBool:
            result.SetDouble(m_number[0]);
            break;
        case avkShort:
            result.SetDouble(AsShort());
            break;
        case avkInt:
            result.SetDouble(AsInt());
            break;
        default:
            result.SetDouble(m_text.ToDouble(0.0));
            break;
        }
        break;
    case avkText:
        switch (m_kind) {
        case avkBool:
            result.m_text = Utf8String(static_cast<uint32_t>(m_number[0]));
            break;
        case avkShort:
            result.m_text = Utf8String(static_cast<uint32_t>(AsShort()));
            break;
        case avkInt:
            result.m_text = Utf8String(AsInt());
            break;
        default:
            result.m_text = Utf8String(AsDouble());
            break;
        }
        break;
    // The target avkNone ends here: the copy is labelled empty, but its bytes and text stay as
    // they were.
    default:
        break;
    }
    return result;
}

bool AttributeValue::IsShort() const {
    if (m_kind == avkShort) {
        return true;
    }
    return m_kind == avkInt && AsInt() <= kShortLimit;
}

int32_t ValidateAttributeValues(AttributeValues kinds, const AttributeValue& first,
                                const AttributeValue& second) {
    const AttributeValueKind k1 = first.Kind();
    const AttributeValueKind k2 = second.Kind();
    if (k1 == avkNone && k2 == avkNone) {
        return attrvalue::NoValue;
    }
    // True when one direction has the fixed kind and the other has it too or is empty. For avkInt,
    // an integer beside an empty value passes in either order, while an integer beside a text
    // fails.
    const auto either = [&](AttributeValueKind fixed) {
        return (k1 == fixed && (k2 == fixed || k2 == avkNone)) || (k1 == avkNone && k2 == fixed);
    };
    bool ok = false;
    switch (kinds) {
    case AttributeValues::Refused:
        return attrvalue::UndefinedCode;
    case AttributeValues::Unrecognised:
        return attrvalue::UnknownCode;
    case AttributeValues::Bool1:
        // Looks at the first direction alone: a boolean held only by the second gives BadValue,
        // and the kind of the second is ignored.
        ok = k1 == avkBool;
        break;
    case AttributeValues::BoolAny:
        // One boolean is enough and the other direction may hold any kind, so a text beside a
        // boolean passes here but fails under AttributeValues::Bool.
        ok = k1 == avkBool || k2 == avkBool;
        break;
    case AttributeValues::Num1:
        // IsShort accepts both integer kinds and tests the size of the wider one: the 32-bit
        // integer 65535 passes, 65536 gives BadValue.
        ok = first.IsShort();
        break;
    case AttributeValues::NumAny:
        ok = first.IsShort() || second.IsShort();
        break;
    case AttributeValues::Text:
        ok = either(avkText);
        break;
    case AttributeValues::Integer:
        ok = either(avkInt);
        break;
    case AttributeValues::Float:
        ok = either(avkDouble);
        break;
    case AttributeValues::Bool:
        ok = either(avkBool);
        break;
    }
    return ok ? 0 : attrvalue::BadValue;
}

int32_t SegmentAttributeValue::Validate() const {
    return ValidateAttributeValues(AttributeCodeValues::Segment(code), first, second);
}

std::unique_ptr<SegmentAttributeList> SegmentAttributeList::Create() noexcept {
    // An exception leaving a noexcept function would end the process, so running out of memory is
    // turned into a null that callers have to test for.
    try {
        return std::make_unique<SegmentAttributeList>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
