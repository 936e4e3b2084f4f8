#include "common/bstr/ExtBSTR.h"

#include "common/text/FormatEngine.h"
#include "platform/base/Utf.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"
#include "platform/fs/TextCodec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr OLECHAR kEmptyUnits[1] = {0};
constexpr OLECHAR kBlank = u' ';
constexpr int32_t kFormatLimit = 4095;
constexpr int32_t kStreamLimit = 4096;
constexpr size_t kRegistryBufferUnits = 4096;

BSTR AllocOrThrow(const OLECHAR* units, uint32_t count) {
    BSTR text = SysAllocStringLen(units, count);
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    return text;
}

size_t UnitLength(const OLECHAR* text) noexcept {
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

// The C run time's white space: tab, line feed, vertical tab, form feed, carriage return, blank.
bool IsWhite(OLECHAR c) noexcept {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(OLECHAR c) noexcept {
    return c >= u'0' && c <= u'9';
}

OLECHAR UpperAscii(OLECHAR c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - (u'a' - u'A')) : c;
}

// The C run time's "%d", "%u" and "%.10g" texts, with "." whatever the process locale is.
template <typename... Options> ExtBSTR NumberText(Options... options) {
    std::array<char, 64> buffer{};
    const std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), options...);
    const std::u16string wide(buffer.data(), result.ptr);
    return ExtBSTR(wide.c_str());
}

// The wide printf conventions mapped onto the engine's UTF-8 mode: unqualified "%s" and "%c"
// are UTF-16, "%S" and "%hs" UTF-8 text, "%C" a single byte.
std::string EngineFormat(std::u16string_view format) {
    const std::string source = platform::fs::Utf16ToUtf8(format);
    std::string out;
    out.reserve(source.size() + 8);
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i++];
        out += c;
        if (c != '%') {
            continue;
        }
        if (i < source.size() && source[i] == '%') {
            out += source[i++];
            continue;
        }
        int shorts = 0;
        bool wide = false;
        while (i < source.size()) {
            const char q = source[i];
            if (q == 'h') {
                ++shorts;
            } else if (q == 'l' || q == 'w') {
                wide = true;
            } else if (std::strchr("IqjztLRZ", q) == nullptr &&
                       ((q >= 'a' && q <= 'z') || (q >= 'A' && q <= 'Z'))) {
                break; // the conversion
            }
            out += q;
            ++i;
        }
        if (i == source.size()) {
            break; // an unfinished directive: the engine refuses it
        }
        const char conversion = source[i++];
        if (!wide && shorts == 0) {
            if (conversion == 's' || conversion == 'c') {
                out += 'l';
                out += conversion;
            } else if (conversion == 'S') {
                out += "hhs";
            } else if (conversion == 'C') {
                out += "hc";
            } else {
                out += conversion;
            }
        } else if (!wide && shorts == 1 && conversion == 's') {
            out += "hs"; // with the "h" already copied: "%hhs", UTF-8
        } else {
            out += conversion;
        }
    }
    return out;
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

struct RegistryRoot {
    const char16_t* name;
    HKEY key;
};

HKEY FindRoot(std::u16string_view upperName) {
    const RegistryRoot roots[] = {
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {u"HKEY_USERS", HKEY_USERS},
        {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {u"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {u"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    };
    for (const RegistryRoot& root : roots) {
        if (upperName == root.name) {
            return root.key;
        }
    }
    return nullptr;
}

template <typename IsSeparator>
ExtBSTR FieldOf(BSTR text, int32_t index, const ExtBSTR& defaultValue, IsSeparator isSeparator) {
    if (index < 0) {
        return defaultValue;
    }
    const std::u16string_view units = com::BstrView(text);
    size_t pos = 0;
    int32_t passed = 0;
    while (passed < index && pos < units.size()) {
        if (isSeparator(units[pos])) {
            ++passed;
        }
        ++pos;
    }
    if (passed < index || pos >= units.size()) {
        return defaultValue;
    }
    size_t end = pos;
    while (end < units.size() && !isSeparator(units[end])) {
        ++end;
    }
    if (end == pos) {
        return defaultValue;
    }
    const std::u16string piece(units.substr(pos, end - pos));
    ExtBSTR result(piece.c_str());
    result.Trim();
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and assignment

ExtBSTR::ExtBSTR(const OLECHAR* text) {
    if (text != nullptr) {
        m_text = AllocOrThrow(text, static_cast<uint32_t>(UnitLength(text)));
    }
}

ExtBSTR::ExtBSTR(const char* narrow) {
    if (narrow != nullptr) {
        const std::u16string wide = platform::fs::Utf8ToUtf16(narrow);
        m_text = AllocOrThrow(wide.data(), static_cast<uint32_t>(wide.size()));
    }
}

ExtBSTR::ExtBSTR(const ExtBSTR& other) {
    if (other.m_text != nullptr) {
        m_text = SysAllocStringByteLen(reinterpret_cast<const char*>(other.m_text),
                                       SysStringByteLen(other.m_text));
        if (m_text == nullptr) {
            throw std::bad_alloc();
        }
    }
}

ExtBSTR::ExtBSTR(ExtBSTR&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}

ExtBSTR::ExtBSTR(const VARIANT& variant) {
    const OLECHAR* source = kEmptyUnits;
    if (variant.vt == VT_BSTR) {
        source = variant.bstrVal;
    } else if (variant.vt == (VT_BSTR | VT_BYREF)) {
        source = variant.pbstrVal == nullptr ? nullptr : *variant.pbstrVal;
    }
    if (source != nullptr) {
        m_text = AllocOrThrow(source, static_cast<uint32_t>(UnitLength(source)));
    }
}

ExtBSTR::ExtBSTR(const GUID& guid) {
    std::array<OLECHAR, 40> buffer{};
    StringFromGUID2(guid, buffer.data(), static_cast<int>(buffer.size()));
    m_text = AllocOrThrow(buffer.data(), static_cast<uint32_t>(UnitLength(buffer.data())));
}

ExtBSTR::ExtBSTR(int32_t value) : ExtBSTR(NumberText(value)) {}

ExtBSTR::ExtBSTR(uint32_t value) : ExtBSTR(NumberText(value)) {}

ExtBSTR::ExtBSTR(double value) : ExtBSTR(NumberText(value, std::chars_format::general, 10)) {}

ExtBSTR::~ExtBSTR() {
    CoTaskMemFree(m_narrow);
    // The text is this holder's own.
    SysFreeString(m_text);
}

ExtBSTR& ExtBSTR::operator=(const ExtBSTR& other) {
    if (this != &other && m_text != other.m_text) {
        Reset(other.m_text == nullptr
                  ? nullptr
                  : AllocOrThrow(other.m_text, static_cast<uint32_t>(UnitLength(other.m_text))));
    }
    return *this;
}

ExtBSTR& ExtBSTR::operator=(ExtBSTR&& other) noexcept {
    if (this != &other) {
        Reset(std::exchange(other.m_text, nullptr));
    }
    return *this;
}

ExtBSTR& ExtBSTR::operator=(const OLECHAR* text) {
    if (text != m_text) {
        Reset(text == nullptr ? nullptr
                              : AllocOrThrow(text, static_cast<uint32_t>(UnitLength(text))));
    }
    return *this;
}

void ExtBSTR::Reset(BSTR text) noexcept {
    // The old text is this holder's own; the new one takes its place.
    SysFreeString(m_text);
    m_text = text;
}

void ExtBSTR::Assign(const OLECHAR* units, uint32_t count) {
    Reset(AllocOrThrow(units, count)); // allocated before the old text is freed
}

const ExtBSTR& ExtBSTR::Empty() {
    static const ExtBSTR empty(u"");
    return empty;
}

const ExtBSTR& ExtBSTR::Null() {
    static const ExtBSTR null;
    return null;
}

int32_t ExtBSTR::Length() const noexcept {
    return static_cast<int32_t>(SysStringLen(m_text));
}

// ---------------------------------------------------------------------------------------------
// Formatting and conversion

ExtBSTR ExtBSTR::Format(const OLECHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ExtBSTR result = FormatV(format, arguments);
    va_end(arguments);
    return result;
}

ExtBSTR ExtBSTR::FormatV(const OLECHAR* format, va_list arguments) {
    if (format == nullptr) {
        return ExtBSTR();
    }
    const std::string engineFormat = EngineFormat(std::u16string_view(format));
    // 4095 units take at most 3 bytes each, so the cut output still covers them.
    constexpr size_t kBytes = 3 * kFormatLimit + 8;
    std::vector<char> buffer(kBytes);
    va_list copy;
    va_copy(copy, arguments);
    const int32_t length =
        FormatToBuffer(buffer.data(), buffer.size(), engineFormat.c_str(), copy, true);
    va_end(copy);
    if (length < 0) {
        return ExtBSTR(u"??Exception??");
    }
    const size_t stored = std::min(static_cast<size_t>(length), buffer.size() - 1);
    std::u16string text = platform::fs::Utf8ToUtf16(std::string_view(buffer.data(), stored));
    platform::base::CutUtf16(
        text, static_cast<size_t>(kFormatLimit)); // never ends in half a surrogate pair
    ExtBSTR result;
    result.Assign(text.data(), static_cast<uint32_t>(text.size()));
    return result;
}

const char* ExtBSTR::ToNarrow() {
    const std::string narrow = platform::fs::Utf16ToUtf8(com::BstrView(m_text));
    auto* buffer = static_cast<char*>(CoTaskMemAlloc(narrow.size() + 1));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(buffer, narrow.data(), narrow.size());
    buffer[narrow.size()] = '\0';
    CoTaskMemFree(m_narrow);
    m_narrow = buffer;
    return m_narrow;
}

int32_t ExtBSTR::ToLong() const {
    const std::u16string_view units = com::BstrView(m_text);
    size_t i = 0;
    while (i < units.size() && IsWhite(units[i])) {
        ++i;
    }
    bool negative = false;
    if (i < units.size() && (units[i] == u'+' || units[i] == u'-')) {
        negative = units[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kCap = int64_t{1} << 32; // beyond either 32-bit limit
    for (; i < units.size() && IsDigit(units[i]); ++i) {
        value = std::min(value * 10 + (units[i] - u'0'), kCap);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double ExtBSTR::ToDouble() const {
    const std::u16string_view units = com::BstrView(m_text);
    // A number is made of ASCII characters; whatever follows the first other unit is ignored.
    std::string ascii;
    for (const OLECHAR c : units) {
        if (c == 0 || c >= 0x80) {
            break;
        }
        ascii += static_cast<char>(c);
    }
    if (ascii.empty()) {
        return 0.0;
    }
    return strtod_l(ascii.c_str(), nullptr, CLocale());
}

GUID ExtBSTR::ToGuid() const {
    ExtBSTR text(*this);
    text.Trim();
    if (text.CharAt(0) != u'{') {
        text.Insert(ExtBSTR(u"{"), 0);
    }
    if (text.CharAtChecked(text.Length() - 1) != u'}') {
        text.Append(ExtBSTR(u"}"));
    }
    GUID guid{};
    if (!com::ParseGuid(text.m_text, SysStringLen(text.m_text), guid)) {
        return GUID_NULL;
    }
    return guid;
}

bool ExtBSTR::StartsWithNumber() const {
    return IsNumber(*this);
}

bool IsNumber(const OLECHAR* text) noexcept {
    if (text == nullptr) {
        return false;
    }
    while (IsWhite(*text)) {
        ++text;
    }
    if (*text == u'+' || *text == u'-') {
        ++text;
    }
    return IsDigit(*text);
}

bool IsNumber(const ExtBSTR& text) noexcept {
    return IsNumber(text.Get());
}

// ---------------------------------------------------------------------------------------------
// Access and search

OLECHAR ExtBSTR::CharAt(uint32_t index) const noexcept {
    return index < SysStringLen(m_text) ? m_text[index] : OLECHAR{0};
}

OLECHAR ExtBSTR::CharAtChecked(int32_t index) const noexcept {
    return index < 0 ? OLECHAR{0} : CharAt(static_cast<uint32_t>(index));
}

const OLECHAR* ExtBSTR::PtrAt(uint32_t index) const noexcept {
    return index < SysStringLen(m_text) ? m_text + index : kEmptyUnits;
}

const OLECHAR* ExtBSTR::PtrAtChecked(int32_t index) const noexcept {
    return index < 0 ? kEmptyUnits : PtrAt(static_cast<uint32_t>(index));
}

int32_t ExtBSTR::Find(const ExtBSTR& pattern, bool forward) const {
    const std::u16string_view text = com::BstrView(m_text);
    const std::u16string_view wanted = com::BstrView(pattern.m_text);
    const size_t at = forward ? text.find(wanted) : text.rfind(wanted);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t ExtBSTR::FindIn(const ExtBSTR& text, bool forward) const {
    return text.Find(*this, forward);
}

int32_t ExtBSTR::FindFrom(int32_t start, const ExtBSTR& pattern, bool forward) const {
    const std::u16string_view text = com::BstrView(m_text);
    const std::u16string_view wanted = com::BstrView(pattern.m_text);
    const size_t from = static_cast<size_t>(std::clamp<int32_t>(start, 0, Length()));
    const size_t at = forward ? text.find(wanted, from) : text.substr(0, from).rfind(wanted);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t ExtBSTR::FindChar(OLECHAR c, bool forward) const noexcept {
    if (m_text == nullptr) {
        return -1;
    }
    const int32_t length = Length();
    if (forward) {
        // The terminator takes part, so the zero unit is found at the length.
        for (int32_t i = 0; i <= length; ++i) {
            if (m_text[i] == c) {
                return i;
            }
        }
        return -1;
    }
    for (int32_t i = length - 1; i >= 0; --i) {
        if (m_text[i] == c) {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Fields

int32_t ExtBSTR::FieldCount(OLECHAR separator) const noexcept {
    const std::u16string_view text = com::BstrView(m_text);
    return 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), separator));
}

int32_t ExtBSTR::CountCharsOf(const ExtBSTR& set) const {
    const std::u16string_view text = com::BstrView(m_text);
    const std::u16string_view units = com::BstrView(set.m_text);
    return 1 + static_cast<int32_t>(std::count_if(text.begin(), text.end(), [units](OLECHAR c) {
               return units.find(c) != std::u16string_view::npos;
           }));
}

ExtBSTR ExtBSTR::Field(int32_t index, OLECHAR separator, const ExtBSTR& defaultValue) const {
    return FieldOf(m_text, index, defaultValue, [separator](OLECHAR c) { return c == separator; });
}

ExtBSTR ExtBSTR::FieldAny(int32_t index, const ExtBSTR& set, const ExtBSTR& defaultValue) const {
    const std::u16string_view units = com::BstrView(set.m_text);
    return FieldOf(m_text, index, defaultValue,
                   [units](OLECHAR c) { return units.find(c) != std::u16string_view::npos; });
}

int32_t ExtBSTR::FieldAsLong(int32_t index, OLECHAR separator, int32_t defaultValue) const {
    const ExtBSTR field = Field(index, separator, ExtBSTR(defaultValue));
    return IsNumber(field) ? field.ToLong() : defaultValue;
}

RECT ExtBSTR::ToRect(OLECHAR separator, const RECT& defaultRect) const {
    RECT rect;
    rect.left = FieldAsLong(0, separator, defaultRect.left);
    rect.top = FieldAsLong(1, separator, defaultRect.top);
    rect.right = FieldAsLong(2, separator, defaultRect.right);
    rect.bottom = FieldAsLong(3, separator, defaultRect.bottom);
    return rect;
}

bool ExtBSTR::operator==(const OLECHAR* text) const noexcept {
    return com::BstrView(m_text) == std::u16string_view(text == nullptr ? kEmptyUnits : text);
}

bool ExtBSTR::operator==(const ExtBSTR& other) const noexcept {
    return com::BstrView(m_text) == com::BstrView(other.m_text);
}

// ---------------------------------------------------------------------------------------------
// Changing operations

void ExtBSTR::Append(const ExtBSTR& other) {
    Append(other.m_text);
}

void ExtBSTR::Append(BSTR other) {
    if (other == nullptr) {
        return;
    }
    BSTR joined = nullptr;
    if (SUCCEEDED(VarBstrCat(m_text, other, &joined))) {
        Reset(joined);
    }
}

HRESULT ExtBSTR::AppendChars(const OLECHAR* chars, int32_t count) noexcept {
    if (chars == nullptr) {
        return S_OK;
    }
    const uint32_t added = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (added == 0 && m_text != nullptr) {
        return S_OK;
    }
    const uint32_t length = SysStringLen(m_text);
    BSTR joined = SysAllocStringLen(nullptr, length + added);
    if (joined == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy_n(m_text == nullptr ? kEmptyUnits : m_text, length, joined);
    std::copy_n(chars, added, joined + length);
    Reset(joined);
    return S_OK;
}

void ExtBSTR::AppendPath(const ExtBSTR& part, OLECHAR separator) {
    if (Length() > 0) {
        const OLECHAR units[2] = {separator, 0};
        Append(ExtBSTR(units));
    }
    Append(part);
}

ExtBSTR operator+(const ExtBSTR& first, const ExtBSTR& second) {
    ExtBSTR result;
    if (first.Length() == 0 && second.Length() == 0) {
        return result;
    }
    std::u16string joined(com::BstrView(first.m_text));
    joined += com::BstrView(second.m_text);
    result.Assign(joined.data(), static_cast<uint32_t>(joined.size()));
    return result;
}

void ExtBSTR::KeepLeft(int32_t count) {
    const int32_t keep = std::clamp(count, 0, Length());
    Assign(m_text == nullptr ? kEmptyUnits : m_text, static_cast<uint32_t>(keep));
}

void ExtBSTR::KeepRight(int32_t count) {
    const int32_t keep = std::clamp(count, 0, Length());
    Assign(m_text == nullptr ? kEmptyUnits : m_text + (Length() - keep),
           static_cast<uint32_t>(keep));
}

ExtBSTR ExtBSTR::Mid(int32_t start, int32_t count) const {
    ExtBSTR result;
    const int32_t length = Length();
    if (start < 0 || count < 0 || start > length) {
        return result;
    }
    const int32_t taken = std::min(count, length - start);
    result.Assign(m_text == nullptr ? kEmptyUnits : m_text + start, static_cast<uint32_t>(taken));
    return result;
}

void ExtBSTR::TrimLeft() {
    const std::u16string_view text = com::BstrView(m_text);
    size_t first = 0;
    while (first < text.size() && text[first] == kBlank) {
        ++first;
    }
    if (first > 0) {
        Assign(m_text + first, static_cast<uint32_t>(text.size() - first));
    }
}

void ExtBSTR::TrimRight() {
    const std::u16string_view text = com::BstrView(m_text);
    size_t end = text.size();
    while (end > 0 && text[end - 1] == kBlank) {
        --end;
    }
    if (end < text.size()) {
        Assign(m_text, static_cast<uint32_t>(end));
    }
}

void ExtBSTR::Trim() {
    TrimRight();
    TrimLeft();
}

ExtBSTR ExtBSTR::ToUpper() const {
    ExtBSTR copy(*this);
    copy.MakeUpper();
    return copy;
}

void ExtBSTR::MakeUpper() noexcept {
    const uint32_t length = SysStringLen(m_text);
    for (uint32_t i = 0; i < length; ++i) {
        m_text[i] = UpperAscii(m_text[i]);
    }
}

void ExtBSTR::Insert(const ExtBSTR& other, int32_t position) {
    const std::u16string_view text = com::BstrView(m_text);
    const size_t at = static_cast<size_t>(std::clamp(position, 0, Length()));
    std::u16string joined(text.substr(0, at));
    joined += com::BstrView(other.m_text);
    joined += text.substr(at);
    Assign(joined.data(), static_cast<uint32_t>(joined.size()));
}

void ExtBSTR::Delete(int32_t position, int32_t count) {
    const int32_t length = Length();
    if (position < 0 || position >= length) {
        return;
    }
    const int32_t removed = std::clamp(count, 0, length - position);
    const std::u16string_view text = com::BstrView(m_text);
    std::u16string rest(text.substr(0, static_cast<size_t>(position)));
    rest += text.substr(static_cast<size_t>(position) + static_cast<size_t>(removed));
    Assign(rest.data(), static_cast<uint32_t>(rest.size()));
}

void ExtBSTR::Remove(const ExtBSTR& pattern, bool forward) {
    const int32_t at = Find(pattern, forward);
    if (at >= 0) {
        Delete(at, pattern.Length());
    }
}

void ExtBSTR::ReplaceAt(int32_t position, int32_t count, const ExtBSTR& other) {
    const int32_t length = Length();
    if (position < 0 || position >= length) {
        return;
    }
    const int32_t replaced = std::clamp(count, 0, length - position);
    const std::u16string_view text = com::BstrView(m_text);
    std::u16string joined(text.substr(0, static_cast<size_t>(position)));
    joined += com::BstrView(other.m_text);
    joined += text.substr(static_cast<size_t>(position) + static_cast<size_t>(replaced));
    Assign(joined.data(), static_cast<uint32_t>(joined.size()));
}

void ExtBSTR::Replace(const ExtBSTR& pattern, const ExtBSTR& replacement, int32_t maxCount) {
    const std::u16string_view wanted = com::BstrView(pattern.m_text);
    if (wanted.empty() || pattern == replacement) {
        return;
    }
    // One pass over the text: searching on behind each replacement in the new text is
    // searching on behind the replaced occurrence in the old one.
    const std::u16string_view text = com::BstrView(m_text);
    const std::u16string_view with = com::BstrView(replacement.m_text);
    std::u16string result;
    size_t from = 0;
    int32_t done = 0;
    while (done < maxCount) {
        const size_t at = text.find(wanted, from);
        if (at == std::u16string_view::npos) {
            break;
        }
        result += text.substr(from, at - from);
        result += with;
        from = at + wanted.size();
        ++done;
    }
    if (done == 0) {
        return;
    }
    result += text.substr(from);
    Assign(result.data(), static_cast<uint32_t>(result.size()));
}

void ExtBSTR::SplitAt(ExtBSTR& before, ExtBSTR& after, OLECHAR c) const {
    if (m_text == nullptr) {
        return;
    }
    const std::u16string_view text = com::BstrView(m_text);
    const size_t at = text.find(c);
    if (at == std::u16string_view::npos || at == 0) {
        return;
    }
    ExtBSTR left = Mid(0, static_cast<int32_t>(at));
    ExtBSTR right = Mid(static_cast<int32_t>(at + 1), Length());
    left.Trim();
    right.Trim();
    before = std::move(left);
    after = std::move(right);
}

// ---------------------------------------------------------------------------------------------
// Stream form

HRESULT ExtBSTR::WriteToStream(IStream* stream) const {
    if (stream == nullptr) {
        return E_POINTER;
    }
    const uint32_t byteLength = SysStringByteLen(m_text);
    const uint32_t count = m_text == nullptr ? 0 : byteLength + 2;
    const uint8_t head[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    // A stream that takes fewer bytes than given without an error has not stored the text.
    ULONG written = 0;
    HRESULT hr = stream->Write(head, sizeof(head), &written);
    if (SUCCEEDED(hr) && written != sizeof(head)) {
        hr = STG_E_WRITEFAULT;
    }
    if (FAILED(hr) || count == 0) {
        return hr;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    const uint32_t units = byteLength / 2;
    for (uint32_t i = 0; i < units; ++i) {
        bytes.push_back(static_cast<uint8_t>(m_text[i]));
        bytes.push_back(static_cast<uint8_t>(m_text[i] >> 8));
    }
    if (byteLength % 2 != 0) {
        bytes.push_back(reinterpret_cast<const uint8_t*>(m_text)[byteLength - 1]);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr)) {
        return hr;
    }
    return written == bytes.size() ? S_OK : STG_E_WRITEFAULT;
}

HRESULT ExtBSTR::ReadFromStream(IStream* stream) {
    Reset(nullptr);
    if (stream == nullptr) {
        return E_POINTER;
    }
    uint8_t head[4] = {};
    ULONG got = 0;
    HRESULT hr = stream->Read(head, sizeof(head), &got);
    if (FAILED(hr)) {
        return hr;
    }
    if (got != sizeof(head)) {
        return E_INVALIDARG;
    }
    const int32_t count = static_cast<int32_t>(
        static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
        static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24);
    // A count is a whole number of units including the terminator.
    if (count < 2 || count > kStreamLimit || count % 2 != 0) {
        return E_INVALIDARG;
    }
    std::array<uint8_t, kStreamLimit> bytes{};
    hr = stream->Read(bytes.data(), static_cast<ULONG>(count), &got);
    if (FAILED(hr)) {
        return hr;
    }
    if (got != static_cast<ULONG>(count)) {
        return E_INVALIDARG;
    }
    const uint32_t units = static_cast<uint32_t>(count - 2) / 2;
    BSTR text = SysAllocStringLen(nullptr, units); // zero-filled, terminator included
    if (text == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (uint32_t i = 0; i < units; ++i) {
        text[i] = static_cast<OLECHAR>(bytes[size_t{2} * i] | (bytes[2 * i + 1] << 8));
    }
    Reset(text);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Registry

bool ExtBSTR::OpenRegistryKey(HKEY& key, bool reading) const {
    const int32_t firstSeparator = FindChar(u'\\');
    if (firstSeparator < 0) {
        return false;
    }
    const ExtBSTR rootName = Mid(0, firstSeparator).ToUpper();
    const HKEY root = FindRoot(com::BstrView(rootName.m_text));
    if (root == nullptr) {
        return false;
    }
    key = root;
    const int32_t parts = FieldCount(u'\\');
    for (int32_t i = 1; i < parts; ++i) {
        const ExtBSTR part = Field(i, u'\\');
        HKEY opened = nullptr;
        if (RegOpenKeyExW(key, part.m_text, 0, reading ? KEY_QUERY_VALUE : KEY_WRITE, &opened) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        key = opened;
    }
    return true;
}

ExtBSTR ExtBSTR::ReadRegistryValue(const ExtBSTR& valueName) const {
    HKEY key = nullptr;
    ExtBSTR result;
    if (OpenRegistryKey(key, true)) {
        std::vector<OLECHAR> buffer(kRegistryBufferUnits, 0);
        DWORD type = REG_NONE;
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(OLECHAR));
        const LONG status = RegQueryValueExW(key, valueName.m_text, nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        const size_t units = bytes / sizeof(OLECHAR);
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
            bytes % sizeof(OLECHAR) == 0 && units > 0 && buffer[units - 1] == 0) {
            result = ExtBSTR(buffer.data());
        }
    }
    if (key != nullptr) {
        RegCloseKey(key);
    }
    return result;
}
