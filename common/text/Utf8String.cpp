/*
 * Implements the character-level operations of a UTF-8 string over a base that holds the bytes and
 * their sharing. Latin-1 and UTF-16 text passes through an allocating converter whose array is
 * handed over with AdoptUnits; UTF-8 bytes go in unchecked, so every walk here must cope with
 * malformed text. Characters differ in byte length, so SetCharAt, Reversed and Fill build a
 * complete new array and then adopt it. CharAt and character-mode Find reach their start through
 * CachedPosition, which remembers the last index and byte position; the const functions walk the
 * text themselves and leave that cache alone.
 */
#include "common/text/Utf8String.h"

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/text/FormatEngine.h"
#include "common/text/TextConversion.h"
#include "common/text/WideString.h"

// The outside logging library reads a Utf8String as four consecutive words: vtable, record
// pointer, cached index, cached position (each pointer-sized on this platform, the index
// padded). The offsets are checked by the tests; size and alignment here.
static_assert(sizeof(Utf8String) == 4 * sizeof(void*));
static_assert(alignof(Utf8String) == alignof(void*));

namespace {

constexpr size_t kFormatBufferSize = 4096;

// The parameter is unsigned because plain char may be signed; bytes from 0x80 up would then be
// negative and fail both comparisons.
constexpr bool IsContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// Bytes of the sequence that starts with c, by its trailing-byte count.
constexpr size_t SequenceLength(unsigned char c) {
    // Covers ASCII and also continuation bytes, so a walk that lands on a stray continuation byte
    // still advances by one.
    if (c < 0xC0) {
        return 1;
    }
    if (c < 0xE0) {
        return 2;
    }
    if (c < 0xF0) {
        return 3;
    }
    if (c < 0xF8) {
        return 4;
    }
    return c < 0xFC ? 5 : 6;
}

// Strict encoding of one code point; 0 bytes when it does not encode.
size_t EncodeStrict(uint32_t codePoint, char (&bytes)[4]) {
    const char32_t value = codePoint;
    const char32_t* source = &value;
    char* target = bytes;
    if (ConvertUtf32ToUtf8(&source, &value + 1, &target, bytes + 4, strictConversion) !=
        conversionOK) {
        return 0;
    }
    return static_cast<size_t>(target - bytes);
}

} // namespace

// The lead byte only promises a length, so the bytes after it are checked for the terminator. For
// E2 82 00 the lead byte says 3, but p[2] is zero and the step is 2. At the terminator itself the
// result is 1, so callers must test for the end of the text before stepping.
size_t Utf8String::TokenStep(const char* p) noexcept {
    size_t length = SequenceLength(static_cast<unsigned char>(*p));
    for (size_t k = 1; k < length; ++k) {
        if (p[k] == 0) {
            return k;
        }
    }
    return length;
}

Utf8String::Utf8String(const char* latin1) {
    AssignLatin1(latin1);
}

Utf8String::Utf8String(const char16_t* text, int32_t count) {
    if (text != nullptr) {
        // A negative count is treated like 0 and reads up to the terminator. release() passes
        // ownership of the new[] array to the string.
        AdoptUnits(Utf16ToUtf8Alloc(text, count > 0 ? static_cast<size_t>(count) : 0).release());
    }
}

Utf8String::Utf8String(const AnsiString& text) {
    AssignLatin1(text.CStr());
}

Utf8String::Utf8String(const WideString& text) {
    Assign(text.CStr());
}

namespace {

// The decimal digits of an integer, as "%d", "%u" and "%llu" write them, without the format
// engine: house numbers are turned into text in the address search's inner loops.
struct DecimalDigits {
    // to_chars writes no terminator, so the end pointer it returns is what delimits the digits.
    template <typename Integer> explicit DecimalDigits(Integer value) {
        end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    }
    // Large enough for each integer type used here: the longest uint64_t has 20 digits, and the
    // lowest int32_t takes 11 characters with its sign. `end` points into this array, so a copy of
    // the object would still refer to the original's digits.
    char digits[24] = {};
    const char* end = digits;
};

} // namespace

Utf8String::Utf8String(uint32_t value) {
    const DecimalDigits text(value);
    Assign(text.digits, text.end);
}

Utf8String::Utf8String(int32_t value) {
    const DecimalDigits text(value);
    Assign(text.digits, text.end);
}

Utf8String::Utf8String(uint64_t value) {
    const DecimalDigits text(value);
    Assign(text.digits, text.end);
}

Utf8String::Utf8String(double value) {
    Format("%f", value);
}

Utf8String::Utf8String(char32_t codePoint, int32_t count) {
    Fill(codePoint, count);
}

Utf8String Utf8String::FromUtf8(const char* utf8) {
    Utf8String result;
    result.AssignUnits(utf8);
    return result;
}

void Utf8String::Assign(const char16_t* text) {
    AdoptUnits(Utf16ToUtf8Alloc(text).release());
}

void Utf8String::AssignLatin1(const char* latin1) {
    AdoptUnits(Latin1ToUtf8Alloc(latin1).release());
}

std::unique_ptr<char16_t[]> Utf8String::ToWide() const {
    // Null therefore has two meanings for the caller: the string is empty, or its bytes are not
    // valid UTF-8.
    return IsEmpty() ? nullptr : Utf8ToUtf16Alloc(Units());
}

int32_t Utf8String::Length() const noexcept {
    int32_t count = 0;
    for (const char* p = CStr(); *p != 0; ++p) {
        // Stray continuation bytes add nothing here, while Utf8Advance counts each as a step.
        // Length and character indexes therefore agree only for well-formed text.
        count += IsContinuation(static_cast<unsigned char>(*p)) ? 0 : 1;
    }
    return count;
}

// Moving forward continues from the remembered place, moving backward restarts at the first byte.
// With index 10 cached, asking for 12 takes two steps, while asking for 9 takes nine steps from
// the start. The cached pointer refers into the current byte array, so it must not outlive a
// change of the text.
const char* Utf8String::CachedPosition(uint32_t index) {
    if (IsEmpty()) {
        ResetCache();
        return nullptr;
    }
    // The index comparison also keeps the unsigned subtraction from wrapping.
    const char* position = m_cachedPosition != nullptr && index >= m_cachedIndex
                               ? Utf8Advance(index - m_cachedIndex, m_cachedPosition)
                               : Utf8Advance(index, Units());
    // A failed lookup stores a null position, which makes the next call start from the beginning
    // whatever index is stored.
    m_cachedIndex = index;
    m_cachedPosition = position;
    return position;
}

uint32_t Utf8String::CharAt(int32_t i) {
    // A negative i becomes a very large unsigned index, which runs into the terminator and yields
    // null, so it needs no test of its own.
    const char* position = CachedPosition(static_cast<uint32_t>(i));
    if (position == nullptr) {
        return 0;
    }
    const char* source = position;
    // The decoder sees exactly one sequence. If the terminator cuts the sequence short, the range
    // is shorter than the lead byte promises, and strict decoding fails instead of reading on.
    const char* end = position + TokenStep(position);
    char32_t value = 0;
    char32_t* target = &value;
    if (ConvertUtf8ToUtf32(&source, end, &target, &value + 1, strictConversion) != conversionOK ||
        source != end) {
        return 0;
    }
    return value;
}

bool Utf8String::SetCharAt(int32_t i, uint32_t codePoint) {
    char bytes[4];
    size_t encoded = EncodeStrict(codePoint, bytes);
    const char* text = Units();
    const char* position = Utf8Advance(static_cast<uint32_t>(i), text);
    // This test must come before the pointer arithmetic below, because text and position are both
    // null for a string without bytes.
    if (encoded == 0 || position == nullptr) {
        return false;
    }
    const char* after = position + TokenStep(position);
    size_t before = static_cast<size_t>(position - text);
    size_t tail = std::strlen(after);
    // The new character may need more or fewer bytes than the old one. Replacing the two-byte
    // character in 61 C3 A9 62 by a three-byte one gives before 1, encoded 3, tail 1 and the
    // terminator, 6 bytes in all.
    char* array = SharedBuffer::AllocUnits<char>(before + encoded + tail + 1);
    std::memcpy(array, text, before);
    std::memcpy(array + before, bytes, encoded);
    // Copies the terminator along with the tail. The old text must stay alive until this copy is
    // done, so AdoptUnits comes last.
    std::memcpy(array + before + encoded, after, tail + 1);
    AdoptUnits(array);
    return true;
}

Utf8String Utf8String::Mid(int32_t start, int32_t count) const {
    Utf8String result;
    const char* text = Units();
    if (IsEmpty() || count == 0) {
        return result;
    }
    const char* first = Utf8Advance(static_cast<uint32_t>(start), text);
    if (first == nullptr) {
        return result;
    }
    // The end character lies count characters further; a count of -1 (or one that runs past
    // the 32-bit index range) means the end of the text.
    uint64_t endIndex = uint64_t{static_cast<uint32_t>(start)} + static_cast<uint32_t>(count);
    // With start 2 and count -1 the sum is 4294967297, so the walk is skipped. With start 0 and
    // count -1 it is exactly UINT32_MAX, and the walk runs into the terminator and returns null;
    // both cases end in the fallback below.
    const char* last =
        endIndex <= UINT32_MAX ? Utf8Advance(static_cast<uint32_t>(count), first) : nullptr;
    // Also taken when the range ends exactly at the end of the text, since Utf8Advance gives null
    // at the terminator.
    if (last == nullptr) {
        last = first + std::strlen(first);
    }
    result.SetUnits(first, static_cast<size_t>(last - first));
    return result;
}

bool Utf8String::Find(const char* pattern, bool byteMode, int32_t start, int32_t& position) {
    position = -1;
    if (pattern == nullptr || *pattern == 0 || IsEmpty()) {
        return false;
    }
    const char* text = Units();
    size_t length = std::strlen(text);
    const char* from = nullptr;
    if (byteMode) {
        // Byte mode accepts a start equal to the length and then searches zero bytes; in character
        // mode the same place has no character, and CachedPosition returns null.
        if (start < 0 || static_cast<size_t>(start) > length) {
            return false;
        }
        from = text + start;
    } else {
        from = CachedPosition(static_cast<uint32_t>(start));
        if (from == nullptr) {
            return false;
        }
    }
    const char* hit = text_detail::FindUnits(from, length - static_cast<size_t>(from - text),
                                             pattern, std::strlen(pattern));
    if (hit == nullptr) {
        return false;
    }
    if (byteMode) {
        position = static_cast<int32_t>(hit - text);
        return true;
    }
    uint32_t characters = 0;
    // Counts only from the start position, which is why start is added below. In 61 C3 A9 62,
    // searching for 62 from character 1 finds byte 3, one sequence after byte 1, so the position
    // is 2. A hit on the lone byte A9 lies inside a sequence, and the count fails with position
    // still -1.
    if (!Utf8CharCount(characters, from, hit)) {
        return false;
    }
    position = start + static_cast<int32_t>(characters);
    return true;
}

bool Utf8String::Find(const Utf8String& pattern, bool byteMode, int32_t start, int32_t& position) {
    return Find(pattern.Units(), byteMode, start, position);
}

namespace {

// Walks the characters of text from character start and stops at the first one for which
// inSet(character is in set) equals wanted.
bool FindInSet(const Utf8String& text, const Utf8String& set, int32_t start, int32_t& position,
               bool wanted, size_t (*step)(const char*)) {
    position = -1;
    // A negative start turns into a large unsigned value and is rejected here too. These early
    // exits leave position at -1, unlike a walk that reaches the end.
    if (set.IsEmpty() || text.IsEmpty() ||
        static_cast<uint32_t>(start) >= static_cast<uint32_t>(text.Length())) {
        return false;
    }
    const char* p = text.CStr();
    for (int32_t i = 0; i < start && *p != 0; ++i) {
        p += step(p);
    }
    for (int32_t index = start; *p != 0; ++index) {
        size_t length = step(p);
        bool inSet = false;
        for (const char* q = set.CStr(); *q != 0 && !inSet;) {
            size_t setLength = step(q);
            // Whole sequences are compared, so a byte shared by two different characters cannot
            // match. The length test comes first and keeps memcmp inside the set's current
            // sequence.
            inSet = setLength == length && std::memcmp(p, q, length) == 0;
            q += setLength;
        }
        if (inSet == wanted) {
            position = index;
            return true;
        }
        p += length;
    }
    position = text.Length();
    return false;
}

} // namespace

bool Utf8String::FindOneOf(const Utf8String& set, int32_t start, int32_t& position) const {
    // TokenStep is private, so the member passes its address to the free helper.
    return FindInSet(*this, set, start, position, true, &Utf8String::TokenStep);
}

bool Utf8String::FindNotOneOf(const Utf8String& set, int32_t start, int32_t& position) const {
    return FindInSet(*this, set, start, position, false, &Utf8String::TokenStep);
}

int Utf8String::ComparePrefix(const Utf8String& other, int* lengthOrder) const noexcept {
    bool leftEmpty = IsEmpty();
    bool rightEmpty = other.IsEmpty();
    int result = 0;
    int order = 0;
    if (leftEmpty || rightEmpty) {
        // An empty string sorts before a non-empty one instead of counting as its prefix, so the
        // result is not 0 here.
        result = leftEmpty && rightEmpty ? 0 : (leftEmpty ? -1 : 1);
        order = result;
    } else {
        size_t leftLength = std::strlen(Units());
        size_t rightLength = std::strlen(other.Units());
        // memcmp compares unsigned bytes, which for well-formed UTF-8 gives code point order. "ab"
        // against "abc" compares two bytes and gives 0, and only the length order of -1 tells them
        // apart.
        int c = std::memcmp(Units(), other.Units(), std::min(leftLength, rightLength));
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        order = leftLength < rightLength ? -1 : (leftLength > rightLength ? 1 : 0);
    }
    if (lengthOrder != nullptr) {
        *lengthOrder = order;
    }
    return result;
}

void Utf8String::MakeLowerUnicode() {
    // Works on code points because a lower-case letter may need a different number of bytes than
    // its capital.
    std::unique_ptr<char32_t[]> codePoints = Utf8ToUtf32Alloc(CStr());
    if (codePoints == nullptr) {
        return;
    }
    for (char32_t* c = codePoints.get(); *c != 0; ++c) {
        *c = UnicodeToLower(*c);
    }
    std::unique_ptr<char[]> lowered = Utf32ToUtf8Alloc(codePoints.get());
    // Adopts the new array only when something changed, so an already lower-case text keeps its
    // current record.
    if (lowered != nullptr && std::strcmp(lowered.get(), CStr()) != 0) {
        AdoptUnits(lowered.release());
    }
}

Utf8String Utf8String::Reversed() const {
    Utf8String result;
    if (IsEmpty()) {
        return result;
    }
    const char* text = Units();
    size_t length = std::strlen(text);
    char* array = SharedBuffer::AllocUnits<char>(length + 1);
    // Filled from the back while the source is read from the front: 61 C3 A9 becomes C3 A9 61. The
    // steps add up to exactly length because TokenStep stops at the terminator, so out finishes at
    // the start of the array.
    char* out = array + length;
    *out = 0;
    for (const char* p = text; *p != 0;) {
        size_t n = TokenStep(p);
        out -= n;
        std::memcpy(out, p, n);
        p += n;
    }
    result.AdoptUnits(array);
    return result;
}

void Utf8String::Fill(uint32_t codePoint, int32_t count) {
    char bytes[4];
    size_t encoded = EncodeStrict(codePoint, bytes);
    if (count <= 0 || encoded == 0) {
        Clear();
        return;
    }
    // The count is known to be positive here, so the cast cannot turn a negative value into a huge
    // size. Three copies of a two-byte character give 6 bytes plus the terminator.
    size_t total = encoded * static_cast<size_t>(count);
    char* array = SharedBuffer::AllocUnits<char>(total + 1);
    for (size_t offset = 0; offset < total; offset += encoded) {
        std::memcpy(array + offset, bytes, encoded);
    }
    array[total] = 0;
    AdoptUnits(array);
}

double Utf8String::ToDouble(double defaultValue) const {
    return AnsiString(*this).ToDouble(defaultValue);
}

int32_t Utf8String::ToInt(int32_t defaultValue) const {
    return AnsiString(*this).ToInt(defaultValue);
}

bool Utf8String::ToBool(bool defaultValue) const {
    return AnsiString(*this).ToBool(defaultValue);
}

void Utf8String::Format(const char* format, ...) {
    std::unique_ptr<char[]> utf8Format = Latin1ToUtf8Alloc(format);
    if (utf8Format == nullptr) {
        Clear();
        return;
    }
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int32_t result = FormatToBuffer(buffer, sizeof buffer, utf8Format.get(), arguments, true);
    va_end(arguments);
    // Discards whatever a failed run left in the buffer, so that strlen below reads a terminated,
    // empty text.
    if (result < 0) {
        buffer[0] = 0;
    }
    // The string is replaced only after formatting has finished, so an argument may point into
    // this string's own text.
    SetUnits(buffer, std::strlen(buffer));
}

namespace {
Utf8String FormatUnlimited(const char* utf8Format, va_list arguments) {
    Utf8String result;
    // A null format, including a null passed on by FormatNew, gives an empty string without
    // touching the arguments.
    if (utf8Format != nullptr) {
        std::unique_ptr<char[]> text =
            FormatAlloc(kFormatBufferSize, true, utf8Format, arguments, true);
        result.Attach(text.release(), false);
    }
    return result;
}
} // namespace

Utf8String Utf8String::FormatNew(const char* format, ...) {
    std::unique_ptr<char[]> utf8Format = Latin1ToUtf8Alloc(format);
    va_list arguments;
    va_start(arguments, format);
    Utf8String result = FormatUnlimited(utf8Format.get(), arguments);
    va_end(arguments);
    return result;
}

Utf8String Utf8String::FormatNewUtf8(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Utf8String result = FormatUnlimited(format, arguments);
    va_end(arguments);
    return result;
}

Utf8String operator+(const char* utf8, const Utf8String& right) {
    Utf8String result = Utf8String::FromUtf8(utf8);
    result.Append(right);
    return result;
}
