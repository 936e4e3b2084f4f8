#include "kernel/layers/builtin/TownOrdering.h"

#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;

struct Town {
    const char16_t* town;
    const char16_t* district = u"";
    const char16_t* street = u"";
    const char16_t* houseNumber = u"";
    const char16_t* postcode = u"";
};

// The records live in the deque; the list orders pointers to them.
class Results {
public:
    explicit Results(std::initializer_list<Town> towns) {
        for (const Town& t : towns) {
            TownRecord& r = m_records.emplace_back();
            r.m_town.Set(t.town);
            r.m_district.Set(t.district);
            r.m_street.Set(t.street);
            r.m_houseNumber.Set(t.houseNumber);
            r.m_postcode.Set(t.postcode);
            list.push_back(&r);
        }
    }
    // "town/district/street" of each record in list order.
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (const TownRecord* r : list) {
            out.push_back(platform::base::Utf16ToUtf8(std::u16string(r->m_town.View()) + u"/" +
                                                      std::u16string(r->m_district.View()) + u"/" +
                                                      std::u16string(r->m_street.View())));
        }
        return out;
    }
    std::vector<TownRecord*> list;

private:
    std::deque<TownRecord> m_records;
};

using Order = std::vector<std::string>;

TownQueryInput In(const char16_t* town, const char16_t* district = u"",
                  const char16_t* street = u"", const char16_t* postcode = u"") {
    TownQueryInput input;
    input.town = town;
    input.district = district;
    input.street = street;
    input.postcode = postcode;
    return input;
}

TEST(TownOrdering, TownStageMovesTheLongestMatchingPrefixForward) {
    Results r{{u"Aachen"}, {u"Berlin"}, {u"Berlingen"}, {u"Bern"}};
    OrderResults(r.list, In(u"berlin"), false);
    EXPECT_EQ(r.Order(), (Order{"Berlin//", "Berlingen//", "Aachen//", "Bern//"}));

    // "Bernau": no record has it all, "Bern" is the longest prefix that one has.
    Results shorter{{u"Aachen"}, {u"Berlin"}, {u"Bern"}, {u"Zell"}};
    OrderResults(shorter.list, In(u"Bernau"), false);
    EXPECT_EQ(shorter.Order(), (Order{"Bern//", "Aachen//", "Berlin//", "Zell//"}));

    Results none{{u"Aachen"}, {u"Berlin"}};
    OrderResults(none.list, In(u"Xanten"), false);
    EXPECT_EQ(none.Order(), (Order{"Aachen//", "Berlin//"}));
}

TEST(TownOrdering, AnEmptyTownNameMatchesEveryPrefix) {
    Results r{{u""}, {u"Aachen"}, {u"Berlin"}};
    // With a district asked for, the exact town does not move ahead of the empty name.
    OrderResults(r.list, In(u"Berlin", u"Mitte"), false);
    EXPECT_EQ(r.Order(), (Order{"//", "Berlin//", "Aachen//"}));
}

TEST(TownOrdering, ExactTownThenStreetAndHouseNumber) {
    // As the search delivers them: sorted by town, district and street.
    Results r{{u"Berg", u"Ost", u"Main", u"1-9"},
              {u"Berg", u"", u"Main", u"1-9"},
              {u"Berg", u"", u"Main", u"2-8"},
              {u"Berg", u"", u"Side", u"2-8"}};
    TownQueryInput input = In(u"Berg", u"", u"Main");
    input.firstHouseNumber = 4;
    input.lastHouseNumber = 4;
    OrderResults(r.list, input, false);
    // Without a district the town alone (empty district) goes first, then its Main streets,
    // then the even range that holds 4.
    EXPECT_EQ(r.Order(), (Order{"Berg//Main", "Berg//Main", "Berg//Side", "Berg/Ost/Main"}));
    EXPECT_EQ(std::u16string(r.list[0]->m_houseNumber.View()), u"2-8");
}

TEST(TownOrdering, TheTownAloneGoesFirstWhateverTheCaseOfItsUmlauts) {
    // The search delivers "München" however the user wrote it; "MÜNCHEN" names the same town.
    Results r{{u"München", u"Schwabing"}, {u"München", u""}, {u"Münchenbernsdorf", u""}};
    OrderResults(r.list, In(u"MÜNCHEN"), false);
    EXPECT_EQ(r.Order(), (Order{"München//", "München/Schwabing/", "Münchenbernsdorf//"}));
}

TEST(TownOrdering, PostcodeOrderingEndsTheStages) {
    Results r{{u"Berg", u"", u"B", u"", u"200"},
              {u"Berg", u"", u"A", u"", u"100"},
              {u"Berg", u"", u"C", u"", u"100"}};
    TownQueryInput input = In(u"Berg", u"", u"C", u"100");
    OrderResults(r.list, input, true);
    // Sorted by postcode, agreeing postcodes first; the street stage would have put C first.
    EXPECT_EQ(r.Order(), (Order{"Berg//A", "Berg//C", "Berg//B"}));
}

TEST(TownOrdering, HouseNumberParity) {
    struct Case {
        const char16_t* record;
        int32_t first;
        int32_t last;
        bool matches;
    };
    const Case cases[] = {
        {u"1-21", 2, 10, false},  {u"1-21", 3, 11, true}, {u"1-21", 2, 11, true},
        {u"1-21", 4, 4, false},   {u"2-20", 4, 4, true},  {u"12", 12, 12, true},
        {u"12", 10, 14, true},    {u"12", 11, 13, false}, {u"", 1, 1, false},
        {u"1-21", 23, 23, false},
    };
    for (const Case& c : cases) {
        TownRecord record;
        record.m_houseNumber.Set(c.record);
        EXPECT_EQ(HouseNumberMatches(record, c.first, c.last), c.matches)
            << platform::base::Utf16ToUtf8(c.record) << " " << c.first << "-" << c.last;
    }
}

TEST(TownOrdering, EmptyListAndHandleSearch) {
    std::vector<TownRecord*> empty;
    OrderResults(empty, In(u"Berlin", u"Mitte", u"Main", u"10115"), true);
    EXPECT_TRUE(empty.empty());

    std::vector<int64_t> handles = {5, -3, int64_t{1} << 40, 0};
    SortHandles(handles);
    EXPECT_EQ(handles, (std::vector<int64_t>{-3, 0, 5, int64_t{1} << 40}));
    EXPECT_TRUE(ContainsHandle(handles, -3));
    EXPECT_TRUE(ContainsHandle(handles, int64_t{1} << 40));
    EXPECT_FALSE(ContainsHandle(handles, 4));
    EXPECT_FALSE(ContainsHandle(handles, 6));
}

} // namespace
