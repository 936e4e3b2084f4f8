#pragma once
// The library's reference-counted, copy-on-write strings: NarrowText (8-bit text in the ANSI
// code page), WideText (16-bit text) and BstrText (16-bit text held as a BSTR). A copy shares
// the text of the original until one side changes; a change always builds a new text, so a
// shared text is never written. A string that holds nothing has a null text pointer.
//
// Every operation that takes a text accepts the three classes and zero-terminated narrow and
// wide texts; a text of the other width is converted first (narrow to wide byte by byte, wide
// to narrow unit by unit with "?" for a unit above U+00FF). A null text pointer is accepted
// everywhere: Assign empties, Append does nothing, Compare orders it first, Find gives -1.
// Positions and counts are in units of the class. Format and FormatResource write at most
// 4095 units. No operation reports an error; the number readers return the caller's default.
// Strings may be passed between threads but one string is not used by two at once.

#include "platform/com/OwnedBstr.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tourvy {

class NarrowText;
class WideText;
class BstrText;

// The library's allocator for texts. A text that AssignNarrow or AssignWide takes over without
// copying must come from AllocateText; one they free (keepSource false) goes back through
// FreeText, as do the texts the narrow and wide buffers own. AllocateText gives `units` units
// (null for 0, or when memory is out); FreeText accepts null. Any thread may call them.
template <typename Unit> Unit* AllocateText(size_t units) noexcept;
void FreeText(void* text) noexcept;

// The shared buffers of the strings, one per class. A buffer is made with the count 1 for the
// string that makes it; a text it holds is never changed once it is shared. Their virtual
// operations, in this order: the destructor (frees the text), AddRef, Release, SetText and, for
// the narrow and wide buffers, TextLength.
//
// NarrowTextBuffer and WideTextBuffer count with interlocked operations (they may be shared
// between threads); AddRef and Release answer the count after the change, and the Release
// whose decrement yields 0 deletes the buffer. They own a text of the library's allocator.
template <typename Unit> class PlainTextBuffer {
public:
    PlainTextBuffer() = default;
    PlainTextBuffer(const PlainTextBuffer&) = delete;
    PlainTextBuffer& operator=(const PlainTextBuffer&) = delete;
    virtual ~PlainTextBuffer();
    virtual uint32_t AddRef() noexcept;
    virtual uint32_t Release() noexcept;
    // On a new buffer: the text becomes the buffer's (copy false; the buffer frees it later) or
    // a copy of it is made (copy true; a copy of an empty or null text is null). Throws
    // std::bad_alloc when the copy cannot be made.
    virtual void SetText(Unit* text, bool copy);
    // Units before the terminator; 0 for null.
    virtual int32_t TextLength(const Unit* text) const noexcept;

    Unit* Text() const noexcept { return m_text; }

private:
    Unit* m_text = nullptr;
    std::atomic<uint32_t> m_count{1};
};
using NarrowTextBuffer = PlainTextBuffer<char>;
using WideTextBuffer = PlainTextBuffer<char16_t>;

// BstrTextBuffer counts with plain increments (its strings stay on one thread); AddRef and
// Release answer the count before the change, and the Release that finds the count 1 deletes
// the buffer. It owns a BSTR.
class BstrTextBuffer {
public:
    BstrTextBuffer() = default;
    BstrTextBuffer(const BstrTextBuffer&) = delete;
    BstrTextBuffer& operator=(const BstrTextBuffer&) = delete;
    virtual ~BstrTextBuffer();
    virtual uint32_t AddRef() noexcept;
    virtual uint32_t Release() noexcept;
    // On a new buffer: the BSTR becomes the buffer's (copy false) or a copy is made with
    // SysAllocString (copy true; null stays null). Throws std::bad_alloc when it cannot be made.
    virtual void SetText(char16_t* text, bool copy);

    char16_t* Text() const noexcept { return m_text.Get(); }

private:
    OwnedBstr m_text;
    uint32_t m_count = 1;
};

namespace text_detail {

// The converted text of an argument; nullopt for a null text.
using NarrowArg = std::optional<std::string>;
using WideArg = std::optional<std::u16string>;

NarrowArg Narrow(const char* text);
NarrowArg Narrow(const char16_t* text);
NarrowArg Narrow(const NarrowText& text);
NarrowArg Narrow(const WideText& text);
NarrowArg Narrow(const BstrText& text);
WideArg Wide(const char* text);
WideArg Wide(const char16_t* text);
WideArg Wide(const NarrowText& text);
WideArg Wide(const WideText& text);
WideArg Wide(const BstrText& text);

template <typename Unit> struct ArgOf;
template <> struct ArgOf<char> {
    template <typename T> static NarrowArg Get(const T& text) { return Narrow(text); }
};
template <> struct ArgOf<char16_t> {
    template <typename T> static WideArg Get(const T& text) { return Wide(text); }
};

// One reference to a shared buffer: adopts the reference it is given, adds one when copied and
// gives its own back when it goes.
template <typename Buffer> class BufferRef {
public:
    BufferRef() = default;
    explicit BufferRef(Buffer* adopted) noexcept : m_buffer(adopted) {}
    BufferRef(const BufferRef& other) noexcept : m_buffer(other.m_buffer) {
        if (m_buffer != nullptr) {
            m_buffer->AddRef();
        }
    }
    BufferRef(BufferRef&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = nullptr; }
    BufferRef& operator=(BufferRef other) noexcept {
        std::swap(m_buffer, other.m_buffer);
        return *this;
    }
    ~BufferRef() { Reset(); }
    void Reset() noexcept {
        if (m_buffer != nullptr) {
            std::exchange(m_buffer, nullptr)->Release();
        }
    }
    Buffer* Get() const noexcept { return m_buffer; }

private:
    Buffer* m_buffer = nullptr;
};

} // namespace text_detail

// The operations common to the three classes; `System` keeps the text as a BSTR.
template <typename Unit, bool System, typename Derived> class BasicText {
public:
    using String = std::basic_string<Unit>;
    using View = std::basic_string_view<Unit>;

    BasicText() = default;
    virtual ~BasicText() = default;
    BasicText(const BasicText&) = default;
    BasicText& operator=(const BasicText&) = default;

    // A new unshared buffer of n units holding the empty text (nothing for n <= 0); the caller
    // writes a zero-terminated text of at most n - 1 units into it.
    Unit* ReserveBuffer(int32_t n);
    // `count` copies of `unit`; count <= 0 holds nothing.
    void Fill(Unit unit, int32_t count);
    // A string of the same class shares its text.
    Derived& Assign(const Derived& text) {
        m_buffer = text.m_buffer;
        m_text = text.m_text;
        return Self();
    }
    template <typename T> Derived& Assign(const T& text) {
        SetText(text_detail::ArgOf<Unit>::Get(text));
        return Self();
    }
    template <typename T> Derived& operator=(const T& text) { return Assign(text); }
    // The forms with an ownership flag. A text of the class's own width (NarrowText's narrow
    // text, WideText's wide text) with `flag` as copy: false takes over the caller's text,
    // which must come from AllocateText (an empty text is then held as it is). A text of the
    // other width, and both forms of BstrText, with `flag` as keepSource: false frees the
    // caller's text with FreeText once it is converted or copied. A null text empties the
    // string.
    Derived& AssignNarrow(char* text, bool flag);
    Derived& AssignWide(char16_t* text, bool flag);
    // Stores in `out` an independent copy of the text, which the caller then owns: from
    // AllocateText for NarrowText and WideText (freed with FreeText), a BSTR from SysAllocString
    // for BstrText (freed with SysFreeString); null when the string holds nothing. The string is
    // then cleared. When the copy cannot be made the string keeps its text, `out` is null and
    // std::bad_alloc is thrown.
    void Detach(Unit*& out);
    void AssignNumber(int32_t value);
    void AssignNumber(uint32_t value);
    void AssignNumber(double value);

    // The text, null when the string holds nothing; CStrOrEmpty never gives null.
    const Unit* CStr() const noexcept { return m_text; }
    const Unit* CStrOrEmpty() const noexcept;
    // Appending to a string that holds nothing is Assign.
    Derived& Append(const Derived& text) { return IsEmpty() ? Assign(text) : Append(text.CStr()); }
    template <typename T> Derived& Append(const T& text) {
        AppendText(text_detail::ArgOf<Unit>::Get(text));
        return Self();
    }
    template <typename T> Derived operator+(const T& text) const {
        Derived result = Copy();
        result.Append(text);
        return result;
    }
    Derived Copy() const { return Self(); }
    std::unique_ptr<Derived> Clone() const { return std::make_unique<Derived>(Self()); }
    void Clear() noexcept;
    bool IsEmpty() const noexcept { return m_text == nullptr || m_text[0] == 0; }
    bool IsNull() const noexcept { return m_text == nullptr; }
    int32_t Length() const noexcept;
    // Unit i, or the terminator when i is not below the length; null when the string holds
    // nothing. At checks as AtClamped does.
    const Unit* AtClamped(int32_t i) const noexcept;
    const Unit* At(int32_t i) const noexcept { return AtClamped(i); }

    Derived Substring(int32_t start, int32_t count) const;
    Derived Head(int32_t n) const { return Substring(0, n); }
    Derived Tail(int32_t n) const { return Substring(Length() - n, n); }
    Derived HeadTo(int32_t position, bool inclusive) const {
        return Head(inclusive ? position + 1 : position);
    }
    Derived TailFrom(int32_t position, bool inclusive) const {
        return Substring(inclusive ? position - 1 : position, Length());
    }

    // Negative, zero or positive; a null text orders before every other, even an empty one.
    template <typename T> int Compare(const T& text) const {
        return CompareText(text_detail::ArgOf<Unit>::Get(text), false);
    }
    template <typename T> int CompareNoCase(const T& text) const {
        return CompareText(text_detail::ArgOf<Unit>::Get(text), true);
    }
    template <typename T>
    requires(!std::is_same_v<T, Derived>) bool operator==(const T& text) const {
        return Compare(text) == 0;
    }
    // Two texts of one kind: one operator with both sides alike, so that C++20 does not also
    // find the comparison reversed.
    friend bool operator==(const BasicText& left, const BasicText& right) {
        return left.Compare(static_cast<const Derived&>(right)) == 0;
    }
    template <typename T> bool operator!=(const T& text) const { return Compare(text) != 0; }
    template <typename T> bool operator<(const T& text) const { return Compare(text) < 0; }
    template <typename T> bool operator>(const T& text) const { return Compare(text) > 0; }
    template <typename T> bool operator<=(const T& text) const { return Compare(text) <= 0; }
    template <typename T> bool operator>=(const T& text) const { return Compare(text) >= 0; }

    // A–Z to a–z and back; other units stay.
    void ToLower();
    void ToUpper();
    // The first or last position of the text, -1 when absent, null or empty.
    template <typename T> int32_t Find(const T& text) const {
        return FindText(text_detail::ArgOf<Unit>::Get(text), false);
    }
    template <typename T> int32_t FindLast(const T& text) const {
        return FindText(text_detail::ArgOf<Unit>::Get(text), true);
    }

    // printf-style formatting with the base library's engine (narrow format, "%ld" and "%lu"
    // 32-bit), cut at 4095 units.
    void Format(const char* format, ...);
    // The format is string resource `id` of the program; a missing or empty one gives an
    // empty text and the arguments are not used.
    void FormatResource(UINT id, ...);
    // String resource `id` of `module`, at most 4095 units; missing or empty gives no text.
    void LoadResource(UINT id, HMODULE module);

    // Between the ANSI code page (1252) and the OEM code page (850).
    void ToOem();
    void FromOem();

    void TrimStart();
    void TrimEnd();
    void Trim();

    // Numbers and truth values, read as NarrowText reads them.
    int32_t ToInt(int32_t defaultValue) const;
    int32_t ToLong(int32_t defaultValue) const { return ToInt(defaultValue); }
    double ToDouble(double defaultValue) const;
    bool ToBool(bool defaultValue) const;

    // Field `index` of the text split at `separator`.
    Derived Token(int32_t index, Unit separator) const;
    // Every occurrence of `what` replaced by `with`, left to right, without overlaps.
    template <typename W, typename R> Derived Replace(const W& what, const R& with) const {
        return ReplaceText(text_detail::ArgOf<Unit>::Get(what),
                           text_detail::ArgOf<Unit>::Get(with));
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
    View AsView() const { return m_text == nullptr ? View{} : View{m_text}; }
    // Replaces the text: nullopt or an empty text holds nothing, unless `keepEmpty`.
    void SetText(const std::optional<String>& text, bool keepEmpty = false);
    void AppendText(const std::optional<String>& text);
    int CompareText(const std::optional<String>& text, bool noCase) const;
    int32_t FindText(const std::optional<String>& text, bool last) const;
    Derived ReplaceText(const std::optional<String>& what, const std::optional<String>& with) const;
    void SetFormatted(const char* format, va_list arguments);
    // Replaces the text with `changed` unless it equals the current text.
    void ChangeTo(const String& changed);

    using Buffer = std::conditional_t<System, BstrTextBuffer, PlainTextBuffer<Unit>>;
    // A new buffer holding `text`: taken over, or copied as the buffer's SetText copies.
    void TakeBuffer(Unit* text, bool copy);

    text_detail::BufferRef<Buffer> m_buffer;
    Unit* m_text = nullptr;
};

class NarrowText : public BasicText<char, false, NarrowText> {
public:
    using BasicText::operator=;
    NarrowText() = default;
    NarrowText(const char* text) { Assign(text); }     // NOLINT(google-explicit-constructor)
    NarrowText(const char16_t* text) { Assign(text); } // NOLINT(google-explicit-constructor)
    NarrowText(const WideText& text) { Assign(text); } // NOLINT(google-explicit-constructor)
    NarrowText(const BstrText& text) { Assign(text); } // NOLINT(google-explicit-constructor)

    WideText ToWide() const;
    BstrText ToBstr() const;
    BstrText AsBstr() const;
    // The number the text holds: sign, digits with "." or "," as the decimal separator, and
    // with `allowExponent` an "E" or "D" exponent (mantissa × 10^exponent). False, with `out`
    // unchanged, when the text is not such a number.
    bool ParseReal(double& out, bool allowExponent) const;
};

class WideText : public BasicText<char16_t, false, WideText> {
public:
    using BasicText::operator=;
    WideText() = default;
    WideText(const char* text) { Assign(text); }     // NOLINT(google-explicit-constructor)
    WideText(const char16_t* text) { Assign(text); } // NOLINT(google-explicit-constructor)
    WideText(const BstrText& text) { Assign(text); } // NOLINT(google-explicit-constructor)

    NarrowText ToNarrow() const;
    BstrText ToBstr() const;
    BstrText AsBstr() const;
};

class BstrText : public BasicText<char16_t, true, BstrText> {
public:
    using BasicText::operator=;
    BstrText() = default;
    BstrText(const char* text) { Assign(text); }     // NOLINT(google-explicit-constructor)
    BstrText(const char16_t* text) { Assign(text); } // NOLINT(google-explicit-constructor)
    BstrText(const WideText& text) { Assign(text); } // NOLINT(google-explicit-constructor)

    NarrowText ToNarrow() const;
    WideText ToWide() const;
    BstrText AsBstr() const { return *this; }
};

extern template class BasicText<char, false, NarrowText>;
extern template class BasicText<char16_t, false, WideText>;
extern template class BasicText<char16_t, true, BstrText>;

} // namespace tourvy
