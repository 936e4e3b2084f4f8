/*
 * Separates a street text into name and house number by walking once over its fields. Splitter
 * tidies the blanks, cuts the text into fields and lets the first field that starts with a digit
 * decide the course: a leading one may open a number in front, a later one a number behind. If the
 * walk finds no number, the end of the text is searched for one glued to the name. IsHouseNumber
 * judges each candidate, while the code here only chooses which stretch of text to offer.
 * NormaliseStreetAddress builds on the split and puts the text together again with plain integers.
 */
#include "kernel/geoquery/StreetAddress.h"

#include "kernel/geoquery/HouseNumber.h"

#include <vector>

namespace geoquery {

namespace {

// Changes a to z only, so the length and every position stay as in text and letters such as ä are
// kept.
std::u16string UpperAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 0x20);
        }
    }
    return out;
}

std::u16string Decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

bool IsSeparator(char16_t c) noexcept {
    return kFieldSeparators.find(c) != std::u16string_view::npos;
}

// Empty text answers false, although the loop finds nothing to object to.
bool AllDigits(std::u16string_view text) noexcept {
    for (const char16_t c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return !text.empty();
}

// A first field such as 42ND or 5TH names a street: its ordinal ending is its end and stands
// before any comma.
bool IsOrdinal(std::u16string_view field) {
    const std::u16string upper = UpperAscii(field);
    const size_t comma = upper.find(u',');
    for (const std::u16string_view ending : {u"1ST", u"2ND", u"3RD", u"TH"}) {
        const std::u16string_view e(ending);
        // The first occurrence must be the ending itself: in 42ND, 2ND is found at 1, which equals
        // 4 - 3. The size test comes first because the unsigned subtraction would wrap for a
        // shorter field.
        if (upper.size() >= e.size() && upper.find(e) == upper.size() - e.size() &&
            (comma == std::u16string::npos || upper.size() - e.size() < comma)) {
            return true;
        }
    }
    return false;
}

// Blanks trimmed at both ends, double blanks reduced to single ones.
std::u16string Tidy(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        if (c == u' ' && (out.empty() || out.back() == u' ')) {
            continue;
        }
        out.push_back(c);
    }
    while (!out.empty() && out.back() == u' ') {
        out.pop_back();
    }
    return out;
}

// The walk over the fields of one text.
class Splitter {
public:
    explicit Splitter(std::u16string_view text)
        : m_text(Tidy(text)), m_fields(SplitFields(m_text)) {}

    void Run() {
        bool blankBefore = false;
        bool previousEmpty = false;
        for (size_t k = 0; k < m_fields.size(); ++k) {
            if (k > 0) {
                const bool blank = m_text[m_fields[k].start - 1] == u' ';
                // A run of separators leaves empty fields between them, so one blank anywhere in
                // the run counts as a blank before the next field with text.
                blankBefore = previousEmpty ? (blankBefore || blank) : blank;
            }
            const std::u16string_view field = Field(k);
            previousEmpty = field.empty();
            if (field.empty()) {
                continue;
            }
            // Digits matter only until a number is found; after a number in front, later fields
            // with digits are plain street text.
            const bool digit = IsDigit(field[0]);
            if (digit && m_position == hnpNone && k > 0) {
                if (NumberBehind(k, field, blankBefore)) {
                    break;
                }
                continue;
            }
            if (digit && m_position == hnpNone && k == 0 && !IsOrdinal(field)) {
                // Digits that end right at the text's first dot are taken as a date: for 17. Juni
                // the street starts with "17." and the walk goes on, so a house number may still
                // follow.
                const size_t dot = m_text.find(u'.');
                if (dot == m_fields[0].end && AllDigits(field)) {
                    m_street.append(field);
                    m_street.push_back(u'.');
                    continue;
                }
                // The answer is at least 1, so resume - 1 cannot wrap. The street already holds
                // what was left of the last field used, and the walk appends the fields from
                // resume on.
                const size_t resume = NumberInFront();
                k = resume - 1; // the loop continues at resume
                previousEmpty = false;
                blankBefore = false;
                continue;
            }
            AppendStreet(field, blankBefore);
        }
        if (m_position == hnpNone) {
            NumberGlued();
        }
        // Done once at the end, because both the walk and NumberGlued may copy commas into the
        // street.
        std::erase(m_street, u',');
    }

    std::u16string m_street;
    std::u16string m_number;
    int32_t m_position = hnpNone;

private:
    std::u16string_view Field(size_t k) const { return FieldText(m_text, m_fields[k]); }

    void AppendStreet(std::u16string_view piece, bool blankBefore) {
        if (blankBefore && !m_street.empty()) {
            m_street.push_back(u' ');
        }
        m_street.append(piece);
    }

    // A field that starts with a digit behind the street: true when it starts the number.
    bool NumberBehind(size_t k, std::u16string_view field, bool blankBefore) {
        const size_t comma = field.find(u',');
        const size_t cut = comma == std::u16string_view::npos ? 0 : comma + 1;
        // The candidate runs to the end of the whole text, not just of this field, so a number
        // made of several fields is judged in one piece. A comma inside the field moves its start:
        // in "Main 5th,12" the candidate is 12, and "5th," goes to the street.
        const std::u16string_view candidate =
            std::u16string_view(m_text).substr(m_fields[k].start + cut);
        int32_t trailing = 0;
        if (IsHouseNumber(candidate, &trailing)) {
            m_number = std::u16string(candidate.substr(0, candidate.size() - trailing));
            if (cut > 0) {
                if (blankBefore) {
                    m_street.push_back(u' ');
                }
                m_street.append(field.substr(0, cut));
            }
            m_position = hnpBehind;
            return true;
        }
        if (blankBefore) {
            m_street.push_back(u' ');
        }
        m_street.append(field);
        // The dot is no part of the field, so it is put back by hand, unless the next field with
        // text starts with a digit. In "Am 17. Juni 5", once "17. Juni 5" is refused as a number,
        // the street continues with "17." and 5 is tried later.
        const size_t behind = m_fields[k].end;
        if (behind < m_text.size() && m_text[behind] == u'.') {
            for (size_t next = k + 1; next < m_fields.size(); ++next) {
                const std::u16string_view following = Field(next);
                if (!following.empty()) {
                    if (!IsDigit(following[0])) {
                        m_street.push_back(u'.');
                    }
                    break;
                }
            }
        }
        return false;
    }

    // The number in front of the street, starting with field 0; answers the field at which the
    // walk goes on.
    size_t NumberInFront() {
        std::u16string collected;
        std::u16string valid;
        size_t validField = 0;
        bool haveValid = false;
        std::u16string rest;
        size_t lastUsed = 0;
        // Without a comma nothing marks the end of the number, so it is grown piece by piece while
        // q holds the unread part of field k. The longest stretch accepted so far is remembered in
        // valid.
        if (m_text.find(u',') == std::u16string::npos) {
            std::u16string q(Field(0));
            size_t k = 0;
            bool lastTookNumber = false;
            bool fieldStarted = true;
            while (true) {
                std::u16string separator;
                std::u16string behind;
                const bool leadingSeparator = SplitLeadingSeparator(q, separator, behind, {});
                const bool leadingDigits =
                    !leadingSeparator && SplitLeadingDigits(q, separator, behind);
                if (!leadingSeparator && !leadingDigits) {
                    break;
                }
                // Two digit groups in a row do not form one number: "12 34 Main" gives number 12
                // and street "34 Main".
                if (leadingDigits && lastTookNumber) {
                    break;
                }
                if (!fieldStarted) {
                    // The separator is added only once the new field is known to contribute, so a
                    // refused field leaves no dangling separator in collected.
                    collected.push_back(m_text[m_fields[k].start - 1]);
                    fieldStarted = true;
                }
                lastUsed = k;
                if (!leadingSeparator && IsHouseNumber(q)) {
                    collected.append(q);
                    valid = collected;
                    validField = k;
                    haveValid = true;
                    q.clear();
                    lastTookNumber = true;
                } else {
                    collected.append(separator);
                    q = behind;
                    lastTookNumber = leadingDigits;
                }
                if (q.empty()) {
                    do {
                        ++k;
                    } while (k < m_fields.size() && Field(k).empty());
                    if (k >= m_fields.size()) {
                        break;
                    }
                    q = Field(k);
                    fieldStarted = false;
                }
            }
            // A field begun and left over continues the street.
            if (fieldStarted && k < m_fields.size()) {
                rest = q;
            }
        } else {
            // With a comma, everything before the first one is the candidate, separators included:
            // "12 - 14, Main Street" offers "12 - 14". Text behind the comma in the same field
            // becomes the start of the street.
            for (size_t k = 0; k < m_fields.size(); ++k) {
                const std::u16string_view field = Field(k);
                if (k > 0) {
                    collected.push_back(m_text[m_fields[k].start - 1]);
                }
                lastUsed = k;
                const size_t comma = field.find(u',');
                if (comma != std::u16string_view::npos) {
                    collected.append(field.substr(0, comma));
                    rest = std::u16string(field.substr(comma + 1));
                    break;
                }
                collected.append(field);
            }
        }
        if (!IsHouseNumber(collected)) {
            if (!haveValid) {
                return 1; // the first field is dropped
            }
            // Back to the last accepted stretch. The walk resumes behind validField and reads the
            // later fields again, so keeping rest would put its text into the street twice.
            collected = valid;
            rest.clear();
            lastUsed = validField;
        }
        m_number = collected;
        m_position = hnpInFront;
        m_street = rest;
        return lastUsed + 1;
    }

    // A number glued to the end of the name (Hauptstr12, N7-12).
    void NumberGlued() {
        // Signed, because the scans below run down to -1 when they reach the start of the text.
        int64_t pos = static_cast<int64_t>(m_text.size()) - 1;
        size_t trailing = 0;
        while (pos >= 0 && IsSeparator(m_text[static_cast<size_t>(pos)])) {
            --pos;
            ++trailing;
        }
        const int64_t lastDigit = pos;
        while (pos >= 0 && IsDigit(m_text[static_cast<size_t>(pos)])) {
            --pos;
        }
        if (pos == lastDigit) {
            return;
        }
        const int64_t skipped = pos;
        // Unless a blank precedes the last digits, the scan goes on to an earlier digit group, so
        // that a range is found whole: in N7-12 it passes "12", "-" and "7" and stops at N.
        if (pos >= 0 && m_text[static_cast<size_t>(pos)] != u' ') {
            while (pos >= 0 && !IsDigit(m_text[static_cast<size_t>(pos)])) {
                --pos;
            }
            while (pos >= 0 && IsDigit(m_text[static_cast<size_t>(pos)])) {
                --pos;
            }
        }
        // A position of -1 is refused, so at least one character is left for the street.
        auto accepts = [&](int64_t at) {
            return at >= 0 &&
                   IsHouseNumber(std::u16string_view(m_text).substr(static_cast<size_t>(at) + 1));
        };
        // The longer candidate goes first: N7-12 gives N and 7-12. In Hauptstr12 the scan finds no
        // earlier digits and ends at -1, so the shorter candidate 12 is taken.
        int64_t found = -1;
        if (accepts(pos)) {
            found = pos;
        } else if (pos != skipped && skipped > 0 && accepts(skipped)) {
            found = skipped;
        }
        if (found < 0) {
            return;
        }
        const size_t split = static_cast<size_t>(found) + 1;
        m_street = m_text.substr(0, split);
        m_number = m_text.substr(split, m_text.size() - split - trailing);
        m_position = hnpBehind;
    }

    // Must stay declared before m_fields, which is initialised from it and holds positions in this
    // tidied text, not in the caller's.
    std::u16string m_text;
    std::vector<TextField> m_fields;
};

} // namespace

void SplitStreetAndHouseNumber(std::u16string_view text, std::u16string* street,
                               std::u16string* houseNumber, int32_t* position) {
    Splitter splitter(text);
    splitter.Run();
    if (street != nullptr) {
        *street = splitter.m_street;
    }
    if (houseNumber != nullptr) {
        *houseNumber = splitter.m_number;
    }
    if (position != nullptr) {
        *position = splitter.m_position;
    }
}

void NormaliseStreetAddress(std::u16string& text) {
    std::u16string street;
    std::u16string number;
    int32_t position = hnpNone;
    SplitStreetAndHouseNumber(text, &street, &number, &position);
    // Only these two integers are written back, so anything else in the number text is lost. Both
    // stay equal to -1 when no number is found, and then neither branch below touches the text,
    // not even its blanks.
    int32_t first = -1;
    int32_t last = -1;
    HouseNumberRange(number, &first, &last);
    const std::u16string low = Decimal(first);
    if (first != last) {
        const std::u16string high = Decimal(last);
        text = position == hnpInFront ? low + u" - " + high + u", " + street
                                      : street + u" " + low + u" - " + high;
    } else if (first != -1) {
        text = position == hnpInFront ? low + u", " + street : street + u" " + low;
    }
}

} // namespace geoquery
