/*
 * Recognises house numbers such as "12b-14c" and splits an address text into street and house
 * number. A state machine does the recognising: Scan cuts a token into pieces, Step moves the
 * state by one piece and collects the additions, and HouseNumber runs both over a text and refuses
 * it if it ends in an unfinished state. SplitText uses HouseNumber to find where the number
 * stands: behind the street, before it, or glued to its end. The functions outside the unnamed
 * namespace convert to std::u16string and back.
 */
#include "geocoder/StreetTokenizer.h"

#include "geocoder/GeoText.h"
#include "kernel/geoquery/AddressParsers.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace geocoder {
namespace {

using Text = std::u16string;
using View = std::u16string_view;

// The comma is not a separator: it stays inside its token, and SplitText and NumberBeforeStreet
// look for it there.
constexpr View kSeparators = u" :;.";
// The accented A is needed in both cases, as PieceLength searches the raw text with find.
constexpr std::array<View, 4> kSymbolConnectors = {u"-", u"+", u"\u00C0", u"\u00E0"};
// These can join two numbers or be an addition; Step decides when it sees what follows.
constexpr std::array<View, 3> kWordConnectors = {u"BIS", u"E", u"A"};
// SplitLeadingConnector tries only the first three symbol connectors.
constexpr size_t kLeadingSymbolConnectors = 3;
constexpr std::array<View, 4> kOrdinalSuffixes = {u"1ST", u"2ND", u"3RD", u"TH"};

// Number with an addition: "12b" or "12/3".
constexpr int32_t kState1 = 1;
// Number with a word connector: "12a". The word is an addition unless a second number follows.
constexpr int32_t kState2 = 2;
// Number and symbol, "12-": unfinished.
constexpr int32_t kState3 = 3;
// First addition and connector, "12b-": a second number must follow.
constexpr int32_t kState4 = 4;
// Second number read: "12-14".
constexpr int32_t kState5 = 5;
// Second number with its addition: "12-14b".
constexpr int32_t kState6 = 6;
// The end state for a text that is no house number; no step leaves it.
constexpr int32_t kState7 = hnstate::kNoHouseNumber;
// Addition behind a symbol: "12-a".
constexpr int32_t kState8 = 8;
// Second number and a symbol, "12-14-": unfinished.
constexpr int32_t kState9 = 9;
// Addition behind that symbol: "12-14-a".
constexpr int32_t kState10 = 10;

bool IsSeparator(char16_t c) noexcept {
    return kSeparators.find(c) != View::npos;
}

bool StartsWithDigit(View text) noexcept {
    return !text.empty() && IsDigit(text.front());
}

template <size_t N> bool UpperEqualsOneOf(View text, const std::array<View, N>& list) {
    const Text upper = Upper(text);
    for (const View entry : list) {
        if (upper == entry) {
            return true;
        }
    }
    return false;
}

bool IsSymbolConnector(View token) {
    return UpperEqualsOneOf(token, kSymbolConnectors);
}

bool IsWordConnector(View token) {
    return UpperEqualsOneOf(token, kWordConnectors);
}

// A and E fail this test because they are word connectors, so Step never sees a piece as both.
bool IsSingleLetter(View token) {
    return token.size() == 1 && IsAsciiLetter(token.front()) && !IsSymbolConnector(token) &&
           !IsWordConnector(token);
}

bool IsSlashAddition(View token) {
    return token.size() >= 2 && token[0] == u'/' && (IsDigit(token[1]) || IsAsciiLetter(token[1]));
}

// Whether the upper case of text at pos begins with entry.
bool UpperMatchAt(View text, size_t pos, View entry) {
    // pos must not lie behind the end: the difference is unsigned and would wrap.
    if (text.size() - pos < entry.size()) {
        return false;
    }
    return Upper(text.substr(pos, entry.size())) == entry;
}

// The tokens of a text: start and length of each, cut at every separator.
struct Token {
    size_t start;
    size_t length;
};

// Two separators in a row give a token of length 0, and n separators give n + 1 tokens, so an
// empty text has one token. "5. x" gives "5", "" and "x".
std::vector<Token> Tokenize(View text) {
    std::vector<Token> tokens;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            tokens.push_back({start, i - start});
            start = i + 1;
        }
    }
    return tokens;
}

// The grammar works on std::u16string; the additions are always collected, the public
// functions copy them to the outputs that are given.
struct Additions {
    Text first;
    Text second;
};

void Step(int32_t& state, View piece, Additions& add, bool nested);
void Scan(int32_t& state, View token, Additions& add);

bool LeadingConnector(View token, Text& head, Text& rest) {
    // The outputs are cleared before token is read, so token must not be a view of head or rest.
    head.clear();
    rest.clear();
    if (token.empty() || IsDigit(token.front())) {
        return false;
    }
    auto take = [&](View entry) {
        // Tests a prefix, not a whole word: "a14" gives "a" and "14", and "allee" gives "a" and
        // "llee".
        if (!UpperMatchAt(token, 0, entry)) {
            return false;
        }
        head = token.substr(0, entry.size());
        rest = token.substr(entry.size());
        return true;
    };
    for (const View entry : kWordConnectors) {
        if (take(entry)) {
            return true;
        }
    }
    for (size_t i = 0; i < kLeadingSymbolConnectors; ++i) {
        if (take(kSymbolConnectors[i])) {
            return true;
        }
    }
    return false;
}

bool LeadingDigits(View token, Text& digits, Text& rest) {
    digits.clear();
    rest.clear();
    if (!StartsWithDigit(token)) {
        return false;
    }
    size_t end = 0;
    while (end < token.size() && IsDigit(token[end])) {
        ++end;
    }
    digits = token.substr(0, end);
    rest = token.substr(end);
    return true;
}

// The branches are the moves of the state machine; a piece that fits none goes to the last one.
// "12b-14c" runs "b" to kState1, "-" to kState4, "14" to kState5 and "c" to kState6. nested marks
// a call for a head that the last branch has just split off.
void Step(int32_t& state, View piece, Additions& add, bool nested) {
    const bool word = IsWordConnector(piece);
    const bool symbol = IsSymbolConnector(piece);
    const bool letter = IsSingleLetter(piece);
    const bool slash = IsSlashAddition(piece);
    if (state == hnstate::kDigits && (letter || slash)) {
        state = kState1;
        add.first = piece;
    } else if (state == hnstate::kDigits && word) {
        state = kState2;
        add.first = piece;
    } else if (state == hnstate::kDigits && symbol) {
        state = kState3;
        add.first.clear();
    } else if (state == kState3 && (word || letter)) {
        state = kState8;
        add.first = piece;
    } else if ((state == kState1 || state == kState2 || state == kState8) && (word || symbol)) {
        state = kState4;
    } else if ((state == kState2 || state == kState3 || state == kState4) &&
               StartsWithDigit(piece)) {
        // A second number shows that the word was a connector, not an addition: "12a14" is the
        // range 12 to 14 without additions.
        if (state == kState2) {
            add.first.clear();
        }
        state = kState5;
    } else if (state == kState5 && symbol) {
        state = kState9;
    } else if (state == kState5 && (word || letter || slash)) {
        // Behind the second number a word can only be an addition, as the grammar takes no third
        // number.
        state = kState6;
        add.second = piece;
    } else if (state == kState9 && (word || letter)) {
        state = kState10;
        add.second = piece;
    } else {
        // A glued piece: split connector heads off the front, then go on with the number
        // behind them.
        const int32_t before = state;
        Text rest(piece);
        Text head;
        Text tail;
        // nested keeps a head that fits no move from being split into itself again without end.
        while (!nested && state != kState7 && state != kState4 && state != kState3 &&
               state != kState6 && state != kState10 && LeadingConnector(rest, head, tail)) {
            Step(state, head, add, true);
            rest = tail;
        }
        // A number needs a connector in front of it. In "12 a14" the head "a" has changed the
        // state, so 14 is taken; in "12 14" nothing has, and the text is no house number.
        if (StartsWithDigit(rest) && state != before) {
            Step(state, rest, add, false);
            // Step took the digits; Scan skips them and reads what is glued behind.
            Scan(state, rest, add);
        } else if (!rest.empty()) {
            state = kState7;
        }
    }
}

// The next piece of a glued token at pos: a digit run, a connector, a single letter, a slash
// addition up to the next symbol connector, or the rest.
size_t PieceLength(View token, size_t pos) {
    if (IsDigit(token[pos])) {
        size_t end = pos;
        while (end < token.size() && IsDigit(token[end])) {
            ++end;
        }
        return end - pos;
    }
    for (const View entry : kSymbolConnectors) {
        if (UpperMatchAt(token, pos, entry)) {
            return entry.size();
        }
    }
    // Words come before the single letter, or "bis" would be read as the letter b.
    for (const View entry : kWordConnectors) {
        if (UpperMatchAt(token, pos, entry)) {
            return entry.size();
        }
    }
    if (IsSingleLetter(token.substr(pos, 1))) {
        return 1;
    }
    if (token[pos] == u'/') {
        size_t end = token.size();
        for (const View entry : kSymbolConnectors) {
            const size_t found = token.find(entry, pos + 1);
            if (found != View::npos && found < end) {
                end = found;
            }
        }
        return end - pos;
    }
    return token.size() - pos;
}

void Scan(int32_t& state, View token, Additions& add) {
    size_t pos = 0;
    // The leading digits are skipped without a step: the state passed in already stands for them.
    while (pos < token.size() && IsDigit(token[pos])) {
        ++pos;
    }
    while (pos < token.size() && state != kState7) {
        const size_t length = PieceLength(token, pos);
        Step(state, token.substr(pos, length), add, false);
        pos += length;
    }
}

bool HouseNumber(View text, int32_t* trailingCount, Additions& add) {
    if (trailingCount != nullptr) {
        *trailingCount = 0;
    }
    if (!StartsWithDigit(text)) {
        return false;
    }
    const std::vector<Token> tokens = Tokenize(text);
    auto token = [&](size_t i) { return text.substr(tokens[i].start, tokens[i].length); };
    int32_t state = hnstate::kDigits;
    Scan(state, token(0), add);
    if (state == kState7) {
        return false;
    }
    size_t i = 1;
    while (state != kState7 && i < tokens.size()) {
        int32_t empties = 0;
        while (i < tokens.size() && tokens[i].length == 0) {
            ++empties;
            ++i;
        }
        // For "12a. " two empty tokens follow, so the count is 2, the number of characters
        // SplitText cuts off.
        if (i == tokens.size()) {
            // Only separators remained: they end the text and are not part of the number.
            if (trailingCount != nullptr) {
                *trailingCount = empties;
            }
            break;
        }
        const View piece = token(i);
        Step(state, piece, add, false);
        // A token such as "14b" moved the state by its number; the rest of it is still unread.
        if (state != kState7 && StartsWithDigit(piece)) {
            Scan(state, piece, add);
        }
        ++i;
    }
    // A text that ends on a connector is refused: "12-", "12b-" and "12-14-". The additions may be
    // partly filled then.
    return state != kState3 && state != kState4 && state != kState9 && state != kState7;
}

bool HouseNumber(View text, int32_t* trailingCount = nullptr) {
    Additions add;
    return HouseNumber(text, trailingCount, add);
}

void Collapse(Text& text) {
    const size_t first = text.find_first_not_of(u' ');
    if (first == Text::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
    Text collapsed;
    collapsed.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u' ' && !collapsed.empty() && collapsed.back() == u' ') {
            continue;
        }
        collapsed.push_back(c);
    }
    text = std::move(collapsed);
}

// The suffix must close the token: "21st" ends in "1ST" and "5th" in "TH". A token with a comma
// never passes.
bool IsOrdinal(View token) {
    const Text upper = Upper(token);
    const size_t comma = token.find(u',');
    for (const View suffix : kOrdinalSuffixes) {
        const size_t found = upper.find(suffix);
        if (found == Text::npos || (comma != View::npos && found >= comma)) {
            continue;
        }
        if (found + suffix.size() == upper.size()) {
            return true;
        }
    }
    return false;
}

bool AllDigits(View token) {
    for (const char16_t c : token) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

struct Split {
    Text street;
    Text houseNo;
    int32_t position = hnpNone;
};

// The house number that begins the text, from token first on. Returns the index of the last
// token it consumed, or -1 when the number is no house number and the token is dropped.
int64_t NumberBeforeStreet(View text, const std::vector<Token>& tokens, size_t first, Split& out) {
    auto token = [&](size_t i) { return text.substr(tokens[i].start, tokens[i].length); };
    Text number;
    Text backup;
    int64_t backupIndex = -1;
    Text rest;
    size_t last = first;
    // The walk starts at the first token and number grows as an exact copy of the start of text,
    // so at a new token text[number.size()] is the separator before it.
    auto separatorFor = [&](bool newToken) {
        return (!number.empty() && newToken && number.size() < text.size())
                   ? Text(1, text[number.size()])
                   : Text();
    };
    if (text.find(u',') == View::npos) {
        Text piece(token(first));
        size_t pieceIndex = first;
        bool newToken = true;
        bool previousDigits = false;
        for (;;) {
            Text head;
            Text tail;
            const bool connector = LeadingConnector(piece, head, tail);
            if (!connector) {
                // Two numbers without a connector between them end the walk, so the 14 of "12 14
                // Weg" is not taken.
                if (StartsWithDigit(piece) && previousDigits) {
                    break;
                }
                if (!LeadingDigits(piece, head, tail)) {
                    break;
                }
            }
            const Text separator = separatorFor(newToken);
            last = pieceIndex;
            // A piece that is a house number in itself is taken whole and renews the fallback;
            // otherwise only its digits or connector are added and the remainder is looked at
            // next.
            if (!connector && HouseNumber(piece)) {
                number += separator + piece;
                rest.clear();
                backup = number;
                backupIndex = static_cast<int64_t>(pieceIndex);
            } else {
                number += separator + head;
                rest = tail;
            }
            previousDigits = !connector;
            piece = rest;
            newToken = false;
            if (piece.empty()) {
                if (pieceIndex + 1 >= tokens.size()) {
                    break;
                }
                ++pieceIndex;
                piece = token(pieceIndex);
                newToken = true;
            }
        }
    } else {
        for (size_t i = first; i < tokens.size(); ++i) {
            const View whole = token(i);
            // Everything before the first comma must be the number: "12 a,Hauptweg" gives "12 a"
            // and the street start "Hauptweg".
            const size_t comma = whole.find(u',');
            const Text separator = separatorFor(true);
            last = i;
            if (comma == View::npos) {
                number += separator + Text(whole);
                continue;
            }
            number += separator + Text(whole.substr(0, comma));
            rest = whole.substr(comma + 1);
            break;
        }
    }
    if (!HouseNumber(number)) {
        if (backupIndex < 0) {
            return -1;
        }
        // The walk went too far: "12 - Weg" collects "12 -", which ends on a connector, so "12" is
        // used and the walk returns to its token.
        number = backup;
        last = static_cast<size_t>(backupIndex);
        rest.clear();
    }
    if (!rest.empty()) {
        // The unread end of the last token opens the street; SplitText appends the tokens behind
        // it.
        out.street = rest;
    }
    out.houseNo = number;
    out.position = hnpBeforeStreet;
    return static_cast<int64_t>(last);
}

// A house number at the end of a text in which the token walk found none.
void NumberAtEnd(View text, Split& out) {
    const auto size = static_cast<int64_t>(text.size());
    int64_t separators = 0;
    while (separators < size && IsSeparator(text[static_cast<size_t>(size - 1 - separators)])) {
        ++separators;
    }
    int64_t p = size - 1 - separators;
    const int64_t end = p;
    auto at = [&](int64_t i) { return text[static_cast<size_t>(i)]; };
    while (p >= 0 && IsDigit(at(p))) {
        --p;
    }
    if (p == end) {
        return;
    }
    const int64_t behindNumber = p;
    if (p >= 0 && at(p) != u' ') {
        // A range of two numbers at the end is taken whole.
        while (p >= 0 && !IsDigit(at(p))) {
            --p;
        }
        while (p >= 0 && IsDigit(at(p))) {
            --p;
        }
    }
    bool found = false;
    if (p >= 0) {
        found = HouseNumber(text.substr(static_cast<size_t>(p + 1)));
    }
    // The range try takes "3-5" out of "Weg3-5". In "Q7 Weg5" it covers "7 Weg5", which is no
    // house number, so only the last number is tried.
    if (!found && p != behindNumber) {
        p = behindNumber;
        if (p > 0) {
            found = HouseNumber(text.substr(static_cast<size_t>(p + 1)));
        }
    }
    if (found) {
        out.street = text.substr(0, static_cast<size_t>(p + 1));
        out.position = hnpAfterStreet;
        out.houseNo = text.substr(static_cast<size_t>(p + 1),
                                  static_cast<size_t>(size - (p + 1) - separators));
    }
}

// Rebuilds the street from its tokens, with a blank only where one stood. Other separators are
// lost except the full stops put back below, so "St. Anna" becomes "St Anna".
Split SplitText(Text text) {
    Collapse(text);
    Split out;
    const std::vector<Token> tokens = Tokenize(text);
    auto token = [&](size_t i) { return View(text).substr(tokens[i].start, tokens[i].length); };
    // Whether a blank stands before each token: after an empty token the blank before that
    // one counts too.
    std::vector<bool> blankBefore(tokens.size(), false);
    for (size_t i = 1; i < tokens.size(); ++i) {
        const bool own = text[tokens[i].start - 1] == u' ';
        blankBefore[i] = tokens[i - 1].length == 0 ? (blankBefore[i - 1] || own) : own;
    }
    bool found = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const View t = token(i);
        if (t.empty()) {
            continue;
        }
        bool fullStop = false;
        if (!found && i > 0 && StartsWithDigit(t)) {
            const size_t comma = t.find(u',');
            // A comma inside the token moves the start of the number: in "Weg 3,5" the tail is
            // "5", and "3," goes to the street.
            const size_t from = tokens[i].start + (comma == View::npos ? 0 : comma + 1);
            const View tail = View(text).substr(from);
            int32_t trailing = 0;
            // The whole rest of the text must be one house number. In "Weg des 17. Juni 5" the
            // tail from 17 fails, so 17 joins the street, and the 5 is found later.
            if (HouseNumber(tail, &trailing)) {
                out.houseNo = tail.substr(0, tail.size() - static_cast<size_t>(trailing));
                if (comma != View::npos) {
                    if (blankBefore[i]) {
                        out.street += u' ';
                    }
                    out.street += t.substr(0, comma + 1);
                }
                out.position = hnpAfterStreet;
                found = true;
                break;
            }
            if (blankBefore[i]) {
                out.street += u' ';
            }
            out.street += t;
            const size_t after = tokens[i].start + tokens[i].length;
            // The full stop comes back only when a token that does not begin with a digit follows.
            if (after < text.size() && text[after] == u'.') {
                for (size_t k = i + 1; k < tokens.size(); ++k) {
                    if (tokens[k].length > 0 && !StartsWithDigit(token(k))) {
                        out.street += u'.';
                        break;
                    }
                }
            }
            continue;
        }
        if (!found && i == 0 && StartsWithDigit(t)) {
            // An ordinal such as "5th" belongs to the street name, and so do digits with the
            // text's first full stop right behind them, as in "17. Juni".
            if (!IsOrdinal(t)) {
                if (text.find(u'.') == t.size() && AllDigits(t)) {
                    fullStop = true;
                } else {
                    const int64_t last = NumberBeforeStreet(text, tokens, i, out);
                    // The loop goes on behind the last token of the number. With -1 the token goes
                    // into neither part.
                    if (last >= 0) {
                        found = true;
                        i = static_cast<size_t>(last);
                    }
                    continue;
                }
            }
        }
        if (blankBefore[i] && !out.street.empty()) {
            out.street += u' ';
        }
        out.street += t;
        if (fullStop) {
            out.street += u'.';
        }
    }
    if (!found) {
        NumberAtEnd(text, out);
    }
    // Commas are removed last, when no test needs them any more.
    std::erase(out.street, u',');
    return out;
}

} // namespace

void SplitStreetHouseNo(const ExtBSTR& text, ExtBSTR* street, ExtBSTR* houseNo, int32_t* position) {
    // An empty text leaves the outputs as they were, so they keep any older value.
    if (text.Length() == 0) {
        return;
    }
    const Split split = SplitText(ToU16(text));
    if (street != nullptr) {
        *street = ToExt(split.street);
    }
    if (houseNo != nullptr) {
        *houseNo = ToExt(split.houseNo);
    }
    if (position != nullptr) {
        *position = split.position;
    }
}

bool IsHouseNumber(const ExtBSTR& text, int32_t* trailingCount, ExtBSTR* addition1,
                   ExtBSTR* addition2) {
    Additions add;
    // The additions are copied out even when the result is false and may then hold a partial
    // reading.
    const bool result = HouseNumber(ToU16(text), trailingCount, add);
    if (addition1 != nullptr) {
        *addition1 = ToExt(add.first);
    }
    if (addition2 != nullptr) {
        *addition2 = ToExt(add.second);
    }
    return result;
}

void HouseNoStep(int32_t& state, const ExtBSTR& piece, ExtBSTR* addition1, ExtBSTR* addition2,
                 bool nested) {
    // Additions from earlier pieces are passed in and written back, because Step changes them only
    // on some moves. With a null pointer that side starts empty on each call.
    Additions add{addition1 != nullptr ? ToU16(*addition1) : Text(),
                  addition2 != nullptr ? ToU16(*addition2) : Text()};
    Step(state, ToU16(piece), add, nested);
    if (addition1 != nullptr) {
        *addition1 = ToExt(add.first);
    }
    if (addition2 != nullptr) {
        *addition2 = ToExt(add.second);
    }
}

void ScanHouseNoToken(int32_t& state, const ExtBSTR& token, ExtBSTR* addition1,
                      ExtBSTR* addition2) {
    Additions add{addition1 != nullptr ? ToU16(*addition1) : Text(),
                  addition2 != nullptr ? ToU16(*addition2) : Text()};
    Scan(state, ToU16(token), add);
    if (addition1 != nullptr) {
        *addition1 = ToExt(add.first);
    }
    if (addition2 != nullptr) {
        *addition2 = ToExt(add.second);
    }
}

bool SplitLeadingConnector(const ExtBSTR& token, ExtBSTR& head, ExtBSTR& rest) {
    Text h;
    Text r;
    // Works on locals, so head or rest may be the same object as token.
    const bool result = LeadingConnector(ToU16(token), h, r);
    head = ToExt(h);
    rest = ToExt(r);
    return result;
}

bool SplitLeadingDigits(const ExtBSTR& token, ExtBSTR& digits, ExtBSTR& rest) {
    Text d;
    Text r;
    const bool result = LeadingDigits(ToU16(token), d, r);
    digits = ToExt(d);
    rest = ToExt(r);
    return result;
}

void ParseHouseNoRange(const ExtBSTR& text, int32_t* first, int32_t* last, ExtBSTR* addition1,
                       ExtBSTR* addition2) {
    // Both stay -1 when the text is no house number.
    int32_t from = -1;
    int32_t to = -1;
    Additions add;
    const Text t = ToU16(text);
    if (!t.empty() && HouseNumber(t, nullptr, add)) {
        size_t pos = 0;
        while (pos < t.size() && !IsDigit(t[pos])) {
            ++pos;
        }
        size_t end = pos;
        while (end < t.size() && IsDigit(t[end])) {
            ++end;
        }
        from = to = ToExt(View(t).substr(pos, end - pos)).ToLong();
        // Jumps over the first addition, whose digits must not pass for the second number: "12/3"
        // has the addition "/3" and stays 12 to 12.
        pos = std::min(t.size(), end + add.first.size());
        while (pos < t.size() && !IsDigit(t[pos])) {
            ++pos;
        }
        end = pos;
        while (end < t.size() && IsDigit(t[end])) {
            ++end;
        }
        if (end > pos) {
            to = ToExt(View(t).substr(pos, end - pos)).ToLong();
        }
        // A single number is a range of one, so both ends carry its addition: "12b" gives 12, 12,
        // "b" and "b".
        if (from == to) {
            add.second = add.first;
        }
    }
    if (first != nullptr) {
        *first = from;
    }
    if (last != nullptr) {
        *last = to;
    }
    if (addition1 != nullptr) {
        *addition1 = ToExt(add.first);
    }
    if (addition2 != nullptr) {
        *addition2 = ToExt(add.second);
    }
}

void SplitPostCode(const ExtBSTR& postcodeText, int32_t countryCodeType, ExtBSTR* country,
                   ExtBSTR* postcode) {
    std::u16string countryText;
    std::u16string code;
    // Both halves go to locals first, so a null output just drops its half.
    geoquery::SplitCombinedPostcode(ToU16(postcodeText), countryCodeType, &countryText, &code);
    if (country != nullptr) {
        *country = ToExt(countryText);
    }
    if (postcode != nullptr) {
        *postcode = ToExt(code);
    }
}

} // namespace geocoder
