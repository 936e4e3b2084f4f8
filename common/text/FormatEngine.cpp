/*
 * Expands a printf-style format into a caller's buffer or a newly allocated one, in UTF-8 or
 * Latin-1. The format is first parsed to its end into a list of directives and a table of argument
 * types; the arguments are then read in one pass in index order; last, literal text and fields go
 * to the sink. A malformed format is thus refused before an argument is read or a field is
 * written. Sticky directives stay in the parser and lend their settings to later directives of the
 * same kind, so parsing must run left to right.
 */
#include "common/text/FormatEngine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "common/text/FloatFormat.h"
#include "common/text/FormatArguments.h"
#include "common/text/FormatDirective.h"
#include "common/text/FormatSink.h"
#include "common/text/TextConversion.h"

namespace text {

namespace {

// Argument indexes run from 0 to 63. They must stay below 128, because ArgTable keeps the index of
// a size argument in an int8_t.
constexpr int kMaxArguments = 64;
constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The order matters: kinds that can be sticky come first and kStickyKinds counts them, so
// errorText and user fall outside the sticky tables. A new kind that may be sticky belongs before
// errorText, with the count raised.
enum class DirectiveKind : uint8_t {
    none,
    integer,
    floating,
    character,
    string,
    pointer,
    errorText,
    user
};
constexpr size_t kStickyKinds = 6; // none .. pointer

// How an argument is fetched, as opposed to how it is printed: %d, %x and %c share int32. A
// va_list moves on by the type it is asked for, so a wrong kind here would also spoil the
// arguments after it.
enum class ArgKind : uint8_t {
    unused,
    int32,
    int64,
    intBySize, // 32 or 64 bits by an earlier size argument
    size,
    ptrdiff,
    real,
    narrowString,
    wideString,
    pointer,
    parameter,
};

// Argument indexes count from 0, with -1 for none. The defaults matter, because the parser writes
// only the fields that the format mentions; "%%" keeps kind none and argIndex -1.
struct ParsedDirective {
    FormatDirective directive;
    DirectiveKind kind = DirectiveKind::none;
    bool literalPercent = false;
    int argIndex = -1;
    int widthArg = -1;
    int precisionArg = -1;
    int baseArg = -1;
    int sizeArg = -1;
    // The parameters this directive names itself; those it takes over from a sticky
    // one belong to that one.
    std::array<int, 4> ownParams{-1, -1, -1, -1};
    bool hasOwnParams = false;
    size_t start = 0; // the "%"
    size_t end = 0;   // just after the directive
};

// The directives of one format in order, parsed once and then written. Most formats
// have few, so the first ones live on the stack.
class DirectiveList {
public:
    DirectiveList() {} // NOLINT(modernize-use-equals-default): slots are built as added
    DirectiveList(const DirectiveList&) = delete;
    DirectiveList& operator=(const DirectiveList&) = delete;

    // A new default record at the end.
    ParsedDirective& Add() {
        // The inline slots are raw storage, so the record is built by placement new. A reference
        // to an overflow record is good only until the next Add, which may make the vector
        // reallocate: finish one directive before adding another.
        if (m_count < kInline) {
            return *::new (&m_inline.items[m_count++]) ParsedDirective;
        }
        ++m_count;
        return m_overflow.emplace_back();
    }
    size_t Size() const { return m_count; }
    const ParsedDirective& operator[](size_t i) const {
        // The 17th directive has index 16 and is m_overflow[0].
        return i < kInline ? m_inline.items[i] : m_overflow[i - kInline];
    }

private:
    static constexpr size_t kInline = 16;
    // The union does not destroy its items, so a member that needs a destructor would never be
    // released. This check stops such a member from being added.
    static_assert(std::is_trivially_destructible_v<ParsedDirective>);
    union Inline {
        // A union with non-trivial members needs a written constructor; nothing is built yet.
        Inline() {} // NOLINT(modernize-use-equals-default)
        ParsedDirective items[kInline];
    };
    Inline m_inline;
    size_t m_count = 0;
    std::vector<ParsedDirective> m_overflow;
};

// Packs a position and a code into one negative number: position 3 with code 2 gives -(3 * 256 +
// 2) = -770. The code must fit in 0 to 255; the position is capped at 8388607, so the result
// cannot overflow. The position is a byte offset in the format, except for skipped and reused
// arguments, where ParseAll passes the argument index.
int32_t MakeError(size_t position, int code) {
    constexpr size_t kMaxPosition = (INT32_MAX - 255) / 256;
    return -static_cast<int32_t>(std::min(position, kMaxPosition) * 256 +
                                 static_cast<size_t>(code));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks the directives of a format in order, keeping the sticky directives and the
// next sequential argument index.
class DirectiveParser {
public:
    explicit DirectiveParser(const char* format) : m_format(format) {}

    // Parses the directive whose "%" is at `pos` into a default record. Returns 0 or a
    // negative error.
    int32_t Parse(size_t pos, ParsedDirective& out);

private:
    // Reads a decimal number at `p`; false when it does not fit an int32.
    bool ReadNumber(size_t& p, int32_t& value) const {
        // The limit is tested after each digit, so v stays far below the int64 range however long
        // the number is. On false, p rests on the digit that was too much and value is unchanged.
        // With no digit at all the result is 0 and true.
        int64_t v = 0;
        while (IsDigit(m_format[p])) {
            v = v * 10 + (m_format[p] - '0');
            if (v > INT32_MAX) {
                return false;
            }
            ++p;
        }
        value = static_cast<int32_t>(v);
        return true;
    }

    int32_t NextIndex(size_t p, int& index) {
        // Arguments named with "N$" do not come through here and leave the counter alone, so "%2$d
        // %d" gives the first directive index 1 and the second index 0.
        if (m_nextIndex >= kMaxArguments) {
            return MakeError(p, formatIndexTooLarge);
        }
        index = m_nextIndex++;
        return 0;
    }

    // After "*" or "@": an optional "N$" names the argument, else the next one is taken.
    int32_t ReadArgumentIndex(size_t& p, int& index) {
        // Digits are an index only when a "$" follows them. Otherwise p stays in front of them,
        // the next argument is taken, and the loop in Parse goes on to read the digits as a width.
        if (m_format[p] >= '1' && m_format[p] <= '9') {
            size_t q = p;
            int32_t n = 0;
            const bool fits = ReadNumber(q, n);
            if (m_format[q] == '$') {
                if (!fits || n > kMaxArguments) {
                    return MakeError(p, formatIndexTooLarge);
                }
                index = n - 1;
                p = q + 1;
                return 0;
            }
        }
        return NextIndex(p, index);
    }

    // A conversion right after the "%" ("%d", "%s"...), the most common case, when no sticky
    // directive of its kind could change it. False leaves the work to the full parse.
    bool ParseBare(size_t p, ParsedDirective& out) {
        DirectiveKind kind = DirectiveKind::integer;
        uint32_t flags = 0;
        const char conversion = m_format[p];
        switch (conversion) {
        case 'd':
        case 'i':
            break;
        case 'u':
        case 'o':
        case 'x':
            flags = fmtUnsigned;
            break;
        case 'X':
            flags = fmtUnsigned | fmtUpperCase;
            break;
        case 'c':
            kind = DirectiveKind::character;
            break;
        case 's':
            kind = DirectiveKind::string;
            break;
        case 'p':
            kind = DirectiveKind::pointer;
            break;
        default:
            return false;
        }
        // Nothing in `out` has been changed yet, so false lets Parse start again from the same
        // character. While a sticky directive of this kind is in force, even a plain "%d" may have
        // to inherit a width or flags, which is the work of ApplySticky.
        if (m_hasSticky[static_cast<size_t>(kind)]) {
            return false;
        }
        out.kind = kind;
        out.directive.conversion = conversion;
        out.directive.flags = flags;
        out.end = p + 1;
        // With no index left, argIndex stays -1 and the answer is still true: the conversion was
        // recognised, and Parse turns the -1 into the error.
        if (m_nextIndex < kMaxArguments) {
            out.argIndex = m_nextIndex++;
        }
        return true;
    }

    void ApplySticky(ParsedDirective& s);

    const char* m_format;
    int m_nextIndex = 0;
    // Sticky directives are rare: their table is made on first use.
    std::unique_ptr<std::array<ParsedDirective, kStickyKinds>> m_sticky;
    // Kept apart from the table so that ParseBare can test it before the table exists. A true
    // entry implies that m_sticky has been allocated.
    std::array<bool, kStickyKinds> m_hasSticky{};
};

int32_t DirectiveParser::Parse(size_t pos, ParsedDirective& out) {
    out.start = pos;
    size_t p = pos + 1;
    // Only a "%" that follows at once is a literal one; "%5%" goes on to the conversion switch and
    // is refused there.
    if (m_format[p] == '%') {
        out.literalPercent = true;
        out.end = p + 1;
        return 0;
    }
    if (ParseBare(p, out)) {
        return out.argIndex >= 0 ? 0 : MakeError(p, formatIndexTooLarge);
    }
    int positional = -1;
    // Leading digits have two meanings: "%2$d" names the second argument, index 1, while "%2d" is
    // a width of 2. q looks ahead, and p moves only when the "$" is found. A leading "0" is left
    // out because it is a flag.
    if (m_format[p] >= '1' && m_format[p] <= '9') {
        size_t q = p;
        int32_t n = 0;
        const bool fits = ReadNumber(q, n);
        if (m_format[q] == '$') {
            if (!fits || n > kMaxArguments) {
                return MakeError(p, formatIndexTooLarge);
            }
            positional = n - 1;
            p = q + 1;
        }
    }
    FormatDirective& fs = out.directive;
    uint32_t flags = 0; // kept in a local while parsing, stored once at the end
    int shorts = 0;
    int longs = 0;
    // Qualifiers may come in any order, and the first character that is not one ends the loop. The
    // terminating zero ends it too, and a look-ahead to p + 2 happens only after p + 1 matched a
    // non-zero character, so parsing does not run past the end of the format.
    for (bool qualifiers = true; qualifiers;) {
        const char c = m_format[p];
        switch (c) {
        case ' ':
            flags |= fmtSpace;
            ++p;
            break;
        case '+':
            flags |= fmtShowSign;
            ++p;
            break;
        case '-':
            flags |= fmtLeftAdjust;
            // Left adjust beats zero fill in either order: "-" clears the fill, and a "0" that
            // comes after it is ignored.
            flags &= ~fmtZeroFill;
            ++p;
            break;
        case '#':
            flags |= fmtAlternative;
            ++p;
            break;
        case '0':
            if ((flags & fmtLeftAdjust) == 0) {
                flags |= fmtZeroFill;
            }
            ++p;
            break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            const size_t start = p;
            // A "0" in front was already taken as a flag, so "%08d" is zero fill plus width 8. Of
            // several widths the last one counts, so a number here also drops an earlier "*" and
            // its index.
            if (!ReadNumber(p, fs.width)) {
                return MakeError(start, formatInvalidDirective);
            }
            flags = (flags | fmtWidthGiven) & ~fmtWidthFromArg;
            out.widthArg = -1;
            break;
        }
        case '*':
        case '@': {
            ++p;
            if (const int32_t e = ReadArgumentIndex(p, out.widthArg); e != 0) {
                return e;
            }
            flags |= fmtWidthGiven | fmtWidthFromArg;
            break;
        }
        case '.':
            // One dot starts a precision, two start a base and three are an error, so the next
            // character decides: "%..16i" asks for base 16, "%.16i" for at least 16 digits.
            if (m_format[p + 1] == '.') {
                if (m_format[p + 2] == '.') {
                    return MakeError(p + 2, formatInvalidDirective);
                }
                p += 2;
                if (IsDigit(m_format[p])) {
                    const size_t start = p;
                    if (!ReadNumber(p, fs.base) || fs.base < 2 || fs.base > 36) {
                        return MakeError(start, formatInvalidDirective);
                    }
                    out.baseArg = -1;
                    flags = (flags | fmtBaseGiven) & ~fmtBaseFromArg;
                } else if (m_format[p] == '*' || m_format[p] == '@') {
                    ++p;
                    if (const int32_t e = ReadArgumentIndex(p, out.baseArg); e != 0) {
                        return e;
                    }
                    flags |= fmtBaseGiven | fmtBaseFromArg;
                } else {
                    return MakeError(p, formatInvalidDirective);
                }
            } else {
                ++p;
                // A dot with no number after it means precision 0, as in C, so "%.d" prints no
                // digits for a zero.
                fs.precision = 0;
                out.precisionArg = -1;
                flags = (flags | fmtPrecisionGiven) & ~fmtPrecisionFromArg;
                if (IsDigit(m_format[p])) {
                    const size_t start = p;
                    if (!ReadNumber(p, fs.precision)) {
                        return MakeError(start, formatInvalidDirective);
                    }
                } else if (m_format[p] == '*' || m_format[p] == '@') {
                    ++p;
                    if (const int32_t e = ReadArgumentIndex(p, out.precisionArg); e != 0) {
                        return e;
                    }
                    flags |= fmtPrecisionFromArg;
                }
            }
            break;
        case '\'':
            flags |= fmtQuote;
            ++p;
            break;
        case '!':
            flags |= fmtSticky;
            ++p;
            break;
        case '&':
            // The next argument in sequence gives the size in bytes of the value. Its index is
            // taken here, before the value's own index at the end of Parse, because the size has
            // to be read first.
            if (const int32_t e = NextIndex(p, out.sizeArg); e != 0) {
                return e;
            }
            flags |= fmtSizeFromArg;
            ++p;
            break;
        case 'I':
            // Only I64 sets fmtQuad, the flag by which ValueKind chooses a 64-bit read; the other
            // sizes leave the argument an int32.
            if (m_format[p + 1] == '8') {
                p += 2;
            } else if ((m_format[p + 1] == '1' && m_format[p + 2] == '6') ||
                       (m_format[p + 1] == '3' && m_format[p + 2] == '2')) {
                p += 3;
            } else if (m_format[p + 1] == '6' && m_format[p + 2] == '4') {
                flags |= fmtQuad;
                p += 3;
            } else {
                return MakeError(p, formatInvalidDirective);
            }
            flags |= fmtFixedSize;
            break;
        case 'h':
            if (++shorts > 2) {
                return MakeError(p, formatInvalidDirective);
            }
            // "hh" ends up with both flags set, the first "h" having set fmtShort. WriteString
            // therefore has to test fmtShortShort to tell the two apart.
            flags |= shorts == 1 ? fmtShort : fmtShortShort;
            ++p;
            break;
        case 'l':
            if (++longs > 2) {
                return MakeError(p, formatInvalidDirective);
            }
            // The second "l" swaps fmtLong for fmtQuad. For integers ValueKind looks at fmtQuad
            // and not at fmtLong; for strings and characters fmtLong is what asks for UTF-16.
            flags = longs == 1 ? (flags | fmtLong) : ((flags | fmtQuad) & ~fmtLong);
            ++p;
            break;
        case 'q':
            flags |= fmtQuad;
            ++p;
            break;
        case 'j':
            flags |= fmtIntmax;
            ++p;
            break;
        case 'z':
            flags |= fmtSize;
            ++p;
            break;
        case 't':
            flags |= fmtPtrdiff;
            ++p;
            break;
        case 'L':
            flags |= fmtLongDouble;
            ++p;
            break;
        case 'w':
            flags |= fmtWide;
            ++p;
            break;
        case 'R':
            flags |= fmtRound;
            ++p;
            break;
        case 'Z':
            // Consumed without setting a flag, so it has no effect on the field.
            ++p;
            break;
        default:
            qualifiers = false;
            break;
        }
    }

    const char conversion = m_format[p];
    fs.conversion = conversion;
    switch (conversion) {
    case 'd':
    case 'i':
    case 'b':
    case 'B':
        out.kind = DirectiveKind::integer;
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        out.kind = DirectiveKind::integer;
        flags |= fmtUnsigned;
        break;
    case 'c':
    case 'C':
        out.kind = DirectiveKind::character;
        break;
    case 's':
    case 'S':
        out.kind = DirectiveKind::string;
        break;
    case 'p':
        out.kind = DirectiveKind::pointer;
        break;
    case 'e':
    case 'E':
        flags |= fmtExponential;
        out.kind = DirectiveKind::floating;
        break;
    case 'g':
    case 'G':
        flags |= fmtGeneral;
        out.kind = DirectiveKind::floating;
        break;
    case 'f':
    case 'F':
    case 'a':
    case 'A':
        out.kind = DirectiveKind::floating;
        break;
    case 'm':
        out.kind = DirectiveKind::errorText;
        break;
    case '<': {
        // The text up to ">" is skipped and not looked up. A user directive prints nothing and
        // takes no value, though a "*" in front of the "<" still uses up an argument. When the ">"
        // is absent, the error position is the end of the format.
        const char* close = std::strchr(m_format + p + 1, '>');
        if (close == nullptr) {
            return MakeError(p + 1 + std::strlen(m_format + p + 1), formatInvalidDirective);
        }
        out.kind = DirectiveKind::user;
        p = static_cast<size_t>(close - m_format);
        break;
    }
    default:
        // Also "n", and the end of the format inside a directive.
        return MakeError(p, formatInvalidDirective);
    }
    if (conversion == 'X' || conversion == 'B' || conversion == 'F' || conversion == 'E' ||
        conversion == 'G' || conversion == 'A') {
        flags |= fmtUpperCase;
    }
    fs.flags = flags;
    // Recorded before ApplySticky, which may copy argument indexes from the sticky directive into
    // `out`. In "%!*d %d" the second directive also takes its width from argument 0; counting that
    // again would make ParseAll report the argument as reused.
    out.ownParams = {out.widthArg, out.precisionArg, out.baseArg, out.sizeArg};
    out.hasOwnParams =
        out.widthArg >= 0 || out.precisionArg >= 0 || out.baseArg >= 0 || out.sizeArg >= 0;
    ApplySticky(out);
    // Binary is zero-filled by default: "%8b" prints 5 as 00000101. This comes after ApplySticky
    // so that an inherited left adjust is respected, and so that the stored sticky copy does not
    // pass this fill on to other integer conversions.
    if ((conversion == 'b' || conversion == 'B') && (fs.flags & fmtLeftAdjust) == 0) {
        fs.flags |= fmtZeroFill;
    }
    // Error texts and user-defined conversions take no argument.
    if (out.kind != DirectiveKind::errorText && out.kind != DirectiveKind::user) {
        // The value's index is handed out last, so "%*.*f" takes width, precision and value in
        // that order, as in C.
        if (positional >= 0) {
            out.argIndex = positional;
        } else if (const int32_t e = NextIndex(p, out.argIndex); e != 0) {
            return e;
        }
    }
    out.end = p + 1;
    return 0;
}

// Either stores `s` as the sticky directive of its kind or fills in from the stored one what `s`
// leaves open. A sticky directive inherits nothing itself and replaces the earlier one of its
// kind. After "%!8d" a plain "%d" gets width 8, while "%4d" keeps its 4.
void DirectiveParser::ApplySticky(ParsedDirective& s) {
    const auto kind = static_cast<size_t>(s.kind);
    if (kind >= kStickyKinds) {
        return;
    }
    uint32_t& flags = s.directive.flags;
    if ((flags & fmtSticky) != 0) {
        if (!m_sticky) {
            m_sticky = std::make_unique<std::array<ParsedDirective, kStickyKinds>>();
        }
        (*m_sticky)[kind] = s;
        m_hasSticky[kind] = true;
        return;
    }
    if (!m_hasSticky[kind]) {
        return;
    }
    const ParsedDirective& sticky = (*m_sticky)[kind];
    const uint32_t stickyFlags = sticky.directive.flags;
    // These flags are inherited as a group or not at all: a single one of its own keeps the sticky
    // ones out. Width, precision and base are decided one by one below.
    if ((flags & kFieldFlags) == 0) {
        flags |= stickyFlags & kFieldFlags;
    }
    if ((flags & fmtWidthGiven) == 0) {
        flags |= stickyFlags & (fmtWidthGiven | fmtWidthFromArg);
        // Number, flag and argument index must travel together. Resolve indexes the values with
        // widthArg whenever fmtWidthFromArg is set, so a flag copied without its index would lead
        // to index -1.
        s.directive.width = sticky.directive.width;
        s.widthArg = sticky.widthArg;
    }
    if ((flags & fmtPrecisionGiven) == 0) {
        flags |= stickyFlags & (fmtPrecisionGiven | fmtPrecisionFromArg);
        s.directive.precision = sticky.directive.precision;
        s.precisionArg = sticky.precisionArg;
    }
    if ((flags & fmtBaseGiven) == 0) {
        flags |= stickyFlags & (fmtBaseGiven | fmtBaseFromArg);
        s.directive.base = sticky.directive.base;
        s.baseArg = sticky.baseArg;
    }
}

// "S", "ls" and "ws" take a UTF-16 string unless "h" or "hh" ask for a narrow one.
bool IsWideString(char conversion, uint32_t flags) {
    // The narrow letters win, so "%hS" and "%hls" are narrow. ValueKind and WriteString both ask
    // this function, which keeps the type a pointer is read as and the type it is cast to the
    // same.
    return (conversion == 'S' || (flags & (fmtLong | fmtWide)) != 0) &&
           (flags & (fmtShort | fmtShortShort)) == 0;
}

ArgKind ValueKind(const ParsedDirective& s) {
    const uint32_t flags = s.directive.flags;
    const char conversion = s.directive.conversion;
    switch (s.kind) {
    case DirectiveKind::integer:
        // The order of the tests is a ranking for directives with several length letters, and the
        // size argument comes last. In "%&lld" the size is still read as a parameter, to keep the
        // argument order, but the value is 64 bits whatever it says.
        if ((flags & fmtSize) != 0) {
            return ArgKind::size;
        }
        if ((flags & fmtPtrdiff) != 0) {
            return ArgKind::ptrdiff;
        }
        if ((flags & (fmtQuad | fmtIntmax)) != 0) {
            return ArgKind::int64;
        }
        if ((flags & fmtSizeFromArg) != 0) {
            return ArgKind::intBySize;
        }
        return ArgKind::int32;
    case DirectiveKind::character:
        return ArgKind::int32;
    case DirectiveKind::string:
        return IsWideString(conversion, flags) ? ArgKind::wideString : ArgKind::narrowString;
    case DirectiveKind::pointer:
        return ArgKind::pointer;
    case DirectiveKind::floating:
        return ArgKind::real;
    default:
        return ArgKind::unused;
    }
}

// Left uninitialised until its argument is read: only indexes up to the highest one used
// are ever looked at.
struct ArgValue {
    int64_t integer;
    double real;
    const void* pointer;
    // True when `integer` came from a 64-bit read. WriteInteger needs it to know whether the upper
    // half belongs to the value or is only sign extension.
    bool read64;
};

struct ArgTable {
    std::array<ArgKind, kMaxArguments> kind{};
    std::array<uint8_t, kMaxArguments> uses{};
    std::array<int8_t, kMaxArguments> sizeArg{};
    int highest = -1;

    void Use(int index, ArgKind k) {
        kind[static_cast<size_t>(index)] = k;
        // The count stops at 2, which is enough to tell "more than once" and cannot wrap around. A
        // second use overwrites the kind, but ParseAll then refuses the format, so that kind is
        // not used for reading.
        if (uses[static_cast<size_t>(index)] < 2) {
            ++uses[static_cast<size_t>(index)];
        }
        highest = std::max(highest, index);
    }
};

// Every directive parsed into `directives` and every argument index checked; `length` receives
// the length of the format.
int32_t ParseAll(const char* format, ArgTable& table, DirectiveList& directives, size_t& length) {
    DirectiveParser parser(format);
    size_t pos = 0;
    // The search resumes after the end of the last directive, so the second character of "%%" and
    // a "%" inside "%<...>" are not taken for new directives.
    while (const char* percent = std::strchr(format + pos, '%')) {
        pos = static_cast<size_t>(percent - format);
        ParsedDirective& s = directives.Add();
        if (const int32_t e = parser.Parse(pos, s); e != 0) {
            return e;
        }
        if (s.hasOwnParams) {
            for (const int param : s.ownParams) {
                if (param >= 0) {
                    table.Use(param, ArgKind::parameter);
                }
            }
        }
        if (s.argIndex >= 0) {
            const ArgKind k = ValueKind(s);
            if (k == ArgKind::intBySize) {
                // The size must be known when the value is read, in index order.
                if (s.sizeArg > s.argIndex) {
                    return MakeError(pos, formatInvalidDirective);
                }
                // Equal indexes, as in "%1$&d", pass the test above, but they count as two uses of
                // argument 0 and fail the check at the end.
                table.sizeArg[static_cast<size_t>(s.argIndex)] = static_cast<int8_t>(s.sizeArg);
            }
            table.Use(s.argIndex, k);
        }
        pos = s.end;
    }
    length = pos + std::strlen(format + pos);
    // Every index up to the highest must be used exactly once. A gap cannot be stepped over,
    // because a va_list has no way to pass an argument of unknown type: "%1$d %3$d" fails with
    // formatArgumentSkipped and position 1, the index that nothing uses.
    for (int i = 0; i <= table.highest; ++i) {
        const uint8_t uses = table.uses[static_cast<size_t>(i)];
        if (uses == 0) {
            return MakeError(static_cast<size_t>(i), formatArgumentSkipped);
        }
        if (uses > 1) {
            return MakeError(static_cast<size_t>(i), formatArgumentReused);
        }
    }
    return 0;
}

template <typename Source>
void ReadArguments(const ArgTable& table, Source& source,
                   std::array<ArgValue, kMaxArguments>& values) {
    // Goes strictly by ascending index, whatever the order in the format, since a va_list cannot
    // go back. It relies on ParseAll having succeeded: there are no gaps, and a size argument
    // stands before the value it describes.
    for (int i = 0; i <= table.highest; ++i) {
        ArgValue& v = values[static_cast<size_t>(i)];
        v = ArgValue{0, 0.0, nullptr, false};
        switch (table.kind[static_cast<size_t>(i)]) {
        case ArgKind::int32:
            v.integer = source.ReadInt32();
            break;
        case ArgKind::parameter:
            v.integer = source.ReadParameter();
            break;
        case ArgKind::int64:
            v.integer = source.ReadInt64();
            v.read64 = true;
            break;
        case ArgKind::intBySize: {
            // The size argument's index was range-checked when the table was filled.
            const int sizeIndex =
                table.sizeArg[static_cast<size_t>(i)]; // NOLINT(bugprone-signed-char-misuse)
            // A size of 8 leads to a 64-bit read; 4, 2 and 1 lead to a 32-bit one, because C
            // passes the smaller integers as int. The size was stored by an earlier turn of this
            // loop.
            if (values[static_cast<size_t>(sizeIndex)].integer > 4) {
                v.integer = source.ReadInt64();
                v.read64 = true;
            } else {
                v.integer = source.ReadInt32();
            }
            break;
        }
        case ArgKind::size:
            // A size above INT64_MAX becomes negative here, and the cast to uint64_t in
            // WriteInteger restores it for unsigned conversions.
            v.integer = static_cast<int64_t>(source.ReadSize());
            v.read64 = sizeof(size_t) > 4;
            break;
        case ArgKind::ptrdiff:
            v.integer = source.ReadPtrdiff();
            v.read64 = sizeof(ptrdiff_t) > 4;
            break;
        case ArgKind::real:
            v.real = source.ReadDouble();
            break;
        case ArgKind::narrowString:
            v.pointer = source.ReadNarrowString();
            break;
        case ArgKind::wideString:
            v.pointer = source.ReadWideString();
            break;
        case ArgKind::pointer:
            v.pointer = source.ReadPointer();
            break;
        case ArgKind::unused:
            break;
        }
    }
}

// Writes the decimal digits of `value` backwards from `end`, two at a time; returns the first.
char* DecimalDigits(uint64_t value, char* end) {
    static constexpr char kPairs[] = "00010203040506070809"
                                     "10111213141516171819"
                                     "20212223242526272829"
                                     "30313233343536373839"
                                     "40414243444546474849"
                                     "50515253545556575859"
                                     "60616263646566676869"
                                     "70717273747576777879"
                                     "80818283848586878889"
                                     "90919293949596979899";
    // 12345 is written as "45", then "23", then "1". Zero skips the loop and gives a single "0".
    // The caller must have 20 bytes in front of `end`, the length of the largest uint64_t.
    while (value >= 100) {
        const auto pair = static_cast<size_t>(value % 100) * 2;
        value /= 100;
        *--end = kPairs[pair + 1];
        *--end = kPairs[pair];
    }
    if (value >= 10) {
        const auto pair = static_cast<size_t>(value) * 2;
        *--end = kPairs[pair + 1];
        *--end = kPairs[pair];
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

void WriteInteger(FormatSink& sink, const ArgValue& value, const FormatDirective& fs) {
    const uint32_t flags = fs.flags;
    const char conversion = fs.conversion;
    int base = 10;
    bool isSigned = true;
    switch (conversion) {
    case 'd':
        break;
    case 'i':
        // Only "i" and "u" honour a base from the format: "%..16i" prints 255 as ff, while "d"
        // stays decimal. A base that is not positive means none was given.
        base = fs.base > 0 ? fs.base : 10;
        break;
    case 'u':
        base = fs.base > 0 ? fs.base : 10;
        isSigned = false;
        break;
    case 'o':
        base = 8;
        isSigned = false;
        break;
    case 'x':
    case 'X':
        base = 16;
        isSigned = false;
        break;
    default: // 'b', 'B'
        // Binary stays signed, so "%b" prints -5 as -101 and not as a two's complement pattern.
        base = 2;
        break;
    }
    const bool negative = isSigned && value.integer < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose negative does not
    // fit the signed type.
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value.integer) : static_cast<uint64_t>(value.integer);
    // A 32-bit argument was sign-extended when it was read. Cutting off the upper half makes "%u"
    // print -1 as 4294967295 instead of 18446744073709551615.
    if (!value.read64) {
        magnitude &= 0xFFFFFFFFu;
    }
    const bool upper = (flags & fmtUpperCase) != 0;
    const bool alternative = (flags & fmtAlternative) != 0;
    const bool hasPrecision = fs.precision >= 0;
    const char* set = upper ? kUpperDigits : kLowerDigits;

    // Digits fill the buffer from its end, most significant first once done.
    char digits[64];
    char* const digitsEnd = digits + sizeof(digits);
    char* first = digitsEnd;
    // A zero with precision 0 has no digits, as in C. The one exception is octal with "#", where
    // "%#.0o" still shows a "0".
    if (magnitude != 0 || !hasPrecision || fs.precision != 0) {
        // Constant divisors for the common bases let the compiler avoid a division.
        auto produce = [&](auto divisor) {
            uint64_t m = magnitude;
            do {
                *--first = set[m % divisor];
                m /= divisor;
            } while (m != 0);
        };
        switch (base) {
        case 10:
            first = DecimalDigits(magnitude, digitsEnd);
            break;
        case 16:
            produce(std::integral_constant<uint64_t, 16>{});
            break;
        case 8:
            produce(std::integral_constant<uint64_t, 8>{});
            break;
        case 2:
            produce(std::integral_constant<uint64_t, 2>{});
            break;
        default:
            produce(static_cast<uint64_t>(base));
            break;
        }
    } else if (alternative && base == 8) {
        *--first = '0';
    }
    const auto count = static_cast<int64_t>(digitsEnd - first);
    // The width is compared with the digits alone: once they fill it, a "-" can only make the
    // field longer, so no padding is due.
    if (fs.width <= count && !hasPrecision &&
        (flags & (fmtSpace | fmtShowSign | fmtAlternative)) == 0) {
        // No padding, prefix or sign other than "-": the digits are the field.
        if (negative) {
            sink.Put('-');
        }
        sink.Put(first, static_cast<size_t>(count));
        return;
    }

    // w is the padding still owed and shrinks with each part; it goes negative when the parts
    // exceed the width. For "%8.5d" and -42 there are 2 digits, so w is 6 and zeros is 3. The sign
    // takes w to 5, two spaces go out and leave 3, then come "-", three zeros and "42": eight
    // characters in all.
    int64_t w = static_cast<int64_t>(fs.width) - count;
    int64_t zeros = 0;
    bool zeroFill = (flags & fmtZeroFill) != 0;
    if (hasPrecision) {
        zeros = std::max<int64_t>(fs.precision - count, 0);
        // With a precision, the zeros are those it asks for and no more. The "0" flag then no
        // longer pads to the width: the test for leading spaces below lets them through whenever
        // hasPrecision is set.
        zeroFill = true;
    }
    char sign = 0;
    if (negative) {
        sign = '-';
    } else if (isSigned && (flags & fmtShowSign) != 0) {
        sign = '+';
    } else if ((flags & fmtSpace) != 0) {
        sign = ' ';
    }
    if (sign != 0) {
        --w;
    }
    const char* prefix = "";
    size_t prefixLength = 0;
    if (alternative && magnitude != 0) {
        if (base == 2) {
            prefix = upper ? "0B" : "0b";
            prefixLength = 2;
        } else if (base == 16) {
            prefix = upper ? "0X" : "0x";
            prefixLength = 2;
        } else if (base == 8 && zeros == 0) {
            // A zero that the precision adds already marks the number as octal: "%#.3o" prints 8
            // as 010, and a prefix on top would make it 0010.
            prefix = "0";
            prefixLength = 1;
        }
    }
    w -= static_cast<int64_t>(prefixLength);

    const bool left = (flags & fmtLeftAdjust) != 0;
    // Leading spaces must go out before the sign and prefix, while zero fill goes between them and
    // the digits. That is why the zero-filled case skips this step and leaves w for later.
    if (!left && !(zeroFill && !hasPrecision) && w > zeros) {
        sink.Repeat(' ', static_cast<uint64_t>(w - zeros));
        w = zeros;
    }
    if (sign != 0) {
        sink.Put(sign);
    }
    if (prefixLength != 0) {
        sink.Put(prefix, prefixLength);
    }
    if (zeroFill) {
        // Without a precision, zeros take up all the room left by sign, prefix and digits, so
        // "%05d" prints -42 as -0042. Subtracting the fill from w leaves just the trailing spaces
        // of a left-adjusted field.
        const int64_t fill = hasPrecision ? zeros : std::max<int64_t>(w, 0);
        if (fill > 0) {
            sink.Repeat('0', static_cast<uint64_t>(fill));
            w -= fill;
        }
    }
    sink.Put(first, static_cast<size_t>(count));
    if (left && w > 0) {
        sink.Repeat(' ', static_cast<uint64_t>(w));
    }
}

// Takes no directive, so width, precision and flags have no effect on a pointer. On a 64-bit
// target the address 0xAB gives 0x00000000000000ab, 18 characters. `text` has no terminator, since
// the sink is told the length.
void WritePointer(FormatSink& sink, const void* pointer) {
    if (pointer == nullptr) {
        sink.Put("(null)", 6);
        return;
    }
    // All digits of the pointer, so an address is never cut.
    auto value = reinterpret_cast<uintptr_t>(pointer);
    constexpr int kDigits = static_cast<int>(sizeof(uintptr_t) * 2);
    char text[2 + kDigits];
    text[0] = '0';
    text[1] = 'x';
    for (int i = kDigits - 1; i >= 0; --i) {
        text[2 + i] = kLowerDigits[value & 0xF];
        value >>= 4;
    }
    sink.Put(text, sizeof(text));
}

// Length of a narrow text, looking at no more bytes than the precision needs.
size_t BoundedLength(const char* text, int32_t precision) {
    if (precision < 0) {
        return std::strlen(text);
    }
    // With a precision the text needs no terminator, as long as that many bytes can be read: the
    // search ends at the first zero or at the precision, whichever comes first.
    const void* end = std::memchr(text, 0, static_cast<size_t>(precision));
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text)
                          : static_cast<size_t>(precision);
}

void WriteLatin1AsUtf8(FormatSink& sink, const char* text, const FormatDirective& fs) {
    // Only as many input bytes as the precision can show are read: each gives one or two
    // output bytes.
    const size_t length = BoundedLength(text, fs.precision);
    // ASCII is the same in both encodings, so such text is passed on without an allocation. An
    // empty text counts as ASCII as well.
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i) {
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    }
    if (ascii) {
        WriteStringField(sink, text, length, fs);
        return;
    }
    auto converted = std::make_unique_for_overwrite<char[]>(2 * length + 1);
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            converted[n++] = static_cast<char>(b);
        } else {
            // Characters from 0x80 to 0xFF take two bytes in UTF-8. For 0xE9, which is 233, the
            // quotient is 3 and the remainder 41, giving C3 A9. Two output bytes for each input
            // byte is therefore the most the buffer has to hold.
            converted[n++] = static_cast<char>(0xC0 + b / 64);
            converted[n++] = static_cast<char>(0x80 + b % 64);
        }
    }
    WriteStringField(sink, converted.get(), n, fs);
}

void WriteConverted(FormatSink& sink, const std::unique_ptr<char[]>& text,
                    const FormatDirective& fs) {
    // A null `text` is passed on as null with length 0, the same call that WriteString makes for a
    // null argument.
    WriteStringField(sink, text.get(), text ? std::strlen(text.get()) : 0, fs);
}

void WriteString(FormatSink& sink, const ArgValue& value, const FormatDirective& fs,
                 bool utf8Mode) {
    if (value.pointer == nullptr) {
        WriteStringField(sink, nullptr, 0, fs);
        return;
    }
    const uint32_t flags = fs.flags;
    if (IsWideString(fs.conversion, flags)) {
        const auto* text = static_cast<const char16_t*>(value.pointer);
        // The conversion is given a pointer and no length, so the precision plays no part until
        // the field is written from the converted text.
        WriteConverted(sink, utf8Mode ? Utf16ToUtf8Alloc(text) : Utf16ToLatin1Alloc(text), fs);
        return;
    }
    const auto* text = static_cast<const char*>(value.pointer);
    const bool utf8Argument = (flags & fmtShortShort) != 0;
    // Narrow text counts as Latin-1 unless "hh" marks it as UTF-8. When argument and output agree,
    // the bytes go through as they are. The two other cases convert: "%s" in UTF-8 mode and "%hhs"
    // in Latin-1 mode.
    if (utf8Mode == utf8Argument) {
        WriteStringField(sink, text, BoundedLength(text, fs.precision), fs);
    } else if (utf8Mode) {
        WriteLatin1AsUtf8(sink, text, fs);
    } else {
        WriteConverted(sink, Utf8ToLatin1Alloc(text), fs);
    }
}

void WriteCharacter(FormatSink& sink, const ArgValue& value, const FormatDirective& fs,
                    bool utf8Mode) {
    const uint32_t flags = fs.flags;
    const bool wide = (fs.conversion == 'C' || (flags & (fmtLong | fmtWide)) != 0) &&
                      (flags & (fmtShort | fmtShortShort)) == 0;
    // Large enough for each branch: one UTF-16 unit needs at most 3 bytes in UTF-8 and a Latin-1
    // character at most 2.
    char bytes[4];
    size_t length = 0;
    if (wide) {
        // Only the low 16 bits are used, so a code point above 0xFFFF cannot be passed as one
        // character.
        const auto unit = static_cast<char16_t>(value.integer);
        if (utf8Mode) {
            const char16_t* source = &unit;
            char* target = bytes;
            ConvertUtf16ToUtf8(&source, &unit + 1, &target, bytes + sizeof(bytes),
                               lenientConversion);
            length = static_cast<size_t>(target - bytes);
            if (length == 0) {
                // A high surrogate alone cannot be encoded.
                bytes[length++] = '?';
            }
        } else {
            bytes[length++] = CodePointToLatin1(unit);
        }
    } else {
        const auto b = static_cast<unsigned char>(value.integer);
        if (utf8Mode && b >= 0x80) {
            bytes[length++] = static_cast<char>(0xC0 + b / 64);
            bytes[length++] = static_cast<char>(0x80 + b % 64);
        } else {
            // A zero character still has length 1, so it is handed on as a byte of the field and
            // not as an empty text.
            bytes[length++] = static_cast<char>(b);
        }
    }
    WriteCharField(sink, bytes, length, fs);
}

// Width, precision and base that come from arguments.
FormatDirective Resolve(const ParsedDirective& s,
                        const std::array<ArgValue, kMaxArguments>& values) {
    FormatDirective fs = s.directive;
    if ((fs.flags & fmtWidthFromArg) != 0) {
        // Held in 64 bits so that negating INT32_MIN cannot overflow; the limit below then brings
        // 2147483648 back into range. A width of -8 means left adjust with width 8, as in C.
        int64_t width = values[static_cast<size_t>(s.widthArg)].integer;
        if (width < 0) {
            fs.flags |= fmtLeftAdjust;
            width = -width;
        }
        fs.width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    }
    if ((fs.flags & fmtPrecisionFromArg) != 0) {
        const int64_t precision = values[static_cast<size_t>(s.precisionArg)].integer;
        // A negative precision counts as none given. WriteInteger and BoundedLength both take a
        // value below 0 that way.
        fs.precision = precision < 0 ? -1 : static_cast<int32_t>(precision);
    }
    if ((fs.flags & fmtBaseFromArg) != 0) {
        const int64_t base = values[static_cast<size_t>(s.baseArg)].integer;
        // A base outside 2 to 36 would have no digits: the default base stands.
        fs.base = base >= 2 && base <= 36 ? static_cast<int32_t>(base) : -1;
    }
    // A negative width argument may have switched on left adjust after the parser had accepted
    // zero fill. With both set, WriteInteger would spend the padding on zeros in front of the
    // digits and have no trailing spaces left.
    if ((fs.flags & fmtLeftAdjust) != 0) {
        fs.flags &= ~fmtZeroFill;
    }
    return fs;
}

class VaListArguments final : public FormatArguments {
public:
    // Reads from a copy, so the caller's list does not move on. FormatAlloc depends on this when
    // it formats twice from the same list.
    explicit VaListArguments(va_list arguments) { va_copy(m_arguments, arguments); }
    ~VaListArguments() { va_end(m_arguments); }
    // Each va_copy must be matched by exactly one va_end, so an object of this class must not be
    // duplicated.
    VaListArguments(const VaListArguments&) = delete;
    VaListArguments& operator=(const VaListArguments&) = delete;

    // va_arg has to name the type as C passes it: integers narrower than int arrive as int, and
    // float arrives as double.
    int32_t ReadInt32() override { return va_arg(m_arguments, int); }
    int32_t ReadParameter() override { return va_arg(m_arguments, int); }
    int64_t ReadInt64() override { return va_arg(m_arguments, long long); }
    size_t ReadSize() override { return va_arg(m_arguments, size_t); }
    ptrdiff_t ReadPtrdiff() override { return va_arg(m_arguments, ptrdiff_t); }
    double ReadDouble() override { return va_arg(m_arguments, double); }
    const char* ReadNarrowString() override { return va_arg(m_arguments, const char*); }
    const char16_t* ReadWideString() override { return va_arg(m_arguments, const char16_t*); }
    const void* ReadPointer() override { return va_arg(m_arguments, const void*); }

private:
    va_list m_arguments;
};

// Parses the whole format, reads the arguments in index order, then writes text runs and
// fields. `Source` is the argument source's own type, so va_list reads need no virtual call.
template <typename Source>
int32_t Format(char* buffer, size_t size, const char* format, Source& arguments, bool utf8Mode) {
    // A failed call leaves an empty text, even when part of the output has already been written.
    // With size 0 there is no byte to write to, and only the error is returned.
    auto fail = [&](int32_t error) {
        if (size > 0) {
            buffer[0] = 0;
        }
        return error;
    };
    if (format == nullptr) {
        return fail(MakeError(0, formatInvalidDirective));
    }
    ArgTable table;
    DirectiveList directives;
    size_t length = 0;
    if (const int32_t e = ParseAll(format, table, directives, length); e != 0) {
        return fail(e);
    }
    std::array<ArgValue, kMaxArguments> values; // filled by ReadArguments
    ReadArguments(table, arguments, values);

    // One byte is held back for the terminator. With size 0 the sink gets no room, and the call
    // serves to measure the length.
    FormatSink sink(buffer, size > 0 ? size - 1 : 0);
    size_t pos = 0;
    const size_t count = directives.Size();
    for (size_t i = 0; i < count; ++i) {
        const ParsedDirective& s = directives[i];
        sink.Put(format + pos, s.start - pos);
        pos = s.end;
        if (s.literalPercent) {
            sink.Put('%');
            continue;
        }
        // Only arguments and a left adjust can change a field after parsing.
        constexpr uint32_t kResolved =
            fmtWidthFromArg | fmtPrecisionFromArg | fmtBaseFromArg | fmtLeftAdjust;
        // Declared apart from the reference so that it outlives the expression below. `fs` then
        // refers to this copy or straight to the parsed record, which saves copying directives
        // that have nothing to resolve.
        FormatDirective resolved;
        const FormatDirective& fs =
            (s.directive.flags & kResolved) != 0 ? (resolved = Resolve(s, values)) : s.directive;
        // Serves directives without an argument, whose argIndex of -1 must not be used on
        // `values`.
        const ArgValue none{0, 0.0, nullptr, false};
        const ArgValue& value = s.argIndex >= 0 ? values[static_cast<size_t>(s.argIndex)] : none;
        switch (s.kind) {
        case DirectiveKind::integer:
            WriteInteger(sink, value, fs);
            break;
        case DirectiveKind::floating:
            FormatFloat(sink, value.real, fs);
            break;
        case DirectiveKind::character:
            WriteCharacter(sink, value, fs, utf8Mode);
            break;
        case DirectiveKind::string:
            WriteString(sink, value, fs, utf8Mode);
            break;
        case DirectiveKind::pointer:
            WritePointer(sink, value.pointer);
            break;
        case DirectiveKind::errorText:
            WriteStringField(sink, "unknown", 7, fs);
            break;
        // A user directive leaves nothing in the output. Literal percents, the ones with kind
        // none, have already been dealt with above.
        case DirectiveKind::user:
        case DirectiveKind::none:
            break;
        }
    }
    sink.Put(format + pos, length - pos);
    // A short format can get here: two fields of width 2000000000 are enough to pass the limit of
    // 2147483647.
    if (sink.Count() > static_cast<uint64_t>(INT32_MAX)) {
        // Longer than a length can say: no caller could hold it.
        return fail(MakeError(length, formatInvalidDirective));
    }
    if (size > 0) {
        // The count includes characters that did not fit. With size 4 and the text "hello" it is
        // 5, the terminator goes to buffer[3], and the returned 5 tells the caller that the text
        // was cut.
        buffer[std::min<uint64_t>(sink.Count(), size - 1)] = 0;
    }
    return static_cast<int32_t>(sink.Count());
}

} // namespace

int32_t FormatWithArguments(char* buffer, size_t size, const char* format,
                            FormatArguments& arguments, bool utf8Mode) {
    // Here Source is the abstract FormatArguments, so each read is a virtual call that reaches the
    // caller's own implementation.
    return Format(buffer, size, format, arguments, utf8Mode);
}

} // namespace text

// The result leaves out the terminator, so a value equal to `size` or above means the text was
// cut. A negative value is an error packed by MakeError.
int32_t FormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments,
                       bool utf8Mode) {
    text::VaListArguments source(arguments);
    return text::Format(buffer, size, format, source, utf8Mode);
}

std::unique_ptr<char[]> FormatAlloc(size_t initialSize, bool grow, const char* format,
                                    va_list arguments, bool utf8Mode) {
    // At least one byte, so that there is room for the terminator and buffer[0] exists on failure.
    size_t size = std::max<size_t>(initialSize, 1);
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    int32_t result = FormatToBuffer(buffer.get(), size, format, arguments, utf8Mode);
    // A result equal to the size counts as cut: 10 characters need 11 bytes. The second run reads
    // the same arguments from the start, so strings they point to must not grow in between.
    // Without `grow` the shortened text is what the caller gets.
    if (result >= 0 && static_cast<size_t>(result) >= size && grow) {
        size = static_cast<size_t>(result) + 1;
        buffer = std::make_unique_for_overwrite<char[]>(size);
        result = FormatToBuffer(buffer.get(), size, format, arguments, utf8Mode);
    }
    // The error code is not passed on. The caller sees an empty text, which a valid format can
    // produce as well.
    if (result < 0) {
        buffer[0] = 0;
    }
    return buffer;
}
