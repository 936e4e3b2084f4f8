#include "kernel/locating/index/WordMatcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/locating/index/Characters.h"
#include "kernel/locating/index/LocatingStatistics.h"

namespace {

constexpr int32_t kMatrixSize = 64;
constexpr uint32_t kEditCost = 10; // one edit, in tenths
constexpr uint32_t kNoMinimum = std::numeric_limits<uint32_t>::max();
constexpr int32_t kInvalidIndexResult = 42;

// The distance matrix of one thread with the words whose cells it holds, and the last pair the
// thread compared with its answer. The two are kept apart: a pair that was answered without
// computing (a word too long) must not make the next comparison reuse cells of other words.
struct EditDistanceMatrix {
    std::array<std::array<uint32_t, kMatrixSize>, kMatrixSize> cells{};
    // Characters of the words whose prefixes the valid rows and columns hold.
    std::array<uint32_t, kMatrixSize> rowWord{};
    std::array<uint32_t, kMatrixSize> columnWord{};
    uint32_t validRows = 0;
    uint32_t validColumns = 0;

    // The one-entry cache: the words and the threshold of the last comparison, its result
    // and return value.
    Utf8String lastFirst;
    Utf8String lastSecond;
    int32_t lastThreshold = 0;
    WordCompareResult lastResult;
    int32_t lastReturn = 0;

    uint64_t cellsComputed = 0;

    EditDistanceMatrix() { Reset(); }

    void Reset() {
        for (int32_t k = 0; k < kMatrixSize; ++k) {
            cells[static_cast<size_t>(k)][0] = kEditCost * static_cast<uint32_t>(k);
            cells[0][static_cast<size_t>(k)] = kEditCost * static_cast<uint32_t>(k);
        }
        lastFirst.Clear();
        lastSecond.Clear();
        validRows = 0;
        validColumns = 0;
    }
};

EditDistanceMatrix& ThreadMatrix() {
    thread_local EditDistanceMatrix matrix;
    return matrix;
}

// The answers of the thread's earlier fuzzy comparisons of matchers that keep them
// (FuzzyMatcher::SetKeepAnswers), by the two words and the threshold. An answer depends on
// nothing else (the reuse of the matrix's cells only saves work), so it stays valid until a
// Reset: the rating of a search compares the same input words with the same town, postcode and
// type words candidate after candidate, and finds those pairs here. One answer a slot, a new
// pair replacing the one before it. A comparison answered without computing (a word too long)
// is not kept: each one logs its warning.
struct FuzzyAnswer {
    Utf8String first;
    Utf8String second;
    int32_t threshold = 0;
    uint64_t generation = 0; // of the store when kept; 0: never kept
    WordCompareResult result;
    int32_t value = 0;
};

constexpr size_t kFuzzyAnswers = 1024;

struct FuzzyAnswers {
    std::array<FuzzyAnswer, kFuzzyAnswers> slots;
    uint64_t generation = 1; // a Clear forgets every slot kept before it

    bool Answers(const FuzzyAnswer& slot, const Utf8String& a, const Utf8String& b,
                 int32_t t) const {
        return slot.generation == generation && slot.threshold == t && slot.first == a &&
               slot.second == b;
    }
    void Keep(FuzzyAnswer& slot, const Utf8String& a, const Utf8String& b, int32_t t,
              const WordCompareResult& result, int32_t value) const {
        slot.first = a;
        slot.second = b;
        slot.threshold = t;
        slot.generation = generation;
        slot.result = result;
        slot.value = value;
    }
    FuzzyAnswer& Slot(const Utf8String& a, const Utf8String& b, int32_t t) {
        const std::hash<std::string_view> hash;
        size_t h = hash(std::string_view(a.CStr()));
        h = h * 31 + hash(std::string_view(b.CStr()));
        h = h * 31 + static_cast<size_t>(static_cast<uint32_t>(t));
        return slots[(h ^ (h >> 17)) % kFuzzyAnswers];
    }
    void Clear() noexcept { ++generation; }
};

FuzzyAnswers& ThreadAnswers() {
    thread_local FuzzyAnswers answers;
    return answers;
}

void FillBinaryResult(int32_t value, bool inputIsPrefix, bool exact, bool entryIsPrefix,
                      WordCompareResult* result) {
    if (result == nullptr) {
        return;
    }
    result->match = value == 0 ? 1 : 0;
    result->inputIsPrefix = inputIsPrefix;
    result->exact = exact;
    result->entryIsPrefix = entryIsPrefix;
    result->score = value == 0 ? 100 : 0;
    result->method = wcmBinary;
}

// The edit distance of f[0, lenF) and s[0, lenS) with reuse of the first `reuseRows` rows
// and `reuseColumns` columns, stopping after the first row whose every cell exceeds
// maxDistance. Lengths are after the common suffix was stripped.
uint32_t ComputeDistance(EditDistanceMatrix& m, const uint32_t* f, int32_t lenF, const uint32_t* s,
                         int32_t lenS, int32_t reuseRows, int32_t reuseColumns,
                         int64_t maxDistance) {
    m.validRows = static_cast<uint32_t>(lenF);
    m.validColumns = static_cast<uint32_t>(lenS);
    for (int32_t i = 1; i <= lenF; ++i) {
        auto& row = m.cells[static_cast<size_t>(i)];
        const auto& above = m.cells[static_cast<size_t>(i - 1)];
        const int32_t reused = i <= reuseRows ? reuseColumns : 0;
        uint32_t rowMin = kNoMinimum;
        if (reused > 0) {
            for (int32_t j = 0; j <= reused; ++j) {
                rowMin = std::min(rowMin, row[static_cast<size_t>(j)]);
            }
        }
        const uint32_t fc = f[i - 1];
        for (int32_t j = reused + 1; j <= lenS; ++j) {
            const uint32_t substitution =
                above[static_cast<size_t>(j - 1)] + (fc == s[j - 1] ? 0 : kEditCost);
            const uint32_t cell =
                std::min({row[static_cast<size_t>(j - 1)] + kEditCost,
                          above[static_cast<size_t>(j)] + kEditCost, substitution});
            row[static_cast<size_t>(j)] = cell;
            rowMin = std::min(rowMin, cell);
        }
        m.cellsComputed += static_cast<uint64_t>(lenS - reused);
        if (rowMin != kNoMinimum && static_cast<int64_t>(rowMin) > maxDistance) {
            // The stopped distance is returned, not stored: cell [lenF][lenS] lies inside the
            // valid rows when the last row stops, and a later comparison may reuse it.
            m.validRows = static_cast<uint32_t>(i);
            return static_cast<uint32_t>(std::max(lenF, lenS)) * kEditCost;
        }
    }
    return m.cells[static_cast<size_t>(lenF)][static_cast<size_t>(lenS)];
}

// False for the empty text and for one of continuation bytes alone, which counts no character.
bool HasCharacters(const Utf8String& word) {
    for (const char* p = word.CStr(); *p != 0; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80 || byte > 0xBF) {
            return true;
        }
    }
    return false;
}

} // namespace

int32_t CompareWords(const Utf8String& first, const Utf8String& second, bool prefix,
                     WordCompareResult* result) {
    StatisticsTimer timer(lcActBinaryCompare);
    if (!prefix) {
        const int32_t value = first.Compare(second);
        const bool equal = value == 0;
        FillBinaryResult(value, equal, equal, equal, result);
        return value;
    }
    int lengthOrder = 0;
    int32_t value = first.ComparePrefix(second, &lengthOrder);
    const bool equalStart = value == 0;
    if (equalStart && lengthOrder > 0) {
        value = 1; // a longer input never matches a shorter entry
    }
    FillBinaryResult(value, equalStart && lengthOrder <= 0, equalStart && lengthOrder == 0,
                     equalStart && lengthOrder >= 0, result);
    return value;
}

int32_t CompareWordsPhonetic(const Utf8String& first, const Utf8String& second, bool prefix,
                             WordCompareResult* result) {
    const int32_t value = CompareWords(first, second, prefix, result);
    if (result != nullptr) {
        result->method = wcmPhonetic;
    }
    return value;
}

int32_t CompareSingleWord(const WordList& first, const WordList& second, uint32_t index,
                          bool prefix, WordCompareResult* result) {
    StatisticsTimer timer(lcActSingleWordCompare);
    if (index >= static_cast<uint32_t>(first.Count())) {
        LogFormat("ZudoradaZev", loglevel::Error,
                  "Error: Invalid index passed to CompareSingleWord. Index: %d",
                  static_cast<int32_t>(index));
        return kInvalidIndexResult;
    }
    const Utf8String& entry = second.IsEmpty() ? Utf8String() : second[0].text;
    return CompareWords(first[static_cast<int32_t>(index)].text, entry, prefix, result);
}

bool IsCharPrefix(const Utf8String& a, const Utf8String& b) {
    std::array<uint32_t, kMatrixSize> ka{};
    std::array<uint32_t, kMatrixSize> kb{};
    const int32_t lengthA = CharacterKeys(a.CStr(), ka.data(), kMatrixSize);
    const int32_t lengthB = CharacterKeys(b.CStr(), kb.data(), kMatrixSize);
    if (lengthB < lengthA) {
        return false;
    }
    if (lengthA > kMatrixSize) {
        // Longer words than the buffers hold: compare them whole.
        std::vector<uint32_t> wa(static_cast<size_t>(lengthA));
        std::vector<uint32_t> wb(static_cast<size_t>(lengthB));
        CharacterKeys(a.CStr(), wa.data(), lengthA);
        CharacterKeys(b.CStr(), wb.data(), lengthB);
        return std::equal(wa.begin(), wa.end(), wb.begin());
    }
    return std::equal(ka.begin(), ka.begin() + lengthA, kb.begin());
}

bool AllWordsArePrefixes(const WordList& p, const WordList& q) {
    if (q.Count() < p.Count()) {
        return false;
    }
    std::vector<int32_t> order(static_cast<size_t>(p.Count()));
    for (int32_t i = 0; i < p.Count(); ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&p](int32_t a, int32_t b) {
        return std::strlen(p[a].text.CStr()) > std::strlen(p[b].text.CStr());
    });
    std::vector<bool> taken(static_cast<size_t>(q.Count()), false);
    for (int32_t i : order) {
        bool found = false;
        for (int32_t j = 0; j < q.Count() && !found; ++j) {
            if (!taken[static_cast<size_t>(j)] && IsCharPrefix(p[i].text, q[j].text)) {
                taken[static_cast<size_t>(j)] = true;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

int32_t WordMatcher::Compare(const Utf8String&, const Utf8String&, bool, int32_t,
                             WordCompareResult*, bool) {
    return 0;
}

int32_t BinaryWordMatcher::Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                                   int32_t, WordCompareResult* result, bool) {
    CompareWords(first, second, prefix, result);
    return 0;
}

FuzzyMatcher::FuzzyMatcher() {
    ThreadMatrix().Reset();
}

void FuzzyMatcher::Reset() {
    ThreadMatrix().Reset();
    ThreadAnswers().Clear();
}

int32_t FuzzyMatcher::Compare(const Utf8String& first, const Utf8String& second, bool,
                              int32_t threshold, WordCompareResult* result, bool) {
    return CompareFuzzy(first, second, threshold, result);
}

int32_t FuzzyMatcher::CompareFuzzy(const Utf8String& first, const Utf8String& second,
                                   int32_t threshold, WordCompareResult* result) {
    StatisticsTimer timer(lcActFuzzyCompare);
    WordCompareResult ignored;
    WordCompareResult& r = result != nullptr ? *result : ignored;
    EditDistanceMatrix& m = ThreadMatrix();
    FuzzyAnswers& answers = ThreadAnswers();
    int32_t value = 0;
    if (!HasCharacters(first) || !HasCharacters(second)) {
        value = 0; // also text of stray continuation bytes only, which holds no character
    } else if (threshold == m.lastThreshold && first == m.lastFirst && second == m.lastSecond) {
        // The early stop depends on the threshold, so the cache answers only the same
        // threshold.
        r = m.lastResult;
        value = m.lastReturn;
    } else if (FuzzyAnswer* slot =
                   m_keepAnswers ? &answers.Slot(first, second, threshold) : nullptr;
               slot != nullptr && answers.Answers(*slot, first, second, threshold)) {
        r = slot->result;
        value = slot->value;
    } else {
        std::array<uint32_t, kMatrixSize> f{};
        std::array<uint32_t, kMatrixSize> s{};
        const int32_t lenF = CharacterKeys(first.CStr(), f.data(), kMatrixSize);
        const int32_t lenS = CharacterKeys(second.CStr(), s.data(), kMatrixSize);
        if (lenF > kMaxWordLength || lenS > kMaxWordLength) {
            LogFormat("ZudoradaZev", loglevel::Warning, "Max word length exceeded: %s",
                      (lenF > kMaxWordLength ? first : second).CStr());
            value = -1;
        } else {
            const int32_t h = std::max(lenF, lenS) * static_cast<int32_t>(kEditCost);
            const int64_t maxDistance = ((int64_t{100} - threshold) * h / 1000) * 10;
            // Leading positions that both words share with the words the matrix holds.
            int32_t reuseColumns = 0;
            while (reuseColumns < lenS && reuseColumns < static_cast<int32_t>(m.validColumns) &&
                   reuseColumns < lenF &&
                   s[static_cast<size_t>(reuseColumns)] ==
                       m.columnWord[static_cast<size_t>(reuseColumns)] &&
                   f[static_cast<size_t>(reuseColumns)] ==
                       m.rowWord[static_cast<size_t>(reuseColumns)]) {
                ++reuseColumns;
            }
            int32_t reuseRows = 0;
            while (reuseRows < lenF && reuseRows < static_cast<int32_t>(m.validRows) &&
                   reuseRows < lenS &&
                   s[static_cast<size_t>(reuseRows)] ==
                       m.columnWord[static_cast<size_t>(reuseRows)] &&
                   f[static_cast<size_t>(reuseRows)] == m.rowWord[static_cast<size_t>(reuseRows)]) {
                ++reuseRows;
            }
            int32_t strippedF = lenF;
            int32_t strippedS = lenS;
            while (strippedF > 0 && strippedS > 0 &&
                   f[static_cast<size_t>(strippedF - 1)] == s[static_cast<size_t>(strippedS - 1)]) {
                --strippedF;
                --strippedS;
            }
            reuseRows = std::min(reuseRows, strippedF);
            reuseColumns = std::min(reuseColumns, strippedS);
            m.rowWord = f;
            m.columnWord = s;
            const uint32_t d = ComputeDistance(m, f.data(), strippedF, s.data(), strippedS,
                                               reuseRows, reuseColumns, maxDistance);
            const int32_t distance = static_cast<int32_t>(d);
            r.entryIsPrefix = distance == 0 && strippedF >= strippedS;
            r.inputIsPrefix = distance == 0 && strippedF <= strippedS;
            r.exact = distance == 0 && strippedF == strippedS;
            r.score = std::min((h - distance) * 100 / h, 255);
            r.match = distance == 0 ? 1 : 0;
            r.method = wcmFuzzy;
            value = distance;
            if (slot != nullptr) {
                answers.Keep(*slot, first, second, threshold, r, value);
            }
        }
        m.lastFirst = first;
        m.lastSecond = second;
        m.lastThreshold = threshold;
        m.lastResult = r;
        m.lastReturn = value;
    }
    r.match = r.score >= threshold ? 1 : 0;
    return value;
}

int32_t CombinedWordMatcher::Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                                     int32_t threshold, WordCompareResult* result, bool noFuzzy) {
    WordCompareResult ignored;
    WordCompareResult* r = result != nullptr ? result : &ignored;
    int32_t value = CompareWords(first, second, prefix, r);
    if (r->score != 100 && !noFuzzy) {
        value = CompareFuzzy(first, second, threshold, r);
    }
    return value;
}

uint64_t FuzzyCellsComputed() noexcept {
    return ThreadMatrix().cellsComputed;
}
