// Engine results into rows: the conversion of one result and the reductions of a result list,
// over results of a fake engine that answers every key (0 or empty unless set).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/geoquery/ExactMatch.h"
#include "kernel/geoquery/LocatingResultConversion.h"
#include "platform/base/Utf.h"

using namespace geoquery;

namespace {

// Answers the conversion's queries from two maps, so a test can state a result as literals. The
// maps are public because a test may still add a key after the object is built, as the artificial
// town test does with m_longs.
class FakeResult final : public LocatingEngineResult {
public:
    FakeResult() = default;
    FakeResult(std::map<std::string, std::string> texts, std::map<std::string, int32_t> longs)
        : m_texts(std::move(texts)), m_longs(std::move(longs)) {}
    int32_t GetLong(const char* key, int32_t& value) const override {
        // m_failing is a std::string, so the names are compared as text. The check comes before
        // the lookup, so a key fails even when the map holds a value for it, and value is left as
        // it was.
        if (m_failing == key) {
            return -4100;
        }
        const auto it = m_longs.find(key);
        value = it != m_longs.end() ? it->second : 0;
        return 0;
    }
    int32_t GetString(const char* key, std::string& value) const override {
        // Text keys fail by the same rule; the last part of SuggestionsAndEveryResult stops
        // CollectAll this way with "City".
        if (m_failing == key) {
            return -4100;
        }
        const auto it = m_texts.find(key);
        value = it != m_texts.end() ? it->second : std::string();
        return 0;
    }
    std::map<std::string, std::string> m_texts;
    std::map<std::string, int32_t> m_longs;
    // The key whose query returns -4100. While it is empty, its initial state, it matches no named
    // key and the queries succeed.
    std::string m_failing;
};

// A result of town, town part, street and house number at a detail level.
FakeResult Address(const char* town, const char* townPart, const char* street,
                   const char* houseNumber, int32_t level, const char* postcode = "10115") {
    // The detail level is the one number set, so any other number, such as
    // ArtificialTownCharacterization, reads as 0. Two results built without a postcode argument
    // share 10115 and differ just in the parts given.
    return FakeResult({{"City", town},
                       {"City2", townPart},
                       {"Street", street},
                       {"HouseNr", houseNumber},
                       {"PostalCode", postcode},
                       {"Country", "D"}},
                      {{"DetailLevel", level}});
}

// The pointers lead into the caller's vector, so that vector must outlive the list and must not
// grow or be reassigned while the list is in use.
std::vector<const LocatingEngineResult*> List(const std::vector<FakeResult>& results) {
    std::vector<const LocatingEngineResult*> list;
    for (const FakeResult& result : results) {
        list.push_back(&result);
    }
    return list;
}

// The rows as "town|part|street|number".
std::vector<std::string> Texts(const std::vector<CLocatingResultRecord>& rows) {
    // Joining the four fields lets one vector comparison check the count, the order and the texts
    // of the rows. An empty field keeps its separator, so a town alone gives "Berlin|||".
    std::vector<std::string> texts;
    for (const CLocatingResultRecord& row : rows) {
        texts.push_back(platform::base::Utf16ToUtf8(row.m_city.View()) + "|" +
                        platform::base::Utf16ToUtf8(row.m_city2.View()) + "|" +
                        platform::base::Utf16ToUtf8(row.m_street.View()) + "|" +
                        platform::base::Utf16ToUtf8(row.m_houseNr.View()));
    }
    return texts;
}

} // namespace

TEST(LocatingResultConversion, OneResultIntoARow) {
    FakeResult result({{"City", "Berlin"},
                       {"City2", "Mitte"},
                       {"PostalCode", "101*5"},
                       {"Street", "Hauptstraße"},
                       {"HouseNr", "12"},
                       {"Country", "D"}},
                      {{"CoordX", 1340000},
                       {"CoordY", 5250000},
                       {"DetailLevel", 9},
                       {"IDHigh", 2},
                       {"IDLow", -1},
                       {"HouseNr.Side", 1},
                       {"HouseNr.Structure", 2},
                       {"Classification", 7},
                       {"FoundBy.Street", 4},
                       {"Population", 5},
                       {"HouseNr.Characteristics", 9}});
    const ResultCollection collection;
    CLocatingResultRecord row;
    ASSERT_EQ(ConvertResult(collection, row, result), 0);
    EXPECT_EQ(std::u16string(row.m_city.View()), u"Berlin");
    EXPECT_EQ(std::u16string(row.m_postalCode.View()), u"101.5") << "an asterisk becomes a dot";
    EXPECT_EQ(std::u16string(row.m_street.View()), u"Hauptstraße");
    EXPECT_EQ(row.m_x, 1340000) << "no transform: the engine's position";
    EXPECT_EQ(row.m_y, 5250000);
    // The country arrives as the text "D" and is stored as the number 49.
    EXPECT_EQ(row.m_countryCode, 49);
    // The halves join to 0x2FFFFFFFF. IDLow is -1, so widening it with its sign would fill the
    // high half with ones and lose the 2 of IDHigh.
    EXPECT_EQ(row.m_handle, (int64_t{2} << 32) | 0xFFFFFFFF);
    EXPECT_TRUE(row.m_detailLevel9);
    // The parts add up to 0x6021. The row still holds that value when the level loop below reuses
    // it.
    EXPECT_EQ(row.m_searchFlags, 0x6000 | 0x20 | 1) << "side B, structure 2, approximate";
    EXPECT_EQ(row.m_classification, 7);
    EXPECT_EQ(row.m_foundByStreet, 4);
    EXPECT_EQ(row.m_population, 5);
    EXPECT_EQ(row.m_houseNrCharacteristics, 9);

    const struct {
        int32_t level;
        // 0xC000 is 49152, beyond the range of int16_t, so it needs the explicit cast to stand in
        // a braced list and compares as -16384. 0x4001 is 16385 and fits.
        int16_t flags;
    } levels[] = {{3, 0x4001}, {6, 0x4001}, {7, 0x4001}, {8, 0x4000}, {13, int16_t(0xC000)}};
    for (const auto& c : levels) {
        // Just the level is given, so the flags follow from it alone: levels 3, 6 and 7 set the
        // lowest bit, 8 and 13 do not, and 13 also sets the top bit. As the row is reused, the
        // conversion has to overwrite the earlier flags; combining them with the old 0x6021 would
        // fail at level 8.
        FakeResult plain({}, {{"DetailLevel", c.level}});
        ASSERT_EQ(ConvertResult(collection, row, plain), 0);
        EXPECT_EQ(row.m_searchFlags, c.flags) << c.level;
    }

    // Population has a value in the map, but m_failing is asked first. The conversion must hand
    // the engine's code back unchanged.
    result.m_failing = "Population";
    EXPECT_EQ(ConvertResult(collection, row, result), -4100) << "a key the result lacks";
    std::atomic<bool> cancelled{true};
    ResultCollection stopped;
    // The collection holds a pointer to the flag, so the flag has to outlive it.
    stopped.cancelled = &cancelled;
    // The result still fails on Population, so getting -1 and not -4100 shows that the cancel flag
    // is settled before that code can be returned.
    EXPECT_EQ(ConvertResult(stopped, row, result), -1);
}

TEST(LocatingResultConversion, ReductionTables) {
    // Each case goes through ReduceResults with its own flags and house number. Two of them
    // traced: Berlin at levels 5 and 3 followed by Potsdam at 3 leaves the level 3 Berlin and
    // Potsdam; the numbers 8, 14-30 and 12 against the range 10-20 leave the single row 12.
    const struct {
        const char* name;
        std::vector<FakeResult> results;
        // With 0, equal results, runs of equal towns and the house number range are still reduced.
        // The two flags used in the table ask for best match and distinct streets on top.
        int32_t flags;
        std::u16string houseNumber;
        std::vector<std::string> rows;
        std::vector<int32_t> levels = {}; // of the rows, when the case names them
    } cases[] = {
        {"two equal results give one row",
         {Address("Berlin", "", "Hauptstraße", "12", 10),
          Address("Berlin", "", "Hauptstraße", "12", 10)},
         0,
         u"",
         {"Berlin||Hauptstraße|12"}},
        {"a run of equal towns keeps its town-level member without street",
         {Address("Berlin", "", "", "", 5), Address("Berlin", "", "", "", 3),
          Address("Potsdam", "", "", "", 3)},
         0,
         u"",
         {"Berlin|||", "Potsdam|||"},
         {3, 3}},
        {"best match: the town without town part",
         {Address("Berlin", "", "", "", 3), Address("Berlin", "Mitte", "", "", 4)},
         kSearchFlagBestMatch,
         u"",
         {"Berlin|||"}},
        {"best match: a second town without town part keeps all",
         {Address("Berlin", "", "", "", 3), Address("Berlin", "Mitte", "", "", 4),
          Address("Berlin", "", "", "", 5, "10117")},
         kSearchFlagBestMatch,
         u"",
         {"Berlin|||", "Berlin|Mitte||", "Berlin|||"}},
        {"range 10-20 keeps the nearest number in range",
         {Address("Berlin", "", "Hauptstraße", "8", 10),
          Address("Berlin", "", "Hauptstraße", "14-30", 7),
          Address("Berlin", "", "Hauptstraße", "12", 10)},
         0,
         u"10-20",
         {"Berlin||Hauptstraße|12"}},
        {"distinct streets: one row without number",
         {Address("Berlin", "", "Hauptstraße", "12", 10),
          Address("Berlin", "", "Hauptstraße", "14", 10)},
         kSearchFlagDistinctStreets,
         u"",
         {"Berlin||Hauptstraße|"}},
        {"distinct streets: a result without postcode, town, town part and street",
         {Address("", "", "", "", 1, ""), Address("Berlin", "", "Hauptstraße", "12", 10)},
         kSearchFlagDistinctStreets,
         u"",
         {"Berlin||Hauptstraße|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultCollection collection;
        collection.flags = c.flags;
        collection.houseNumber = c.houseNumber;
        std::vector<CLocatingResultRecord> rows;
        std::vector<CLocatingResultRecord> preferred;
        ASSERT_EQ(ReduceResults(collection, List(c.results), rows, preferred), 0);
        EXPECT_EQ(Texts(rows), c.rows);
        // The texts cannot tell which of two equal towns was kept, since both print as
        // "Berlin|||". The levels can: a 3 in first place means the second result won over the
        // level 5 one.
        if (!c.levels.empty()) {
            std::vector<int32_t> levels;
            for (const CLocatingResultRecord& row : rows) {
                levels.push_back(row.m_detailLevel);
            }
            EXPECT_EQ(levels, c.levels);
        }
        // The cases leave collection.sent as constructed, and no row may then count as preferred.
        // ExactMatchesAreKeptApart fills it and expects one.
        EXPECT_TRUE(preferred.empty());
    }
}

TEST(LocatingResultConversion, AnArtificialTownIsNeverARow) {
    // The characterization removes a town result at levels 3 and 4 but not at 5. Kleinstadt at
    // level 3 leaves Berlin alone, one row; at level 5 both stay, two rows.
    for (const int32_t level : {3, 4, 5}) {
        FakeResult town = Address("Kleinstadt", "", "", "", level);
        // This has to come before results is built, because the braced list copies the town and a
        // later change would not reach the copy.
        town.m_longs["ArtificialTownCharacterization"] = 1;
        const std::vector<FakeResult> results{town, Address("Berlin", "", "", "", 3)};
        std::vector<CLocatingResultRecord> rows;
        std::vector<CLocatingResultRecord> preferred;
        ASSERT_EQ(ReduceResults({}, List(results), rows, preferred), 0);
        EXPECT_EQ(rows.size(), level == 5 ? 2u : 1u) << level;
    }
}

TEST(LocatingResultConversion, ExactMatchesAreKeptApart) {
    ResultCollection collection;
    // The order is country, state, postcode, town, town part, street, house number, as the
    // ExactMatch cases show. The request texts are upper-cased while the results are in mixed
    // case, and they still match.
    collection.sent = {u"", u"", u"10115", u"BERLIN", u"MITTE", u"", u""};
    const std::vector<FakeResult> results{Address("Berlin", "Mitte", "", "", 4),
                                          Address("Berlin", "Wedding", "", "", 4),
                                          Address("Berlin", "", "", "", 3)};
    std::vector<CLocatingResultRecord> rows;
    std::vector<CLocatingResultRecord> preferred;
    ASSERT_EQ(ReduceResults(collection, List(results), rows, preferred), 0);
    // All three results stay here, so a preferred row is listed in addition to the rows and not
    // taken out of them. Wedding is another town part and the last result has none, which leaves
    // Mitte as the one exact match.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(Texts(preferred), (std::vector<std::string>{"Berlin|Mitte||"}));
}

TEST(LocatingResultConversion, SuggestionsAndEveryResult) {
    const std::vector<FakeResult> results{FakeResult({{"Address", "Berlin, Hauptstraße"}}, {}),
                                          FakeResult({{"Address", std::string(50, 'x')}}, {})};
    std::vector<CLocatingResultRecord> rows;
    // The text under the key Address goes whole into m_city. It is not split at the comma, so the
    // street stays empty.
    EXPECT_EQ(CollectSuggestions(List(results), rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::u16string(rows[0].m_city.View()), u"Berlin, Hauptstraße");
    // Of 50 characters 40 are kept and the call still returns 0: a text that is too long is cut
    // without an error.
    EXPECT_EQ(rows[1].m_city.View().size(), 40u);
    EXPECT_TRUE(rows[0].m_street.View().empty());

    std::vector<FakeResult> equal{Address("Berlin", "", "", "", 3),
                                  Address("Berlin", "", "", "", 3)};
    // Emptied first, so that the count of 2 can come from nothing but this call.
    rows.clear();
    EXPECT_EQ(CollectAll({}, List(equal), rows), 0);
    EXPECT_EQ(rows.size(), 2u) << "every result, equal ones too";
    equal[1].m_failing = "City";
    rows.clear();
    EXPECT_EQ(CollectAll({}, List(equal), rows), -4100);
    // The first result was converted before the second one failed, and its row stays. A caller
    // that gets an error code must not take the rows for a full list.
    EXPECT_EQ(rows.size(), 1u);
}

TEST(ExactMatch, RequestAgainstCandidate) {
    // The order is country code, postcode, town, town part, street, house number.
    const CandidateAddress berlin{49, u"10115", u"Berlin", u"", u"Hauptstraße", u"12a"};
    const CandidateAddress mitte{49, u"10115", u"Berlin", u"Mitte", u"", u""};
    const struct {
        const char* name;
        // An empty text sets no condition of its own, so a request of seven empty texts matches
        // berlin; yet a candidate without a town is refused even then. A state goes before the
        // country: "F" with the state "D" matches country code 49, "F" alone does not.
        SentAddress request;
        CandidateAddress candidate;
        bool streetMode;
        bool exact;
    } cases[] = {
        {"a town that begins the candidate's",
         {u"", u"", u"", u"ber", u"", u"", u""},
         berlin,
         false,
         true},
        {"no town stands for the candidate's",
         {u"", u"", u"", u"", u"MITTE", u"", u""},
         mitte,
         false,
         true},
        {"nothing but the candidate's town",
         {u"", u"", u"", u"", u"", u"", u""},
         berlin,
         false,
         true},
        {"a candidate without town",
         {u"", u"", u"", u"", u"", u"", u""},
         {49, u"10115", u"", u"", u"", u""},
         false,
         false},
        {"another town", {u"", u"", u"", u"Potsdam", u"", u"", u""}, berlin, false, false},
        {"the country text", {u"D", u"", u"", u"BERLIN", u"", u"", u""}, berlin, false, true},
        {"another country", {u"F", u"", u"", u"BERLIN", u"", u"", u""}, berlin, false, false},
        {"the state stands for the country",
         {u"F", u"D", u"", u"BERLIN", u"", u"", u""},
         berlin,
         false,
         true},
        {"street and house number",
         {u"", u"", u"10115", u"", u"", u"HAUPTSTRASSE 12A", u""},
         berlin,
         false,
         false},
        {"street with its upper-cased number",
         {u"", u"", u"10115", u"", u"", u"HAUPTSTRAßE 12A", u""},
         berlin,
         false,
         true},
        {"a house number upper-cased", {u"", u"", u"", u"", u"", u"", u"12A"}, berlin, false, true},
        {"another postcode", {u"", u"", u"10117", u"", u"", u"", u""}, berlin, false, false},
        {"a town part beside no candidate part",
         {u"", u"", u"", u"BERLIN", u"MITTE", u"", u""},
         berlin,
         false,
         false},
        {"town joined with the candidate's part",
         {u"", u"", u"", u"BERLIN MITTE", u"", u"", u""},
         mitte,
         false,
         true},
        {"the town alone in street mode",
         {u"", u"", u"", u"BERLIN", u"", u"", u""},
         mitte,
         true,
         true},
        {"umlauts upper-cased",
         {u"", u"", u"", u"MÜNCHEN", u"", u"", u""},
         {49, u"80331", u"München", u"", u"", u""},
         false,
         true},
    };
    for (const auto& c : cases) {
        // Letter case is ignored and the beginning of a town is enough: "ber" matches "Berlin".
        // Upper-casing keeps ß as one letter, so "HAUPTSTRAßE 12A" matches "Hauptstraße" with
        // "12a" and "HAUPTSTRASSE 12A" does not. A town part must be met by the candidate's own
        // part, be it sent separately or joined to the town as in "BERLIN MITTE".
        EXPECT_EQ(IsExactMatch(c.request, c.candidate, 0, c.streetMode), c.exact) << c.name;
    }
}
