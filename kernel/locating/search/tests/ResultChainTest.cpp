#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/coord/GeoLib.h"
#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/search/AddToResultListTask.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/CrossingSearchTask.h"
#include "kernel/locating/search/ResultListChain.h"
#include "kernel/locating/search/StreetPointFilters.h"
#include "kernel/locating/search/tests/ResultChainSupport.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"

using namespace resultfields;

namespace {

class SampleResultDatabase final : public ResultDatabase {
public:
    Utf8String Name() const override { return "deu"; }
    std::optional<int16_t> LanguageId(const Utf8String& /*code*/) const override {
        return std::nullopt;
    }
};

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}

// An index hit of the sample index found by a direct search of its name.
IndexHit HitOf(const addressindex::IndexedName* name, int32_t fieldType) {
    IndexHit hit;
    EXPECT_NE(name, nullptr);
    if (name != nullptr) {
        hit.SetSource(fieldType, name->handleId, 48);
    }
    hit.Match.Score = 100;
    hit.Match.Exact = 1;
    hit.Match.Matched = 1;
    hit.Match.FoundBy = 1;
    return hit;
}

// The weights of a street search's rating, the results in the map's first language (German).
CSearchSettings StreetChainSettings() {
    CSearchSettings settings;
    settings.FieldWeights[0] = 30;
    settings.FieldWeights[3] = 50;
    settings.FieldWeights[4] = 20;
    settings.MinFieldScore = 70;
    settings.PenaltyMaxDynamic = 50;
    settings.ResultLanguage = 0;
    return settings;
}

} // namespace

TEST(ResultChain, BerlinHauptstrasseTwelveEndsAsOneResultOnTheStreet) {
    SampleIndex& sample = SharedSampleIndex();
    CPreprocessor& preprocessor = sample.database->Preprocessor();
    AddressInputObject object;
    object.SetString("City", U("Berlin"));
    object.SetString("Street", U("Hauptstraße"));
    object.SetString("HouseNr", U("12"));
    SearchInput input;
    ASSERT_EQ(input.TransferInput(inputmode::kFields, object, preprocessor, {}), 0);

    // The hits the town, street and house-number searches leave for Berlin, Hauptstraße and
    // the range 2-48 that holds 12.
    const addressindex::IndexedName* range = nullptr;
    for (const auto& name : sample.names) {
        if (name.relation == "Street.HNr.SN" && name.firstNumber == "2" &&
            name.mapName == "Hauptstraße") {
            range = &name;
        }
    }
    IndexHit city = HitOf(sample.Find("Region.City.SN", "Berlin"), 4);
    IndexHit street = HitOf(sample.Find("City.Street.SN", "Hauptstraße"), 32);
    IndexHit houseNumber = HitOf(range, 64);
    // The region search's hit on Germany: the country records come first in the Region level.
    IndexHit country;
    country.SetSource(2, 1, 48);

    CSearchSettings settings = StreetChainSettings();
    settings.CountryCodeType = 0; // the country's name
    SampleResultDatabase resultDatabase;
    CResultList list;
    ResultChain chain;
    chain.database = sample.database.get();
    chain.settings = &settings;
    chain.input = &input;
    chain.list = &list;
    chain.resultDatabase = &resultDatabase;
    chain.houseNumber = U("12");
    chain.hits.Country = &country;
    chain.hits.City = &city;
    chain.hits.Street = &street;
    chain.hits.HouseNr = &houseNumber;

    EXPECT_EQ(chain.Run(), 1);
    EXPECT_EQ(chain.getData, 0);
    EXPECT_EQ(chain.rate, 0);
    EXPECT_EQ(chain.add, 0);
    ASSERT_EQ(list.Count(), 1);
    ResultAddress* result = nullptr;
    ASSERT_EQ(list.First(result), 0);
    EXPECT_EQ(CityName(*result), U("Berlin"));
    EXPECT_EQ(StreetName(*result), U("Hauptstraße"));
    // The state above Berlin's district region, by its code (the settings' code type 3).
    EXPECT_STREQ(StateName(*result).CStr(), "BE");
    EXPECT_EQ(result->DetailLevel, dlHNrLink);
    EXPECT_EQ(result->FoundByCity, 32) << "the town of the street's line";
    EXPECT_EQ(result->CountryName, U("Germany"));
    // Without country words in the input, the result's are the country's name and codes.
    EXPECT_STREQ(CountryWords(*result).CStr(), "Germany DE DEU D 49");
    EXPECT_EQ(result->FoundByStreet, 1);
    EXPECT_FALSE(result->CityHandle.IsNone());
    EXPECT_FALSE(result->StreetHandle.IsNone());
    EXPECT_FALSE(result->HouseNrHandle.IsNone());
    EXPECT_EQ(result->TotalScore, 100);
    EXPECT_EQ(result->SortKey, 100);
    EXPECT_EQ(result->Database, &resultDatabase);

    // The street point is the first point of a Hauptstraße line, the result's position the
    // entry point of the line that carries 12 (map units times 256).
    std::set<std::pair<int32_t, int32_t>> firstPoints;
    std::set<std::pair<int32_t, int32_t>> entryPoints;
    LineRecordCursor line(nullptr);
    for (int32_t code = sample.database->Street().Reader().First(line); code == 0;
         code = sample.database->Street().Reader().Next(line)) {
        Utf8String name;
        if (line.GetName(0, name, nullptr) == 0 && name == U("Hauptstraße")) {
            firstPoints.insert({line.GetFirstPositionX(), line.GetFirstPositionY()});
            entryPoints.insert({line.GetEntryPositionX() * 256, line.GetEntryPositionY() * 256});
        }
    }
    EXPECT_EQ(firstPoints.count({result->StreetX, result->StreetY}), 1u);
    EXPECT_EQ(entryPoints.count({result->CoordX, result->CoordY}), 1u);

    // The filter chain leaves it classified as the one exact result, its position in degrees.
    const int32_t mapX = result->CoordX / 256;
    CResultProcessingSettings processing;
    processing.MinFieldScore = 70;
    ResultListChain filters(&preprocessor);
    filters.Run(&input, list, processing);
    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(list.First(result), 0);
    EXPECT_EQ(result->TownClassification, 7);
    EXPECT_EQ(result->StreetClassification, 7);
    EXPECT_EQ(result->HouseNrClassification, 7);
    EXPECT_EQ(result->PostalCodeClassification, 2) << "no postcode typed";
    EXPECT_EQ(result->Classification, 7);
    EXPECT_EQ(result->AddressClassification, 5);
    EXPECT_EQ(result->TotalScore, 100);
    EXPECT_EQ(result->HouseNrMode, 2);
    double x = 0;
    double y = 0;
    int32_t scale = 10;
    GeoLib::Convert(GeoLib::ckGRID, GeoLib::ckGEODECIMAL, mapX, 0, &x, &y, &scale, nullptr);
    EXPECT_NEAR(result->CoordX, x, 1);

    // The state and the city's second postcode are read once for the tasks that share the
    // factory's cache: another candidate on the same records reads them from there, one with
    // another code type reads its own, as a task with a cache of its own would.
    const auto stateOf = [&](ResultChain& run) {
        CResultList out;
        run.list = &out;
        EXPECT_EQ(run.Run(), 1);
        ResultAddress* first = nullptr;
        EXPECT_EQ(out.First(first), 0);
        run.list = &list;
        return first != nullptr ? std::make_pair(std::string(StateName(*first).CStr()),
                                                 std::string(first->FallbackPostcode.CStr()))
                                : std::make_pair(std::string("none"), std::string());
    };
    const auto read = stateOf(chain);
    EXPECT_EQ(read.first, "BE");
    const size_t states = chain.cache.states.size();
    const size_t postcodes = chain.cache.fallbackPostcodes.size();
    EXPECT_GT(states, 0u);
    EXPECT_GT(postcodes, 0u);
    EXPECT_EQ(stateOf(chain), read);
    EXPECT_EQ(chain.cache.states.size(), states);
    EXPECT_EQ(chain.cache.fallbackPostcodes.size(), postcodes);
    settings.RegionCodeType = 0; // the state's plain name
    ResultChain own = chain;
    own.cache.Clear();
    const auto named = stateOf(own);
    EXPECT_NE(named.first, "BE");
    EXPECT_EQ(named.second, read.second);
    EXPECT_EQ(stateOf(chain), named);
    EXPECT_GT(chain.cache.states.size(), states);
}

// The GetData tasks of every database of a list share the factory's cache: two data sets with
// a town record under the same handle each name the town from their own record.
TEST(ResultChain, TwoDatabasesWithATownUnderOneHandleEachNameTheirOwnTown) {
    std::string sketch = mapfixture::SampleMapSketch();
    // Berlin renamed, same length, so that every record keeps its place and handle.
    for (const std::string from : {"town=Berlin ", "\"Berlin\" country=49"}) {
        std::string to = from;
        to.replace(to.find("Berlin"), 6, "Berlyn");
        for (size_t at = sketch.find(from); at != std::string::npos; at = sketch.find(from, at)) {
            sketch.replace(at, from.size(), to);
        }
    }
    SampleIndex renamed(true, sketch);
    SampleResultDatabase resultDatabase;
    CSearchSettings settings = StreetChainSettings();
    CityNamesCache shared;
    std::vector<std::pair<std::string, ObjectHandle>> towns;
    for (const auto& [sample, town] :
         {std::pair<SampleIndex*, const char*>{&SharedSampleIndex(), "Berlin"},
          {&renamed, "Berlyn"}}) {
        CPreprocessor& preprocessor = sample->database->Preprocessor();
        AddressInputObject object;
        object.SetString("City", U(town));
        object.SetString("Street", U("Hauptstraße"));
        SearchInput input;
        ASSERT_EQ(input.TransferInput(inputmode::kFields, object, preprocessor, {}), 0);
        IndexHit city = HitOf(sample->Find("Region.City.SN", town), 4);
        IndexHit street = HitOf(sample->Find("City.Street.SN", "Hauptstraße"), 32);
        IndexHit country;
        country.SetSource(2, 1, 48);
        CResultList list;
        ResultChain chain;
        chain.database = sample->database.get();
        chain.settings = &settings;
        chain.input = &input;
        chain.list = &list;
        chain.resultDatabase = &resultDatabase;
        chain.hits.Country = &country;
        chain.hits.City = &city;
        chain.hits.Street = &street;
        chain.cache = std::move(shared);
        EXPECT_GT(chain.Run(), 0) << town;
        shared = std::move(chain.cache);
        ResultAddress* result = nullptr;
        for (int32_t code = list.First(result); code == 0; code = list.Next(result)) {
            towns.emplace_back(CityName(*result).CStr(), result->CityHandle);
        }
    }
    // Each result of Berlin's Hauptstraße, then each of Berlyn's, on the one town record.
    ASSERT_EQ(towns.size() % 2, 0u);
    ASSERT_FALSE(towns.empty());
    for (size_t i = 0; i < towns.size(); ++i) {
        EXPECT_EQ(towns[i].first, i < towns.size() / 2 ? "Berlin" : "Berlyn") << i;
        EXPECT_EQ(towns[i].second.low, towns[0].second.low) << i;
        EXPECT_EQ(towns[i].second.high, towns[0].second.high) << i;
    }
}

TEST(ResultChain, ACrossingOfTwoStreetsOfTheSampleMapIsACrossingRecordNamedBFirst) {
    SampleIndex& sample = SharedSampleIndex();
    CSearchSettings settings;
    settings.ResultLanguage = 0;
    IndexHit street = HitOf(sample.Find("City.Street.SN", "Hauptstraße"), 32);
    street.Language = 0;
    IndexHitSet candidates;
    candidates.Insert(HitOf(sample.Find("City.Street.SN", "Friedrichstraße"), 32));
    CrossingSearchTask search;
    search.SetDatabase(sample.database.get());
    search.SetSettings(&settings);
    search.Result().Street = &street;
    search.Result().CrossingStreetSet = &candidates;
    ASSERT_EQ(search.Execute(), 0);
    ASSERT_GT(search.Crossings().GetCount(), 0);

    const auto nameOf = [&sample](uint64_t handle) {
        LineRecordCursor line(&sample.database->Source());
        Utf8String name;
        if (line.MoveToRecord(static_cast<uint32_t>(handle), static_cast<uint32_t>(handle >> 32)) !=
                0 ||
            line.GetName(0, name, nullptr) != 0) {
            return Utf8String();
        }
        return name;
    };
    for (CrossingKey crossing : search.Crossings().Crossings()) {
        SCOPED_TRACE(testing::Message() << crossing.First << "/" << crossing.Second);
        // Every key is a crossing record of the map's crossing file where the two streets meet.
        CrossingCursor cursor(&sample.database->Source());
        ASSERT_EQ(cursor.MoveToRecord(static_cast<uint32_t>(crossing.First), crossing.Second), 0);
        uint64_t first = 0;
        uint64_t second = 0;
        ASSERT_EQ(cursor.GetLine1(first), 0);
        ASSERT_EQ(cursor.GetLine2(second), 0);
        const std::set<Utf8String> streets{nameOf(first), nameOf(second)};
        EXPECT_EQ(streets, (std::set<Utf8String>{U("Hauptstraße"), U("Friedrichstraße")}));

        // The result names the crossing record's second street first and reports the record.
        GetDataTask task(false);
        task.SetDatabase(sample.database.get());
        task.SetSettings(&settings);
        task.Result().Street = &street;
        task.Result().Crossing = &crossing;
        ASSERT_EQ(task.Execute(), 0);
        const ResultAddress& address = *task.Address();
        const Utf8String name = nameOf(second) + " / " + nameOf(first);
        EXPECT_EQ(address.DetailLevel, dlIntersection);
        EXPECT_EQ(address.Names[niStreet], name);
        EXPECT_EQ(address.MatchedNames[niStreet], name);
        EXPECT_EQ(address.FoundByStreet, 512);
        EXPECT_EQ(address.CrossingHandle.low, crossing.First);
        EXPECT_EQ(address.CrossingHandle.high, crossing.Second);
        EXPECT_EQ(address.Names[niCity], U("Berlin"));

        // Added to the list, the crossing stands where the crossing record puts it, in the
        // stored unit; it carries no street position.
        IndexHit country;
        country.SetSource(2, 1, 48);
        CResultList list;
        AddToResultListTask add(false);
        add.SetDatabase(sample.database.get());
        add.SetSettings(&settings);
        add.SetResultList(&list);
        add.Result().Country = &country;
        add.Result().Street = &street;
        add.Result().Crossing = &crossing;
        add.SetAddress(std::make_unique<ResultAddress>(address));
        ASSERT_EQ(add.Execute(), 0);
        ResultAddress* added = nullptr;
        ASSERT_EQ(list.First(added), 0);
        EXPECT_EQ(added->CoordX, cursor.GetX() * 256);
        EXPECT_EQ(added->CoordY, cursor.GetY() * 256);
        EXPECT_EQ(added->StreetX, -1);
        EXPECT_EQ(added->StreetY, -1);
        EXPECT_EQ(added->FoundByStreet, 512);
    }

    // No candidate street, or a street without line records: no crossing.
    IndexHitSet none;
    CrossingSearchTask empty;
    empty.SetDatabase(sample.database.get());
    empty.Result().Street = &street;
    empty.Result().CrossingStreetSet = &none;
    EXPECT_EQ(empty.Execute(), 0);
    EXPECT_EQ(empty.Crossings().GetCount(), 0);
    IndexHit nowhere = street;
    nowhere.HandleId = 0x7FFFFFF0;
    CrossingSearchTask lost;
    lost.SetDatabase(sample.database.get());
    lost.Result().Street = &nowhere;
    lost.Result().CrossingStreetSet = &candidates;
    EXPECT_EQ(lost.Execute(), 0);
    EXPECT_EQ(lost.Crossings().GetCount(), 0);
}

namespace {

// The sample map's data as the result list's database gives it to the filters.
class SampleMapDatabase final : public ResultDatabase {
public:
    explicit SampleMapDatabase(GeoAccessSource* source) : m_pSource(source) {}
    Utf8String Name() const override { return "deu"; }
    std::optional<int16_t> LanguageId(const Utf8String& /*code*/) const override {
        return std::nullopt;
    }
    GeoAccessSource* MapSource() const override { return m_pSource; }

private:
    GeoAccessSource* m_pSource;
};

} // namespace

TEST(ResultChain, HouseNumbersArePlacedOnTheirSectionOfTheSampleMap) {
    SampleIndex& sample = SharedSampleIndex();
    // The section of Hauptstraße with the even numbers 2 to 48, and its points.
    uint64_t section = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
    std::pair<int32_t, int32_t> entryPoint;
    LineRecordCursor line(nullptr);
    for (int32_t code = sample.database->Street().Reader().First(line); code == 0;
         code = sample.database->Street().Reader().Next(line)) {
        Utf8String first;
        Utf8String last;
        line.GetFirstHouseNumber(first);
        line.GetLastHouseNumber(last);
        int32_t count = 0;
        if (first == U("2") && last == U("48") && line.GetPointCount(count) == 0) {
            section = line.GetHandle();
            std::vector<int32_t> raw(2 * static_cast<size_t>(count));
            line.GetPoints(raw.data());
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                points.emplace_back(raw[i] * 256, raw[i + 1] * 256);
            }
            entryPoint = {line.GetEntryPositionX() * 256, line.GetEntryPositionY() * 256};
        }
    }
    ASSERT_NE(section, 0u);
    ASSERT_GE(points.size(), 2u);
    SampleMapDatabase database(&sample.database->Source());
    CResultProcessingSettings settings;
    HouseNumberInterpolationFilter filter;
    filter.SetSettings(&settings);
    const auto placed = [&](const char* number, bool interpolate) {
        settings.InterpolateHNr = interpolate;
        ResultAddress entry;
        entry.DetailLevel = dlHNrLink;
        entry.Database = &database;
        entry.HouseNrHandle = {static_cast<int32_t>(static_cast<uint32_t>(section)),
                               static_cast<int32_t>(section >> 32)};
        entry.HouseNrStructure = 2;
        entry.Names[niHouseNr] = U(number);
        filter.Collect(entry);
        return entry;
    };
    const ResultAddress range = placed("", true);
    EXPECT_EQ(range.Names[niHouseNr], U("2 - 48")) << "no number asked: the section's range";
    EXPECT_EQ(range.DetailLevel, dlHNrLink);
    const ResultAddress odd = placed("13", true);
    EXPECT_EQ(odd.Names[niHouseNr], U("2 - 48")) << "an odd number on an even section";
    EXPECT_EQ(odd.DetailLevel, dlHNrLink);
    const ResultAddress own = placed("12", false);
    EXPECT_EQ(own.DetailLevel, dlHNrLink);
    EXPECT_EQ(std::make_pair(own.CoordX, own.CoordY), entryPoint);
    const ResultAddress twelve = placed("12", true);
    EXPECT_EQ(twelve.DetailLevel, dlHNrInterpolated);
    EXPECT_EQ(twelve.Names[niHouseNr], U("12"));
    EXPECT_EQ(std::make_pair(twelve.CoordX, twelve.CoordY),
              PointAtFraction(points, PositionFraction(12, 2, 48, 2)));
}

// The address database's own view, as the records of a search point to it: the streets with
// numbered sections have house numbers, a handle the street level cannot read has none; the
// map data is the database's.
TEST(ResultChain, TheDatabaseTellsWhichStreetsHaveHouseNumbers) {
    SampleIndex& sample = SharedSampleIndex();
    const AddressResultDatabase& view = sample.database->ResultView();
    const auto handle = [&](const char* name) {
        const addressindex::IndexedName* street = sample.Find("City.Street.SN", name);
        EXPECT_NE(street, nullptr) << name;
        return street != nullptr ? static_cast<int32_t>(street->handleId) : 0;
    };
    EXPECT_TRUE(view.StreetHasHouseNumbers(handle("Hauptstraße")));
    EXPECT_TRUE(view.StreetHasHouseNumbers(handle("Unter den Linden")));
    EXPECT_FALSE(view.StreetHasHouseNumbers(0));
    EXPECT_FALSE(view.StreetHasHouseNumbers(1 << 30));
    EXPECT_EQ(view.MapSource(), &sample.database->Source());
    EXPECT_EQ(view.Database(), sample.database.get());
}

// A town found alone is placed on its town record: the record's position, its postcode and
// the mark that the postcode came with the town.
TEST(ResultChain, ATownResultTakesItsPlaceAndPostcodeFromTheTownRecord) {
    SampleIndex& sample = SharedSampleIndex();
    CPreprocessor& preprocessor = sample.database->Preprocessor();
    AddressInputObject object;
    object.SetString("City", U("Berlin"));
    SearchInput input;
    ASSERT_EQ(input.TransferInput(inputmode::kFields, object, preprocessor, {}), 0);
    IndexHit city = HitOf(sample.Find("Region.City.SN", "Berlin"), 4);
    IndexHit country;
    country.SetSource(2, 1, 48);
    CSearchSettings settings = StreetChainSettings();
    SampleResultDatabase resultDatabase;
    CResultList list;
    ResultChain chain;
    chain.database = sample.database.get();
    chain.settings = &settings;
    chain.input = &input;
    chain.list = &list;
    chain.resultDatabase = &resultDatabase;
    chain.hits.Country = &country;
    chain.hits.City = &city;

    EXPECT_EQ(chain.Run(), 1);
    ASSERT_EQ(list.Count(), 1);
    ResultAddress* result = nullptr;
    ASSERT_EQ(list.First(result), 0);
    ASSERT_EQ(result->DetailLevel, dlCity);
    ASSERT_FALSE(result->CityHandle.IsNone());
    CityRecordCursor town(&sample.database->Source());
    ASSERT_EQ(
        town.MoveToRecord(static_cast<uint32_t>(result->CityHandle.low), result->CityHandle.high),
        0);
    EXPECT_EQ(result->CoordX, town.GetX() * 256);
    EXPECT_EQ(result->CoordY, town.GetY() * 256);
    Utf8String postcode;
    ASSERT_EQ(town.GetPostcodeFallback(postcode), 0);
    EXPECT_EQ(PostalCode(*result), postcode);
    EXPECT_EQ(result->FoundByPostcode, 8);
    EXPECT_EQ(result->StreetX, -1);
    EXPECT_EQ(result->TownIndexHandle, static_cast<int32_t>(city.HandleId));
}
