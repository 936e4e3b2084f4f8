/*
 * Checks the result list as a container ordered by score and as an index that recognises duplicate
 * addresses. A caller first asks ResolveDuplicate about a candidate and adds it only when the
 * answer is false; on the way the list may already have removed the record the candidate replaces.
 * The duplicate keys have an order for the index and a separate test for sameness, and both are
 * checked on their own. The remaining tests cover the size limit, the temporary sort, removal
 * through the cursor, merging of postcodes and names in the result language.
 */
#include "kernel/locating/search/ResultList.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SortingOrder.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Codes the list returns for a position outside it and for starting the cursor on an empty list.
constexpr int32_t kIndexInvalid = -4602;
constexpr int32_t kListEmpty = -4603;

// Unset coordinates are -1 rather than 0, so that 0 remains usable as a value. Languages start at
// 57, which is why a test that needs a certain language has to set it explicitly.
TEST(ResultAddress, ConstructionDefaults) {
    const ResultAddress r;
    EXPECT_EQ(r.CoordX, -1);
    EXPECT_EQ(r.CoordY, -1);
    EXPECT_EQ(r.StreetX, -1);
    EXPECT_EQ(r.AdminX, -1);
    EXPECT_EQ(r.Population, -1);
    EXPECT_EQ(r.HouseNrSide, -1);
    EXPECT_EQ(r.FinalPenalty, -1);
    EXPECT_EQ(r.SwapAndSplitMode, 128);
    EXPECT_EQ(r.DetailLevel, dlUndefined);
    for (uint8_t flag : r.AsteriskFlags) {
        EXPECT_EQ(flag, 1);
    }
    for (int16_t language : r.NameLanguages) {
        EXPECT_EQ(language, 57);
    }
    for (int16_t language : r.MatchedNameLanguages) {
        EXPECT_EQ(language, 57);
    }
    EXPECT_FALSE(r.CityMatch.match);
    EXPECT_TRUE(r.ExportedId().IsNone());
}

// Each pair is compared in both directions, so "false, false" means equivalent. With d 1 read as
// 32, a pair of 1 and 32 falls through to the texts, and 1 against 5 puts the 5 first. The second
// handle value is the high part: 0 against 1 there outweighs -1 in the first, and -1 there counts
// as the largest unsigned number.
TEST(DuplicateKey, Order) {
    DuplicateKeyLess less;
    auto key = [](int32_t a, int32_t b, int32_t c, int32_t d, const char* text) {
        return DuplicateKey{a, b, c, d, text};
    };
    struct Case {
        const char* what;
        DuplicateKey x;
        DuplicateKey y;
        bool xBeforeY;
        bool yBeforeX;
    } cases[] = {
        {"c 64 in both: equal whatever the rest", key(1, 2, 64, 3, "a"), key(1, 2, 64, 9, "b"),
         false, false},
        {"one c of 64: d decides", key(1, 2, 64, 3, "b"), key(1, 2, 0, 9, "a"), true, false},
        {"d 1 counts as 32: texts decide", key(1, 2, 0, 1, "a"), key(1, 2, 0, 32, "b"), true,
         false},
        {"d 1 counts as 32, not below 5", key(1, 2, 0, 1, "a"), key(1, 2, 0, 5, "a"), false, true},
        {"handles unsigned, high part first", key(-1, 0, 0, 0, ""), key(0, 1, 0, 0, ""), true,
         false},
        {"negative high part is large", key(0, -1, 0, 0, ""), key(0, 1, 0, 0, ""), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(less(c.x, c.y), c.xBeforeY);
        EXPECT_EQ(less(c.y, c.x), c.yBeforeX);
    }
}

// The result list keeps the keys in a map, which needs a strict weak order: no key before
// itself, and keys that are not ordered either way are interchangeable with every third key.
TEST(DuplicateKey, OrderIsStrictWeakAndSameAddressKeepsItsPairs) {
    DuplicateKeyLess less;
    auto key = [](int32_t c, int32_t d, const char* text) {
        return DuplicateKey{1, 0, c, d, text};
    };
    // Mixes keys with c 64 and other values on one handle, plus one on another handle. The pairs
    // with 64 are equivalent whatever their d, so they must all stand on the same side of any
    // third key. If (64,2) came before (0,3) and (0,3) before (64,4), two equivalent keys would be
    // ordered and the map would lose entries.
    const DuplicateKey keys[] = {key(64, 2, "x"), key(64, 4, "x"),
                                 key(0, 3, "x"),  key(64, 1, "y"),
                                 key(0, 2, "x"),  key(0, 32, "x"),
                                 key(0, 1, "x"),  key(5, 4, "x"),
                                 key(0, 3, "w"),  DuplicateKey{2, 0, 64, 3, "x"}};
    auto equivalent = [&less](const DuplicateKey& x, const DuplicateKey& y) {
        return !less(x, y) && !less(y, x);
    };
    for (const DuplicateKey& x : keys) {
        EXPECT_FALSE(less(x, x)) << x.c << "/" << x.d;
        for (const DuplicateKey& y : keys) {
            EXPECT_FALSE(less(x, y) && less(y, x)) << x.c << "/" << x.d << " " << y.c << "/" << y.d;
            // Tries every triple, including repeated keys, for transitivity of the order and of
            // equivalence.
            for (const DuplicateKey& z : keys) {
                SCOPED_TRACE(testing::Message() << x.c << "/" << x.d << " " << y.c << "/" << y.d
                                                << " " << z.c << "/" << z.d);
                if (less(x, y) && less(y, z)) {
                    EXPECT_TRUE(less(x, z));
                }
                if (equivalent(x, y) && equivalent(y, z)) {
                    EXPECT_TRUE(equivalent(x, z));
                }
            }
        }
    }
    // Which pairs name one address.
    struct Case {
        const char* what;
        DuplicateKey x;
        DuplicateKey y;
        bool same;
    } cases[] = {
        {"c 64 in both, d and text differ", key(64, 2, "x"), key(64, 4, "y"), true},
        {"one c of 64, d and text equal", key(64, 2, "x"), key(0, 2, "x"), true},
        {"one c of 64, d differs", key(64, 2, "x"), key(0, 3, "x"), false},
        {"one c of 64, text differs", key(64, 2, "x"), key(0, 2, "w"), false},
        {"d 1 and 32 equal", key(0, 1, "x"), key(5, 32, "x"), true},
        {"other handle", key(64, 2, "x"), DuplicateKey{2, 0, 64, 2, "x"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameDuplicateKey(c.x, c.y), c.same);
        EXPECT_EQ(SameDuplicateKey(c.y, c.x), c.same);
    }
}

TEST(ResultList, KeyOrderInsertionOrderAndEntryIds) {
    CResultList list;
    list.AddResult(ScoredResult(50, "b"), 0);
    list.AddResult(ScoredResult(10, "a"), 0);
    list.AddResult(ScoredResult(50, "c"), 0);
    // Ascending by score, and equal scores keep the order in which they were added: "b" came
    // before "c".
    EXPECT_EQ(Cities(list), (Strings{"a", "b", "c"}));
    ResultAddress r;
    list.GetResult(2, r);
    // Serial numbers start at 0 and follow insertion, not position; "c" was added third.
    EXPECT_EQ(r.SerialNumber, 2u);
    EXPECT_EQ(list.GetResult(3, r), kIndexInvalid);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    ResultAddress* current = nullptr;
    EXPECT_EQ(list.First(current), kListEmpty);
    EXPECT_EQ(list.GetResult(0, r), kIndexInvalid);
    list.AddResult(ScoredResult(1, "d"), 0);
    list.GetResult(0, r);
    EXPECT_EQ(r.SerialNumber, 3u) << "entry ids count on across Clear";
}

TEST(ResultList, SortedAccessUntilTheNextChange) {
    CResultList list;
    for (int32_t score : {10, 30, 20}) {
        list.AddResult(ScoredResult(score, std::to_string(score).c_str()), 0);
    }
    CSortingOrder order;
    // The false asks for descending order, the opposite of the list's own order, so the two cannot
    // be confused below.
    ASSERT_EQ(order.SetSortFields({{"Score.TotalScore", false}}), 0);
    list.Sort(order);
    EXPECT_EQ(Cities(list), (Strings{"30", "20", "10"}));
    // Any addition drops the sorted view. The new entry is then found at its place in ascending
    // score order, not at the end of the sorted one.
    list.AddResult(ScoredResult(15, "15"), 0);
    EXPECT_EQ(Cities(list), (Strings{"10", "15", "20", "30"}));
}

TEST(ResultList, FullListReplacesTheWeakestOrRejects) {
    CResultList list;
    list.SetMaxResults(3);
    for (int32_t score : {20, 10, 10}) {
        ASSERT_EQ(list.AddResult(ScoredResult(score, ("k" + std::to_string(score)).c_str()), 0), 0);
    }
    // A full list takes a candidate only if it scores higher than the lowest held, so an equal 10
    // is refused just like 5.
    EXPECT_EQ(list.AddResult(ScoredResult(10, "equal"), 0), locerr::ResultListFull);
    EXPECT_TRUE(list.HasOverflowed());
    EXPECT_EQ(list.AddResult(ScoredResult(5, "lower"), 0), locerr::ResultListFull);
    EXPECT_EQ(Cities(list), (Strings{"k10", "k10", "k20"}));
    list.Clear();
    EXPECT_FALSE(list.HasOverflowed());

    // The limit of 3 survives Clear, while the overflow flag does not.
    for (int32_t score : {20, 10, 10}) {
        list.AddResult(ScoredResult(score, std::to_string(score).c_str()), 0);
    }
    ResultAddress first;
    list.GetResult(0, first);
    // The code is ResultListFull even though 15 was taken, because an older entry had to go. A
    // caller who needs to know whether the candidate itself was refused has to look at
    // HasOverflowed.
    EXPECT_EQ(list.AddResult(ScoredResult(15, "15"), 0), locerr::ResultListFull);
    EXPECT_FALSE(list.HasOverflowed()) << "a taken candidate is no rejection";
    EXPECT_EQ(list.Count(), 3);
    ResultAddress r;
    list.GetResult(0, r);
    // Both tens share the lowest score; the one added earlier leaves, so the entry now in front
    // has the next serial number.
    EXPECT_EQ(r.SerialNumber, first.SerialNumber + 1) << "the first of the lowest key went";
    EXPECT_EQ(Cities(list), (Strings{"10", "15", "20"}));

    CResultList none;
    // A limit of 0 leaves nothing to replace, so even a high score is refused and counts as
    // overflow.
    none.SetMaxResults(0);
    EXPECT_EQ(none.AddResult(ScoredResult(99), 0), locerr::ResultListFull);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(none.HasOverflowed());
}

// Every record made here has the same street handle and word classes, so two of them differ only
// in level, score and postcode, and a test can change one property at a time.
ResultAddress Street(int32_t level, int32_t score, const char* postcode = "10115") {
    ResultAddress r = ScoredResult(score, "Berlin", "Hauptstr");
    r.DetailLevel = level;
    r.Names[niPostalCode] = postcode;
    r.StreetHandle = {7, 1};
    r.WordClasses = {1, 1};
    return r;
}

TEST(ResultList, HouseNumberSectionReplacesItsStreet) {
    CResultList list;
    ResultAddress street = Street(dlStreet, 50);
    ASSERT_FALSE(list.ResolveDuplicate(street, dlStreet, 0, ""));
    list.AddResult(street, 0);
    ResultAddress section = Street(dlHNrSection, 40);
    // The answer false means the caller should add the candidate. The street is already gone at
    // this point, although it scored 50 against 40: the more detailed level wins, not the score.
    EXPECT_FALSE(list.ResolveDuplicate(section, dlHNrSection, 0, ""));
    EXPECT_EQ(list.Count(), 0);
    list.AddResult(section, 0);

    // The handle is the same, but a different postcode makes it another address, so the held
    // section is left in place.
    ResultAddress other = Street(dlStreet, 45, "10117");
    EXPECT_FALSE(list.ResolveDuplicate(other, dlStreet, 0, "")) << "another postcode";
    EXPECT_EQ(list.Count(), 1);
}

TEST(ResultList, DuplicateResolutionKeepsTheBetterRecord) {
    struct Case {
        const char* what;
        std::vector<int32_t> held;
        std::vector<int32_t> candidate;
        const char* heldText;
        const char* candidateText;
        bool keepHeld;
    } cases[] = {
        {"held dominates", {0, 1}, {1, 1}, "a", "abcdef", true},
        {"candidate dominates", {1, 1}, {0, 1}, "abcdef", "a", false},
        {"neither: longer candidate text", {0, 2}, {2, 0}, "ab", "abc", true},
        {"neither: equal texts", {0, 2}, {2, 0}, "ab", "ab", true},
        {"neither: shorter candidate text", {0, 2}, {2, 0}, "abc", "ab", false},
        {"other lengths never dominate", {0}, {1, 1}, "abc", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CResultList list;
        ResultAddress held = Street(dlStreet, 50);
        held.WordClasses = c.held;
        held.MatchedNames[niCity] = c.heldText;
        held.TownMatch.score = 70;
        list.AddResult(held, 0);
        // The candidate has the higher total score in every case, so the rows where the held
        // record stays show that the score takes no part.
        ResultAddress candidate = Street(dlStreet, 60);
        candidate.WordClasses = c.candidate;
        candidate.MatchedNames[niCity] = c.candidateText;
        candidate.TownMatch.score = 20;
        EXPECT_EQ(list.ResolveDuplicate(candidate, dlStreet, 0, ""), c.keepHeld);
        EXPECT_EQ(list.Count(), c.keepHeld ? 1 : 0);
        // The candidate ends up with the held record's 70 in place of its own 20, whichever record
        // wins, so a replacement does not lose the better town match.
        EXPECT_EQ(candidate.TownMatch.score, 70);
        if (!c.keepHeld) {
            list.AddResult(candidate, 0);
            ResultAddress again = Street(dlStreet, 10);
            // Worse than any held record in both positions, so the answer must be true as long as
            // the index finds the record added just before.
            again.WordClasses = {9, 9};
            EXPECT_TRUE(list.ResolveDuplicate(again, dlStreet, 0, ""))
                << "the index now names the candidate";
        }
    }
}

TEST(ResultList, HouseNumberKeysUseFoundByAddModeAndText) {
    CResultList list;
    ResultAddress held = ScoredResult(50, "Ulm");
    held.DetailLevel = dlHNrExact;
    held.HouseNrHandle = {3, 0};
    held.FoundByHouseNr = 64;
    held.Names[niHouseNr] = "5";
    held.WordClasses = {0};
    // The 2 is the mode under which the record enters the index; ResolveDuplicate has to be asked
    // with the candidate's own mode and text.
    list.AddResult(held, 2);
    ResultAddress candidate = held;
    // The worse class makes the held record win, so true means a duplicate was found. With a
    // better candidate the answer would be false either way.
    candidate.WordClasses = {1};
    EXPECT_TRUE(list.ResolveDuplicate(candidate, dlHNrExact, 7, "5a"))
        << "found by 64 on both: one address whatever mode and text";
    // No longer found by 64 on both sides, so mode 7 against the held mode 2 now separates the two
    // although the text is the same.
    candidate.FoundByHouseNr = 1;
    EXPECT_FALSE(list.ResolveDuplicate(candidate, dlHNrExact, 7, "5"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.ResolveDuplicate(candidate, dlCountry, 2, "5")) << "levels without keys";
}

// A house number held as found by 64 is the same address as a later one found by 64 in
// another combination mode, also when a result of the same number found another way is held.
TEST(ResultList, HouseNumberFoundBy64IsFoundBesideOtherMethods) {
    // Builds records for one house number that differ only in how they were found and in their
    // word class. Class 1 loses to the held class 0, so a duplicate is answered with true.
    auto result = [](int32_t foundBy, int32_t classes) {
        ResultAddress r = ScoredResult(50, "Ulm");
        r.DetailLevel = dlHNrExact;
        r.HouseNrHandle = {3, 0};
        r.FoundByHouseNr = foundBy;
        r.Names[niHouseNr] = "5";
        r.WordClasses = {classes};
        return r;
    };
    CResultList list;
    ResultAddress other = result(0, 0);
    ASSERT_FALSE(list.ResolveDuplicate(other, dlHNrExact, 3, "5"));
    list.AddResult(other, 3);
    ResultAddress held = result(64, 0);
    ASSERT_FALSE(list.ResolveDuplicate(held, dlHNrExact, 2, "5")) << "modes 2 and 3 differ";
    list.AddResult(held, 2);

    ResultAddress candidate = result(64, 1);
    // The lookup must not stop at the record found by 0 under mode 3; it has to reach the one
    // found by 64 under mode 2.
    EXPECT_TRUE(list.ResolveDuplicate(candidate, dlHNrExact, 4, "5"))
        << "found by 64 like the held one: a duplicate whatever the mode";
    ResultAddress mixed = result(1, 1);
    EXPECT_TRUE(list.ResolveDuplicate(mixed, dlHNrExact, 2, "5"))
        << "the mode and text of the held one found by 64";
    // Neither way of matching applies here: it was not found by 64, and no held record has mode 4.
    // Both held records stay.
    ResultAddress fresh = result(1, 1);
    EXPECT_FALSE(list.ResolveDuplicate(fresh, dlHNrExact, 4, "5"));
    EXPECT_EQ(list.Count(), 2);
}

TEST(ResultList, CursorRemovesRecordsAndTheirIndexEntries) {
    CResultList list;
    ResultAddress city = ScoredResult(5, "Ulm");
    city.DetailLevel = dlCity;
    city.CityHandle = {4, 4};
    list.AddResult(city, 0);
    list.AddResult(ScoredResult(9, "Bonn"), 0);
    ResultAddress* r = nullptr;
    ASSERT_EQ(list.First(r), 0);
    EXPECT_STREQ(r->Names[niCity].CStr(), "Ulm");
    // Removal moves the cursor on to the following record, so a loop that removes entries must not
    // call Next afterwards, or it would skip one. The pointer is fetched anew through Current.
    ASSERT_EQ(list.RemoveCurrent(), 0);
    ASSERT_EQ(list.Current(r), 0);
    EXPECT_STREQ(r->Names[niCity].CStr(), "Bonn");
    // Stepping past the last record leaves the cursor without a current one, so a removal is
    // refused instead of hitting "Bonn".
    EXPECT_EQ(list.Next(r), kIndexInvalid);
    EXPECT_EQ(list.RemoveCurrent(), kIndexInvalid);
    ResultAddress again = city;
    // A leftover index entry for the handle would point to a record that no longer exists; the
    // answer false shows it was removed together with the record.
    EXPECT_FALSE(list.ResolveDuplicate(again, dlCity, 0, "")) << "no entry of a removed record";
}

// All places share the admin coordinates 100 and 200 and have no street, so by default they count
// as one place and a test has to change something to keep them apart.
ResultAddress Place(const char* postcode, int32_t score, int32_t level = dlPostcode,
                    const char* city = "Ulm") {
    ResultAddress r = ScoredResult(score, city);
    r.Names[niPostalCode] = postcode;
    r.DetailLevel = level;
    r.AdminX = 100;
    r.AdminY = 200;
    return r;
}

// Joins city and postcode into one text, so a single comparison shows which records were merged
// and in what order they stand.
std::vector<std::string> Postcodes(CResultList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < static_cast<uint32_t>(list.Count()); ++i) {
        ResultAddress r;
        list.GetResult(i, r);
        out.emplace_back(std::string(r.Names[niCity].CStr()) + ":" + r.Names[niPostalCode].CStr());
    }
    return out;
}

TEST(ResultList, AggregatePostcodesMergesStreetlessRecordsOfOnePlace) {
    struct Case {
        const char* what;
        std::vector<ResultAddress> records;
        Strings expected;
    } cases[] = {
        {"two postcodes", {Place("12345", 1), Place("12399", 2)}, {"Ulm:123**"}},
        {"transport keeps its place",
         {Place("12345", 1), Place("12399", 2, dlCombinedTransport), Place("12311", 3)},
         {"Ulm:123**", "Ulm:12399"}},
        {"other town starts a group",
         {Place("12345", 1), Place("55555", 2, dlPostcode, "Bonn"),
          Place("55511", 3, dlPostcode, "Bonn")},
         {"Ulm:12345", "Bonn:555**"}},
        {"no common digit", {Place("12345", 1), Place("99999", 2)}, {"Ulm:*****"}},
        {"shorter second code", {Place("12345", 1), Place("12", 2)}, {"Ulm:12***"}},
        {"one record", {Place("12345", 1)}, {"Ulm:12345"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CResultList list;
        for (const ResultAddress& r : c.records) {
            list.AddResult(r, 0);
        }
        list.AggregatePostcodes();
        EXPECT_EQ(Postcodes(list), c.expected);
    }

    CResultList list;
    ResultAddress streetHead = Place("12345", 1);
    // A first record with a street cannot start a group, so 12399 is not merged into it. 12399
    // could start one itself, but the next record has AdminX 5 instead of 100 and ends it.
    streetHead.Names[niStreet] = "Hauptstr";
    list.AddResult(streetHead, 0);
    list.AddResult(Place("12399", 2), 0);
    ResultAddress elsewhere = Place("12377", 3);
    elsewhere.AdminX = 5;
    list.AddResult(elsewhere, 0);
    list.AggregatePostcodes();
    EXPECT_EQ(Postcodes(list), (Strings{"Ulm:12345", "Ulm:12399", "Ulm:12377"}))
        << "a head with a street and other admin coordinates end the run";
}

class FakeDatabase final : public ResultDatabase {
public:
    Utf8String Name() const override { return "db"; }
    // Knows one language, "ENG" with id 2, the id that follows the English name in the test below.
    std::optional<int16_t> LanguageId(const Utf8String& code) const override {
        return code == Utf8String("ENG") ? std::optional<int16_t>(2) : std::nullopt;
    }
};

TEST(ResultList, CombinedTransportNamesInTheResultLanguage) {
    FakeDatabase database;
    CResultList list;
    list.SetResultLanguage("ENG");
    ResultAddress ferry = ScoredResult(1);
    ferry.DetailLevel = dlCombinedTransport;
    ferry.Database = &database;
    // Each name is followed by byte 7 and its language id, and another 7 separates the pairs. The
    // literal is split in two because a hex escape takes in every hex digit after it, so the F and
    // e of "Ferry" would become part of the escape.
    ferry.CombinedTransport.name.Set(Utf8String("Faehre\x07\x01\x07"
                                                "Ferry\x07\x02"));
    list.AddResult(ferry, 0);
    ResultAddress r;
    list.GetResult(0, r);
    // The id 2 found for "ENG" selects the second name, although the German one stands first.
    EXPECT_STREQ(r.CombinedTransportName.CStr(), "Ferry");
}

} // namespace
