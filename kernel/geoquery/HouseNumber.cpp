/*
 * Recognises house numbers such as "12", "12B", "12-14" or "12A-14B" in a text and reads the
 * number range and suffixes from them. IsHouseNumber cuts the text into fields,
 * ScanHouseNumberPart cuts a field into pieces, and HouseNumberStep moves a state machine on by
 * one piece; HouseNumberRange runs that check first and then finds the numbers in the accepted
 * text. The state and the two suffix strings are the caller's and pass by reference through the
 * whole scan, so pieces must be fed in text order. The separator list goes along unchanged and
 * decides what joins two numbers.
 */
#include "kernel/geoquery/HouseNumber.h"

#include <array>
#include <limits>

namespace geoquery {

namespace {

// The two accented entries are the upper and lower case of one letter, so they match the same text
// once upper-cased. As a symbol that letter can never become a suffix, unlike the plain "A" below.
constexpr std::array<std::u16string_view, 4> kRangeSymbols = {u"-", u"+", u"\u00C0", u"\u00E0"};
// These words are ambiguous: "12A" has the suffix A, while "12A14" is the range 12 to 14.
// HouseNumberStep settles it by what follows.
constexpr std::array<std::u16string_view, 3> kRangeWords = {u"BIS", u"E", u"A"};

// Upper case of ASCII and Latin-1 letters; the rest stays.
char16_t Upper(char16_t c) noexcept {
    // 0xF7 is the division sign, not a letter, and 0xFF stays because its upper case lies outside
    // Latin-1.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<char16_t>(c - 0x20);
    }
    return c;
}

std::u16string Upper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        c = Upper(c);
    }
    return out;
}

bool IsAsciiLetter(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsBuiltInWord(std::u16string_view upper) noexcept {
    for (const std::u16string_view word : kRangeWords) {
        if (upper == word) {
            return true;
        }
    }
    return false;
}

// The items of a separator list, upper-cased.
std::vector<std::u16string> ListItems(std::u16string_view list) {
    std::vector<std::u16string> items;
    size_t start = 0;
    // With no divider left, end becomes the list size and start moves one past it, which ends the
    // loop. Empty items are dropped, so doubled or trailing dividers do no harm. A list of
    // dividers alone gives no items, yet it is not empty, so the built-in separators do not come
    // back either.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(kSeparatorListDivider, start), list.size());
        if (end > start) {
            items.push_back(Upper(list.substr(start, end - start)));
        }
        start = end + 1;
    }
    return items;
}

// Whether the text at pos begins with candidate, compared upper-cased.
bool StartsWithUpper(std::u16string_view text, size_t pos, std::u16string_view candidate) {
    // The subtraction is unsigned, so pos must not exceed the text size.
    if (candidate.empty() || text.size() - pos < candidate.size()) {
        return false;
    }
    for (size_t i = 0; i < candidate.size(); ++i) {
        if (Upper(text[pos + i]) != Upper(candidate[i])) {
            return false;
        }
    }
    return true;
}

bool IsSlashPart(std::u16string_view piece) noexcept {
    // Only the first two characters are tested; "/2B" passes whole and becomes one suffix.
    return piece.size() >= 2 && piece[0] == u'/' && (IsDigit(piece[1]) || IsAsciiLetter(piece[1]));
}

bool StartsWithDigit(std::u16string_view text) noexcept {
    return !text.empty() && IsDigit(text[0]);
}

// The decimal number of a digit run, saturating.
int32_t ReadNumber(std::u16string_view digits) noexcept {
    // The 64-bit value is checked after each digit, so it cannot overflow however long the run is;
    // the result stops at 2147483647. The caller passes digits only.
    int64_t value = 0;
    for (const char16_t c : digits) {
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int32_t>::max()) {
            return std::numeric_limits<int32_t>::max();
        }
    }
    return static_cast<int32_t>(value);
}

bool RejectingState(int32_t state) noexcept {
    // In these states the text broke off behind a separator that still needs something after it,
    // as in "12-", "12B-" or "12-14-", or it had already failed.
    return state == hnsSymbol || state == hnsSuffixSymbol || state == hnsError ||
           state == hnsSecondSymbol;
}

} // namespace

// An empty list means the built-in symbols. A given list replaces them entirely: its items count
// as symbols unless they are built-in words, which IsRangeWord answers for, so no piece is both
// symbol and word.
bool IsRangeSymbol(std::u16string_view piece, std::u16string_view list) {
    const std::u16string upper = Upper(piece);
    if (list.empty()) {
        for (const std::u16string_view symbol : kRangeSymbols) {
            if (upper == Upper(symbol)) {
                return true;
            }
        }
        return false;
    }
    for (const std::u16string& item : ListItems(list)) {
        if (!IsBuiltInWord(item) && upper == item) {
            return true;
        }
    }
    return false;
}

// With a given list a built-in word counts only if the list names it; other words in the list are
// treated as symbols.
bool IsRangeWord(std::u16string_view piece, std::u16string_view list) {
    const std::u16string upper = Upper(piece);
    if (list.empty()) {
        return IsBuiltInWord(upper);
    }
    for (const std::u16string& item : ListItems(list)) {
        if (IsBuiltInWord(item) && upper == item) {
            return true;
        }
    }
    return false;
}

// Depends on the list: with an empty one "B" is a single letter but "A" and "E" are range words.
// With a list that leaves out "A", "A" becomes a plain suffix letter.
bool IsSingleLetter(std::u16string_view piece, std::u16string_view list) {
    return piece.size() == 1 && IsAsciiLetter(piece[0]) && !IsRangeSymbol(piece, list) &&
           !IsRangeWord(piece, list);
}

// On success separator keeps the spelling of the text, and rest may be empty; on failure both stay
// untouched. The text must not view either output string, since separator is assigned before rest
// is cut from the text.
bool SplitLeadingSeparator(std::u16string_view text, std::u16string& separator,
                           std::u16string& rest, std::u16string_view list) {
    if (text.empty() || IsDigit(text[0])) {
        return false;
    }
    auto take = [&](std::u16string_view candidate) {
        if (!StartsWithUpper(text, 0, candidate)) {
            return false;
        }
        separator = std::u16string(text.substr(0, candidate.size()));
        rest = std::u16string(text.substr(candidate.size()));
        return true;
    };
    if (list.empty()) {
        for (const std::u16string_view word : kRangeWords) {
            if (take(word)) {
                return true;
            }
        }
        for (const std::u16string_view symbol : kRangeSymbols) {
            if (take(symbol)) {
                return true;
            }
        }
        return false;
    }
    // The first matching item wins, not the longest, so the order of the list matters when one
    // item begins with another.
    for (const std::u16string& item : ListItems(list)) {
        if (take(item)) {
            return true;
        }
    }
    return false;
}

bool SplitLeadingDigits(std::u16string_view text, std::u16string& digits, std::u16string& rest) {
    if (!StartsWithDigit(text)) {
        return false;
    }
    size_t end = 0;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    digits = std::u16string(text.substr(0, end));
    rest = std::u16string(text.substr(end));
    return true;
}

// Advances the state by one piece. "12A-14B" with the built-in separators goes: "A" to hnsWord
// with first suffix A, "-" to hnsSuffixSymbol, "14" to hnsSecond, "B" to hnsSecondSuffix with
// second suffix B. For a piece that starts with a digit only that first character matters here;
// the caller scans what follows the digits. The order of the branches counts, because one piece
// may meet several tests.
void HouseNumberStep(int32_t& state, std::u16string_view piece, std::u16string_view list,
                     std::u16string& firstSuffix, std::u16string& secondSuffix, bool nested) {
    const bool symbol = IsRangeSymbol(piece, list);
    const bool word = IsRangeWord(piece, list);
    const bool letter = IsSingleLetter(piece, list);
    const bool slash = IsSlashPart(piece);
    const bool digit = StartsWithDigit(piece);
    if (state == hnsStart && (letter || slash)) {
        state = hnsSuffix;
        firstSuffix = piece;
    } else if (state == hnsStart && word) {
        state = hnsWord;
        firstSuffix = piece;
    } else if (state == hnsStart && symbol) {
        state = hnsSymbol;
        firstSuffix.clear();
    } else if (state == hnsSymbol && (word || letter)) {
        // A letter set off by a symbol, as in "12-A", is accepted but not reported as the first
        // suffix.
        state = hnsSymbolLetter;
    } else if ((state == hnsSuffix || state == hnsWord || state == hnsSymbolLetter) &&
               (word || symbol)) {
        state = hnsSuffixSymbol;
    } else if ((state == hnsWord || state == hnsSymbol || state == hnsSuffixSymbol) && digit) {
        if (state == hnsWord) {
            firstSuffix.clear(); // the word was a range word
        }
        state = hnsSecond;
    } else if (state == hnsSecond && symbol) {
        state = hnsSecondSymbol;
    } else if (state == hnsSecond && (word || letter || slash)) {
        state = hnsSecondSuffix;
        secondSuffix = piece;
    } else if (state == hnsSecondSymbol && (word || letter)) {
        state = hnsSecondTrailer;
        secondSuffix = piece;
    } else {
        // A piece that glues separators to what follows them: feed them one by one.
        const int32_t before = state;
        std::u16string rest(piece);
        std::u16string separator;
        std::u16string behind;
        // The loop stops once a symbol has been taken, as a number must come next. The nested flag
        // ends the recursion: a separator that no branch above accepts would otherwise be split
        // into itself again and again; nested, it becomes an error.
        while (!nested && state != hnsSymbol && state != hnsSuffixSymbol &&
               state != hnsSecondSuffix && state != hnsError && state != hnsSecondTrailer &&
               SplitLeadingSeparator(rest, separator, behind, list)) {
            HouseNumberStep(state, separator, list, firstSuffix, secondSuffix, true);
            rest = behind;
        }
        if (!rest.empty()) {
            // Digits are welcome only if a separator has just moved the state. "-14B" after "12"
            // takes "-", then "14" as the second number, and the scan then feeds "B". A bare "14"
            // after "12" changes nothing first and is an error.
            if (StartsWithDigit(rest) && state != before) {
                HouseNumberStep(state, rest, list, firstSuffix, secondSuffix, nested);
                ScanHouseNumberPart(state, rest, list, firstSuffix, secondSuffix);
            } else {
                state = hnsError;
            }
        }
    }
}

// Skips the leading digits, which the caller has already accounted for, and feeds the rest piece
// by piece. Each pass takes at least one character, so the loop ends.
void ScanHouseNumberPart(int32_t& state, std::u16string_view field, std::u16string_view list,
                         std::u16string& firstSuffix, std::u16string& secondSuffix) {
    size_t pos = 0;
    while (pos < field.size() && IsDigit(field[pos])) {
        ++pos;
    }
    while (pos < field.size() && state != hnsError) {
        size_t length = 0;
        if (IsDigit(field[pos])) {
            while (pos + length < field.size() && IsDigit(field[pos + length])) {
                ++length;
            }
        }
        for (const std::u16string_view symbol : kRangeSymbols) {
            if (length == 0 && StartsWithUpper(field, pos, symbol)) {
                length = symbol.size();
            }
        }
        // Words are tried before single letters, or "BIS" would be cut to the suffix "B".
        for (const std::u16string_view word : kRangeWords) {
            if (length == 0 && StartsWithUpper(field, pos, word)) {
                length = word.size();
            }
        }
        if (length == 0 && IsSingleLetter(field.substr(pos, 1), list)) {
            length = 1;
        }
        // A slash part runs up to the next built-in range symbol: "12/1-14" gives "/1", "-" and
        // "14".
        if (length == 0 && field[pos] == u'/') {
            size_t end = pos + 1;
            bool atSymbol = false;
            while (end < field.size() && !atSymbol) {
                for (const std::u16string_view symbol : kRangeSymbols) {
                    atSymbol = atSymbol || StartsWithUpper(field, end, symbol);
                }
                if (!atSymbol) {
                    ++end;
                }
            }
            length = end - pos;
        }
        // What is not recognised goes on as one piece. Separators known only from the list arrive
        // this way, glued to what follows, and HouseNumberStep splits them off.
        if (length == 0) {
            length = field.size() - pos;
        }
        HouseNumberStep(state, field.substr(pos, length), list, firstSuffix, secondSuffix, false);
        pos += length;
    }
}

// The result is a view into text and lives no longer than it. Only blanks are trimmed.
std::u16string_view FieldText(std::u16string_view text, const TextField& field) {
    std::u16string_view out = text.substr(field.start, field.end - field.start);
    while (!out.empty() && out.front() == u' ') {
        out.remove_prefix(1);
    }
    while (!out.empty() && out.back() == u' ') {
        out.remove_suffix(1);
    }
    return out;
}

std::vector<TextField> SplitFields(std::u16string_view text) {
    std::vector<TextField> fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kFieldSeparators.find(text[i]) != std::u16string_view::npos) {
            fields.push_back({start, i});
            start = i + 1;
        }
    }
    // The last field is added even when empty, so there is always at least one, and IsHouseNumber
    // can read fields[0] unchecked.
    fields.push_back({start, text.size()});
    return fields;
}

// Any output pointer may be null. The suffixes can be written even when the answer is false, so
// the result must be checked first.
bool IsHouseNumber(std::u16string_view text, int32_t* trailingEmpty, std::u16string* firstSuffix,
                   std::u16string* secondSuffix, std::u16string_view list) {
    if (trailingEmpty != nullptr) {
        *trailingEmpty = 0;
    }
    if (!StartsWithDigit(text)) {
        return false;
    }
    std::u16string first;
    std::u16string second;
    int32_t state = hnsStart;
    const std::vector<TextField> fields = SplitFields(text);
    ScanHouseNumberPart(state, FieldText(text, fields[0]), list, first, second);
    if (state == hnsError) {
        return false;
    }
    int32_t emptyRun = 0;
    for (size_t k = 1; k < fields.size(); ++k) {
        const std::u16string_view field = FieldText(text, fields[k]);
        if (field.empty()) {
            // Counts only the empty fields at the very end: "12" followed by two field separators
            // gives 2, while a later non-empty field resets the run.
            ++emptyRun;
            if (k + 1 == fields.size() && trailingEmpty != nullptr) {
                *trailingEmpty = emptyRun;
            }
            continue;
        }
        emptyRun = 0;
        HouseNumberStep(state, field, list, first, second, false);
        if (state == hnsError) {
            break;
        }
        // The step judged such a field by its first digit alone; for "14B" the scan now skips "14"
        // and feeds "B".
        if (StartsWithDigit(field)) {
            ScanHouseNumberPart(state, field, list, first, second);
        }
    }
    if (firstSuffix != nullptr) {
        *firstSuffix = first;
    }
    if (secondSuffix != nullptr) {
        *secondSuffix = second;
    }
    return !RejectingState(state);
}

// Both numbers are -1 when the text is empty or no house number. They come in text order and are
// not sorted: "14-12" gives 14 and 12.
void HouseNumberRange(std::u16string_view text, int32_t* first, int32_t* last,
                      std::u16string_view list, std::u16string* firstSuffix,
                      std::u16string* secondSuffix) {
    int32_t low = -1;
    int32_t high = -1;
    std::u16string lowSuffix;
    std::u16string highSuffix;
    if (!text.empty() && IsHouseNumber(text, nullptr, &lowSuffix, &highSuffix, list)) {
        size_t start = 0;
        while (start < text.size() && !IsDigit(text[start])) {
            ++start;
        }
        size_t end = start;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        low = ReadNumber(text.substr(start, end - start));
        high = low;
        // The second number follows the first suffix. Blanks or separators may stand between
        // the first number and its suffix, so the suffix is looked up rather than assumed right
        // behind the digits: else the digits of a slash suffix ("12 /1 - 14") would be taken for
        // the second number.
        size_t next = end + lowSuffix.size();
        if (!lowSuffix.empty()) {
            // The exact search works because the suffix was copied from the text without changing
            // its case. For "12/1-14" it finds "/1" at 2, so the search for the second number
            // starts at 4 and reads 14.
            const size_t at = text.find(lowSuffix, end);
            if (at != std::u16string_view::npos) {
                next = at + lowSuffix.size();
            }
        }
        // The second number is a run that begins here or later: the rest of a run begun before
        // (the digits of a slash suffix after a blank) is not one.
        while (next < text.size() && IsDigit(text[next]) && IsDigit(text[next - 1])) {
            ++next;
        }
        while (next < text.size() && !IsDigit(text[next])) {
            ++next;
        }
        if (next < text.size()) {
            size_t nextEnd = next;
            while (nextEnd < text.size() && IsDigit(text[nextEnd])) {
                ++nextEnd;
            }
            high = ReadNumber(text.substr(next, nextEnd - next));
        }
    }
    // Without a second number the range has one member, and its suffix holds for both ends: "12B"
    // gives 12 and 12, each with B.
    if (low == high) {
        highSuffix = lowSuffix;
    }
    if (first != nullptr) {
        *first = low;
    }
    if (last != nullptr) {
        *last = high;
    }
    if (firstSuffix != nullptr) {
        *firstSuffix = lowSuffix;
    }
    if (secondSuffix != nullptr) {
        *secondSuffix = highSuffix;
    }
}

} // namespace geoquery
