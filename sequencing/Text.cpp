/*
 * Implements the narrow, wide and BSTR strings on one shared template, with the number,
 * truth-value and formatting helpers they use. An argument first becomes an optional string of the
 * class's own width, where nullopt stands for a null text. The operations compute a complete new
 * string from it, and SetText puts that into a fresh buffer that replaces the old one. Other
 * strings sharing the old buffer therefore keep their text. The cached m_text must point into
 * m_buffer's text or be null, so the two change together.
 */
#include "sequencing/Text.h"

#include "common/text/FormatEngine.h"
#include "platform/com/Bstr.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/fs/TextCodec.h"
#include "platform/window/StringTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace tourvy {

namespace {

// Counted in units with the terminator included. It sizes the stack buffers for both formatted
// text and string resources.
constexpr size_t kFormatUnits = 4096;

// Only these four units count as blank; a no-break space (0xA0) or a vertical tab is kept by the
// trimming functions and refused by the number reader.
template <typename Unit> bool IsSpace(Unit unit) {
    return unit == '\t' || unit == '\n' || unit == '\r' || unit == ' ';
}

// ASCII letters only, independent of locale: accented letters keep their case, so a comparison
// without case still tells them apart.
template <typename Unit> Unit Lower(Unit unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<Unit>(unit - 'A' + 'a') : unit;
}

template <typename Unit> Unit Upper(Unit unit) {
    return unit >= 'a' && unit <= 'z' ? static_cast<Unit>(unit - 'a' + 'A') : unit;
}

// Unit values compared unsigned.
template <typename Unit> uint32_t Value(Unit unit) {
    // Where char is signed, byte 0xE4 is -28 and would widen to 0xFFFFFFE4; going through the
    // unsigned type gives 0xE4, so accented letters order after "z".
    return static_cast<std::make_unsigned_t<Unit>>(unit);
}

std::string NarrowUnits(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        out += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
    return out;
}

std::u16string WidenBytes(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char byte : text) {
        // Without the step through unsigned char, a negative char would sign-extend: byte 0xE4
        // would give U+FFE4 instead of U+00E4.
        out += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return out;
}

std::string Trimmed(std::string_view text) {
    size_t from = 0;
    size_t to = text.size();
    while (from < to && IsSpace(text[from])) {
        ++from;
    }
    while (to > from && IsSpace(text[to - 1])) {
        --to;
    }
    return std::string(text.substr(from, to - from));
}

std::string UpperCopy(std::string text) {
    for (char& c : text) {
        c = Upper(c);
    }
    return text;
}

// The decimal number of the text (see NarrowText::ParseReal).
bool ParseNumber(std::string_view source, bool allowExponent, double& out) {
    // Upper case lets the checks below name only "E" and "D" for the exponent.
    std::string text = UpperCopy(Trimmed(source));
    double sign = 1;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        sign = text[0] == '-' ? -1 : 1;
        // Blanks between sign and digits are dropped, so "- 5" reads as -5.
        text = Trimmed(std::string_view(text).substr(1));
    }
    size_t end = 0;
    bool separator = false;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c >= '0' && c <= '9') {
            continue;
        }
        if (c == '.' || c == ',') {
            // One separator at most, whichever of the two it is: "1.234,5" is refused rather than
            // read with a thousands mark.
            if (separator) {
                return false;
            }
            separator = true;
            // std::from_chars knows only the point, whatever the locale, so "3,5" is turned into
            // "3.5" in the working copy.
            text[end] = '.';
            continue;
        }
        // A blank ends the mantissa but not necessarily the number: "1 E3" is 1000, while "1 2"
        // fails below because its rest does not start with an exponent letter.
        if (c == 'D' || c == 'E' || c == ' ') {
            break;
        }
        return false;
    }
    const std::string mantissa = text.substr(0, end);
    std::string rest = Trimmed(std::string_view(text).substr(end));
    bool hasExponent = false;
    double exponent = 0;
    if (!rest.empty()) {
        if (!allowExponent || (rest[0] != 'E' && rest[0] != 'D')) {
            return false;
        }
        rest = Trimmed(std::string_view(rest).substr(1));
        // The exponent is read by the same rules, so it may have its own sign and even a fraction.
        // Passing false stops a second exponent and limits the recursion to one level: "1E2E3" is
        // refused.
        if (rest.empty() || !ParseNumber(rest, false, exponent)) {
            return false;
        }
        hasExponent = true;
    }
    // Reached by an empty text, a lone sign, or an exponent without a mantissa such as "E5".
    if (mantissa.empty()) {
        return false;
    }
    double value = 0;
    // A lone separator counts as zero; std::from_chars would reject it, so it is not asked.
    if (mantissa != ".") {
        const auto [ptr, ec] =
            std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), value);
        // The whole mantissa must be consumed, and a value out of range for a double is refused
        // here too.
        if (ec != std::errc() || ptr != mantissa.data() + mantissa.size()) {
            return false;
        }
    }
    value *= sign;
    if (hasExponent) {
        // A very negative exponent is accepted and underflows: "1E-400" gives 0. A very large one
        // gives infinity, which the next check refuses.
        value *= std::pow(10.0, exponent);
    }
    // A value beyond the double range (or zero times such a power) is no number.
    if (!std::isfinite(value)) {
        return false;
    }
    // Written only once everything has succeeded; ParseReal's promise to leave the caller's value
    // unchanged rests on this.
    out = value;
    return true;
}

int32_t ParseInt(std::string_view source, int32_t defaultValue) {
    std::string text = UpperCopy(Trimmed(source));
    // Hexadecimal is recognized only without a sign. "-0x10" goes on to the decimal reader, which
    // refuses the "X", so the default is returned.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'X') {
        text.erase(0, 2);
        // Eight digits fill exactly 32 bits, so the accumulation below cannot overflow. The result
        // is a bit pattern: "0xFFFFFFFF" gives -1.
        if (text.size() > 8) {
            return defaultValue;
        }
        uint32_t value = 0;
        for (const char c : text) {
            uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return defaultValue;
            }
            value = value * 16 + digit;
        }
        return static_cast<int32_t>(value);
    }
    double value = 0;
    if (!ParseNumber(source, true, value)) {
        return defaultValue;
    }
    // Values outside the 32-bit range keep the low 32 bits of their 64-bit truncation.
    const double clamped =
        std::clamp(value, static_cast<double>(std::numeric_limits<int64_t>::min()),
                   std::nextafter(static_cast<double>(std::numeric_limits<int64_t>::max()), 0.0));
    // Fractions are cut toward zero: "2.9" gives 2 and "-2.9" gives -2. "3000000000" wraps to
    // -1294967296, and "1E30" is clamped first and then gives -1024.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(clamped)));
}

// The whole text must match one of the words, ignoring ASCII case. Blanks are not trimmed as they
// are for numbers, so " true" gives the default, as does "2".
bool ParseBool(std::string_view text, bool defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    const auto equalNoCase = [text](std::string_view word) {
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(),
                          [](char a, char b) { return Lower(a) == Lower(b); });
    };
    for (const std::string_view word : {"true", "on", "1", "wahr", "an"}) {
        if (equalNoCase(word)) {
            return true;
        }
    }
    for (const std::string_view word : {"false", "off", "0", "falsch", "aus"}) {
        if (equalNoCase(word)) {
            return false;
        }
    }
    return defaultValue;
}

std::string FormatNarrow(const char* format, va_list arguments) {
    // Zeroed from the start, so it reads as an empty text if nothing is written to it.
    std::array<char, kFormatUnits> buffer{};
    if (format == nullptr) {
        return {};
    }
    // The engine cuts what does not fit: at most 4095 units and the terminator.
    (void)FormatToBuffer(buffer.data(), buffer.size(), format, arguments, false);
    // The result ends at the first zero unit, so a zero character put in by an argument cuts the
    // text there.
    return std::string(buffer.data());
}

// Chosen by the class's unit, this pair and the next let the template code below format and parse
// in narrow text for every width.
template <typename Unit> std::basic_string<Unit> FromNarrow(const std::string& text);
template <> std::string FromNarrow<char>(const std::string& text) {
    return text;
}
template <> std::u16string FromNarrow<char16_t>(const std::string& text) {
    return WidenBytes(text);
}

template <typename Unit> std::string ToNarrowString(std::basic_string_view<Unit> text);
template <> std::string ToNarrowString<char>(std::string_view text) {
    return std::string(text);
}
template <> std::string ToNarrowString<char16_t>(std::u16string_view text) {
    // Units above U+00FF arrive as "?", which neither the number reader nor the truth-value words
    // accept, so such a text gives the caller's default.
    return NarrowUnits(text);
}

std::u16string ResourceText(UINT id, HMODULE module) {
    std::array<char16_t, kFormatUnits> buffer{};
    const int units = LoadStringW(module, id, buffer.data(), static_cast<int>(buffer.size()));
    // LoadStringW returns the units copied without the terminator, and 0 when the resource is
    // missing. The lower bound keeps a negative count from becoming a huge size_t.
    return std::u16string(buffer.data(), static_cast<size_t>(std::max(units, 0)));
}

} // namespace

// The allocator and the buffers ------------------------------------------------------------

template <typename Unit> Unit* AllocateText(size_t units) noexcept {
    // The division guards the multiplication below: a product that wrapped around would allocate a
    // block far smaller than asked for. Zero is answered here because CoTaskMemAlloc may return a
    // real block for it.
    if (units == 0 || units > SIZE_MAX / sizeof(Unit)) {
        return nullptr;
    }
    return static_cast<Unit*>(CoTaskMemAlloc(units * sizeof(Unit)));
}
template char* AllocateText<char>(size_t units) noexcept;
template char16_t* AllocateText<char16_t>(size_t units) noexcept;

void FreeText(void* text) noexcept {
    CoTaskMemFree(text);
}

template <typename Unit> PlainTextBuffer<Unit>::~PlainTextBuffer() {
    FreeText(m_text);
}

template <typename Unit> uint32_t PlainTextBuffer<Unit>::AddRef() noexcept {
    return m_count.fetch_add(1) + 1;
}

template <typename Unit> uint32_t PlainTextBuffer<Unit>::Release() noexcept {
    // The decrement and the read are one atomic step, so exactly one thread sees 0 and deletes.
    // The count is kept in a local because the members are gone after the delete.
    const uint32_t count = m_count.fetch_sub(1) - 1;
    if (count == 0) {
        // The buffers are the strings' reference-counting base: the last reference deletes.
        delete this; // NOLINT(cppcoreguidelines-owning-memory)
    }
    return count;
}

// Overwrites m_text without freeing an earlier one, so it may be called only once per buffer, as
// TakeBuffer does.
template <typename Unit> void PlainTextBuffer<Unit>::SetText(Unit* text, bool copy) {
    if (!copy) {
        m_text = text;
        return;
    }
    const int32_t length = TextLength(text);
    if (length == 0) {
        m_text = nullptr;
        return;
    }
    Unit* own = AllocateText<Unit>(static_cast<size_t>(length) + 1);
    if (own == nullptr) {
        throw std::bad_alloc();
    }
    // The extra unit is the terminator.
    std::copy(text, text + length + 1, own);
    m_text = own;
}

template <typename Unit>
int32_t PlainTextBuffer<Unit>::TextLength(const Unit* text) const noexcept {
    return text == nullptr ? 0 : static_cast<int32_t>(std::basic_string_view<Unit>(text).size());
}

template class PlainTextBuffer<char>;
template class PlainTextBuffer<char16_t>;

BstrTextBuffer::~BstrTextBuffer() = default;

uint32_t BstrTextBuffer::AddRef() noexcept {
    // The value before the increment, unlike the plain buffers: the first AddRef on a new buffer
    // returns 1 here and 2 there.
    return m_count++;
}

uint32_t BstrTextBuffer::Release() noexcept {
    const uint32_t before = m_count;
    if (before == 1) {
        // The buffers are the strings' reference-counting base: the last reference deletes.
        delete this; // NOLINT(cppcoreguidelines-owning-memory)
        return before;
    }
    --m_count;
    return before;
}

void BstrTextBuffer::SetText(char16_t* text, bool copy) {
    // A null text goes this way even when a copy is wanted; otherwise its null result would be
    // taken for a failed allocation below.
    if (!copy || text == nullptr) {
        m_text = OwnedBstr::Adopt(text);
        return;
    }
    // The view ends at the first zero unit, so units a BSTR holds beyond an embedded zero are not
    // copied.
    m_text = OwnedBstr(std::u16string_view(text));
    if (m_text.Get() == nullptr) {
        throw std::bad_alloc();
    }
}

namespace text_detail {

// Null and "" must stay distinct: CompareText orders null before an empty text, and AppendText
// ignores null altogether.
NarrowArg Narrow(const char* text) {
    return text == nullptr ? NarrowArg{} : NarrowArg{std::string(text)};
}
NarrowArg Narrow(const char16_t* text) {
    return text == nullptr ? NarrowArg{} : NarrowArg{NarrowUnits(text)};
}
NarrowArg Narrow(const NarrowText& text) {
    // Going through CStr() keeps the distinction for the classes too: a string that holds nothing
    // gives nullopt.
    return Narrow(text.CStr());
}
NarrowArg Narrow(const WideText& text) {
    return Narrow(text.CStr());
}
NarrowArg Narrow(const BstrText& text) {
    return Narrow(text.CStr());
}
WideArg Wide(const char* text) {
    return text == nullptr ? WideArg{} : WideArg{WidenBytes(text)};
}
WideArg Wide(const char16_t* text) {
    return text == nullptr ? WideArg{} : WideArg{std::u16string(text)};
}
WideArg Wide(const NarrowText& text) {
    return Wide(text.CStr());
}
WideArg Wide(const WideText& text) {
    return Wide(text.CStr());
}
WideArg Wide(const BstrText& text) {
    return Wide(text.CStr());
}

} // namespace text_detail

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::TakeBuffer(Unit* text, bool copy) {
    // Owned here until the buffer holds its first reference.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    text_detail::BufferRef<Buffer> buffer(new Buffer());
    // A throw here or in the allocation leaves the string with its old text, since m_buffer has
    // not been touched yet.
    buffer.Get()->SetText(text, copy);
    // The old reference is released only after the new buffer is filled, so `text` may point into
    // this string's own text when it is copied.
    m_buffer = std::move(buffer);
    m_text = m_buffer.Get()->Text();
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::SetText(const std::optional<String>& text, bool keepEmpty) {
    if (!text || (text->empty() && !keepEmpty)) {
        Clear();
        return;
    }
    if constexpr (System) {
        OwnedBstr copy(*text); // freed here when the buffer cannot be made
        if (copy.Get() == nullptr) {
            throw std::bad_alloc();
        }
        TakeBuffer(copy.Get(), false);
        (void)copy.Release(); // the buffer's now
    } else {
        // A text of its own, even an empty one (which the buffer's copy would make null).
        Unit* copy = AllocateText<Unit>(text->size() + 1);
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
        std::copy(text->c_str(), text->c_str() + text->size() + 1, copy);
        // Only making the buffer can throw here, since taking over a pointer does not. The copy
        // still has no owner at that point and is freed exactly once.
        try {
            TakeBuffer(copy, false);
        } catch (...) {
            FreeText(copy);
            throw;
        }
    }
}

template <typename Unit, bool System, typename Derived>
Derived& BasicText<Unit, System, Derived>::AssignNarrow(char* text, bool flag) {
    if constexpr (std::is_same_v<Unit, char> && !System) {
        // Same width: flag is copy.
        if (text == nullptr) {
            Clear();
        } else {
            // Copying "" leaves a buffer with a null text, so the string counts as null; taking ""
            // over keeps it as an empty, non-null text.
            TakeBuffer(text, flag);
        }
    } else {
        // Other width: flag is keepSource.
        SetText(text_detail::ArgOf<Unit>::Get(static_cast<const char*>(text)));
        // Freed only after the conversion has succeeded; if SetText throws, the text still belongs
        // to the caller.
        if (!flag) {
            FreeText(text);
        }
    }
    return Self();
}

// For BstrText a source given up with `flag` false goes to FreeText, so it must come from
// AllocateText and not be a BSTR.
template <typename Unit, bool System, typename Derived>
Derived& BasicText<Unit, System, Derived>::AssignWide(char16_t* text, bool flag) {
    if constexpr (std::is_same_v<Unit, char16_t> && !System) {
        // Same width: flag is copy.
        if (text == nullptr) {
            Clear();
        } else {
            TakeBuffer(text, flag);
        }
    } else {
        // Other width, or a BstrText (which copies into a BSTR): flag is keepSource.
        SetText(text_detail::ArgOf<Unit>::Get(static_cast<const char16_t*>(text)));
        if (!flag) {
            FreeText(text);
        }
    }
    return Self();
}

template <typename Unit, bool System, typename Derived>
Unit* BasicText<Unit, System, Derived>::ReserveBuffer(int32_t n) {
    Clear();
    if (n <= 0) {
        return nullptr;
    }
    // The n - 1 zeros and the terminator make n writable units: n = 10 stores nine zeros plus one.
    // keepEmpty matters for n = 1, where the string is empty and would otherwise be dropped. Write
    // through the pointer before copying the string, because copies share this buffer.
    SetText(String(static_cast<size_t>(n) - 1, Unit{0}), true);
    return m_text;
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::Fill(Unit unit, int32_t count) {
    SetText(count <= 0 ? String{} : String(static_cast<size_t>(count), unit));
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::Detach(Unit*& out) {
    out = nullptr;
    // A buffer can exist although the text is null (after copying ""), so Clear() is still needed
    // to release it.
    if (m_text == nullptr) {
        Clear();
        return;
    }
    const View text = AsView();
    Unit* copy = nullptr;
    if constexpr (System) {
        // The length given excludes the terminator, which SysAllocStringLen adds itself; the other
        // branch has to write its own.
        copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    } else {
        copy = AllocateText<Unit>(text.size() + 1);
        if (copy != nullptr) {
            std::copy(text.begin(), text.end(), copy);
            copy[text.size()] = 0;
        }
    }
    if (copy == nullptr) {
        // The text stays with the string rather than being lost.
        throw std::bad_alloc();
    }
    out = copy;
    // Comes last so that a failed copy leaves the text in place. The caller gets a copy rather
    // than the buffer's own text because other strings may share that buffer.
    Clear();
}

// The number forms go through Format, so a failure leaves the string empty instead of throwing.
template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::AssignNumber(int32_t value) {
    Format("%ld", value);
}
template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::AssignNumber(uint32_t value) {
    Format("%lu", value);
}
template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::AssignNumber(double value) {
    Format("%f", value);
}

template <typename Unit, bool System, typename Derived>
const Unit* BasicText<Unit, System, Derived>::CStrOrEmpty() const noexcept {
    // Static, so the returned pointer stays valid after the string is gone; a non-null m_text is
    // valid only while a string holds its buffer.
    static const Unit empty[1] = {0};
    return m_text != nullptr ? m_text : empty;
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::AppendText(const std::optional<String>& text) {
    if (!text) {
        return;
    }
    // The joined text is complete before the old buffer is released, so appending a string to
    // itself works. Each call copies the whole text, which makes long runs of small appends
    // costly.
    SetText(String(AsView()) + *text);
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::Clear() noexcept {
    m_buffer.Reset();
    m_text = nullptr;
}

template <typename Unit, bool System, typename Derived>
int32_t BasicText<Unit, System, Derived>::Length() const noexcept {
    // Scans to the terminator on every call, for BstrText too, so keep it out of loop conditions.
    return static_cast<int32_t>(AsView().size());
}

template <typename Unit, bool System, typename Derived>
const Unit* BasicText<Unit, System, Derived>::AtClamped(int32_t i) const noexcept {
    if (m_text == nullptr) {
        return nullptr;
    }
    const auto length = static_cast<uint32_t>(Length());
    // As unsigned, a negative index becomes very large and is clamped as well: for "abc", both -1
    // and 7 give the terminator at position 3.
    return m_text + std::min(static_cast<uint32_t>(i), length);
}

template <typename Unit, bool System, typename Derived>
Derived BasicText<Unit, System, Derived>::Substring(int32_t start, int32_t count) const {
    Derived result;
    const View view = AsView();
    // The unsigned comparison also rejects a negative start, so Tail(7) of "hello", which starts
    // at -2, holds nothing rather than the whole text.
    if (static_cast<uint32_t>(start) < view.size()) {
        const size_t take = count <= 0 ? 0 : static_cast<size_t>(count);
        // substr shortens a count that runs past the end. With keepEmpty, a count of 0 inside the
        // text gives an empty text, while a start outside it gives null.
        result.SetText(String(view.substr(static_cast<size_t>(start), take)), true);
    }
    return result;
}

template <typename Unit, bool System, typename Derived>
int BasicText<Unit, System, Derived>::CompareText(const std::optional<String>& text,
                                                  bool noCase) const {
    if (m_text == nullptr || !text) {
        // Null against "" gives -1, "" against null gives 1, and two nulls are equal.
        return (m_text != nullptr ? 1 : 0) - (text ? 1 : 0);
    }
    const View left = AsView();
    // The argument counts up to its first zero unit, as a zero-terminated text would.
    const View right = View(text->c_str());
    for (size_t i = 0;; ++i) {
        // Past its end a text reads as 0, so the shorter one orders first: "ab" against "abc"
        // compares 0 with "c" and gives -1. Neither view contains a zero, so two equal zeros mean
        // both have ended.
        const uint32_t a = i < left.size() ? Value(noCase ? Lower(left[i]) : left[i]) : 0;
        const uint32_t b = i < right.size() ? Value(noCase ? Lower(right[i]) : right[i]) : 0;
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::ChangeTo(const String& changed) {
    // An unchanged text keeps its shared buffer, and a held empty text stays empty instead of
    // becoming null through SetText.
    if (AsView() != View(changed)) {
        SetText(changed);
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::ToLower() {
    String changed(AsView());
    std::transform(changed.begin(), changed.end(), changed.begin(), Lower<Unit>);
    ChangeTo(changed);
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::ToUpper() {
    String changed(AsView());
    std::transform(changed.begin(), changed.end(), changed.begin(), Upper<Unit>);
    ChangeTo(changed);
}

template <typename Unit, bool System, typename Derived>
int32_t BasicText<Unit, System, Derived>::FindText(const std::optional<String>& text,
                                                   bool last) const {
    const View haystack = AsView();
    if (!text || haystack.empty()) {
        return -1;
    }
    const View needle = View(text->c_str());
    // The standard search would find an empty text at position 0; here it counts as absent.
    if (needle.empty() || needle.size() > haystack.size()) {
        return -1;
    }
    const size_t found = last ? haystack.rfind(needle) : haystack.find(needle);
    return found == View::npos ? -1 : static_cast<int32_t>(found);
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::SetFormatted(const char* format, va_list arguments) {
    try {
        // The formatted text is finished before the old one is replaced, so an argument may point
        // into this string's own text.
        SetText(FromNarrow<Unit>(FormatNarrow(format, arguments)));
    } catch (...) {
        Clear();
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SetFormatted(format, arguments);
    va_end(arguments);
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::FormatResource(UINT id, ...) {
    // The resource is narrowed for the engine, so a character above U+00FF in it becomes "?". Its
    // placeholders must match the arguments of every caller in number and type, which the compiler
    // cannot check.
    const std::string format = NarrowUnits(ResourceText(id, nullptr));
    if (format.empty()) {
        Clear();
        return;
    }
    va_list arguments;
    va_start(arguments, id);
    SetFormatted(format.c_str(), arguments);
    va_end(arguments);
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::LoadResource(UINT id, HMODULE module) {
    const std::u16string text = ResourceText(id, module);
    if constexpr (std::is_same_v<Unit, char>) {
        SetText(NarrowUnits(text));
    } else {
        SetText(text);
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::ToOem() {
    if (m_text == nullptr) {
        return;
    }
    // The terminator the call writes lands on the string's own final zero. The size relies on one
    // byte per unit, as in a single-byte OEM code page.
    std::string oem(static_cast<size_t>(Length()), '\0');
    if constexpr (std::is_same_v<Unit, char>) {
        CharToOemA(m_text, oem.data());
        ChangeTo(oem);
    } else {
        CharToOemW(m_text, oem.data());
        // Each unit now carries an OEM byte rather than a Unicode character: with code page 850,
        // U+00E4 becomes U+0084. FromOem narrows these units back to bytes before converting them.
        ChangeTo(WidenBytes(oem));
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::FromOem() {
    if (m_text == nullptr) {
        return;
    }
    if constexpr (std::is_same_v<Unit, char>) {
        std::string ansi(static_cast<size_t>(Length()), '\0');
        OemToCharA(m_text, ansi.data());
        ChangeTo(ansi);
    } else {
        const std::string oem = NarrowUnits(AsView());
        std::u16string wide(oem.size(), u'\0');
        OemToCharW(oem.c_str(), wide.data());
        ChangeTo(wide);
    }
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::TrimStart() {
    const View view = AsView();
    size_t from = 0;
    while (from < view.size() && IsSpace(view[from])) {
        ++from;
    }
    if (from == 0) {
        return;
    }
    // The String copies the view's units before SetText releases the buffer they lie in. A text of
    // blanks only ends up null.
    SetText(String(view.substr(from)));
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::TrimEnd() {
    const View view = AsView();
    size_t to = view.size();
    while (to > 0 && IsSpace(view[to - 1])) {
        --to;
    }
    if (to == view.size()) {
        return;
    }
    SetText(String(view.substr(0, to)));
}

template <typename Unit, bool System, typename Derived>
void BasicText<Unit, System, Derived>::Trim() {
    TrimStart();
    // Takes its own view of the text, because TrimStart may have replaced the buffer.
    TrimEnd();
}

template <typename Unit, bool System, typename Derived>
int32_t BasicText<Unit, System, Derived>::ToInt(int32_t defaultValue) const {
    return ParseInt(ToNarrowString<Unit>(AsView()), defaultValue);
}

template <typename Unit, bool System, typename Derived>
double BasicText<Unit, System, Derived>::ToDouble(double defaultValue) const {
    double value = 0;
    return ParseNumber(ToNarrowString<Unit>(AsView()), true, value) ? value : defaultValue;
}

template <typename Unit, bool System, typename Derived>
bool BasicText<Unit, System, Derived>::ToBool(bool defaultValue) const {
    return ParseBool(ToNarrowString<Unit>(AsView()), defaultValue);
}

template <typename Unit, bool System, typename Derived>
Derived BasicText<Unit, System, Derived>::Token(int32_t index, Unit separator) const {
    if (index < 0) {
        return Derived();
    }
    View work = AsView();
    // Each pass drops one field and its separator: for "a;b;c" and index 1 the working text
    // becomes "b;c", and the result is "b". Too few separators give a null string.
    for (int32_t i = 0; i < index; ++i) {
        const size_t at = work.find(separator);
        if (at == View::npos) {
            return Derived();
        }
        work = work.substr(at + 1);
    }
    Derived result;
    const size_t at = work.find(separator);
    // A separator at the start of the working text gives the whole working text.
    result.SetText(String(at == View::npos || at == 0 ? work : work.substr(0, at)));
    return result;
}

template <typename Unit, bool System, typename Derived>
Derived BasicText<Unit, System, Derived>::ReplaceText(const std::optional<String>& what,
                                                      const std::optional<String>& with) const {
    Derived result;
    const View text = AsView();
    if (!what || what->empty() || m_text == nullptr) {
        result.Assign(Self());
        return result;
    }
    const View needle = View(what->c_str());
    const View replacement = with ? View(with->c_str()) : View{};
    String out;
    size_t from = 0;
    // The search resumes after the match in the source, so replacements are not searched again:
    // "aaa" with "aa" replaced by "b" gives "ba". The loop ends only because the needle is not
    // empty and `from` therefore advances.
    for (size_t at = text.find(needle); at != View::npos; at = text.find(needle, from)) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + needle.size();
    }
    // Every match moves `from` past 0, so 0 means nothing was found, and the result can share this
    // string's buffer.
    if (from == 0) {
        result.Assign(Self());
        return result;
    }
    out.append(text.substr(from));
    result.SetText(out);
    return result;
}

// The header declares these instantiations extern, so the member definitions above are compiled
// only here; another string class needs its own line.
template class BasicText<char, false, NarrowText>;
template class BasicText<char16_t, false, WideText>;
template class BasicText<char16_t, true, BstrText>;

WideText NarrowText::ToWide() const {
    // A string that holds nothing passes a null pointer, so the converted string holds nothing
    // either.
    return WideText(CStr());
}
BstrText NarrowText::ToBstr() const {
    return BstrText(CStr());
}
BstrText NarrowText::AsBstr() const {
    return ToBstr();
}
bool NarrowText::ParseReal(double& out, bool allowExponent) const {
    try {
        return ParseNumber(AsView(), allowExponent, out);
    } catch (...) {
        return false;
    }
}

NarrowText WideText::ToNarrow() const {
    // Lossy above U+00FF: such units become "?", and converting back does not restore them.
    return NarrowText(CStr());
}
BstrText WideText::ToBstr() const {
    return BstrText(CStr());
}
BstrText WideText::AsBstr() const {
    return ToBstr();
}

NarrowText BstrText::ToNarrow() const {
    return NarrowText(CStr());
}
WideText BstrText::ToWide() const {
    return WideText(CStr());
}

} // namespace tourvy
