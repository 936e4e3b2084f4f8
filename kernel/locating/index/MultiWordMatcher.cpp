// The multi-word comparison of WordMatcher: the cell and weight matrices, the assignment solver,
// the evaluation of an assignment and the classifications built on it.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/WordMatcher.h"

namespace {

// The position is the index into the results of CompareMultiWordPerField: 0 postcode, 1 town, 2
// street, 3 house number, 4 additional. A change of order changes what callers read from each
// slot.
constexpr int32_t kFieldBits[WordMatcher::kFieldResults] = {
    AddressFieldSet::bitPostcode, AddressFieldSet::bitTown, AddressFieldSet::bitStreet,
    AddressFieldSet::bitHouseNumber, AddressFieldSet::bitAdditional};

// Weights and sums are built in 64 bits and clamped here, so 3000000000 becomes 2147483647 instead
// of turning negative.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Ranks two cells for the alignment and the token classification: exact beats non-exact,
// then an input prefix beats a non-prefix, then the higher score.
bool Better(const WordCompareResult& a, const WordCompareResult& b) {
    // Cells equal in all three respects give false both ways, so callers that test both directions
    // leave ties alone.
    if (a.exact != b.exact) {
        return a.exact;
    }
    if (a.inputIsPrefix != b.inputIsPrefix) {
        return a.inputIsPrefix;
    }
    return a.score > b.score;
}

} // namespace

// Finds the one-to-one assignment of rows to columns with the largest total weight and returns the
// column of each row, growing the matching by one row per round. For n = 2 and weights {5, 4, 4,
// 0} the result is {1, 0} with total 8, where taking the 5 first would end at 5. n = 0 gives an
// empty vector. The time grows with the cube of n.
std::vector<int32_t> SolveAssignment(const std::vector<int32_t>& weights, int32_t n) {
    if (n < 0 || weights.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) {
        throw std::invalid_argument("expected quadratic matrix");
    }
    const auto N = static_cast<size_t>(n);
    // Widened to 64 bits because labels and slacks add and subtract weights that may already be at
    // the int32 limits.
    const auto w = [&](size_t i, size_t j) -> int64_t { return weights[i * N + j]; };
    // Feasible labels: row labels 0, column labels the column maximum, so that
    // rowLabel + columnLabel >= weight everywhere; equality edges form the matching.
    std::vector<int64_t> rowLabel(N, 0);
    std::vector<int64_t> columnLabel(N, std::numeric_limits<int64_t>::min());
    for (size_t j = 0; j < N; ++j) {
        for (size_t i = 0; i < N; ++i) {
            columnLabel[j] = std::max(columnLabel[j], w(i, j));
        }
    }
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> rowOfColumn(N, kNone);
    std::vector<size_t> columnOfRow(N, kNone);
    // Rows before root are matched at this point. Each round grows a tree of alternating edges
    // from root until it reaches a column without a row. In the example above, row 0 first takes
    // column 0; row 1 then reaches column 0 after a label change of 1, and row 0 gives way to
    // column 1.
    for (size_t root = 0; root < N; ++root) {
        std::vector<bool> rowInTree(N, false);
        std::vector<bool> columnInTree(N, false);
        // The smallest value of row label + column label - weight over the tree rows, per column.
        // Zero means an equality edge; feasible labels keep it from going negative. slackRow
        // remembers which row gave the minimum.
        std::vector<int64_t> slack(N);
        std::vector<size_t> slackRow(N, root);
        std::vector<size_t> parentRow(N, kNone); // the tree row a column was reached from
        rowInTree[root] = true;
        for (size_t j = 0; j < N; ++j) {
            slack[j] = rowLabel[root] + columnLabel[j] - w(root, j);
        }
        size_t freeColumn = kNone;
        while (freeColumn == kNone) {
            // The first column outside the tree on an equality edge, else adjust the labels by
            // the smallest slack and look again.
            size_t column = kNone;
            for (size_t j = 0; j < N; ++j) {
                if (!columnInTree[j] && slack[j] == 0) {
                    column = j;
                    break;
                }
            }
            if (column == kNone) {
                // No slack outside the tree is zero here, so delta is positive and at least one
                // column becomes reachable. Lowering tree rows and raising tree columns by the
                // same amount keeps the edges inside the tree tight and all labels feasible. A
                // column outside the tree always exists, since the tree's columns are all matched
                // and root is not.
                int64_t delta = std::numeric_limits<int64_t>::max();
                for (size_t j = 0; j < N; ++j) {
                    if (!columnInTree[j]) {
                        delta = std::min(delta, slack[j]);
                    }
                }
                for (size_t i = 0; i < N; ++i) {
                    if (rowInTree[i]) {
                        rowLabel[i] -= delta;
                    }
                }
                for (size_t j = 0; j < N; ++j) {
                    if (columnInTree[j]) {
                        columnLabel[j] += delta;
                    } else {
                        slack[j] -= delta;
                    }
                }
                continue;
            }
            columnInTree[column] = true;
            parentRow[column] = slackRow[column];
            // A taken column brings its row into the tree, because that row might move to another
            // column; a free one ends the search.
            const size_t next = rowOfColumn[column];
            if (next == kNone) {
                freeColumn = column;
                break;
            }
            rowInTree[next] = true;
            for (size_t j = 0; j < N; ++j) {
                if (!columnInTree[j]) {
                    // The new tree row may offer a tighter edge to the columns still outside.
                    // slackRow has to change together with slack, or the path back would run over
                    // the wrong row.
                    const int64_t s = rowLabel[next] + columnLabel[j] - w(next, j);
                    if (s < slack[j]) {
                        slack[j] = s;
                        slackRow[j] = next;
                    }
                }
            }
        }
        // Flip the augmenting path back to the root.
        for (size_t column = freeColumn; column != kNone;) {
            const size_t row = parentRow[column];
            // Read before it is overwritten: the column the row gives up is the next one to
            // reassign. The root had none, so kNone ends the loop there.
            const size_t previous = columnOfRow[row];
            columnOfRow[row] = column;
            rowOfColumn[column] = row;
            column = previous;
        }
    }
    std::vector<int32_t> assignment(N);
    for (size_t i = 0; i < N; ++i) {
        // After n rounds each row has a column, so kNone is never cast here.
        assignment[i] = static_cast<int32_t>(columnOfRow[i]);
    }
    return assignment;
}

// Fills m_cells with the comparison of each input word (row) and entry word (column), and
// m_weights with what the solver maximises. Both are square as SolveAssignment demands; the
// shorter list is padded with default cells of weight 0. The lists are taken by reference because
// merging rewrites postcode words, and the later evaluation must see the same lists.
void WordMatcher::BuildScoreMatrix(WordList& p, WordList& q, bool prefix, int32_t threshold,
                                   bool fuzzyForPostcodes) {
    if (m_mergePostcodeWords) {
        MergePostcodeWords(p, q);
    }
    const int32_t n = std::max(p.Count(), q.Count());
    m_dimension = n;
    m_cells.assign(static_cast<size_t>(n) * static_cast<size_t>(n), MatchCell());
    m_weightDimension = n;
    m_weights.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < p.Count(); ++i) {
        const WordRecord& input = p[i];
        // An input word that is one piece of a merged postcode has its score and the threshold
        // divided by the number of pieces. With span 2 and threshold 75, a score of 100 becomes 50
        // and is held against 37.
        const int32_t span = std::max(input.span, 1);
        for (int32_t j = 0; j < q.Count(); ++j) {
            const WordRecord& entry = q[j];
            // Words without a common field are not compared; they keep the default cell and weight
            // 0, so pairing them gains nothing.
            if (!input.fields.Intersects(entry.fields)) {
                continue;
            }
            const bool noFuzzy =
                !fuzzyForPostcodes && input.fields.HasPostcode() && entry.fields.HasPostcode();
            MatchCell& cell =
                m_cells[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)];
            cell.value = Compare(input.text, entry.text, prefix, threshold, &cell.result, noFuzzy);
            cell.result.score /= span;
            // Below the threshold the weight stays 0 but the cell keeps its result, which the
            // evaluation and the classifications read later.
            if (cell.result.score >= threshold / span) {
                m_weights[static_cast<size_t>(i) * static_cast<size_t>(n) +
                          static_cast<size_t>(j)] =
                    Saturate(int64_t{input.weight} * cell.result.score);
            }
        }
    }
}

// Needs the weights of a BuildScoreMatrix call before it. The assignment stays in m_assignment for
// the evaluation and the classifications.
void WordMatcher::SolveCurrentAssignment() {
    m_assignment = SolveAssignment(m_weights, m_weightDimension);
}

// Reduces the cells chosen by assignment to one result: the average score weighted by the input
// words, plus a share for word order. p, q and assignment must belong to the matrix built last.
// Pairs count when both words touch fields. Returns the sum of the cell values, or -1 when no pair
// matched. It also sets m_entryHasUnmatchedWords, so that flag belongs to the latest call.
int32_t WordMatcher::EvaluateAssignment(const WordList& p, const WordList& q,
                                        const std::vector<int32_t>& assignment, int32_t threshold,
                                        AddressFieldSet fields, WordCompareResult* result) {
    result->Clear();
    if (m_cells.empty()) {
        return -1;
    }
    result->method = m_cells[0].result.method;
    result->exact = true;
    int64_t sumWeights = 0;
    int64_t weightedSum = 0;
    int64_t returnSum = 0;
    int32_t matched = 0;
    int32_t inputPrefixes = 0;
    int32_t entryPrefixes = 0;
    int32_t inOrderPairs = 0;
    int32_t lastMatchedRow = -1;
    const int32_t rows = std::min<int32_t>(p.Count(), static_cast<int32_t>(assignment.size()));
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t j = assignment[static_cast<size_t>(i)];
        if (j < 0 || j >= m_dimension || i >= m_dimension) {
            continue; // an assignment that does not belong to this matrix
        }
        // A column past the entry's words is padding: the input word has no partner. The field
        // test is skipped for it, as q[j] does not exist.
        const bool dummy = j >= q.Count();
        if (!dummy && !(p[i].fields.Intersects(fields) && q[j].fields.Intersects(fields))) {
            continue;
        }
        const int64_t weight = p[i].weight;
        const int32_t span = std::max(p[i].span, 1);
        const MatchCell& cell = Cell(i, j);
        const int64_t score = cell.result.score;
        if (score < threshold / span || (threshold != 0 && dummy)) {
            // An unmatched word adds a share of its weight to the divisor and nothing to the sum.
            // With two input words of weight 10, one matched at 100 and one unmatched at 50
            // percent, the score is 1000 / 15 = 66.
            sumWeights += m_unmatchedWeightPercent * weight / 100;
            result->exact = false;
            continue;
        }
        // Compares with the column of the last matched row, so unmatched words between do not
        // break the order. Columns 0, 2, 1 give one pair in order, 0 before 2.
        if (lastMatchedRow >= 0 && assignment[static_cast<size_t>(lastMatchedRow)] < j) {
            ++inOrderPairs;
        }
        ++matched;
        lastMatchedRow = i;
        if (!cell.result.exact) {
            result->exact = false;
        }
        inputPrefixes += cell.result.inputIsPrefix ? 1 : 0;
        entryPrefixes += cell.result.entryIsPrefix ? 1 : 0;
        result->match += cell.result.match != 0 ? 1 : 0;
        if (cell.value != -1) {
            returnSum += cell.value;
        }
        sumWeights += weight;
        weightedSum += score * weight;
    }
    // m words have m - 1 neighbouring pairs. Three words of weight 10 matched at 100 in columns 0,
    // 2, 1 with order weight 5 give (3000 + 500) / (30 + 10) = 87. Using at least half the input
    // words makes a long input with few matches pay for order it does not show. As p has two or
    // more words, m is at least 1 and the term is never negative.
    if (p.Count() > 1) {
        const int64_t m = std::max(p.Count() / 2, matched);
        sumWeights += int64_t{m_orderWeight} * (m - 1);
        weightedSum += int64_t{m_orderWeight} * inOrderPairs * 100;
    }
    m_entryHasUnmatchedWords = q.Count() > matched;
    // The whole text counts as a prefix when each of its words does; an empty input reaches 0 of 0
    // and counts as one.
    result->inputIsPrefix = inputPrefixes == p.Count();
    result->entryIsPrefix = entryPrefixes == q.Count();
    // Without any weight the score is 0, which also avoids the division by zero.
    result->score = sumWeights == 0 ? 0 : Saturate(weightedSum / sumWeights);
    return result->match != 0 ? Saturate(returnSum) : -1;
}

// Works on copies because merging postcodes changes the words. The matrix, the assignment and the
// unmatched-words flag remain in the object, and both classifying methods read them right after
// this call.
int32_t WordMatcher::CompareMultiWord(const WordList& p, const WordList& q, bool prefix,
                                      int32_t threshold, WordCompareResult* result,
                                      bool fuzzyForPostcodes) {
    WordList input = p;
    WordList entry = q;
    BuildScoreMatrix(input, entry, prefix, threshold, fuzzyForPostcodes);
    StatisticsTimer timer(lcActMultiWordCompare);
    SolveCurrentAssignment();
    int32_t value =
        EvaluateAssignment(input, entry, m_assignment, threshold, AddressFieldSet::All(), result);
    if (result->score != 100 && m_retryWithoutCommonAffixes) {
        // Words that both texts mark as the same affix say little; compare what is left of
        // each text as one word.
        Utf8String inputRest;
        Utf8String entryRest;
        input.RemoveCommonAffixes(entry, inputRest, entryRest);
        WordCompareResult rest;
        const int32_t restValue = Compare(inputRest, entryRest, prefix, threshold, &rest, false);
        // The retry can raise the score and the returned value; the exact and prefix flags still
        // describe the word assignment.
        if (rest.score > result->score) {
            result->score = rest.score;
            value = restValue;
        }
    }
    return value;
}

// Solves one assignment over all words and evaluates it once per field, so the fields share one
// pairing. results needs room for kFieldResults entries. Returns the number of input words without
// a match.
int32_t WordMatcher::CompareMultiWordPerField(const WordList& p, const WordList& q,
                                              int32_t threshold, WordCompareResult* results,
                                              std::vector<int32_t>& wordColumns) {
    WordList input = p;
    WordList entry = q;
    BuildScoreMatrix(input, entry, false, threshold, true);
    StatisticsTimer timer(lcActMultiWordCompare);
    SolveCurrentAssignment();
    const int32_t orderWeight = m_orderWeight;
    const uint8_t unmatchedWeightPercent = m_unmatchedWeightPercent;
    // With both set to 0, a field's score is the average of its matched words, free of order and
    // of missing partners. They are settings of the object, so they are put back after the loop
    // for the comparisons that follow.
    m_orderWeight = 0;
    m_unmatchedWeightPercent = 0;
    for (int32_t k = 0; k < kFieldResults; ++k) {
        EvaluateAssignment(input, entry, m_assignment, threshold,
                           AddressFieldSet(static_cast<uint16_t>(kFieldBits[k])), &results[k]);
    }
    m_orderWeight = orderWeight;
    m_unmatchedWeightPercent = unmatchedWeightPercent;
    // Has one column per row of the square matrix. When the entry has more words than the input,
    // the elements past the input's words belong to padding and mean nothing to the caller.
    wordColumns = m_assignment;
    int32_t unmatched = 0;
    for (int32_t i = 0; i < input.Count() && i < m_dimension; ++i) {
        const int32_t j = m_assignment[static_cast<size_t>(i)];
        if (Cell(i, j).result.match == 0) {
            wordColumns[static_cast<size_t>(i)] = -1;
            ++unmatched;
        }
    }
    return unmatched;
}

// Appends one state per input word to states and keeps what is already there. The cells read are
// those the comparison has just left behind.
int32_t WordMatcher::CompareAndClassify(const WordList& p, const WordList& q, bool prefix,
                                        int32_t threshold, WordCompareResult* result,
                                        std::vector<int32_t>& states) {
    const int32_t value = CompareMultiWord(p, q, prefix, threshold, result, true);
    states.reserve(states.size() + static_cast<size_t>(p.Count()));
    for (int32_t i = 0; i < p.Count() && i < m_dimension; ++i) {
        const WordCompareResult& c = Cell(i, m_assignment[static_cast<size_t>(i)]).result;
        // The incomplete variants rest on one flag for the whole entry, so a single entry word
        // without a partner changes the state of all exact and prefix words.
        if (c.exact) {
            states.push_back(m_entryHasUnmatchedWords ? wmsExactEntryIncomplete : wmsExact);
        } else if (c.inputIsPrefix) {
            // Tested after exact and before the score: a prefix keeps its own state even when its
            // score lies below the threshold.
            states.push_back(m_entryHasUnmatchedWords ? wmsPrefixEntryIncomplete : wmsPrefix);
        } else if (c.score > threshold) {
            states.push_back(wmsFuzzy);
        } else {
            states.push_back(wmsNotMatched);
        }
    }
    return value;
}

// Gives one state per group of adjacent input words with the same group number, so groups 1, 1, 2
// add two states. Words of one group must stand next to each other, or the group is reported more
// than once. The group numbers of the entry are not used.
void WordMatcher::ClassifyGroupedWords(const std::vector<GroupedWord>& input,
                                       const std::vector<GroupedWord>& entry,
                                       const std::set<Utf8String>& ignorableWords,
                                       int32_t threshold, WordCompareResult* result,
                                       std::vector<int32_t>& states, bool useIgnorableWords) {
    WordList p;
    WordList q;
    for (const GroupedWord& word : input) {
        p.Append(word.word);
    }
    for (const GroupedWord& word : entry) {
        q.Append(word.word);
    }
    CompareMultiWord(p, q, true, threshold, result, false);

    int32_t townMatched = 0;
    int32_t streetMatched = 0;
    int32_t entryTown = 0;
    int32_t entryStreet = 0;
    // Merging postcodes happens on copies and keeps the number of words, so row i still belongs to
    // p[i] and input[i].
    const int32_t rows = std::min(p.Count(), m_dimension);
    for (int32_t i = 0; i < rows; ++i) {
        if (Cell(i, m_assignment[static_cast<size_t>(i)]).result.score > threshold) {
            // Town is tested first here and in the entry loop below, so a word carrying both
            // fields counts as town on both sides and the totals stay comparable.
            if (p[i].fields.Has(AddressFieldSet::bitTown)) {
                ++townMatched;
            } else if (p[i].fields.Has(AddressFieldSet::bitStreet)) {
                ++streetMatched;
            }
        }
    }
    for (int32_t j = 0; j < q.Count(); ++j) {
        if (q[j].fields.Has(AddressFieldSet::bitTown)) {
            ++entryTown;
        } else if (q[j].fields.Has(AddressFieldSet::bitStreet)) {
            ++entryStreet;
        }
    }
    // Two town words in the entry and one matched gives 1 < 2: the town is incomplete, and this
    // reaches the town words alone.
    const bool townIncomplete = townMatched < entryTown;
    const bool streetIncomplete = streetMatched < entryStreet;

    // Runs after the counting, because it may point two rows at the same column and one entry word
    // would then be counted twice.
    AlignEqualStreetWords(input);

    states.reserve(states.size() + input.size());
    for (int32_t i = 0; i < rows;) {
        // The best cell of the group speaks for all its words: one exact word makes the group
        // exact.
        WordCompareResult group = Cell(i, m_assignment[static_cast<size_t>(i)]).result;
        int32_t last = i;
        while (last + 1 < rows &&
               input[static_cast<size_t>(last) + 1].group == input[static_cast<size_t>(i)].group) {
            ++last;
            const WordCompareResult& c = Cell(last, m_assignment[static_cast<size_t>(last)]).result;
            if (Better(group, c)) {
                group = c;
            }
        }
        // The fields and the ignorable text are taken from the last word of the group, while the
        // match may come from another.
        const WordRecord& word = p[last];
        const bool incomplete = (townIncomplete && word.fields.Has(AddressFieldSet::bitTown)) ||
                                (streetIncomplete && word.fields.Has(AddressFieldSet::bitStreet));
        if (group.exact) {
            states.push_back(incomplete ? wmsExactEntryIncomplete : wmsExact);
        } else if (group.inputIsPrefix) {
            states.push_back(incomplete ? wmsPrefixEntryIncomplete : wmsPrefix);
        } else if (group.score > threshold) {
            // Reached when nothing matched; an ignorable word then passes as exact, so it does not
            // show as missing.
            states.push_back(wmsFuzzy);
        } else if (useIgnorableWords && ignorableWords.count(word.text) != 0) {
            states.push_back(wmsExact);
        } else {
            states.push_back(wmsNotMatched);
        }
        i = last + 1;
    }
}

// When the input repeats a street word, one copy gets the good entry word and the other a poor one
// or padding. Both rows are pointed at the better column, so equal words get equal states.
// Afterwards m_assignment is no longer one-to-one and serves for reading cells. Ties stay
// untouched.
void WordMatcher::AlignEqualStreetWords(const std::vector<GroupedWord>& input) {
    const int32_t rows = std::min({static_cast<int32_t>(input.size()), m_dimension,
                                   static_cast<int32_t>(m_assignment.size())});
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < rows; ++j) {
            const WordRecord& a = input[static_cast<size_t>(i)].word;
            const WordRecord& b = input[static_cast<size_t>(j)].word;
            if (i == j || !a.fields.Has(AddressFieldSet::bitStreet) ||
                !b.fields.Has(AddressFieldSet::bitStreet) || a.text != b.text) {
                continue;
            }
            int32_t& ai = m_assignment[static_cast<size_t>(i)];
            int32_t& aj = m_assignment[static_cast<size_t>(j)];
            const WordCompareResult& ci = Cell(i, ai).result;
            const WordCompareResult& cj = Cell(j, aj).result;
            if (Better(cj, ci)) {
                ai = aj;
            } else if (Better(ci, cj)) {
                aj = ai;
            }
        }
    }
}

// Makes postcodes comparable when the two texts split them differently. The entry's postcode words
// are joined, then a run of input postcode words that joins to the same code is sought. Entry
// "12345" and input "123", "45" give both input words the text "12345" and span 2. Entry "12",
// "345" and input "12345" give both entry words the text "12345" and the input word span 1.
void WordMatcher::MergePostcodeWords(WordList& p, WordList& q) {
    Utf8String code;
    for (int32_t j = 0; j < q.Count(); ++j) {
        if (q[j].fields.HasPostcode()) {
            code.Append(q[j].text);
        }
    }
    if (code.IsEmpty()) {
        return;
    }
    for (int32_t s = 0; s < p.Count(); ++s) {
        Utf8String run;
        int32_t taken = 0;
        while (s + taken < p.Count() && p[s + taken].fields.HasPostcode()) {
            Utf8String longer = run + p[s + taken].text;
            // The run grows while it is still a beginning of the code; at the first word that does
            // not fit, the search goes on from the next start.
            if (!IsCharPrefix(longer, code)) {
                break;
            }
            run = longer;
            ++taken;
        }
        // A run that stops short, such as "123" for "12345", changes nothing. The lists are
        // written to once a full match is certain.
        if (taken == 0 || run != code) {
            continue;
        }
        for (int32_t j = 0; j < q.Count(); ++j) {
            if (q[j].fields.HasPostcode()) {
                q[j].text = code;
            }
        }
        for (int32_t k = s; k < s + taken; ++k) {
            p[k].text = code;
            // The fields are narrowed to the postcode, so a merged word no longer pairs with entry
            // words of other fields.
            p[k].fields = AddressFieldSet::P();
            p[k].span = taken;
        }
        return;
    }
}

// True when no value of a exceeds its counterpart in b and at least one is smaller: {3, 5} is less
// than {3, 7}, while {3, 5} and {2, 9} are not ordered either way. Vectors of different length are
// not comparable. As unordered pairs are not equal ones, this does not meet the ordering that
// std::sort requires.
bool ScoreVector::ParetoLess(const ScoreVector& a, const ScoreVector& b) noexcept {
    if (a.m_values.size() != b.m_values.size()) {
        return false;
    }
    bool smaller = false;
    for (size_t i = 0; i < a.m_values.size(); ++i) {
        if (a.m_values[i] > b.m_values[i]) {
            return false;
        }
        smaller = smaller || a.m_values[i] < b.m_values[i];
    }
    return smaller;
}

// Lowers a value and never raises it; an index past the end is ignored.
void ScoreVector::SetMin(size_t index, int32_t value) noexcept {
    if (index < m_values.size() && value < m_values[index]) {
        m_values[index] = value;
    }
}

// Added states start as not matched, and a smaller n drops the states at the end.
void ResizeWordStates(std::vector<int32_t>& states, size_t n) {
    states.resize(n, wmsNotMatched);
}
