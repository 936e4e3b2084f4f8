// The geocoder as a host meets it, end to end: the kernel and the geocoder module registered in
// a registry of the test's own, the Geocoder created by its class id, the sample map with its
// address index attached, and Hauptstraße 12 in Berlin found by its fields, by one text and by
// suggestions, at the position the town layer itself gives it. The rows found are written to
// "geocoder-sample-rows.txt" in the test artefact folder (the setting CARTAVION_TEST_ARTEFACTS,
// else <temporary folder>/cartavion-artefacts), never beside the test program.

#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ServerModule.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/IndexedMapSupport.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/writers/AddressIndexDamage.h"
#include "testing/writers/RoutingFileDamage.h"

#include "testing/PrivateRegistry.h"
#include "testing/TestArtefacts.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/GeocoderEventSinks.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/writers/MapRootWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

namespace {

using geocodertest::Text;
using geocodertest::Wide;

constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";

// The sample map as a map folder: "map.ini" and the town layer's sub-folder, which holds the
// sample map's data with its address index. Written once per program.
struct SampleMap {
    ScratchFolder scratch{"geocoder-sample-map"};
    std::string folder = scratch.Path() + "/sample.geo";
    std::string townLayer = folder + "/Town.twn";

    SampleMap() {
        std::filesystem::create_directories(townLayer);
        maptest::MapIni ini;
        ini.visibleName = "Sample";
        std::ofstream(folder + "/map.ini") << ini.Text();
        CDataAccessManager_Impl manager{WideString::FromUtf8((townLayer + "/none.ini").c_str())};
        mapfixture::BuildSampleMap(townLayer + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(townLayer, addressindex::kSampleMapDataSets, manager,
                                        RelationFilesOf(manager));
    }
};

const SampleMap& Sample() {
    static const SampleMap map;
    return map;
}

// The sample map with Potsdam's postcode written with a leading zero, 01467, as a town layer
// folder with its address index. Written once per program.
struct LeadingZeroMap {
    ScratchFolder scratch{"geocoder-leading-zero-map"};
    std::string townLayer = scratch.Path() + "/Town.twn";

    LeadingZeroMap() {
        std::filesystem::create_directories(townLayer);
        CDataAccessManager_Impl manager{WideString::FromUtf8((townLayer + "/none.ini").c_str())};
        std::string sketch = mapfixture::SampleMapSketch();
        const std::string postcode = "postcodes=14467";
        sketch.replace(sketch.find(postcode), postcode.size(), "postcodes=01467");
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), townLayer + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(townLayer, "deu", manager, RelationFilesOf(manager));
    }
};

const LeadingZeroMap& LeadingZero() {
    static const LeadingZeroMap map;
    return map;
}

struct Bstr {
    explicit Bstr(const char16_t* text) : value(SysAllocString(text)) {}
    explicit Bstr(const std::string& text) : value(SysAllocString(ExtBSTR(text.c_str()).Get())) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// One row of a result array as texts, numbers in decimal.
std::vector<std::u16string> Row(VARIANT& result, int32_t row) {
    std::vector<std::u16string> cells;
    VariantArray rows(result);
    for (int32_t c = 0; c < rows.Rows(); ++c) {
        const VARIANT cell = rows.GetAt(c, row);
        cells.push_back(cell.vt == VT_BSTR ? Text(cell.bstrVal)
                        : cell.vt == VT_I4 ? Wide(std::to_string(cell.lVal))
                                           : std::u16string());
    }
    return cells;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A geocoder of the registered module, created by its class id as a host does.
ComPtr<IGeocoder> NewGeocoder() {
    CLSID clsid{};
    ComPtr<IGeocoder> geocoder;
    if (CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid) != S_OK ||
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()) !=
            S_OK) {
        ADD_FAILURE() << "no geocoder";
    }
    return geocoder;
}

// SetMap with a map folder by name; the thread's error info is taken away after it.
HRESULT SetMapFolder(IGeocoder& geocoder, const std::string& folder) {
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(ExtBSTR(folder.c_str()).Get());
    const HRESULT hr = geocoder.SetMap(map);
    VariantClear(&map);
    (void)fixtures::TakeThreadError();
    return hr;
}

class GeocoderOnTheSampleMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_modules.Path() + "/" + kMarkerFile);
        for (const char* module : {"libcorvane.so", "libfindara.so", "libgridmar.so"}) {
            if (m_withCoordinateLibrary || std::string(module) != "libgridmar.so") {
                std::filesystem::copy_file(fixtures::TestProgramFolder() + module,
                                           m_modules.Path() + "/" + module);
            }
        }
        m_kernel = platform::base::SharedObject(m_modules.Path() + "/libcorvane.so");
        ASSERT_TRUE(m_kernel.Loaded()) << m_kernel.Error();
        m_findara = platform::base::SharedObject(m_modules.Path() + "/libfindara.so");
        ASSERT_TRUE(m_findara.Loaded()) << m_findara.Error();
        for (auto* module : {&m_kernel, &m_findara}) {
            const auto registerServer =
                module->Function<PFN_DllRegisterServer>("DllRegisterServer");
            ASSERT_NE(registerServer, nullptr);
            ASSERT_EQ(registerServer(), S_OK);
        }
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder,
                                   m_geocoder.PutVoid()),
                  S_OK);
        VARIANT map;
        VariantInit(&map);
        map.vt = VT_BSTR;
        map.bstrVal = SysAllocString(ExtBSTR(Sample().folder.c_str()).Get());
        ASSERT_EQ(m_geocoder->SetMap(map), S_OK);
        VariantClear(&map);
    }
    void TearDown() override {
        m_geocoder.Reset();
        m_findara = platform::base::SharedObject();
        m_kernel = platform::base::SharedObject();
    }

    // The position the town layer itself gives the address.
    std::pair<LONG, LONG> TownLayerPosition() {
        ComPtr<IGeoConnection> connection;
        EXPECT_EQ(CoCreateInstance(CLSID_TownModel, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGeoConnection, connection.PutVoid()),
                  S_OK);
        if (!connection) {
            return {};
        }
        const Bstr path(Sample().townLayer + "/");
        EXPECT_EQ(connection->Open(path.value, nullptr, nullptr, 0), S_OK);
        ComPtr<_ILocatingEngineProvider> engine;
        EXPECT_EQ(connection->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid()), S_OK);
        std::pair<LONG, LONG> position{};
        if (engine) {
            // Town and street, fuzzy search on, as the geocoder asks by default.
            OwnedVariant request;
            VariantArray pairs(request.Get(), 3, 0, 2, 0);
            const std::pair<LONG, const char16_t*> texts[] = {{2, u"Berlin"},
                                                              {4, u"Hauptstraße 12"}};
            for (LONG i = 0; i < 2; ++i) {
                VARIANT key;
                VariantInit(&key);
                key.vt = VT_I4;
                key.lVal = texts[i].first;
                pairs.SetAt(key, i, 0);
                VARIANT value;
                VariantInit(&value);
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocString(texts[i].second);
                pairs.SetAt(value, i, 1);
                VariantClear(&value);
            }
            VARIANT key;
            VariantInit(&key);
            key.vt = VT_I4;
            key.lVal = 8;
            pairs.SetAt(key, 2, 0);
            VARIANT options;
            VariantInit(&options);
            options.vt = VT_UI4;
            options.ulVal = 0x04;
            pairs.SetAt(options, 2, 1);
            ComPtr<IGeoRecordset> rows;
            EXPECT_EQ(engine->executeSearch(1, request.Get(), rows.ReleaseAndGetAddressOf()), S_OK);
            OwnedVariant block;
            VARIANT none;
            VariantInit(&none);
            none.vt = VT_ERROR;
            none.scode = DISP_E_PARAMNOTFOUND;
            if (rows && SUCCEEDED(rows->GetRows(1, none, none, &block.Get()))) {
                VariantArray cells(block.Get());
                position = {cells.GetAt(2, 0).lVal, cells.GetAt(3, 0).lVal};
            }
            rows.Reset();
        }
        connection->Close();
        return position;
    }

    // The town and postcode of every row that the town layer of the folder answers for a
    // postcode alone, searched with the request flags given.
    static std::vector<std::pair<std::u16string, std::u16string>>
    TownsOfPostcode(const std::string& townLayer, const char16_t* postcode, ULONG flags) {
        std::vector<std::pair<std::u16string, std::u16string>> towns;
        ComPtr<IGeoConnection> connection;
        EXPECT_EQ(CoCreateInstance(CLSID_TownModel, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGeoConnection, connection.PutVoid()),
                  S_OK);
        if (!connection) {
            return towns;
        }
        const Bstr path(townLayer + "/");
        EXPECT_EQ(connection->Open(path.value, nullptr, nullptr, 0), S_OK);
        ComPtr<_ILocatingEngineProvider> engine;
        EXPECT_EQ(connection->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid()), S_OK);
        if (engine) {
            OwnedVariant request;
            VariantArray pairs(request.Get(), 2, 0, 2, 0);
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = VT_I4;
            cell.lVal = 1;
            pairs.SetAt(cell, 0, 0);
            cell.lVal = 8;
            pairs.SetAt(cell, 1, 0);
            cell.vt = VT_BSTR;
            cell.bstrVal = SysAllocString(postcode);
            pairs.SetAt(cell, 0, 1);
            VariantClear(&cell);
            cell.vt = VT_UI4;
            cell.ulVal = flags;
            pairs.SetAt(cell, 1, 1);
            ComPtr<IGeoRecordset> rows;
            EXPECT_EQ(engine->executeSearch(1, request.Get(), rows.ReleaseAndGetAddressOf()), S_OK);
            VARIANT_BOOL eof = VARIANT_TRUE;
            while (rows && rows->get_EOF(&eof) == S_OK && eof == VARIANT_FALSE) {
                towns.emplace_back(FieldText(*rows.Get(), u"Town"),
                                   FieldText(*rows.Get(), u"PostCode"));
                if (FAILED(rows->MoveNext())) {
                    break;
                }
            }
        }
        connection->Close();
        return towns;
    }

    static std::u16string FieldText(IGeoRecordset& rows, const char16_t* name) {
        ComPtr<IGeoFields> fields;
        if (FAILED(rows.get_Fields(fields.ReleaseAndGetAddressOf())) || !fields) {
            return {};
        }
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_BSTR;
        index.bstrVal = SysAllocString(name);
        ComPtr<IGeoField> field;
        const HRESULT found = fields->get_Item(index, field.ReleaseAndGetAddressOf());
        VariantClear(&index);
        OwnedVariant value;
        if (found != S_OK || FAILED(field->get_Value(&value.Get())) || value.Get().vt != VT_BSTR) {
            return {};
        }
        return Text(value.Get().bstrVal);
    }

    // False: the module folder lacks the coordinate library, as an installation missing it.
    bool m_withCoordinateLibrary = true;
    PrivateRegistry m_registry;
    ScratchFolder m_modules{"geocoder-sample-modules"};
    platform::base::SharedObject m_kernel;
    platform::base::SharedObject m_findara;
    ComPtr<IGeocoder> m_geocoder;
};

// A postcode typed alone finds its town under the postcode typed, where the town carries
// several, and a postcode typed without its leading zero finds the town whose postcode has it:
// with each of the request profiles (choice and best match, each with and without the exact
// postcode) of the town layer, and through the geocoder.
TEST_F(GeocoderOnTheSampleMap, APostcodeAloneFindsItsTownUnderThatPostcodeWithEveryProfile) {
    const struct {
        const char* what;
        std::string townLayer;
        const char16_t* typed;
        std::pair<std::u16string, std::u16string> expected;
    } cases[] = {
        {"Berlin's first postcode", Sample().townLayer, u"10115", {u"Berlin", u"10115"}},
        {"Berlin's second postcode", Sample().townLayer, u"10117", {u"Berlin", u"10117"}},
        {"without its leading zero", LeadingZero().townLayer, u"1467", {u"Potsdam", u"01467"}},
    };
    const struct {
        const char* name;
        ULONG flags;
    } profiles[] = {{"choice", 0x04},
                    {"choice, exact postcode", 0x06},
                    {"best match", 0x0C},
                    {"best match, exact postcode", 0x0E}};
    for (const auto& c : cases) {
        for (const auto& profile : profiles) {
            SCOPED_TRACE(std::string(c.what) + ", " + profile.name);
            const auto towns = TownsOfPostcode(c.townLayer, c.typed, profile.flags);
            ASSERT_FALSE(towns.empty());
            EXPECT_EQ(towns.front(), c.expected);
        }
    }

    const Bstr none(u"");
    const Bstr postcode(u"10117");
    OwnedVariant found;
    ASSERT_EQ(m_geocoder->FindCoordinates(none.value, postcode.value, none.value, none.value,
                                          none.value, none.value, cfMERCATOR, &found.Get()),
              S_OK);
    ASSERT_GE(VariantArray(found.Get()).Columns(), 1);
    const std::vector<std::u16string> first = Row(found.Get(), 0);
    EXPECT_EQ(first[erpLocation], u"Berlin");
    EXPECT_EQ(first[erpPostCode], u"10117");
}

TEST_F(GeocoderOnTheSampleMap, FindsHauptstrasse12InBerlinByFieldsTextSuggestionsAndPosition) {
    std::ofstream artefact(fixtures::TestArtefactFolder() + "/geocoder-sample-rows.txt");
    auto record = [&](const char* what, const std::vector<std::u16string>& row) {
        artefact << what << ":";
        for (const std::u16string& cell : row) {
            artefact << " " << Narrow(cell) << ";";
        }
        artefact << "\n";
    };

    // The address by its fields, the house number in the street and in its own field.
    // The town layer's address search finds nothing on the sample map for a named country, and
    // only the town for a postcode beside the street: the address is asked by town and street.
    const Bstr country(u"");
    const Bstr postcode(u"");
    const Bstr town(u"Berlin");
    const Bstr none(u"");
    const Bstr streetWithNumber(u"Hauptstraße 12");
    const Bstr street(u"Hauptstraße");
    const Bstr number(u"12");
    OwnedVariant byFields;
    ASSERT_EQ(m_geocoder->FindCoordinates(country.value, postcode.value, town.value, none.value,
                                          streetWithNumber.value, none.value, cfMERCATOR,
                                          &byFields.Get()),
              S_OK);
    ASSERT_EQ(byFields.Get().vt, VT_ARRAY | VT_VARIANT);
    ASSERT_GE(VariantArray(byFields.Get()).Columns(), 1);
    const std::vector<std::u16string> first = Row(byFields.Get(), 0);
    record("FindCoordinates", first);
    EXPECT_EQ(first[erpLocation], u"Berlin");
    EXPECT_EQ(first[erpPostCode], u"10115");
    EXPECT_EQ(first[erpStreet], u"Hauptstraße");
    EXPECT_EQ(first[erpHouseNo], u"12");
    const auto [x, y] = TownLayerPosition();
    EXPECT_EQ(first[erpXCoord], Wide(std::to_string(x)));
    EXPECT_EQ(first[erpYCoord], Wide(std::to_string(y)));

    OwnedVariant ownField;
    ASSERT_EQ(m_geocoder->FindCoordinates(country.value, postcode.value, town.value, none.value,
                                          street.value, number.value, cfMERCATOR, &ownField.Get()),
              S_OK);
    std::vector<std::u16string> ownRow = Row(ownField.Get(), 0);
    // Only where the house number stood differs: in the street (2) or in its own field (3).
    EXPECT_EQ(ownRow[erpHouseNoPosition], u"3");
    ownRow[erpHouseNoPosition] = first[erpHouseNoPosition];
    EXPECT_EQ(ownRow, first);

    // One text in the order the kernel's address-line parser reads.
    const Bstr line(u"Berlin, Hauptstraße 12");
    OwnedVariant byText;
    ASSERT_EQ(m_geocoder->FindCoordinatesBySingleString(line.value, cfMERCATOR, &byText.Get()),
              S_OK);
    ASSERT_GE(VariantArray(byText.Get()).Columns(), 1);
    record("FindCoordinatesBySingleString", Row(byText.Get(), 0));
    std::vector<std::u16string> textRow = Row(byText.Get(), 0);
    textRow[erpHouseNoPosition] = first[erpHouseNoPosition];
    EXPECT_EQ(textRow, first);

    // Suggestions at once and from the worker.
    const Bstr typed(u"Berl");
    OwnedVariant suggestions;
    ASSERT_EQ(m_geocoder->FindSuggestions(typed.value, VARIANT_FALSE, &suggestions.Get()), S_OK);
    VariantArray names(suggestions.Get());
    std::vector<std::u16string> found;
    for (int32_t i = 0; i < names.Rows(); ++i) {
        found.push_back(Text(names.GetAt(i).bstrVal));
    }
    record("FindSuggestions", found);
    EXPECT_NE(std::find(found.begin(), found.end(), u"Berlin"), found.end());

    const ComPtr<geofakes::SuggestionSink> sink = MakeComObject<geofakes::SuggestionSink>();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(m_geocoder->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_ISuggestionEvents, point.ReleaseAndGetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    ASSERT_EQ(m_geocoder->FindSuggestions(typed.value, VARIANT_TRUE, nullptr), S_OK);
    ASSERT_TRUE(sink->WaitFor(1));
    EXPECT_EQ(sink->Events(), std::vector<std::vector<std::u16string>>{found});
    EXPECT_EQ(point->Unadvise(cookie), S_OK);

    // Back from the position found. The town layer's reverse search finds no address on the
    // sample map yet; the call still answers with a result array.
    ComPtr<IReverseGeocoder> reverse;
    ASSERT_EQ(m_geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid()), S_OK);
    OwnedVariant addresses;
    ASSERT_EQ(reverse->SearchAddress(x, y, &addresses.Get()), S_OK);
    ASSERT_EQ(addresses.Get().vt, VT_ARRAY | VT_VARIANT);
    if (VariantArray(addresses.Get()).Columns() > 0) {
        const std::vector<std::u16string> back = Row(addresses.Get(), 0);
        record("SearchAddress", back);
        EXPECT_EQ(back[colTOWN], u"Berlin");
    }
}

// The map position (map units, metres) of a point of the sketch's geometry: the given share of
// the way from node `from` to node `to`, moved `left` metres to the left of that direction
// (negative: to the right).
std::pair<LONG, LONG> BesideTheWay(char from, char to, double share, double left) {
    const auto a = mapfixture::SampleMapNodePosition(from);
    const auto b = mapfixture::SampleMapNodePosition(to);
    const double ax = coord::ScaleToMercatorOrigin(a.first);
    const double ay = coord::ScaleToMercatorOrigin(a.second);
    const double dx = coord::ScaleToMercatorOrigin(b.first) - ax;
    const double dy = coord::ScaleToMercatorOrigin(b.second) - ay;
    const double length = std::hypot(dx, dy);
    return {static_cast<LONG>(std::lround(ax + share * dx - dy / length * left)),
            static_cast<LONG>(std::lround(ay + share * dy + dx / length * left))};
}

// Reverse geocoding beside a street answers a number of the side the point lies on: the sketch
// gives each street its odd numbers on the left of its direction and its even ones on the right.
TEST_F(GeocoderOnTheSampleMap, ReverseGeocodingBesideAStreetAnswersANumberOfItsSide) {
    ComPtr<IReverseGeocoder> reverse;
    ASSERT_EQ(m_geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid()), S_OK);
    const struct {
        const char* what;
        char from;
        char to;
        double left; // metres
        const char16_t* street;
        const char16_t* town;
        int parity; // 1 odd, 0 even
    } cases[] = {
        {"left of Hauptstraße", 'a', 'b', 15, u"Hauptstraße", u"Berlin", 1},
        {"right of Hauptstraße", 'a', 'b', -15, u"Hauptstraße", u"Berlin", 0},
        {"left of Hauptstraße beyond b", 'b', 'c', 15, u"Hauptstraße", u"Berlin", 1},
        {"right of Hauptstraße beyond b", 'b', 'c', -15, u"Hauptstraße", u"Berlin", 0},
        {"left of Lindenweg", 'j', 'k', 15, u"Lindenweg", u"Potsdam", 1},
        {"right of Lindenweg", 'j', 'k', -15, u"Lindenweg", u"Potsdam", 0},
        {"left of Vestergade", 't', 'u', 15, u"Vestergade", u"Rødby", 1},
        {"right of Vestergade", 't', 'u', -15, u"Vestergade", u"Rødby", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [x, y] = BesideTheWay(c.from, c.to, 0.5, c.left);
        OwnedVariant addresses;
        ASSERT_EQ(reverse->SearchAddress(x, y, &addresses.Get()), S_OK);
        ASSERT_GE(VariantArray(addresses.Get()).Columns(), 1);
        EXPECT_EQ(Row(addresses.Get(), 0)[colSTREET], c.street);
        // Both sides' records of the street are answered; only the point's own side has a
        // number, and it is one of that side.
        std::vector<std::string> numbers;
        for (int32_t r = 0; r < VariantArray(addresses.Get()).Columns(); ++r) {
            const std::vector<std::u16string> row = Row(addresses.Get(), r);
            if (row[colSTREET] == c.street && !row[colHOUSENR].empty()) {
                EXPECT_EQ(row[colTOWN], c.town);
                numbers.push_back(Narrow(row[colHOUSENR]));
            }
        }
        ASSERT_FALSE(numbers.empty());
        for (const std::string& number : numbers) {
            EXPECT_EQ(std::stoi(number) % 2, c.parity) << number;
        }
    }
}

// The ferry is no road: a point far from every road, north of the ferry's course, is never
// answered with the ferry's name as its street.
TEST_F(GeocoderOnTheSampleMap, ReverseGeocodingNeverAnswersTheFerryAsAnAddress) {
    ComPtr<IReverseGeocoder> reverse;
    ASSERT_EQ(m_geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid()), S_OK);
    // Half way between the ports and one row north of the course's bend: over 600 m from the
    // motorway's end and from the toll road at the western port.
    const auto course = mapfixture::SampleMapFerryCourse();
    const LONG x = coord::ScaleToMercatorOrigin(course[1].first);
    const LONG y = coord::ScaleToMercatorOrigin(course[1].second + mapfixture::kRowUnits);
    const auto motorwayEnd = mapfixture::SampleMapNodePosition('C');
    EXPECT_GT(std::hypot(double(x - coord::ScaleToMercatorOrigin(motorwayEnd.first)),
                         double(y - coord::ScaleToMercatorOrigin(motorwayEnd.second))),
              500.0);
    OwnedVariant addresses;
    ASSERT_EQ(reverse->SearchAddress(x, y, &addresses.Get()), S_OK);
    ASSERT_EQ(addresses.Get().vt, VT_ARRAY | VT_VARIANT);
    for (int32_t r = 0; r < VariantArray(addresses.Get()).Columns(); ++r) {
        const std::vector<std::u16string> row = Row(addresses.Get(), r);
        SCOPED_TRACE(Narrow(row[colSTREET]) + " " + Narrow(row[colTOWN]));
        EXPECT_NE(row[colSTREET], u"Fehmarnbelt");
        EXPECT_NE(row[colTOWN], u"Fehmarnbelt");
    }
}

// Both countries' addresses are found through one index: a Danish one with its country and
// postcode, a German one as before, and a Danish house number by its own field.
TEST_F(GeocoderOnTheSampleMap, FindsTheAddressesOfBothCountries) {
    const struct {
        const char* what;
        const char16_t* town;
        const char16_t* street;
        const char16_t* number;
        const char16_t* country;
        const char16_t* postcode;
    } cases[] = {
        {"a Danish street", u"Rødby", u"Vestergade", u"", u"45", u"4970"},
        {"a Danish house", u"Rødby", u"Vestergade", u"7", u"45", u"4970"},
        {"a German house", u"Berlin", u"Hauptstraße", u"12", u"49", u"10115"},
        {"a German street of the second town", u"Potsdam", u"Lindenweg", u"", u"49", u"14467"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bstr none(u"");
        const Bstr town(c.town);
        const Bstr street(c.street);
        const Bstr number(c.number);
        OwnedVariant found;
        ASSERT_EQ(m_geocoder->FindCoordinates(none.value, none.value, town.value, none.value,
                                              street.value, number.value, cfMERCATOR, &found.Get()),
                  S_OK);
        ASSERT_GE(VariantArray(found.Get()).Columns(), 1);
        const std::vector<std::u16string> first = Row(found.Get(), 0);
        EXPECT_EQ(first[erpLocation], c.town);
        EXPECT_EQ(first[erpStreet], c.street);
        EXPECT_EQ(first[erpHouseNo], c.number);
        EXPECT_EQ(first[erpCountryCode], c.country);
        EXPECT_EQ(first[erpPostCode], c.postcode);
        EXPECT_NE(first[erpXCoord], u"0");
        // One answer per address: the other country's database does not answer it again.
        for (int32_t r = 1; r < VariantArray(found.Get()).Columns(); ++r) {
            const std::vector<std::u16string> row = Row(found.Get(), r);
            EXPECT_FALSE(row[erpLocation] == first[erpLocation] &&
                         row[erpStreet] == first[erpStreet] && row[erpHouseNo] == first[erpHouseNo])
                << r;
        }
    }
}

// An installation whose module folder lacks the coordinate library: the kernel loads, but no
// address it finds can be placed on the map. A search fails naming the library instead of
// answering the engine's geographic values as map units; a reverse search, whose positions are
// map units throughout, still answers, and one asked for geographic coordinates fails the same
// way.
class GeocoderWithoutTheCoordinateLibrary : public GeocoderOnTheSampleMap {
protected:
    void SetUp() override {
        m_withCoordinateLibrary = false;
        GeocoderOnTheSampleMap::SetUp();
    }
};

TEST_F(GeocoderWithoutTheCoordinateLibrary, AddressSearchesFailAndNameTheLibrary) {
    const Bstr none(u"");
    const Bstr town(u"Berlin");
    const Bstr street(u"Hauptstraße 12");
    const Bstr line(u"Berlin, Hauptstraße 12");
    const struct {
        const char* what;
        std::function<HRESULT(VARIANT*)> search;
    } cases[] = {
        {"FindCoordinates",
         [&](VARIANT* found) {
             return m_geocoder->FindCoordinates(none.value, none.value, town.value, none.value,
                                                street.value, none.value, cfMERCATOR, found);
         }},
        {"FindCoordinatesBySingleString",
         [&](VARIANT* found) {
             return m_geocoder->FindCoordinatesBySingleString(line.value, cfMERCATOR, found);
         }},
        {"SearchCoordinates",
         [&](VARIANT* found) {
             Bstr country(u"");
             Bstr postcode(u"");
             Bstr location(u"Berlin");
             Bstr district(u"");
             Bstr streetText(u"Hauptstraße 12");
             VARIANT tables;
             VariantInit(&tables);
             furtherResultProcessing decision = frpUSERREQUEST;
             return m_geocoder->SearchCoordinates(
                 tables, &country.value, &postcode.value, &location.value, &district.value,
                 &streetText.value, 0, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT,
                 cfMERCATOR, found, &decision);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)fixtures::TakeThreadError();
        OwnedVariant found;
        const HRESULT hr = c.search(&found.Get());
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_FALSE(found.Get().vt == (VT_ARRAY | VT_VARIANT) &&
                     VariantArray(found.Get()).Columns() > 0);
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        ASSERT_TRUE(error.present);
        const std::string text = Narrow(error.description);
        EXPECT_NE(text.find("cannot be placed on the map"), std::string::npos) << text;
        EXPECT_NE(text.find(m_modules.Path() + "/libgridmar.so is missing"), std::string::npos)
            << text;
    }
}

TEST_F(GeocoderWithoutTheCoordinateLibrary, AReverseSearchAnswersMapUnitsOnlyAndNamesTheLibrary) {
    ComPtr<IReverseGeocoder> reverse;
    ASSERT_EQ(m_geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid()), S_OK);
    const auto [x, y] = BesideTheWay('a', 'b', 0.5, 15);
    ASSERT_EQ(reverse->put_coordFormat(cfMERCATOR), S_OK);
    OwnedVariant inMapUnits;
    ASSERT_EQ(reverse->SearchAddress(x, y, &inMapUnits.Get()), S_OK);
    ASSERT_GE(VariantArray(inMapUnits.Get()).Columns(), 1);
    EXPECT_EQ(Row(inMapUnits.Get(), 0)[colSTREET], u"Hauptstraße");

    ASSERT_EQ(reverse->put_coordFormat(cfGEODECIMAL), S_OK);
    (void)fixtures::TakeThreadError();
    OwnedVariant geographic;
    EXPECT_TRUE(FAILED(reverse->SearchAddress(x, y, &geographic.Get())));
    EXPECT_FALSE(geographic.Get().vt == (VT_ARRAY | VT_VARIANT) &&
                 VariantArray(geographic.Get()).Columns() > 0);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    const std::string text = Narrow(error.description);
    EXPECT_NE(text.find("cannot be converted"), std::string::npos) << text;
    EXPECT_NE(text.find(m_modules.Path() + "/libgridmar.so is missing"), std::string::npos) << text;
}

} // namespace

// A street without house numbers has no sections of its own: it is found by its town and name
// with or without its postcode, with the town it was searched in and its own postcode, typed
// in full, with a letter missing and abbreviated, and the street's row comes first.
TEST_F(GeocoderOnTheSampleMap, FindsStreetsWithoutHouseNumbersWithTheirTownAndPostcode) {
    const struct {
        const char16_t* town;
        const char16_t* typed;
        const char16_t* typedPostcode;
        const char16_t* street;
        const char16_t* postcode;
    } cases[] = {
        {u"Berlin", u"Friedrichstraße", u"", u"Friedrichstraße", u"10115"},
        {u"Berlin", u"Friedrichstraße", u"10115", u"Friedrichstraße", u"10115"},
        {u"Berlin", u"Fridrichstraße", u"", u"Friedrichstraße", u"10115"},
        {u"Berlin", u"Friedrichstr.", u"", u"Friedrichstraße", u"10115"},
        {u"Potsdam", u"Potsdamer Weg", u"", u"Potsdamer Weg", u"14467"},
        {u"Rødby", u"Havnevej", u"", u"Havnevej", u"4970"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.typed) + " " + Narrow(c.typedPostcode));
        const Bstr none(u"");
        const Bstr town(c.town);
        const Bstr street(c.typed);
        const Bstr postcode(c.typedPostcode);
        OwnedVariant found;
        ASSERT_EQ(m_geocoder->FindCoordinates(none.value, postcode.value, town.value, none.value,
                                              street.value, none.value, cfMERCATOR, &found.Get()),
                  S_OK);
        ASSERT_GE(VariantArray(found.Get()).Columns(), 1);
        const std::vector<std::u16string> first = Row(found.Get(), 0);
        EXPECT_EQ(first[erpStreet], c.street);
        EXPECT_EQ(first[erpLocation], c.town);
        EXPECT_EQ(first[erpPostCode], c.postcode);
        EXPECT_NE(first[erpXCoord], u"0");
    }
}

// A town's point is not the address of a street: a search that names a street and finds only
// its town's row (street "@") never accepts that row, even when the host accepts every unique
// and ambiguous result; the row itself is still handed back.
TEST_F(GeocoderOnTheSampleMap, ATownsPointIsNeverAcceptedForAStreet) {
    const struct {
        const char16_t* street;
        bool townLevel;
    } cases[] = {{u"Gibtsnichtweg", true}, {u"Hauptstraße", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.street));
        Bstr country(u"");
        Bstr postcode(u"");
        Bstr town(u"Berlin");
        Bstr district(u"");
        Bstr street(c.street);
        VARIANT empty;
        VariantInit(&empty);
        OwnedVariant found;
        furtherResultProcessing decision = frpUSERREQUEST;
        ASSERT_EQ(m_geocoder->SearchCoordinates(empty, &country.value, &postcode.value, &town.value,
                                                &district.value, &street.value, 0, frpSKIP,
                                                frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT,
                                                cfMERCATOR, &found.Get(), &decision),
                  S_OK);
        VariantArray rows(found.Get());
        ASSERT_GE(rows.Columns(), 1);
        const VARIANT cell = rows.GetAt(rows.RowLowerBound() + colSTREET, rows.ColumnLowerBound());
        ASSERT_EQ(cell.vt, VT_BSTR);
        EXPECT_EQ(Text(cell.bstrVal) == u"@", c.townLevel) << Narrow(Text(cell.bstrVal));
        if (rows.Columns() == 1) {
            EXPECT_EQ(decision, c.townLevel ? frpSKIP : frpACCEPT);
        } else {
            EXPECT_NE(decision, frpACCEPT);
        }
    }
}

// A map folder that gives no reference table leaves SetMap with its answer, but the address
// searches then fail and name the folder: "could not search" is not "not found".
TEST_F(GeocoderOnTheSampleMap, SearchesWithoutAReferenceTableFailAndNameTheMapFolder) {
    const ScratchFolder scratch("geocoder-no-map");
    const std::string folder = scratch.Path() + "/missing.geo";
    ASSERT_EQ(SetMapFolder(*m_geocoder.Get(), folder), S_OK);

    const Bstr none(u"");
    const Bstr town(u"Berlin");
    const Bstr street(u"Hauptstraße 12");
    OwnedVariant found;
    EXPECT_EQ(m_geocoder->FindCoordinates(none.value, none.value, town.value, none.value,
                                          street.value, none.value, cfMERCATOR, &found.Get()),
              E_FAIL);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_NE(error.description.find(Wide(folder)), std::u16string::npos)
        << Narrow(error.description);

    Bstr country(u"");
    Bstr postcode(u"");
    Bstr location(u"Berlin");
    Bstr district(u"");
    Bstr streetText(u"Hauptstraße");
    VARIANT empty;
    VariantInit(&empty);
    OwnedVariant searched;
    furtherResultProcessing decision = frpACCEPT;
    EXPECT_EQ(m_geocoder->SearchCoordinates(empty, &country.value, &postcode.value, &location.value,
                                            &district.value, &streetText.value, 0, frpSKIP,
                                            frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, cfMERCATOR,
                                            &searched.Get(), &decision),
              E_FAIL);
    const fixtures::ThreadError second = fixtures::TakeThreadError();
    ASSERT_TRUE(second.present);
    EXPECT_NE(second.description.find(Wide(folder)), std::u16string::npos)
        << Narrow(second.description);
}

// A damaged map data file of the town layer's data set (its ".gcd" or ".gcx": frame, tile
// list, cut short) refuses the data set, and the search fails naming the file instead of
// answering "nothing found".
TEST_F(GeocoderOnTheSampleMap, ADamagedMapDataFileOfTheDataSetFailsTheSearchAndNamesTheFile) {
    const ScratchFolder scratch("geocoder-damaged-map-data");
    constexpr int32_t kTileList = 2;
    constexpr int32_t kTileData = 1;
    const struct {
        const char* name;
        const char* file;
        void (*damage)(const std::string& path);
    } cases[] = {
        {"tile list lost from the frame", "deu.gcd",
         [](const std::string& path) { fixtures::RenumberSection(path, kTileList, 0x7D); }},
        {"tile data lost from the frame", "deu.gcd",
         [](const std::string& path) { fixtures::RenumberSection(path, kTileData, 0x7D); }},
        // The upper half of the first tile number: the list no longer ascends.
        {"tile numbers out of order", "deu.gcd",
         [](const std::string& path) { fixtures::InvertSectionWord(path, kTileList, 2); }},
        // The second tile's record offset: the offsets fall.
        {"tile offset out of order", "deu.gcd",
         [](const std::string& path) { fixtures::InvertSectionWord(path, kTileList, 12); }},
        {"file cut short", "deu.gcd",
         [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
        // The crossings file is optional, but one that is there and damaged is no absent one.
        {"crossings' tile data lost from the frame", "deu.gcx",
         [](const std::string& path) { fixtures::RenumberSection(path, kTileData, 0x7D); }},
        {"crossings' first record offset", "deu.gcx",
         [](const std::string& path) { fixtures::InvertSectionWord(path, kTileList, 4); }},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = scratch.Path() + "/run" + std::to_string(run++) + ".geo";
        std::filesystem::copy(Sample().folder, copy, std::filesystem::copy_options::recursive);
        const std::string damaged = copy + "/Town.twn/" + c.file;
        c.damage(damaged);
        ComPtr<IGeocoder> geocoder = NewGeocoder();
        ASSERT_TRUE(geocoder);
        EXPECT_EQ(SetMapFolder(*geocoder.Get(), copy), S_OK);
        const Bstr none(u"");
        const Bstr town(u"Berlin");
        const Bstr street(u"Hauptstraße 12");
        OwnedVariant found;
        EXPECT_TRUE(
            FAILED(geocoder->FindCoordinates(none.value, none.value, town.value, none.value,
                                             street.value, none.value, cfMERCATOR, &found.Get())));
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_NE(Narrow(error.description).find(damaged + ": map data file refused: "),
                  std::string::npos)
            << Narrow(error.description);
        geocoder.Reset();
        std::filesystem::remove_all(copy);
    }
}

// A refused data set fails the searches of its own country only: with Denmark's map data file
// damaged, "Hauptstraße 12, Berlin" is found in Germany as on the sound map, while the searches
// in Denmark (a street, a town alone, a postcode alone) fail with the text that names the file,
// where the index, which the two data sets share, would lead them to no row at all.
TEST_F(GeocoderOnTheSampleMap, ARefusedDataSetFailsOnlyTheSearchesOfItsOwnCountry) {
    const ScratchFolder scratch("geocoder-refused-country");
    const std::string copy = scratch.Path() + "/sample.geo";
    std::filesystem::copy(Sample().folder, copy, std::filesystem::copy_options::recursive);
    const std::string damaged = copy + "/Town.twn/dnk.gcd";
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    const struct {
        const char16_t* postcode;
        const char16_t* town;
        const char16_t* street;
        bool found; // else refused
    } cases[] = {
        {u"", u"Berlin", u"Hauptstraße 12", true},
        {u"", u"Potsdam", u"", true},
        {u"", u"Rødby", u"Vestergade 3", false},
        {u"", u"Rødby", u"", false},
        {u"4970", u"", u"", false},
    };
    for (ComPtr<IGeocoder> geocoder : {m_geocoder, NewGeocoder()}) {
        const bool sound = geocoder == m_geocoder;
        SCOPED_TRACE(sound ? "sound map" : "Denmark's map data file damaged");
        if (!sound) {
            ASSERT_EQ(SetMapFolder(*geocoder.Get(), copy), S_OK);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(Narrow(c.town) + Narrow(c.postcode));
            Bstr country(u"");
            Bstr postcode(c.postcode);
            Bstr town(c.town);
            Bstr district(u"");
            Bstr street(c.street);
            VARIANT empty;
            VariantInit(&empty);
            OwnedVariant found;
            furtherResultProcessing decision = frpUSERREQUEST;
            const HRESULT hr = geocoder->SearchCoordinates(
                empty, &country.value, &postcode.value, &town.value, &district.value, &street.value,
                0, frpSKIP, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, cfMERCATOR, &found.Get(),
                &decision);
            const fixtures::ThreadError error = fixtures::TakeThreadError();
            if (sound || c.found) {
                ASSERT_EQ(hr, S_OK) << Narrow(error.description);
                ASSERT_EQ(found.Get().vt, VT_ARRAY | VT_VARIANT);
                EXPECT_EQ(VariantArray(found.Get()).Columns(), 1);
            } else {
                EXPECT_TRUE(FAILED(hr));
                EXPECT_NE(Narrow(error.description).find(damaged + ": map data file refused: "),
                          std::string::npos)
                    << Narrow(error.description);
            }
        }
    }
}

// The damage campaign: every index file of the sample map's town layer, damaged on a copy of
// the map one damage at a time: two damages of the writer's table per file, turning through
// the table from file to file so that every damage meets every kind of file, and four bytes
// set at a seeded place past the file header (its version header, header extension or
// records). The geocoder attached to the copy searches an address in each country with a host
// that accepts every result. No run may accept a town's point for a street; a search that
// fails names the damaged file; none answers S_OK with no row where the sound map answers
// (a damage that goes unseen and leaves the search without its answer). The tallies by file
// kind and by damage are written to "geocoder-damage-campaign.txt" in the test artefact folder.
TEST_F(GeocoderOnTheSampleMap, DamagedIndexFilesNeverGiveAnAcceptedTownPointForAStreet) {
    const ScratchFolder scratch("geocoder-damage-campaign");
    const std::string sound = Sample().folder;
    const std::vector<std::string> files = fixtures::AddressIndexFiles(Sample().townLayer);
    ASSERT_FALSE(files.empty());
    struct Tally {
        int runs = 0;
        int refused = 0;
        int answered = 0;
        int acceptedTownPoint = 0;
        int silent = 0;
    };
    const struct {
        const char16_t* town;
        const char16_t* street;
    } searches[] = {{u"Berlin", u"Hauptstraße 12"}, {u"Rødby", u"Vestergade 3"}};
    std::map<std::string, Tally> byKind;
    std::map<std::string, Tally> byDamage;
    Tally total;
    std::vector<std::string> silentRuns;
    std::vector<std::string> acceptedRuns;
    uint32_t seed = 1;
    int run = 0;
    constexpr size_t kTableDamagesPerFile = 2;
    // The damages of the table but the last, the seeded word, which every file gets.
    static_assert(fixtures::kIndexDamages[std::size(fixtures::kIndexDamages) - 1] ==
                  fixtures::IndexDamage::WordSetPastHeader);
    constexpr size_t kTable = std::size(fixtures::kIndexDamages) - 1;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        const std::string relative = file.substr(sound.size());
        const std::string kind = std::filesystem::path(file).extension().string();
        std::vector<fixtures::IndexDamage> damages;
        for (size_t d = 0; d < kTableDamagesPerFile; ++d) {
            damages.push_back(
                fixtures::kIndexDamages[(f * kTableDamagesPerFile + d + f / kTable) % kTable]);
        }
        damages.push_back(fixtures::IndexDamage::WordSetPastHeader);
        for (const fixtures::IndexDamage damage : damages) {
            const std::string copy = scratch.Path() + "/run" + std::to_string(run++) + ".geo";
            std::filesystem::copy(sound, copy, std::filesystem::copy_options::recursive);
            if (!fixtures::DamageIndexFile(copy + relative, damage, seed++)) {
                std::filesystem::remove_all(copy);
                continue;
            }
            // A geocoder of its own for each damaged copy, as a host that starts on that map.
            ComPtr<IGeocoder> geocoder = NewGeocoder();
            ASSERT_TRUE(geocoder);
            const HRESULT attached = SetMapFolder(*geocoder.Get(), copy);
            for (const auto& search : searches) {
                Bstr country(u"");
                Bstr postcode(u"");
                Bstr town(search.town);
                Bstr district(u"");
                Bstr street(search.street);
                VARIANT empty;
                VariantInit(&empty);
                OwnedVariant found;
                furtherResultProcessing decision = frpUSERREQUEST;
                const HRESULT hr =
                    FAILED(attached)
                        ? attached
                        : geocoder->SearchCoordinates(
                              empty, &country.value, &postcode.value, &town.value, &district.value,
                              &street.value, 0, frpSKIP, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT,
                              cfMERCATOR, &found.Get(), &decision);
                const fixtures::ThreadError error = fixtures::TakeThreadError();
                const std::string what = relative + ": " + fixtures::IndexDamageName(damage) +
                                         ", " + Narrow(search.town);
                int rows = 0;
                bool townPoint = false;
                if (SUCCEEDED(hr) && found.Get().vt == (VT_ARRAY | VT_VARIANT)) {
                    VariantArray cells(found.Get());
                    rows = std::max(cells.Columns(), 0);
                    if (rows > 0) {
                        const VARIANT cell = cells.GetAt(cells.RowLowerBound() + colSTREET,
                                                         cells.ColumnLowerBound());
                        townPoint = cell.vt == VT_BSTR && Text(cell.bstrVal) == u"@";
                    }
                }
                for (Tally* tally :
                     {&byKind[kind], &byDamage[fixtures::IndexDamageName(damage)], &total}) {
                    ++tally->runs;
                    if (FAILED(hr)) {
                        ++tally->refused;
                    } else if (rows > 0 && townPoint && decision == frpACCEPT) {
                        ++tally->acceptedTownPoint;
                    } else if (rows > 0) {
                        ++tally->answered;
                    } else {
                        ++tally->silent;
                    }
                }
                if (FAILED(hr)) {
                    // A refused data set, or a search that met the damage, names the file.
                    EXPECT_NE(Narrow(error.description).find(copy + relative + ": "),
                              std::string::npos)
                        << what << ": " << Narrow(error.description);
                } else if (rows > 0 && townPoint && decision == frpACCEPT) {
                    acceptedRuns.push_back(what);
                } else if (rows == 0) {
                    silentRuns.push_back(what);
                }
            }
            geocoder.Reset();
            std::filesystem::remove_all(copy);
        }
    }
    std::ofstream artefact(fixtures::TestArtefactFolder() + "/geocoder-damage-campaign.txt");
    auto line = [&](const std::string& name, const Tally& t) {
        artefact << name << ": searches " << t.runs << ", refused " << t.refused << ", answered "
                 << t.answered << ", accepted town point " << t.acceptedTownPoint
                 << ", silent empty " << t.silent << "\n";
    };
    for (const auto& [kind, tally] : byKind) {
        line(kind, tally);
    }
    line("all", total);
    for (const auto& [damage, tally] : byDamage) {
        line(damage, tally);
    }
    for (const std::string& what : silentRuns) {
        artefact << "silent: " << what << "\n";
    }
    artefact.flush();
    std::ifstream summary(fixtures::TestArtefactFolder() + "/geocoder-damage-campaign.txt");
    std::string text;
    for (std::string l; std::getline(summary, l) && l.rfind("silent: ", 0) != 0;) {
        text += l + "\n";
    }
    std::cout << text;
    EXPECT_TRUE(acceptedRuns.empty()) << acceptedRuns.front();
    EXPECT_TRUE(silentRuns.empty()) << silentRuns.size() << " silent, first " << silentRuns.front();
    EXPECT_GT(total.refused, 0);
}
