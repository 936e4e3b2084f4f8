/*
 * Runs the completion filters over small hand-built results and checks which entries stay in a
 * list and which fields of an entry get filled in. The list filters go through RunFilter, which
 * hands over settings and input before the run. The scoring, coordinate and field filters are
 * driven on single entries through Collect or Judge, so no list influences their outcome. Entries
 * come from one helper that sets score, level, city and postcode, and the typed text reaches the
 * filters as the word list of a SearchInput.
 */
#include "kernel/locating/search/ResultCompletionFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"

namespace {

// The input's word list as the single-field analysis leaves it.
void Type(SearchInput& input, const char* text, AddressFieldSet fields) {
    input.Words.SplitInto(Utf8String::FromUtf8(text), fields);
}

// Walks the list with its own cursor, in list order. The loop ends at the first code other than 0,
// so an empty list, where First returns an error code, gives an empty vector.
std::vector<std::string> PostcodesOf(CResultList& list) {
    std::vector<std::string> out;
    ResultAddress* entry = nullptr;
    for (int32_t code = list.First(entry); code == 0; code = list.Next(entry)) {
        out.emplace_back(entry->Names[niPostalCode].CStr());
    }
    return out;
}

// Stores the city as the matched name too and gives that name language 0 in place of the default
// 57 of a fresh ResultAddress. Without a postcode argument the entry holds an empty postcode.
ResultAddress Entry(int32_t score, int32_t level, const char* city, const char* postcode = "") {
    ResultAddress r = ScoredResult(score, city);
    r.DetailLevel = level;
    r.MatchedNames[niCity] = Utf8String::FromUtf8(city);
    r.MatchedNameLanguages[0] = 0;
    r.Names[niPostalCode] = postcode;
    return r;
}

// Settings and input are passed by address ahead of Reset and Apply, so both have to live through
// the whole run. Because each run starts with Reset, one filter object can serve several lists in
// turn, as the postcode test does.
void RunFilter(ResultListFilter& filter, CResultList& list, SearchInput& input,
               const CResultProcessingSettings& settings) {
    filter.SetSettings(&settings);
    filter.SetInput(&input);
    filter.Reset();
    filter.Apply(list);
    filter.Finish();
}

// Answers just what the field completion test needs: no language code is known, and street 7 is
// the one street with house numbers.
class NumberedStreets final : public ResultDatabase {
public:
    Utf8String Name() const override { return "db"; }
    std::optional<int16_t> LanguageId(const Utf8String& /*code*/) const override {
        return std::nullopt;
    }
    bool StreetHasHouseNumbers(int32_t street) const override { return street == 7; }
};

} // namespace

TEST(ExactPostcodeFilter, KeepsTheEntriesWithTheTypedPostcode) {
    CPreprocessor preprocessor;
    ExactPostcodeFilter filter(&preprocessor);
    CResultProcessingSettings settings;
    settings.PostcodeExact = true;
    SearchInput input;
    // The blank in the typed text must not count, since the entry it has to match stores its
    // postcode as "10115".
    Type(input, "101 15", AddressFieldSet::P());
    {
        CResultList list;
        list.AddResult(Entry(10, dlPostcode, "Berlin", "10116"), 0);
        list.AddResult(Entry(20, dlPostcode, "Berlin", "10115"), 0);
        RunFilter(filter, list, input, settings);
        EXPECT_EQ(PostcodesOf(list), (std::vector<std::string>{"10115"}));
    }
    {
        CResultList list;
        list.AddResult(Entry(10, dlPostcode, "Berlin", "10116"), 0);
        list.AddResult(Entry(20, dlPostcode, "Berlin", "10117"), 0);
        RunFilter(filter, list, input, settings);
        EXPECT_EQ(list.Count(), 2) << "no entry carries the typed postcode";
    }
    {
        // Without a typed postcode a result without postcode carries no "exact" postcode.
        SearchInput town;
        Type(town, "Berlin", AddressFieldSet::T());
        CResultList list;
        list.AddResult(Entry(10, dlCity, "Berlin"), 0);
        list.AddResult(Entry(20, dlPostcode, "Berlin", "10117"), 0);
        RunFilter(filter, list, town, settings);
        EXPECT_EQ(PostcodesOf(list), (std::vector<std::string>{"", "10117"}));
    }
}

TEST(FirstWordFilter, PrefersTownsWhoseNameBeginsWithATypedWord) {
    CPreprocessor preprocessor;
    FirstWordFilter filter(&preprocessor);
    CResultProcessingSettings settings;
    settings.PreferFirstWordMatches = true;
    SearchInput input;
    Type(input, "Wald", AddressFieldSet::T());
    CResultList list;
    // The typed word opens the first name, so that entry stays. In the second it stands last, so
    // the entry goes. "Ober Wald" does not begin with it either, but its level is dlPostcode and
    // it stays.
    list.AddResult(Entry(10, dlCity, "Wald Michelbach"), 0);
    list.AddResult(Entry(20, dlCity, "Michelbach Wald"), 0);
    list.AddResult(Entry(30, dlPostcode, "Ober Wald", "64689"), 0);
    RunFilter(filter, list, input, settings);
    EXPECT_EQ(Cities(list), (std::vector<std::string>{"Wald Michelbach", "Ober Wald"}))
        << "the postcode result is not judged";
}

TEST(ClassificationScoreFilter, ScoresTheClassificationsWithAFirstWordBonus) {
    CPreprocessor preprocessor;
    ClassificationScoreFilter filter(&preprocessor);
    SearchInput input;
    Type(input, "Berlin", AddressFieldSet::T());
    struct Case {
        int32_t postcode, town, street;
        const char* city;
        int32_t score;
    };
    // Rows one and two share the classifications 5, 7 and 2, so the step from 80 to 81 is the
    // bonus for a name beginning with the typed "Berlin". The last row also begins with it and
    // still ends at exactly 100.
    const Case cases[] = {
        {5, 7, 2, "Potsdam", 80},
        {5, 7, 2, "Berlin Mitte", 81},
        {2, 2, 2, "Potsdam", 0},
        {7, 7, 7, "Berlin", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.city);
        // The entry starts with score 0, so the total checked below comes from Collect alone.
        ResultAddress entry = Entry(0, dlStreet, c.city);
        entry.PostalCodeClassification = c.postcode;
        entry.TownClassification = c.town;
        entry.StreetClassification = c.street;
        filter.SetInput(&input);
        filter.Collect(entry);
        EXPECT_EQ(entry.TotalScore, c.score);
    }
}

// The names of an entry are read with the preprocessing data of the database it came from:
// there the German "ü" of a German town name reads as the "ue" typed for it. Without a database
// nothing is transliterated, so no name begins with the typed word.
TEST(FirstWordFilter, ReadsAnEntrysNamesWithItsDatabasesSpecialCharacters) {
    const std::optional<int16_t> german =
        SharedSampleIndex().database->Languages().LanguageId(Utf8String("GER"));
    // Stops the test here if the sample index has no German, because the lambda below dereferences
    // the optional.
    ASSERT_TRUE(german.has_value());
    const AddressResultDatabase source(SharedSampleIndex().database.get());
    CPreprocessor preprocessor;
    SearchInput input;
    Type(input, "Muenchen", AddressFieldSet::T());
    // The name is set after Entry so that Names and MatchedNames hold the same converted UTF-8
    // text, and the matched name is marked as German. Both the language and the database are
    // needed for "ü" to be read as "ue".
    const auto make = [&](int32_t score, const char* city, const ResultDatabase* database) {
        ResultAddress entry = Entry(score, dlCity, "");
        entry.Names[niCity] = entry.MatchedNames[niCity] = Utf8String::FromUtf8(city);
        entry.MatchedNameLanguages[0] = *german;
        entry.Database = database;
        return entry;
    };
    const struct {
        const ResultDatabase* database;
        std::vector<std::string> kept;
        // With the database "München Nord" begins with "Muenchen", so "Nord München" is dropped
        // and the score rises from 80 to 81. With a null database neither name matches, so both
        // entries stay and the score remains 80.
        int32_t bonusScore;
    } cases[] = {{&source, {"München Nord"}, 81}, {nullptr, {"München Nord", "Nord München"}, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database != nullptr ? "with its database" : "without");
        FirstWordFilter filter(&preprocessor);
        CResultProcessingSettings settings;
        settings.PreferFirstWordMatches = true;
        CResultList list;
        list.AddResult(make(10, "München Nord", c.database), 0);
        list.AddResult(make(20, "Nord München", c.database), 0);
        RunFilter(filter, list, input, settings);
        EXPECT_EQ(Cities(list), c.kept);

        ClassificationScoreFilter score(&preprocessor);
        ResultAddress entry = make(0, "München", c.database);
        entry.PostalCodeClassification = 5;
        entry.TownClassification = 7;
        entry.StreetClassification = 2;
        score.SetInput(&input);
        score.Collect(entry);
        EXPECT_EQ(entry.TotalScore, c.bonusScore) << "the first-word bonus";
        // The preprocessor is shared by both cases. If the entry's database stayed set in it after
        // the first case, the second would still read "ü" as "ue" and its expectations would fail.
        EXPECT_EQ(preprocessor.GetDictionaryDb(), nullptr) << "the filter's own data is kept";
    }
}

TEST(CoordinateOutputFilter, ConvertsEveryPointThatHasOne) {
    // The grid of scale 10 over spherical Mercator, in degrees times 100000.
    const auto longitude = [](double v) {
        // Works backwards from grid units to metres and then to an angle. The offset 20015087 is
        // pi times the radius 6371000, rounded, and puts zero in the middle of the range. For
        // 4300000 this leaves about 665948 metres, or 5.989 degrees, which gives 598901.
        const double w = v * 10 * 0.4809543 - 20015087;
        return std::lround(w / 6371000.0 * 180.0 / M_PI * 100000.0);
    };
    const auto latitude = [](double v) {
        const double w = v * 10 * 0.4809543 - 20015087;
        return std::lround((2 * std::atan(std::exp(w / 6371000.0)) - M_PI / 2) * 180.0 / M_PI *
                           100000.0);
    };
    CoordinateOutputFilter filter;
    ResultAddress entry;
    // Only the Coord pair carries the extra factor 256, which the filter has to take out; the
    // Street pair is in plain grid units. The larger product, 1280000000, still fits a signed
    // 32-bit integer.
    entry.CoordX = 4300000 * 256;
    entry.CoordY = 5000000 * 256;
    entry.StreetX = 4300100;
    entry.StreetY = 5000100;
    // One half of the pair is missing while the other looks valid, so converting each value
    // separately would change AdminY.
    entry.AdminX = -1;
    entry.AdminY = 5000000;
    filter.Collect(entry);
    // The tolerance of 1 allows for a different rounding of the last digit, a hundred-thousandth
    // of a degree.
    EXPECT_NEAR(entry.CoordX, longitude(4300000), 1);
    EXPECT_NEAR(entry.CoordY, latitude(5000000), 1);
    EXPECT_NEAR(entry.StreetX, longitude(4300100), 1);
    EXPECT_NEAR(entry.StreetY, latitude(5000100), 1);
    EXPECT_EQ(entry.AdminX, -1) << "a pair with -1 stays";
    EXPECT_EQ(entry.AdminY, 5000000);

    ResultAddress unplaced;
    unplaced.StreetX = -1;
    unplaced.StreetY = 700;
    filter.Collect(unplaced);
    EXPECT_EQ(unplaced.CoordX, -1) << "a result without a position keeps none";
    EXPECT_EQ(unplaced.CoordY, -1);
    EXPECT_EQ(unplaced.StreetY, 700);
}

TEST(FieldCompletionFilter, MatchingDigitsAndTheHouseNumberDirectory) {
    FieldCompletionFilter filter;
    SearchInput input;
    Type(input, "101 1X", AddressFieldSet::P());
    filter.SetInput(&input);
    NumberedStreets database;
    struct Case {
        int32_t level;
        const char* postcode;
        int32_t street;
        int32_t digits;
        int32_t mode;
    };
    // Digits count the leading characters shared with the typed "101 1X", skipping blanks and
    // ignoring case: "10115" shares 4, "1 0 1 1 x" all 5, and "20115" none, as its first digit
    // differs. The mode is 0 for postcode and city levels and 1 for street 3, which has no house
    // numbers. It is 2 for street 7 and also for dlHNrLink, even on street 3.
    const Case cases[] = {
        {dlPostcode, "10115", 0, 4, 0}, {dlStreet, "1 0 1 1 x", 3, 5, 1}, {dlStreet, "", 7, 0, 2},
        {dlHNrLink, "20115", 3, 0, 2},  {dlCity, "101", 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postcode);
        ResultAddress entry = Entry(0, c.level, "Berlin", c.postcode);
        entry.StreetIndexHandle = c.street;
        entry.Database = &database;
        // Judge does its work by writing to the entry; the 0 it returns shows that no case asks
        // for removal.
        EXPECT_EQ(filter.Judge(entry), 0);
        EXPECT_EQ(entry.MatchingPostalCodeDigits, c.digits);
        EXPECT_EQ(entry.HouseNrMode, c.mode);
    }
}
