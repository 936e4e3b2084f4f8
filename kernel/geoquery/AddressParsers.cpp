/*
 * Reads address texts from a zero-terminated UTF-16 cursor and writes what it finds into a
 * CAddressInput. The format readers end in Store when they succeed, which sets the postcode and
 * moves the cursor past the blanks behind it; ParsePostcode picks among them by the record's
 * country number. ParseCombinedPostcode adds country prefixes, and the two address readers add
 * town and street on top of it or of ParsePostcode. ParseAnyPostcode and ParseAddressLine try
 * their readings on copies of the record, since a reader changes it in place, and keep the one
 * that gets furthest through the text.
 */
#include "kernel/geoquery/AddressParsers.h"

#include "kernel/geoquery/CountryTables.h"
#include "kernel/geoquery/HouseNumber.h"
#include "kernel/geoquery/StreetAddress.h"

#include <array>

namespace geoquery {

namespace {

using namespace addressoption;

// Compared by exact characters, so the text needs capital letters. The order of the entries does
// not matter: ParseBritishPostcode accepts an area only when a digit, a blank or the end follows.
// For "BS1" the entry "B" is passed over because an S follows it, and only "BS" fits.
constexpr std::array<std::u16string_view, 124> kBritishAreas = {
    u"AB", u"AL", u"B",  u"BA", u"BB", u"BD", u"BH", u"BL", u"BN", u"BR", u"BS", u"BT", u"CA",
    u"CB", u"CF", u"CH", u"CM", u"CO", u"CR", u"CT", u"CV", u"CW", u"DA", u"DD", u"DE", u"DG",
    u"DH", u"DL", u"DN", u"DT", u"DY", u"E",  u"EC", u"EH", u"EN", u"EX", u"FK", u"FY", u"G",
    u"GL", u"GY", u"GU", u"HA", u"HD", u"HG", u"HP", u"HR", u"HS", u"HU", u"HX", u"IG", u"IM",
    u"IP", u"IV", u"JE", u"KA", u"KT", u"KW", u"KY", u"L",  u"LA", u"LD", u"LE", u"LL", u"LN",
    u"LS", u"LU", u"M",  u"ME", u"MK", u"ML", u"N",  u"NE", u"NG", u"NN", u"NP", u"NR", u"NW",
    u"OL", u"OX", u"PA", u"PE", u"PH", u"PL", u"PO", u"PR", u"RG", u"RH", u"RM", u"S",  u"SA",
    u"SE", u"SG", u"SK", u"SL", u"SM", u"SN", u"SO", u"SP", u"SR", u"SS", u"ST", u"SW", u"SY",
    u"TA", u"TD", u"TF", u"TN", u"TQ", u"TR", u"TS", u"TW", u"UB", u"W",  u"WA", u"WC", u"WD",
    u"WF", u"WN", u"WR", u"WS", u"WV", u"YO", u"ZE"};

// The zero check lets this test and the next two stand on the terminator. A caller that looks
// ahead must go from left to right and stop at the first failure, or it reads beyond the text.
bool IsLetterAt(const char16_t* p) noexcept {
    return *p != 0 && IsAddressLetter(*p);
}
bool IsDigitAt(const char16_t* p) noexcept {
    return *p != 0 && IsDigit(*p);
}
bool IsBlankAt(const char16_t* p) noexcept {
    return *p != 0 && IsAddressBlank(*p);
}
const char16_t* SkipBlanks(const char16_t* p) noexcept {
    while (IsBlankAt(p)) {
        ++p;
    }
    return p;
}
// Expects an option word that went through Normalised; a raw 0xFFFF has the Near bit set and would
// count as not exact.
bool IsExact(uint16_t options) noexcept {
    return (options & Near) == 0;
}

// The common start of a postcode reader: a cursor on a character that is not a blank.
bool Startable(const AddressCursor& cursor) noexcept {
    return cursor != nullptr && *cursor != 0 && !IsAddressBlank(*cursor);
}

// Stores the postcode [start, end) and moves the cursor behind next and its blanks.
bool Store(CAddressInput& input, AddressCursor& cursor, uint16_t options, const char16_t* start,
           const char16_t* end, const char16_t* next, int32_t format) {
    const uint16_t o = Normalised(options);
    input.SetPostcode(std::u16string(start, end), IsExact(o), (o & Like) != 0, format);
    // next is separate from end because reading may have gone further than the postcode: in "SW1A
    // London" the postcode ends before the blank, while next already stands on the L.
    cursor = SkipBlanks(next);
    return true;
}

// Up to max digits; answers how many were read.
int32_t ReadDigits(const char16_t*& p, int32_t max) noexcept {
    // A longer run is cut at max and the rest left for the caller to look at; with no digit at
    // all, p stays where it was.
    int32_t count = 0;
    while (count < max && IsDigitAt(p)) {
        ++p;
        ++count;
    }
    return count;
}

// A dash and exactly count digits not followed by a further digit.
bool DashExtension(const char16_t* p, int32_t count) noexcept {
    if (*p != u'-') {
        return false;
    }
    ++p;
    for (int32_t i = 0; i < count; ++i, ++p) {
        if (!IsDigitAt(p)) {
            return false;
        }
    }
    // Without this test "-67890" would pass for a four-digit extension and its last digit would be
    // left over.
    return !IsDigitAt(p);
}

// Takes a digit run of up to maxDigits and, behind it, a dash extension only as a whole. With 5
// and 4, "12345-6789" is stored entire as Extended, while "12345-67" gives "12345" as Digits and
// leaves the cursor on the dash. The first run may be shorter than maxDigits, so "123" is read
// too.
bool DigitsWithExtension(CAddressInput& input, AddressCursor& cursor, uint16_t options,
                         int32_t maxDigits, int32_t extension) {
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    if (ReadDigits(p, maxDigits) == 0) {
        return false;
    }
    int32_t format = postcodeformat::Digits;
    if (DashExtension(p, extension)) {
        p += 1 + extension;
        format = postcodeformat::Extended;
    }
    return Store(input, cursor, options, cursor, p, p, format);
}

// Two letters followed by the end, a blank or a character that is neither letter nor digit.
bool TwoClosingLetters(const char16_t* p) noexcept {
    // The tests stop at the first failure, so p[2] is looked at only when two letters stand before
    // it.
    return IsLetterAt(p) && IsLetterAt(p + 1) &&
           (p[2] == 0 || IsAddressBlank(p[2]) || !(IsAddressLetter(p[2]) || IsDigit(p[2])));
}

// The length of a letter prefix at the start of text (after blanks), or 0.
size_t PrefixLength(std::u16string_view text, size_t& start) noexcept {
    start = 0;
    while (start < text.size() && IsAddressBlank(text[start])) {
        ++start;
    }
    size_t end = start;
    while (end < text.size() && IsAddressLetter(text[end])) {
        ++end;
    }
    const size_t length = end - start;
    // A run of four or more letters gives 0 instead of being cut, so "Berlin" has no prefix, while
    // " D-1" gives length 1 with start at 1.
    return length >= 1 && length <= 3 ? length : 0;
}

// The cursor's text split into a letter prefix; next points behind it and its blanks.
bool CursorPrefix(const AddressCursor& cursor, std::u16string& prefix, AddressCursor& next) {
    // A null cursor must be turned away before the view is built, since building it walks to the
    // terminator. prefix and next are written only on success.
    if (cursor == nullptr) {
        return false;
    }
    const std::u16string_view text(cursor);
    size_t start = 0;
    const size_t length = PrefixLength(text, start);
    if (length == 0) {
        return false;
    }
    prefix = std::u16string(text.substr(start, length));
    next = SkipBlanks(cursor + start + length);
    return true;
}

void StoreTown(CAddressInput& input, std::u16string town, uint16_t options) {
    // A town that is already there and marked exact is kept, and the options stay as they are; the
    // callers still count the town text as read. Otherwise the new town replaces the old one and
    // the record gets Near, whatever the options say.
    if (input.m_townExact != 0 && !input.m_town.empty()) {
        return;
    }
    input.m_town = std::move(town);
    input.MatchOptions(TownBits, options);
    input.m_townGiven = 1;
    input.AddOptions(Near);
}

std::u16string TrimmedRight(const char16_t* start, const char16_t* end) {
    while (end > start && IsAddressBlank(end[-1])) {
        --end;
    }
    return {start, end};
}

} // namespace

bool IsAddressBlank(char16_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Works on single UTF-16 units. The halves of a surrogate pair start at 0xD800, above the last
// range, so a character written as a pair is no letter. 0xD7 and 0xF7 are left out as the
// multiplication and division signs.
bool IsAddressLetter(char16_t c) noexcept {
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    }
    return c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c <= 0x2C1 && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x3FF && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 &&
            c != 0x387) ||
           (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F) || (c >= 0x5D0 && c <= 0x5EA) ||
           (c >= 0x620 && c <= 0x64A) || (c >= 0x1E00 && c <= 0x1FBC) ||
           (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// Digits and blanks are taken alike, so "114 55 Stockholm" gives "114 55" and the cursor ends on
// the S. A second number behind a blank goes into the postcode as well: "12345 12" is stored as
// one text.
bool ParseNumericPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor) || !IsDigit(*cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    while (IsDigitAt(p) || IsBlankAt(p)) {
        ++p;
    }
    const char16_t* end = p;
    // The first character is a digit, so the trimming stops there at the latest and the stored
    // text is never empty.
    while (end > cursor && IsAddressBlank(end[-1])) {
        --end;
    }
    return Store(input, cursor, options, cursor, end, p, postcodeformat::Digits);
}

bool ParseUsPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    return DigitsWithExtension(input, cursor, options, 5, 4);
}

bool ParsePortuguesePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    return DigitsWithExtension(input, cursor, options, 4, 3);
}

// The dash form needs two digits in front: "00-950" is stored whole, while "1-234" gives "1" and
// leaves the cursor on the dash. Behind the dash up to three digits are taken, so a partial "00-9"
// is read as Polish too.
bool ParsePolishPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    const int32_t digits = ReadDigits(p, 2);
    if (digits == 0) {
        return false;
    }
    int32_t format = postcodeformat::Digits;
    if (digits == 2 && *p == u'-') {
        ++p;
        ReadDigits(p, 3);
        format = postcodeformat::Polish;
    }
    return Store(input, cursor, options, cursor, p, p, format);
}

// Letters behind the four digits count only when the end, a blank or a comma follows them. "1012
// AB" is stored with its letters; in "1012 Amsterdam" the "Am" is followed by an s, so "1012" is
// stored alone and the cursor moves on to the town.
bool ParseDutchPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    const int32_t digits = ReadDigits(p, 4);
    if (digits == 0) {
        return false;
    }
    if (digits == 4 && !IsDigitAt(p)) {
        const char16_t* q = *p == u' ' ? p + 1 : p;
        int32_t letters = 0;
        while (letters < 2 && IsLetterAt(q + letters)) {
            ++letters;
        }
        const char16_t after = q[letters];
        if (letters > 0 && (after == 0 || IsAddressBlank(after) || after == u',')) {
            return Store(input, cursor, options, cursor, q + letters, q + letters,
                         postcodeformat::Dutch);
        }
    }
    // Fewer than four digits are stored as they are; of "12345" the first four are taken and the
    // cursor stays on the 5.
    return Store(input, cursor, options, cursor, p, p, postcodeformat::Digits);
}

// Follows the pattern as far as the text fits and accepts a start of two characters or more, so
// "K1A Ottawa" gives "K1A". The blank is part of the pattern: "K1A0B1" ends after three characters
// with the cursor on the 0.
bool ParseCanadianPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    // letter, digit, letter, blank, digit, letter, digit
    static constexpr std::array<char, 7> kPattern = {'L', 'D', 'L', ' ', 'D', 'L', 'D'};
    const char16_t* p = cursor;
    for (const char kind : kPattern) {
        const bool fits = kind == 'L' ? IsLetterAt(p) : kind == 'D' ? IsDigitAt(p) : *p == u' ';
        if (!fits) {
            break;
        }
        ++p;
    }
    const char16_t* end = p;
    if (end > cursor && end[-1] == u' ') {
        --end; // a blank without the rest of the code belongs to the text behind it
    }
    if (end - cursor < 2) {
        return false;
    }
    return Store(input, cursor, options, cursor, end, end, postcodeformat::LettersAndDigits);
}

// Accepts no partial code: three letters, at most one space and exactly three digits, so "ABC 12"
// and "ABC 1234" both fail.
bool ParseMaltesePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    for (int32_t i = 0; i < 3; ++i, ++p) {
        if (!IsLetterAt(p)) {
            return false;
        }
    }
    if (*p == u' ') {
        ++p;
    }
    if (ReadDigits(p, 3) != 3 || IsDigitAt(p)) {
        return false;
    }
    return Store(input, cursor, options, cursor, p, p, postcodeformat::LettersAndDigits);
}

// Finds the area, one or two district characters, up to two blanks, then a digit with two letters.
// For "SW1A 1AA" the area is SW and the district 1A; end first marks the spot behind the A, and
// the closing 1AA moves it to the end of the text. end bounds what is stored, next is where the
// cursor goes on.
bool ParseBritishPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* start = cursor;
    const std::u16string_view text(start);
    size_t areaLength = 0;
    for (const std::u16string_view area : kBritishAreas) {
        if (text.starts_with(area)) {
            const char16_t next = text.size() > area.size() ? text[area.size()] : 0;
            if (next == 0 || IsDigit(next) || IsAddressBlank(next)) {
                areaLength = area.size();
                break;
            }
        }
    }
    if (areaLength == 0) {
        return false;
    }
    const char16_t* area = start + areaLength;
    const char16_t* p = area;
    const char16_t* end = area;
    // An area alone is enough, as in "SW London"; Store skips the blank behind it.
    if (!IsDigitAt(p)) {
        return Store(input, cursor, options, start, area, area, postcodeformat::British);
    }
    ++p;
    bool twoCharacterDistrict = false;
    if (IsLetterAt(p) || IsDigitAt(p)) {
        ++p;
        twoCharacterDistrict = true;
    }
    int32_t blanks = 0;
    while (blanks < 2 && IsBlankAt(p)) {
        // Set at the first blank only, so no blank is stored when a letter follows the district.
        if (blanks == 0) {
            end = p;
        }
        ++p;
        ++blanks;
    }
    const char16_t* next = p;
    if (*p == 0 || IsAddressBlank(*p)) {
        end = p;
    } else if (!IsDigit(*p)) {
        // The postcode ends where the end mark stands; the cursor stays behind what was read.
    } else if (blanks > 0) {
        // The digit behind the blank counts even without its two letters: "SW1 12" is stored as
        // "SW1 1" and the cursor stays on the 2.
        ++p;
        end = p;
        if (TwoClosingLetters(p)) {
            end = p + 2;
        }
        next = end;
    } else if (twoCharacterDistrict && TwoClosingLetters(p + 1)) {
        // In "SW1A1AA" p stands on the second 1; that digit and its two letters make the three
        // characters added here.
        end = p + 3;
        next = end;
    } else {
        // A digit without closing letters drops the district too: "SW123" gives "SW" with the
        // cursor on the 1.
        end = area;
        next = area;
    }
    return Store(input, cursor, options, start, end, next, postcodeformat::British);
}

bool ParsePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (!Startable(cursor)) {
        return false;
    }
    switch (input.m_country) {
    case 0:
        return ParseAnyPostcode(input, cursor, options);
    case 31:
        return ParseDutchPostcode(input, cursor, options);
    case 44:
        return ParseBritishPostcode(input, cursor, options);
    case 48:
        return ParsePolishPostcode(input, cursor, options);
    case 51:
        return ParsePortuguesePostcode(input, cursor, options);
    case 56:
        return ParseMaltesePostcode(input, cursor, options);
    case 100:
        return ParseUsPostcode(input, cursor, options);
    // The country table has a Canada row under 200 and one under 701, so either number must reach
    // the Canadian reader.
    case 200:
    case 701:
        return ParseCanadianPostcode(input, cursor, options);
    default:
        return ParseNumericPostcode(input, cursor, options);
    }
}

// A reader changes its record, so each gets a fresh copy and only the winner is written back. For
// "1012 AB" the US reader stops before the A, while the Dutch one reaches the end and wins.
// "12345" is read to the end by the US and the numeric reader, and the strict comparison keeps the
// earlier one.
bool ParseAnyPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    using Reader = bool (*)(CAddressInput&, AddressCursor&, uint16_t);
    // The number beside a reader is the longest postcode that does not count for it. "M1" fits the
    // start of the Canadian pattern, but its 2 characters are not above 3, and the British limit
    // of 2 drops it as well. With 0, anything but an empty postcode counts.
    static constexpr std::array<std::pair<Reader, size_t>, 8> kReaders = {{
        {&ParseUsPostcode, 0},
        {&ParseCanadianPostcode, 3},
        {&ParseBritishPostcode, 2},
        {&ParseDutchPostcode, 0},
        {&ParsePolishPostcode, 0},
        {&ParseNumericPostcode, 0},
        {&ParseMaltesePostcode, 0},
        {&ParsePortuguesePostcode, 0},
    }};
    if (!Startable(cursor)) {
        return false;
    }
    bool found = false;
    CAddressInput best;
    AddressCursor bestCursor = cursor;
    for (const auto& [reader, shorter] : kReaders) {
        CAddressInput trial = input;
        AddressCursor trialCursor = cursor;
        if (!reader(trial, trialCursor, options) || trial.m_postcode.size() <= shorter) {
            continue;
        }
        if (!found || trialCursor > bestCursor) {
            best = trial;
            bestCursor = trialCursor;
            found = true;
        }
    }
    if (found) {
        input = best;
        cursor = bestCursor;
    }
    return found;
}

bool SplitLetterPrefix(std::u16string_view text, std::u16string& prefix, std::u16string& rest) {
    size_t start = 0;
    const size_t length = PrefixLength(text, start);
    if (length == 0) {
        rest = std::u16string(text);
        return false;
    }
    // text must not view the string passed as prefix, since this assignment replaces it while text
    // is still read below.
    prefix = std::u16string(text.substr(start, length));
    size_t behind = start + length;
    while (behind < text.size() && IsAddressBlank(text[behind])) {
        ++behind;
    }
    rest = std::u16string(text.substr(behind));
    return true;
}

bool ParseCountryPrefix(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    std::u16string prefix;
    AddressCursor next = nullptr;
    if (!CursorPrefix(cursor, prefix, next)) {
        return false;
    }
    // The lookup can give a region's code as well as a country's: "NY" gives 136, which is then
    // split into country 100 and region 36.
    const uint16_t code = CountryCodeOfText(prefix, input.m_codeType);
    if (code == 0) {
        return false;
    }
    const bool exact = IsExact(Normalised(options));
    input.SetCountry(CountryOfCode(code), exact, RegionOfCode(code), exact);
    cursor = next;
    return true;
}

bool ParseRegionPrefix(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    std::u16string prefix;
    AddressCursor next = nullptr;
    if (!CursorPrefix(cursor, prefix, next)) {
        return false;
    }
    // A country of 0 means none is set and is skipped. On a hit the country is stored along with
    // the region, so "NY" gives country 100 to a record that had none.
    const int32_t countries[] = {input.m_country, input.m_defaultCountry, 100};
    for (const int32_t country : countries) {
        if (country == 0) {
            continue;
        }
        const uint8_t region = RegionNumberOfText(prefix, country, 1);
        if (region != 0) {
            const bool exact = IsExact(Normalised(options));
            input.SetCountry(static_cast<uint16_t>(country), exact, region, exact);
            cursor = next;
            return true;
        }
    }
    return false;
}

// Goes through its attempts in a fixed order, and the first that counts ends the search. The text
// must be tried from its start before a prefix of another country is split off: with country 44,
// "DE1 2AB" begins with letters that the country table knows too, yet it is a British postcode and
// is read as one.
bool ParseCombinedPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options,
                           bool allowCountryOnly) {
    const uint16_t o = Normalised(options);
    const bool whole = (o & WholeText) != 0;
    // Trailing blanks do not spoil a whole-text reading, because Store has already moved the
    // cursor over them.
    auto counts = [whole](AddressCursor at) { return !whole || *at == 0; };
    if (!Startable(cursor)) {
        return false;
    }
    AddressCursor p = cursor;
    CAddressInput copy = input;
    AddressCursor p2 = p;
    const bool prefix = ParseCountryPrefix(copy, p2, o);
    if (prefix) {
        p2 = SkipBlanks(p2);
        if (*p2 == u'-') {
            p2 = SkipBlanks(p2 + 1);
        }
    }
    // A prefix that keeps the record's country reads the postcode in that country.
    if (prefix && copy.m_country == input.m_country) {
        CAddressInput trial = copy;
        AddressCursor at = p2;
        if (ParsePostcode(trial, at, o) && counts(at)) {
            input = trial;
            cursor = at;
            return true;
        }
    }
    if (ParsePostcode(input, p, o) && counts(p)) {
        cursor = p;
        return true;
    }
    if (prefix) {
        CAddressInput trial = copy;
        AddressCursor at = p2;
        if (ParsePostcode(trial, at, o) && counts(at)) {
            input = trial;
            cursor = at;
            return true;
        }
    }
    // Plain digits are taken whatever the country, so "12345" is read for country 44 although the
    // British reader refuses it.
    if (ParseNumericPostcode(input, p, o) && counts(p)) {
        cursor = p;
        return true;
    }
    if (prefix && allowCountryOnly && counts(p2)) {
        input = copy;
        cursor = p2;
        return true;
    }
    return false;
}

// For "12345 Berlin, Hauptstr. 5" the postcode step leaves the cursor on the B, the town runs to
// the comma and the street takes the rest. A part may be missing; one that was read is enough for
// true.
bool ParseAddressPostcodeFirst(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    const uint16_t o = Normalised(options);
    if (!Startable(cursor)) {
        return false;
    }
    const CAddressInput before = input;
    AddressCursor p = cursor;
    bool found = false;
    if (ParseCombinedPostcode(input, p, o, false)) {
        // A reading that replaces the country the record already had but brings no postcode is
        // undone in record and cursor, and the text goes on to the town step.
        if (before.m_country != 0 && input.m_country != before.m_country &&
            input.m_postcode.empty()) {
            input = before;
            p = cursor;
        } else {
            found = true;
            p = SkipBlanks(p);
        }
    }
    const char16_t* townEnd = p;
    while (*townEnd != 0 && *townEnd != u',') {
        ++townEnd;
    }
    std::u16string town = TrimmedRight(p, townEnd);
    if (!town.empty()) {
        found = true;
        StoreTown(input, std::move(town), o);
    }
    p = townEnd;
    if (*p == u',') {
        // With nothing behind the comma ParseStreetField fails, and the cursor stays on the comma.
        AddressCursor street = SkipBlanks(p + 1);
        if (ParseStreetField(input, street, o)) {
            found = true;
            p = street;
        }
    }
    cursor = p;
    return found;
}

bool ParseAddressTownFirst(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    const uint16_t o = Normalised(options);
    if (!Startable(cursor)) {
        return false;
    }
    const char16_t* p = cursor;
    while (*p != 0 && *p != u',' && !IsDigit(*p)) {
        ++p;
    }
    // A digit before the first comma rules this order out, so "Berlin 12345" is turned away before
    // the record is touched.
    if (IsDigitAt(p)) {
        return false;
    }
    std::u16string town = TrimmedRight(cursor, p);
    if (town.empty()) {
        return false;
    }
    StoreTown(input, std::move(town), o);
    if (*p == u',') {
        AddressCursor region = SkipBlanks(p + 1);
        // The region must come first, because it sets the country by which ParsePostcode picks its
        // reader: in "New York, NY 10001" the NY leads to country 100 and so to the US reader. The
        // postcode may be missing, so its answer is not used.
        if (ParseRegionPrefix(input, region, o)) {
            ParsePostcode(input, region, o);
            p = region;
        }
    }
    const char16_t* stepStart = p;
    // If no region was read, p still stands on the first comma, the search ends at once and the
    // street begins right behind it. After a region the search runs to the next comma and passes
    // over the text between.
    const char16_t* comma = p;
    while (*comma != 0 && *comma != u',') {
        ++comma;
    }
    p = stepStart;
    if (*comma == u',') {
        AddressCursor street = SkipBlanks(comma + 1);
        if (ParseStreetField(input, street, o)) {
            p = street;
        }
    }
    cursor = p;
    return true;
}

// Take "New York, NY 10001, Broadway 7" and a record without country. The postcode-first reading
// takes all behind the first comma as the street, reaches the end and scores 0 + 1 for the missing
// country. The town-first reading finds country 100, scores 0 and wins. On a tie the
// postcode-first reading stays.
bool ParseAddressLine(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    if (cursor == nullptr) {
        return false;
    }
    const AddressCursor start = SkipBlanks(cursor);
    if (*start == 0) {
        return false;
    }
    CAddressInput postcodeFirst = input;
    CAddressInput townFirst = input;
    AddressCursor postcodeCursor = start;
    AddressCursor townCursor = start;
    const bool postcodeRead = ParseAddressPostcodeFirst(postcodeFirst, postcodeCursor, options);
    const bool townRead = ParseAddressTownFirst(townFirst, townCursor, options);
    auto score = [](bool read, AddressCursor at, const CAddressInput& reading) {
        const size_t left = read ? std::u16string_view(at).size() : 1000;
        return left + (reading.m_country == 0 ? 1 : 0);
    };
    const bool takeTown =
        score(townRead, townCursor, townFirst) < score(postcodeRead, postcodeCursor, postcodeFirst);
    input = takeTown ? townFirst : postcodeFirst;
    cursor = takeTown ? townCursor : postcodeCursor;
    const bool read = takeTown ? townRead : postcodeRead;
    if (read) {
        input.AddOptions(Near);
    }
    return read;
}

// Takes the text up to the terminator, further commas included, so it has to be the last step of
// an address line.
bool ParseStreetField(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    const uint16_t o = Normalised(options);
    if (!Startable(cursor)) {
        return false;
    }
    const std::u16string_view text(cursor);
    std::u16string street;
    std::u16string number;
    int32_t position = hnpNone;
    SplitStreetAndHouseNumber(text, &street, &number, &position);
    const bool comma = text.find(u',') != std::u16string_view::npos;
    // The form must be set before ApplyHouseNumbers, which turns 0 into 1 and keeps other values.
    // A street without a number position thus ends at 1, one with the number behind it and no
    // comma at 6.
    if (position == hnpInFront) {
        input.m_houseNumberForm = comma ? 5 : 7;
    } else if (position == hnpBehind) {
        input.m_houseNumberForm = comma ? 4 : 6;
    } else if (input.m_houseNumberForm != 1) {
        input.m_houseNumberForm = 0;
    }
    AddressCursor numberCursor = number.c_str();
    ApplyHouseNumbers(input, numberCursor, o);
    input.m_street = street;
    cursor += text.size();
    input.m_streetGiven = 1;
    input.ClearOptions(AllStreets);
    if (!IsExact(o)) {
        input.AddOptions(Near);
        input.MatchOptions(StreetBits, o);
    } else {
        input.ClearOptions(StreetPhonetic | StreetUmlaut);
        input.AddOptions(StreetBestMatch);
    }
    return true;
}

// Answers true even for an empty text, and a null cursor counts as one. Without a first number the
// stored numbers stay as they were, while form, cursor and Near are still updated.
bool ApplyHouseNumbers(CAddressInput& input, AddressCursor& cursor, uint16_t options) {
    const std::u16string_view text(cursor == nullptr ? u"" : cursor);
    int32_t first = -1;
    int32_t last = -1;
    std::u16string firstSuffix;
    std::u16string secondSuffix;
    HouseNumberRange(text, &first, &last, {}, &firstSuffix, &secondSuffix);
    if (first >= 0) {
        input.m_houseNumberFrom = first;
        input.m_houseNumberTo = first;
        input.m_houseNumberFromSuffix = firstSuffix;
        input.m_houseNumberToSuffix = firstSuffix;
        if (last != first || firstSuffix != secondSuffix) {
            input.m_houseNumberTo = last;
            input.m_houseNumberToSuffix = secondSuffix;
        }
    }
    if (input.m_houseNumberForm == 0) {
        input.m_houseNumberForm = 1;
    }
    if (cursor != nullptr) {
        cursor += text.size();
    }
    if (!IsExact(Normalised(options))) {
        input.AddOptions(Near);
    }
    return true;
}

void SplitCombinedPostcode(std::u16string_view text, int32_t codeType, std::u16string* country,
                           std::u16string* postcode) {
    CAddressInput input(codeType);
    input.m_options = static_cast<int16_t>(BuildDefault);
    // The readers need a terminating zero, which a view does not promise, hence the copy; it must
    // live as long as the cursor.
    const std::u16string value(text);
    AddressCursor cursor = value.c_str();
    ParseCombinedPostcode(input, cursor, WholeText, true);
    // For a US state the sum is the number of the state's own country row: 100 and 36 give 136,
    // New York.
    if (country != nullptr) {
        *country = CountryText(input.m_country + input.m_region, codeType);
    }
    if (postcode != nullptr) {
        *postcode = input.m_postcode;
    }
}

} // namespace geoquery
