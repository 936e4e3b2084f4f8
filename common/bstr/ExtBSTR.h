#pragma once
// ExtBSTR: the text object of the component side. It owns a BSTR (UTF-16, length-prefixed,
// allocated with SysAllocString* so that it can cross interfaces) and, on demand, a narrow
// UTF-8 copy of it.
//
// The held text is either null or a string of length 0 or more; every operation treats the
// null text like the empty one unless it says otherwise. Lengths and positions count UTF-16
// units from 0; searches and comparisons compare units exactly. Out-of-range positions and
// counts are clipped or make an operation do nothing; no operation throws for them.
//
// Failures: a text that cannot be allocated throws std::bad_alloc (the component guard turns
// it into E_OUTOFMEMORY); the stream read and AppendChars return E_OUTOFMEMORY instead, and
// Append leaves the text unchanged. Failed look-ups return the null text (Mid out of range,
// ReadRegistryValue), the default (Field, FieldAny, FieldAsLong), -1 (searches) or GUID_NULL
// (ToGuid).
//
// Threads: an instance belongs to one thread at a time; nothing locks.

#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"

#include <cstdarg>
#include <cstdint>

class IStream;
struct VARIANT;

class ExtBSTR {
public:
    // The null text.
    ExtBSTR() noexcept = default;
    // A copy up to the terminator; null gives the null text.
    ExtBSTR(const OLECHAR* text);
    // UTF-8 (the narrow code page here); invalid bytes become U+FFFD. Null gives the null text.
    ExtBSTR(const char* narrow);
    // An exact copy by length, embedded zeros kept; the narrow copy is not copied.
    ExtBSTR(const ExtBSTR& other);
    ExtBSTR(ExtBSTR&& other) noexcept;
    // The text of a VT_BSTR variant, directly or by reference (up to its first zero; a null
    // BSTR gives the null text); any other variant gives the empty text.
    explicit ExtBSTR(const VARIANT& variant);
    // The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    explicit ExtBSTR(const GUID& guid);
    explicit ExtBSTR(int32_t value);  // "%d"
    explicit ExtBSTR(uint32_t value); // "%u"
    explicit ExtBSTR(double value);   // "%.10g"
    virtual ~ExtBSTR();

    // Nothing on self-assignment or when both hold the same BSTR; otherwise a copy of the
    // other's text up to its first zero (null stays null). The narrow copy is kept.
    ExtBSTR& operator=(const ExtBSTR& other);
    ExtBSTR& operator=(ExtBSTR&& other) noexcept;
    // Nothing when text is the held BSTR itself; otherwise a copy (null gives the null text).
    ExtBSTR& operator=(const OLECHAR* text);

    // The process's constant empty text and null text.
    static const ExtBSTR& Empty();
    static const ExtBSTR& Null();

    // A text from a wide printf-style format, cut to 4095 units. "%s" and "%c" take UTF-16
    // arguments ("%ls", "%lc" too); "%S", "%hs" take UTF-8 and "%C", "%hc" a single byte.
    // Numbers follow the base library's format engine ("%d" 32-bit, "%I64d" 64-bit). A format
    // the engine refuses gives "??Exception??"; a null format gives the null text.
    static ExtBSTR Format(const OLECHAR* format, ...);
    static ExtBSTR FormatV(const OLECHAR* format, va_list arguments);

    // The held BSTR (borrowed; may be null) and its length in units.
    BSTR Get() const noexcept { return m_text; }
    int32_t Length() const noexcept;

    // The whole text as UTF-8 in a buffer that the object keeps until the next call or its
    // destruction; the null text gives "". Throws std::bad_alloc.
    const char* ToNarrow();
    // Leading white space, an optional sign and decimal digits; 0 without digits. Values
    // beyond 32 bits saturate.
    int32_t ToLong() const;
    // The leading decimal number with "." as separator, whatever the process locale; 0.0
    // without one.
    double ToDouble() const;
    // The trimmed text, braces added where missing, parsed as an identifier; GUID_NULL when
    // it does not parse.
    GUID ToGuid() const;
    // True when, after leading white space and an optional "+" or "-", a digit follows.
    bool StartsWithNumber() const;

    // The unit at index, or 0 outside 0..length-1.
    OLECHAR CharAt(uint32_t index) const noexcept;
    OLECHAR CharAtChecked(int32_t index) const noexcept;
    // Address of the unit at index, or of a constant empty text outside 0..length-1.
    const OLECHAR* PtrAt(uint32_t index) const noexcept;
    const OLECHAR* PtrAtChecked(int32_t index) const noexcept;

    // First (forward) or last occurrence of pattern in this text; -1 when absent or when the
    // pattern is longer. An empty pattern is found at 0 forward and at the length backward.
    int32_t Find(const ExtBSTR& pattern, bool forward = true) const;
    // Find with the roles exchanged: where this text occurs inside text.
    int32_t FindIn(const ExtBSTR& text, bool forward = true) const;
    // Forward: the first occurrence at or after start; backward: the last one lying wholly
    // within the first start units. start is clipped to 0..length.
    int32_t FindFrom(int32_t start, const ExtBSTR& pattern, bool forward = true) const;
    // -1 for the null text. Forward scans 0..length, so the zero unit is found at the length;
    // backward scans length-1..0.
    int32_t FindChar(OLECHAR c, bool forward = true) const noexcept;

    // 1 + the occurrences of separator (1 for the empty text).
    int32_t FieldCount(OLECHAR separator) const noexcept;
    // 1 + the units of this text that occur in set.
    int32_t CountCharsOf(const ExtBSTR& set) const;
    // The text between separator number index and the next (index 0: before the first),
    // trimmed of blanks. The default for a negative index, a missing field, or a field that is
    // empty before trimming; a field of blanks only gives the empty text.
    ExtBSTR Field(int32_t index, OLECHAR separator, const ExtBSTR& defaultValue = Null()) const;
    // Field where every unit of set separates.
    ExtBSTR FieldAny(int32_t index, const ExtBSTR& set, const ExtBSTR& defaultValue = Null()) const;
    ExtBSTR FieldAnyOf(int32_t index, const ExtBSTR& set,
                       const ExtBSTR& defaultValue = Null()) const {
        return FieldAny(index, set, defaultValue);
    }
    // The field read by ToLong when it passes IsNumber, else the default.
    int32_t FieldAsLong(int32_t index, OLECHAR separator, int32_t defaultValue) const;
    // Left, top, right, bottom from fields 0 to 3 by FieldAsLong, each defaulting to the
    // matching member of defaultRect.
    RECT ToRect(OLECHAR separator, const RECT& defaultRect) const;

    // Equality of the UTF-16 units; the null text equals the empty text.
    bool operator==(const OLECHAR* text) const noexcept;
    bool operator==(const ExtBSTR& other) const noexcept;

    // Appends other; nothing when other is null; the text is unchanged when memory is out.
    // A BSTR argument must be a real length-prefixed BSTR.
    void Append(const ExtBSTR& other);
    void Append(BSTR other);
    // Appends count units of chars. Nothing for null chars, or for a count of 0 (or below)
    // when the text is not null. E_OUTOFMEMORY when memory is out, else S_OK.
    HRESULT AppendChars(const OLECHAR* chars, int32_t count) noexcept;
    // The separator when this text is not empty, then part.
    void AppendPath(const ExtBSTR& part, OLECHAR separator);
    // first followed by second; the null text when both are empty.
    friend ExtBSTR operator+(const ExtBSTR& first, const ExtBSTR& second);

    // Keep the first or last min(count, length) units; a count of 0 or below leaves the empty
    // text. The result is never null.
    void KeepLeft(int32_t count);
    void KeepRight(int32_t count);
    // min(count, length - start) units from start when start >= 0, count >= 0 and
    // start <= length; otherwise the null text.
    ExtBSTR Mid(int32_t start, int32_t count) const;
    // Remove spaces (U+0020 only) at the start, end, or both; nothing happens when there is
    // none, so the null text stays null.
    void TrimLeft();
    void TrimRight();
    void Trim();
    // Upper case of the letters a to z; every other unit is kept.
    ExtBSTR ToUpper() const;
    void MakeUpper() noexcept;
    // Inserts other at position, clipped to 0..length.
    void Insert(const ExtBSTR& other, int32_t position);
    // Nothing unless 0 <= position < length; count clipped to 0..length-position.
    void Delete(int32_t position, int32_t count);
    // Deletes the first (forward) or last occurrence of pattern; nothing when absent.
    void Remove(const ExtBSTR& pattern, bool forward = true);
    // Nothing unless 0 <= position < length (so it never appends); the count (clipped to
    // 0..length-position) units there are replaced by other.
    void ReplaceAt(int32_t position, int32_t count, const ExtBSTR& other);
    // Replaces up to maxCount occurrences from left to right, never rescanning an inserted
    // replacement. Nothing for an empty pattern or when pattern equals replacement.
    void Replace(const ExtBSTR& pattern, const ExtBSTR& replacement, int32_t maxCount = INT32_MAX);
    // When c occurs at a position above 0: after = the text behind its first occurrence and
    // before = the text in front of it, both trimmed. Otherwise both stay as they are.
    void SplitAt(ExtBSTR& before, ExtBSTR& after, OLECHAR c) const;

    // Stream form (little-endian): int32 N = byte length + 2 (0 for the null text), then the
    // N bytes of the text and a zero unit. Write returns the first failing write's result, and
    // STG_E_WRITEFAULT for a write that the stream took only in part.
    HRESULT WriteToStream(IStream* stream) const;
    // Reads that form. The object holds the null text after any failure: a failed read is
    // returned unchanged; a count that is odd, below 2 or above 4096, or a stream that ends
    // early, gives E_INVALIDARG; E_OUTOFMEMORY. The text always ends with its terminator, and
    // nothing beyond the count is read. The null text (count 0) does not read back.
    HRESULT ReadFromStream(IStream* stream);

    // The text names a registry key: a root such as "HKEY_LOCAL_MACHINE" (any case), then
    // backslash-separated sub-keys, opened one below the other (query access when reading,
    // write access otherwise). key receives the root, then each opened key (the previous one
    // is closed); the caller closes what key holds in the end. False without a backslash, for
    // an unknown root, or at the first key that does not open.
    bool OpenRegistryKey(HKEY& key, bool reading) const;
    // The string value (REG_SZ or REG_EXPAND_SZ, not expanded, terminated, at most 4095
    // units) of the key that the text names; a null or empty name reads the default value.
    // The null text on any failure.
    ExtBSTR ReadRegistryValue(const ExtBSTR& valueName) const;

protected:
    // Replaces the text by a copy of count units; the source may lie inside the held text.
    void Assign(const OLECHAR* units, uint32_t count);

private:
    void Reset(BSTR text) noexcept;

    BSTR m_text = nullptr;
    char* m_narrow = nullptr; // CoTaskMemAlloc block, made by ToNarrow
};

// True when, after leading white space and an optional "+" or "-", a decimal digit follows.
bool IsNumber(const OLECHAR* text) noexcept;
bool IsNumber(const ExtBSTR& text) noexcept;
