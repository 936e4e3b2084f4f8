/*
 * Cuts address text at blanks into word records and edits the resulting list for matching.
 * Splitting sets a word's text, digit flag and address fields; SplitAffix later marks parts of
 * words as affixes and gives them weights, and the affix methods count on those marks. Word order
 * carries meaning for joining, comparing and affix removal, and SortByLength gives it up.
 */
#include "kernel/locating/index/WordList.h"

#include <algorithm>
#include <cstring>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingStatistics.h"

namespace {

constexpr char kSeparator = ' ';

// The blank is one byte and never part of a longer UTF-8 sequence, so cutting the bytes at
// blanks cuts the characters at blanks.
bool IsAllDigits(const char* first, const char* last) {
    return std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Names follow the order of the table below without separators: country, state and town give
// "CStateT". State is spelled out, as "S" stands for the street.
Utf8String AddressFieldSet::ToText() const {
    static constexpr struct {
        uint16_t bit;
        const char* letters;
    } kLetters[] = {{bitCountry, "C"}, {bitState, "State"},   {bitPostcode, "P"},  {bitTown, "T"},
                    {bitStreet, "S"},  {bitHouseNumber, "H"}, {bitAdditional, "A"}};
    Utf8String text;
    for (const auto& letter : kLetters) {
        if ((m_bits & letter.bit) != 0) {
            text.Append(letter.letters);
        }
    }
    return text.IsEmpty() ? Utf8String("(none)") : text;
}

void WordList::Split(const Utf8String& text) {
    StatisticsTimer timer(lcActCreateMultiWordString);
    SplitInto(text, AddressFieldSet::All());
}

// Replaces the current content. The text must not be a word of this list, because clear() would
// destroy it before it is read. "  Main  12 " gives "Main" and the numeric "12"; words beyond
// kMaxWords are dropped silently.
void WordList::SplitInto(const Utf8String& text, AddressFieldSet fields) {
    m_words.clear();
    const char* p = text.CStr();
    const char* end = p + std::strlen(p);
    while (p < end && Count() < kMaxWords) {
        while (p < end && *p == kSeparator) {
            ++p;
        }
        const char* start = p;
        while (p < end && *p != kSeparator) {
            ++p;
        }
        // Only blanks were left, so trailing blanks add no empty word.
        if (start == p) {
            break;
        }
        WordRecord word;
        word.text.Assign(start, p);
        word.numeric = IsAllDigits(start, p);
        word.fields = fields;
        m_words.push_back(std::move(word));
    }
}

void WordList::SplitIfNotEmpty(const Utf8String& text, AddressFieldSet fields) {
    if (text.IsEmpty()) {
        return;
    }
    WordList words;
    words.SplitInto(text, fields);
    AppendAll(words);
}

Utf8String WordList::Join() const {
    Utf8String text;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (i > 0) {
            text.Append(" ");
        }
        text.Append(m_words[i].text);
    }
    return text;
}

Utf8String WordList::DumpText(const Utf8String& label, int32_t indent) const {
    Utf8String texts;
    Utf8String weights;
    Utf8String affixes;
    Utf8String fields;
    for (const WordRecord& word : m_words) {
        texts.Append(word.text);
        texts.Append(" ");
        weights.Append(Utf8String(word.weight));
        weights.Append(" ");
        affixes.Append(word.affix ? "true " : "false ");
        fields.Append(word.fields.ToText());
        fields.Append(" ");
    }
    return Utf8String::FormatNewUtf8("%*s%hhsWordStr:%hhs, Weights:%hhs, Affix:%hhs, Fields:%hhs",
                                     indent, "", label.CStr(), texts.CStr(), weights.CStr(),
                                     affixes.CStr(), fields.CStr());
}

void WordList::Dump(const Utf8String& label, int32_t indent) const {
    LogText("ZudoradaZev", loglevel::Detail, DumpText(label, indent).CStr());
}

// True for an empty list as well; callers that need at least one affix must check Count too.
bool WordList::AllAffixes() const noexcept {
    return std::all_of(m_words.begin(), m_words.end(),
                       [](const WordRecord& word) { return word.affix; });
}

// A word counts once, however many of the given fields it shares.
int32_t WordList::CountInFields(AddressFieldSet fields) const noexcept {
    return static_cast<int32_t>(
        std::count_if(m_words.begin(), m_words.end(),
                      [fields](const WordRecord& word) { return word.fields.Intersects(fields); }));
}

void WordList::RemoveAffixes() {
    std::erase_if(m_words, [](const WordRecord& word) { return word.affix; });
}

// Puts the longest words first. Lengths are taken once, before the sort, rather than in each
// comparison. Words of equal length come out in no guaranteed order.
void WordList::SortByLength() {
    std::vector<std::pair<int32_t, WordRecord>> keyed;
    keyed.reserve(m_words.size());
    for (WordRecord& word : m_words) {
        const int32_t length = word.text.Length();
        keyed.emplace_back(length, std::move(word));
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    m_words.clear();
    for (auto& entry : keyed) {
        m_words.push_back(std::move(entry.second));
    }
}

// Cuts one word into an affix and a remainder, in place. "Hauptstrasse" with splitAt 5 and
// affixFirst false gives "Haupt", which keeps the old weight, and the affix "strasse" with
// affixWeight. The return value is the given position whether or not a split took place; a grown
// Count shows that it did.
int32_t WordList::SplitAffix(int32_t position, int32_t splitAt, bool affixFirst,
                             int8_t affixWeight) {
    if (position < 0 || position >= Count() || Count() >= kMaxWords) {
        return position;
    }
    WordRecord& word = m_words[static_cast<size_t>(position)];
    const int32_t length = word.text.Length();
    // The affix would be the whole word: it gets the weight, but its affix flag stays as it was.
    if (splitAt == 0 || splitAt == length) {
        word.weight = affixWeight;
        return position;
    }
    if (splitAt < 0 || splitAt > length) {
        return position; // no character boundary to split at
    }
    WordRecord first = word;
    WordRecord second = word;
    first.text = word.text.Left(splitAt);
    second.text = word.text.Mid(splitAt, -1);
    first.affix = affixFirst;
    second.affix = !affixFirst;
    (affixFirst ? first : second).weight = affixWeight;
    // The second half overwrites the word and moves to position + 1 when the first is inserted
    // before it. The insert may reallocate, so the reference word must not be used afterwards.
    m_words[static_cast<size_t>(position)] = std::move(second);
    m_words.insert(m_words.begin() + position, std::move(first));
    return position;
}

// Drops affixes found in both lists and joins what is left of each without blanks. Only this
// list's affix flags count; the other side is matched by text alone. Matches must come in the same
// order: affixes A, B against B, A drop only A, since the search for B starts behind the matched
// A.
void WordList::RemoveCommonAffixes(const WordList& other, Utf8String& inputRest,
                                   Utf8String& entryRest) const {
    inputRest.Clear();
    entryRest.Clear();
    std::vector<bool> used(other.m_words.size(), false);
    size_t searchStart = 0;
    for (const WordRecord& word : m_words) {
        bool dropped = false;
        if (word.affix) {
            for (size_t k = searchStart; k < other.m_words.size(); ++k) {
                if (other.m_words[k].text == word.text) {
                    used[k] = true;
                    searchStart = k + 1;
                    dropped = true;
                    break;
                }
            }
        }
        if (!dropped) {
            inputRest.Append(word.text);
        }
    }
    for (size_t k = 0; k < other.m_words.size(); ++k) {
        if (!used[k]) {
            entryRest.Append(other.m_words[k].text);
        }
    }
    inputRest.TrimRight();
    entryRest.TrimRight();
}

// The word limit is not applied here; SplitAffix leaves a list that has reached it unsplit.
void WordList::AppendAll(const WordList& other) {
    m_words.insert(m_words.end(), other.m_words.begin(), other.m_words.end());
}

void WordList::AppendAllWithFields(const WordList& other, AddressFieldSet fields) {
    for (WordRecord word : other.m_words) {
        word.fields = fields;
        m_words.push_back(std::move(word));
    }
}

// Removes the range from first up to, but not including, last. Clamping first before last keeps
// the range valid: with three words, (-2, 1) removes one word and (2, 1) none.
void WordList::Erase(int32_t first, int32_t last) {
    const int32_t count = Count();
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
    m_words.erase(m_words.begin() + first, m_words.begin() + last);
}

// Orders by word texts only, a list before its own extensions. Lists that differ just in weights,
// flags or fields count as the same key in an ordered container.
bool WordList::operator<(const WordList& other) const noexcept {
    return std::lexicographical_compare(
        m_words.begin(), m_words.end(), other.m_words.begin(), other.m_words.end(),
        [](const WordRecord& a, const WordRecord& b) { return a.text.Compare(b.text) < 0; });
}
