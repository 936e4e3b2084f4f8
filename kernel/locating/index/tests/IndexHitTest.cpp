/*
 * Checks the hits an index search yields, the ordered set that collects them and the cache that
 * keeps whole results. The set holds one hit for each key of type, handle, language and alias, and
 * a later hit of the same key takes the place of the stored one only if it is better. Inserted
 * hits may wait unmerged until the set is read, so one test mixes inserts and reads and compares
 * the outcome with a plain map. The cache tests count how often the search callback runs to tell a
 * stored answer from a fresh one.
 */
#include "kernel/locating/index/IndexHit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

namespace {

// An alias of -1 means the hit has none. Score and exact flag are not part of the key, so two hits
// that differ only in these compete for one place in the set.
IndexHit Hit(int32_t type, uint32_t handle, uint16_t language, int32_t alias, int32_t score = 0,
             uint8_t exact = 0) {
    IndexHit hit;
    hit.SetSource(type, handle, language);
    hit.AliasId = alias;
    hit.Match.Score = score;
    hit.Match.Exact = exact;
    return hit;
}

using Key = std::tuple<int32_t, uint32_t, uint16_t, int32_t>;

// Lists the keys in iteration order, so comparing the result checks the set's order and contents
// but not scores or exact flags.
std::vector<Key> Keys(const IndexHitSet& set) {
    std::vector<Key> keys;
    for (const IndexHit& hit : set) {
        keys.emplace_back(hit.FieldType, hit.HandleId, hit.Language, hit.AliasId);
    }
    return keys;
}

} // namespace

TEST(IndexHit, NewHitsNameNoRecordInTheUnknownLanguage) {
    const IndexHit hit;
    EXPECT_EQ(hit.HandleId, 0u);
    EXPECT_EQ(hit.Language, 57);
    EXPECT_FALSE(hit.HasAlias());
    EXPECT_EQ(IndexHit::WithLanguage(3).Language, 3);
}

// The score decides first, and the exact flag only breaks a tie: 90 non-exact replaces 80 exact,
// but 80 exact does not replace 90 non-exact. On a full tie the stored hit stays.
TEST(IndexHitSet, BetterHitsReplaceStoredOnesOfTheirKey) {
    struct Case {
        const char* name;
        int32_t storedScore;
        uint8_t storedExact;
        int32_t newScore;
        uint8_t newExact;
        bool replaced;
    } cases[] = {
        {"higher score, not exact", 80, 1, 90, 0, true},
        {"higher score, exact", 80, 0, 90, 1, true},
        {"lower score, exact", 90, 0, 80, 1, false},
        {"equal, exact over non-exact", 80, 0, 80, 1, true},
        {"equal, non-exact over exact", 80, 1, 80, 0, false},
        {"equal, both non-exact", 80, 0, 80, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHitSet set;
        // Insert returns true only when it replaces a stored hit. False covers both a new key, as
        // here, and a hit that lost to the stored one.
        EXPECT_FALSE(set.Insert(Hit(32, 7, 57, -1, c.storedScore, c.storedExact)));
        EXPECT_EQ(set.Insert(Hit(32, 7, 57, -1, c.newScore, c.newExact)), c.replaced);
        ASSERT_EQ(set.Size(), 1u);
        EXPECT_EQ(set.begin()->Match.Score, c.replaced ? c.newScore : c.storedScore);
        EXPECT_EQ(set.begin()->Match.Exact, c.replaced ? c.newExact : c.storedExact);
    }
}

// Types compare as signed, so -1 comes first, but handles as unsigned: 2147483648 follows 5, where
// a signed comparison would make it negative and put it in front. Within one language, alias 4
// comes before "no alias", although that is stored as -1.
TEST(IndexHitSet, OrderIsTypeHandleLanguageThenAliasWithNoneLast) {
    IndexHitSet set;
    for (const IndexHit& hit :
         {Hit(32, 1000, 57, 4), Hit(32, 1000, 3, -1), Hit(32, 1000, 57, -1), Hit(32, 1000, 3, 4),
          Hit(2, 2147483648u, 57, -1), Hit(2, 5, 57, -1), Hit(-1, 9, 57, -1)}) {
        set.Insert(hit);
    }
    EXPECT_EQ(Keys(set), (std::vector<Key>{{-1, 9, 57, -1},
                                           {2, 5, 57, -1},
                                           {2, 2147483648u, 57, -1},
                                           {32, 1000, 3, 4},
                                           {32, 1000, 3, -1},
                                           {32, 1000, 57, 4},
                                           {32, 1000, 57, -1}}));
}

// Find behaves like a lower bound at language 0 without alias, accepting the hit found there if
// type and handle match. "No alias" sorts last within a language, so a hit in language 0 with
// alias 7 lies before that point and is missed, while one in language 57 lies behind it and is
// found.
TEST(IndexHitSet, FindLooksFromLanguageZeroWithoutAlias) {
    struct Case {
        const char* name;
        IndexHit only;
        bool found;
    } cases[] = {
        {"language 57", Hit(32, 1000, 57, -1), true},
        {"language 0, no alias", Hit(32, 1000, 0, -1), true},
        {"language 0, alias 7", Hit(32, 1000, 0, 7), false},
        {"other handle", Hit(32, 1001, 57, -1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHitSet set;
        set.Insert(c.only);
        EXPECT_EQ(set.Find(32, 1000) != set.end(), c.found);
    }
}

TEST(IndexHitSet, KeepExactOnlyDropsTheRest) {
    IndexHitSet set;
    set.Insert(Hit(32, 1, 57, -1, 90, 0));
    set.Insert(Hit(32, 2, 57, -1, 90, 0));
    // With no exact hit in the set, KeepExactOnly leaves nothing rather than falling back to the
    // others. The emptied set takes new hits as usual.
    EXPECT_EQ(set.CountExact(), 0);
    set.KeepExactOnly();
    EXPECT_TRUE(set.IsEmpty());
    set.Insert(Hit(32, 1, 57, -1, 90, 1));
    set.Insert(Hit(32, 2, 57, -1, 90, 0));
    set.KeepExactOnly();
    EXPECT_EQ(Keys(set), (std::vector<Key>{{32, 1, 57, -1}}));
}

// The set against a plain ordered map of the same rule, for hits arriving in the orders the
// indexes produce (sorted postings, runs of several words, name order with handles at random)
// with reads in between, which merge the hits that wait.
TEST(IndexHitSet, HoldsTheRuleForAnyOrderOfInsertsAndReads) {
    struct Case {
        const char* name;
        int hits;
        int readEvery; // 0: only at the end
        uint32_t (*handle)(int i, int hits);
    } cases[] = {
        {"ascending", 300, 0, [](int i, int) { return static_cast<uint32_t>(i); }},
        {"descending", 300, 0, [](int i, int n) { return static_cast<uint32_t>(n - i); }},
        {"three interleaved runs, each sorted", 300, 0,
         [](int i, int n) { return static_cast<uint32_t>((i % (n / 3)) * 3 + i / (n / 3)); }},
        {"scattered with repeats", 1000, 0,
         [](int i, int) { return static_cast<uint32_t>((i * 7919) % 263); }},
        {"scattered with repeats, read after every 5", 400, 5,
         [](int i, int) { return static_cast<uint32_t>((i * 7919) % 263); }},
        {"descending, each twice in a row", 300, 0,
         [](int i, int n) { return static_cast<uint32_t>(n - i / 2); }},
        {"descending, read after every insert", 100, 1,
         [](int i, int n) { return static_cast<uint32_t>(n - i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHitSet set;
        std::map<Key, IndexHit> model;
        for (int i = 0; i < c.hits; ++i) {
            const uint32_t handle = c.handle(i, c.hits);
            // Language and alias follow the handle, so a repeated handle is a repeated key.
            const IndexHit hit =
                Hit(32, handle, static_cast<uint16_t>(handle % 2 == 0 ? 57 : 3),
                    handle % 5 == 0 ? 2 : -1, (i * 37) % 101, static_cast<uint8_t>(i % 3 == 0));
            const Key key{hit.FieldType, hit.HandleId, hit.Language, hit.AliasId};
            // try_emplace leaves an existing entry alone and returns it, so the new hit can be
            // compared with the stored one before overwriting it. The model uses the hit's own
            // IsBetterThan, so this test checks the merging and not the rule itself, which
            // BetterHitsReplaceStoredOnesOfTheirKey covers.
            const auto [stored, added] = model.try_emplace(key, hit);
            const bool replaced = !added && hit.IsBetterThan(stored->second);
            if (replaced) {
                stored->second = hit;
            }
            ASSERT_EQ(set.Insert(hit), replaced) << "insert " << i;
            if (c.readEvery != 0 && i % c.readEvery == 0) {
                // A handle has one key here, in language 3 or 57, so it lies behind the point
                // where Find starts even when it has an alias. The insert just made must be
                // visible at once, whether it was stored or lost to a better hit.
                const auto found = set.Find(32, handle);
                ASSERT_NE(found, set.end());
                EXPECT_EQ(found->HandleId, handle);
            }
        }
        ASSERT_EQ(set.Size(), model.size());
        std::vector<IndexHit> expected;
        for (const auto& [key, hit] : model) {
            expected.push_back(hit);
        }
        // The map orders the alias as signed: -1 before 2, where the set puts "no alias" last.
        std::stable_sort(expected.begin(), expected.end(), IndexHitOrder());
        // Has to stop the test on a mismatch, because the loop below indexes the expected hits by
        // the position in the set.
        ASSERT_EQ(static_cast<size_t>(std::distance(set.begin(), set.end())), expected.size());
        size_t n = 0;
        for (const IndexHit& hit : set) {
            const IndexHit& want = expected[n++];
            EXPECT_EQ(Key(hit.FieldType, hit.HandleId, hit.Language, hit.AliasId),
                      Key(want.FieldType, want.HandleId, want.Language, want.AliasId));
            EXPECT_EQ(hit.Match.Score, want.Match.Score);
            EXPECT_EQ(hit.Match.Exact, want.Match.Exact);
        }
        int exact = 0;
        for (const IndexHit& hit : expected) {
            exact += hit.Match.Exact != 0 ? 1 : 0;
        }
        EXPECT_EQ(set.CountExact(), exact);
    }
}

TEST(IndexHitSet, ErasingKeepsTheOrderOfTheRest) {
    IndexHitSet set;
    for (uint32_t handle : {5u, 1u, 4u, 2u, 3u, 6u}) {
        set.Insert(Hit(32, handle, 57, -1));
    }
    std::vector<uint32_t> seen;
    // The predicate records what it sees, so a second call for the same hit or a call out of order
    // would show up in the list.
    set.EraseIf([&](const IndexHit& hit) {
        seen.push_back(hit.HandleId);
        return hit.HandleId % 2 == 0;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6})); // each once, in order
    EXPECT_EQ(Keys(set), (std::vector<Key>{{32, 1, 57, -1}, {32, 3, 57, -1}, {32, 5, 57, -1}}));
    // Erase returns the position after the removed hit, so a caller can go on from there: after 3
    // comes 5, as 4 is already gone.
    const auto next = set.Erase(set.Find(32, 3));
    ASSERT_NE(next, set.end());
    EXPECT_EQ(next->HandleId, 5u);
    EXPECT_EQ(Keys(set), (std::vector<Key>{{32, 1, 57, -1}, {32, 5, 57, -1}}));
}

TEST(IndexSearchCache, StringFieldRequestsAreCachedByTheirWholeKey) {
    IndexSearchCache cache;
    int runs = 0;
    // The handle is the number of the run, so results of different runs differ.
    auto search = [&](IndexHitSet& hits) {
        ++runs;
        hits.Insert(Hit(32, static_cast<uint32_t>(runs), 57, -1, 100, 1));
        return 0;
    };
    // Two equal requests run the search once. Changing only the language or only the method makes
    // a new key, which brings the runs to 3 and the stored results to 3.
    IndexSearchKey key{1, 50, 1, 3, Utf8String("MAIN"), false};
    IndexHitSet result;
    EXPECT_EQ(CachedIndexSearch(cache, 32, key, result, search), 0);
    EXPECT_EQ(CachedIndexSearch(cache, 32, key, result, search), 0);
    EXPECT_EQ(runs, 1);
    IndexSearchKey otherLanguage = key;
    otherLanguage.Language = 4;
    IndexSearchKey otherMethod = key;
    otherMethod.Method = 3;
    CachedIndexSearch(cache, 32, otherLanguage, result, search);
    CachedIndexSearch(cache, 32, otherMethod, result, search);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(cache.Size(), 3u);
    // Postcode (16) and house-number (64) requests always search.
    for (int32_t type : {16, 64}) {
        // The same key is already stored from the type 32 requests, and still both types search
        // each time: 2 types with 2 calls bring the runs from 3 to 7, and the cache does not grow.
        CachedIndexSearch(cache, type, key, result, search);
        CachedIndexSearch(cache, type, key, result, search);
    }
    EXPECT_EQ(runs, 7);
    EXPECT_EQ(cache.Size(), 3u);
}

TEST(IndexSearchCache, AFailedSearchStoresNothingAndReturnsItsCode) {
    IndexSearchCache cache;
    IndexSearchKey key{1, 2, 5, 57, Utf8String("X"), false};
    IndexHitSet result;
    int runs = 0;
    // Inserts a hit before failing, so that the test can tell a partial result handed to the
    // caller from one kept in the cache.
    const auto failing = [&runs](IndexHitSet& local) {
        ++runs;
        local.Insert(Hit(32, 4, 57, -1));
        return -4401;
    };
    EXPECT_EQ(CachedIndexSearch(cache, 128, key, result, failing), -4401);
    EXPECT_EQ(result.Size(), 1u); // what the failing search found still reaches the caller
    IndexHitSet cached;
    EXPECT_FALSE(cache.Lookup(key, cached));
    // The same request searches again and fails again rather than answering "no hits".
    EXPECT_EQ(CachedIndexSearch(cache, 128, key, result, failing), -4401);
    EXPECT_EQ(runs, 2);
}
