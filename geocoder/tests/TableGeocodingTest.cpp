// Table geocoding of the geocoder object over a SQLite table written by the test: the
// records read (sorted, filtered), geocoded through the kernel stand-in, which answers by
// address, and written back in blocks; the progress and protocol notifications and the
// host's answers to them, and handlers that throw, fail or let go of the object; the checks of
// the column mapping, the filters and the search list.

#include "common/variant/VariantArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/PostgresFixture.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/GeocoderEventSinks.h"
#include "testing/doubles/UnrulyEventSink.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <numeric>

namespace {

using geocoder::CGeocoder;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;
using geofakes::Candidate;
using geofakes::CandidateColumns;
using geofakes::FakeTownModel;
using geofakes::NotificationSink;
using Rows = std::vector<geofakes::CandidateRow>;
using Answer = NotificationSink::Answer;
using Notice = NotificationSink::Notice;

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// 250 addresses: a key, six reference columns (a text postcode with leading zeros and, for
// every 50th record, letters; the same postcode as a number), no town for every 25th record,
// a district for the even ones, a street named by letters from the key, a column whose name
// holds "]", and target columns of text, integer and real types, one of them short.
const std::vector<std::string> kAddressTable = {
    "CREATE TABLE Addresses (id INTEGER PRIMARY KEY, land INTEGER, plz VARCHAR(10), "
    "plzzahl INTEGER, ort VARCHAR(40), ortsteil VARCHAR(40), strasse VARCHAR(60), "
    "hausnr VARCHAR(10), \"zusatz]info\" VARCHAR(20), ziel_ort VARCHAR(10), ziel_x INTEGER, "
    "ziel_y REAL, ziel_info TEXT)",
    "INSERT INTO Addresses (id, land, plz, plzzahl, ort, ortsteil, strasse, hausnr, "
    "\"zusatz]info\") "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
    "SELECT i, 49, "
    "CASE WHEN i % 50 = 0 THEN 'D-' || (10000 + i) ELSE printf('%05d', 1000 + i) END, "
    "1000 + i, "
    "CASE WHEN i % 25 = 0 THEN NULL ELSE 'Ort' || (i % 7) END, "
    "CASE WHEN i % 2 = 0 THEN 'Teil' || i ELSE NULL END, "
    "'Weg' || char(65 + i % 26) || char(65 + (i / 26) % 26), "
    "CAST(i % 9 + 1 AS TEXT), 'Z' || i FROM n",
};
constexpr int32_t kRecords = 250;
constexpr int32_t kFound = 240; // every record with a town

std::u16string PairText(const VARIANT& request, int32_t pair) {
    VARIANT copy = request;
    VariantArray pairs(copy);
    const VARIANT value = pairs.GetAt(pair, 1);
    return value.vt == VT_BSTR ? Text(value.bstrVal) : u"";
}

// The street "WEGxy" names the key 26 * (y - 'A') + (x - 'A').
int32_t KeyOfStreet(const std::u16string& street) {
    if (street.size() < 5) {
        return 0;
    }
    return (street[3] - u'A') + 26 * (street[4] - u'A');
}

// A one-dimensional array of texts.
VARIANT TextArray(const std::vector<std::u16string>& texts) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        BSTR text = SysAllocStringLen(texts[static_cast<size_t>(i)].data(),
                                      static_cast<UINT>(texts[static_cast<size_t>(i)].size()));
        SafeArrayPutElement(v.parray, &i, text);
        SysFreeString(text);
    }
    return v;
}

// Target rows (name, template); a template of the form "#n" is given as the number n.
VARIANT TargetArray(const std::vector<std::pair<std::u16string, std::u16string>>& targets) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(targets.size()), 0}, {2, 0}};
    v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < static_cast<LONG>(targets.size()); ++i) {
        const auto& [name, pattern] = targets[static_cast<size_t>(i)];
        OwnedVariant nameValue;
        nameValue.Get().vt = VT_BSTR;
        nameValue.Get().bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        LONG index[2] = {i, 0};
        SafeArrayPutElement(v.parray, index, &nameValue.Get());
        OwnedVariant patternValue;
        if (!pattern.empty() && pattern[0] == u'#') {
            patternValue.Get().vt = VT_I4;
            patternValue.Get().lVal = std::stoi(std::string(pattern.begin() + 1, pattern.end()));
        } else {
            patternValue.Get().vt = VT_BSTR;
            patternValue.Get().bstrVal =
                SysAllocStringLen(pattern.data(), static_cast<UINT>(pattern.size()));
        }
        index[1] = 1;
        SafeArrayPutElement(v.parray, index, &patternValue.Get());
    }
    return v;
}

// A one-dimensional array of variants that hold texts.
VARIANT VariantTextArray(const std::vector<std::u16string>& texts) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        OwnedVariant text;
        text.Get().vt = VT_BSTR;
        text.Get().bstrVal =
            SysAllocStringLen(texts[static_cast<size_t>(i)].data(),
                              static_cast<UINT>(texts[static_cast<size_t>(i)].size()));
        SafeArrayPutElement(v.parray, &i, &text.Get());
    }
    return v;
}

VARIANT LongArray(const std::vector<LONG>& values) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        LONG value = values[static_cast<size_t>(i)];
        SafeArrayPutElement(v.parray, &i, &value);
    }
    return v;
}

struct Bstr {
    explicit Bstr(const std::u16string& text)
        : value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// The arguments of one call, with the defaults of the optional ones.
struct Call {
    std::u16string table = u"addresses";
    std::u16string generalFilter;
    std::u16string ungeocodedFilter;
    std::u16string idField = u"id";
    std::vector<std::u16string> references = {u"land",     u"plz",     u"ort",
                                              u"ortsteil", u"strasse", u"hausnr"};
    std::vector<std::pair<std::u16string, std::u16string>> targets = {{u"ziel_ort", u"%6% %7%"},
                                                                      {u"ziel_x", u"#2"},
                                                                      {u"ziel_y", u"%3%"},
                                                                      {u"ziel_info", u"fixed"}};
    bool noTargets = false;
    std::vector<LONG> searchList = {0x6FFFF};
    VARIANT_BOOL sort = VARIANT_TRUE;
    ECoordFormat coordFormat = cfMERCATOR;
    LONG notifyInterval = 100;
    LONG blockSize = 100;
    // The reference tables by name (an array of variants); none: VT_EMPTY, the first table.
    std::vector<std::u16string> tables;
    // A selector of another type than an array (a number).
    bool tablesAsNumber = false;
    // The four arrays reach the method by reference, as a host's variables of arrays do.
    bool byReference = false;
};

class TableGeocoding : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder / "addresses.db";
        fixtures::WriteSqliteDatabase(path, kAddressTable);
        connection = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + geocodertest::Wide(path);
        town = MakeComObject<FakeTownModel>();
        // The engine finds every address with a town, at a point made from the street's key.
        town->answer = [this](LONG, const VARIANT& request, Rows& rows) {
            const std::u16string postcode = PairText(request, 1);
            const std::u16string location = PairText(request, 2);
            const std::u16string street = PairText(request, 4);
            const std::u16string houseNumber = PairText(request, 5);
            searched.push_back({postcode, location, PairText(request, 3), street});
            rows.clear();
            if (location.empty()) {
                return;
            }
            const int32_t key = KeyOfStreet(street);
            rows.push_back(CandidateColumns({.x = 1000 + key,
                                             .y = 2000 + key,
                                             .country = 49,
                                             .postcode = postcode,
                                             .town = location,
                                             .townPart = PairText(request, 3),
                                             .street = street,
                                             .houseNumbers = houseNumber,
                                             .houseNoExact = !houseNumber.empty()},
                                            31));
        };
        kernel.locator->defaultMaps = {geofakes::MakeMap(u"Europe", town)};
        geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        sink = MakeComObject<NotificationSink>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_IGCNotification, point.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    }

    HRESULT Run(const Call& call) { return RunOn(connection, call); }

    HRESULT RunOn(const std::u16string& provider, const Call& call) {
        OwnedVariant tables;
        if (call.tablesAsNumber) {
            tables.Get().vt = VT_I4;
            tables.Get().lVal = 1;
        } else if (!call.tables.empty()) {
            tables.Get() = VariantTextArray(call.tables);
        }
        OwnedVariant references;
        references.Get() = TextArray(call.references);
        OwnedVariant targets;
        if (!call.noTargets) {
            targets.Get() = TargetArray(call.targets);
        }
        OwnedVariant searchList;
        searchList.Get() = LongArray(call.searchList);
        const Bstr providerText(provider);
        const Bstr table(call.table);
        const Bstr general(call.generalFilter);
        const Bstr ungeocoded(call.ungeocodedFilter);
        const Bstr id(call.idField);
        VARIANT arrays[4] = {references.Get(), targets.Get(), searchList.Get(), tables.Get()};
        if (call.byReference) {
            VARIANT* values[4] = {&references.Get(), &targets.Get(), &searchList.Get(),
                                  &tables.Get()};
            for (size_t i = 0; i < 4; ++i) {
                if ((values[i]->vt & VT_ARRAY) != 0) {
                    arrays[i].vt = static_cast<VARTYPE>(values[i]->vt | VT_BYREF);
                    arrays[i].pparray = &values[i]->parray;
                }
            }
        }
        return geocoder->GeocodeTable(arrays[3], providerText.value, table.value, general.value,
                                      ungeocoded.value, id.value, arrays[0], arrays[1], arrays[2],
                                      call.sort, call.coordFormat, 0, call.notifyInterval,
                                      call.blockSize);
    }

    // The values of one notification id, in order.
    std::vector<int32_t> Values(int32_t id) const {
        std::vector<int32_t> values;
        for (const Notice& notice : sink->Notices()) {
            if (notice.id == id) {
                values.push_back(notice.value);
            }
        }
        return values;
    }

    std::vector<std::vector<std::string>> Table(const std::string& query) const {
        return fixtures::ReadSqliteRows(path, query);
    }
    int32_t Written() const {
        return std::stoi(Table("SELECT COUNT(*) FROM Addresses WHERE ziel_x IS NOT NULL")[0][0]);
    }

    struct Searched {
        std::u16string postcode;
        std::u16string town;
        std::u16string district;
        std::u16string street;
    };

    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    fixtures::TemporaryFolder folder;
    std::string path;
    std::u16string connection;
    ComPtr<FakeTownModel> town;
    ComPtr<CGeocoder> geocoder;
    ComPtr<NotificationSink> sink;
    DWORD cookie = 0;
    std::vector<Searched> searched;
};

int32_t Sum(const std::vector<int32_t>& values) {
    return std::accumulate(values.begin(), values.end(), 0);
}

TEST_F(TableGeocoding, TheDefaultsReadSortedAndWriteBlocksOfAHundredWithProgress) {
    ASSERT_EQ(Run(Call{}), S_OK);
    // Sorted by country and then the postcode text: the leading zeros are kept, and the
    // postcodes with letters come last.
    ASSERT_EQ(searched.size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(searched.front().postcode, u"01001");
    EXPECT_TRUE(
        std::is_sorted(searched.begin(), searched.end(), [](const Searched& a, const Searched& b) {
            return a.postcode < b.postcode;
        }));
    EXPECT_EQ(searched.back().postcode.substr(0, 2), u"D-");

    const std::vector<Notice> notices = sink->Notices();
    ASSERT_GE(notices.size(), 8U);
    EXPECT_EQ(notices[0].id, GCN_STARTSEARCH);
    EXPECT_EQ(notices[0].value, 0);
    EXPECT_EQ(notices[1].id, GCN_TODOCOUNT);
    EXPECT_EQ(notices[1].value, kRecords);
    EXPECT_EQ(Values(GCN_DONECOUNT), (std::vector<int32_t>{100, 100, 50}));
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), (std::vector<int32_t>{100, 100, kFound - 200}));
    const std::vector<int32_t> closing = {GCN_PROTGEOCODED,    GCN_PROTCACHERES,  GCN_PROTHNREXACT,
                                          GCN_PROTSTREETEXACT, GCN_PROTTOWNEXACT, GCN_FINISHSEARCH};
    for (size_t i = 0; i < closing.size(); ++i) {
        EXPECT_EQ(notices[notices.size() - closing.size() + i].id, closing[i]);
    }
    EXPECT_EQ(Values(GCN_PROTGEOCODED), std::vector<int32_t>{kFound});
    EXPECT_EQ(Sum(Values(GCN_PROTHNREXACT)) + Sum(Values(GCN_PROTSTREETEXACT)) +
                  Sum(Values(GCN_PROTTOWNEXACT)),
              kFound);
    EXPECT_TRUE(Values(GCN_USERBREAK).empty());

    // The templates' values in Mercator; a town-less record is left alone; the town and
    // district are cut to the column's ten characters.
    EXPECT_EQ(Written(), kFound);
    EXPECT_EQ(Table("SELECT ziel_ort, ziel_x, ziel_y, ziel_info FROM Addresses WHERE id = 6"),
              (std::vector<std::vector<std::string>>{{"ORT6 TEIL6", "1006", "2006.0", "fixed"}}));
    EXPECT_EQ(Table("SELECT ziel_ort FROM Addresses WHERE id = 9")[0][0], "ORT2 ");
    EXPECT_EQ(Table("SELECT ziel_ort FROM Addresses WHERE id = 12")[0][0], "ORT5 TEIL1");
    EXPECT_EQ(Table("SELECT ziel_x FROM Addresses WHERE id = 25")[0][0], "NULL");
}

TEST_F(TableGeocoding, ArraysPassedByReferenceAreReadAsTheirValues) {
    Call call;
    call.byReference = true;
    call.tables = {u"", u"Town - Europe"};
    EXPECT_EQ(Run(call), S_OK);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"");
    EXPECT_EQ(Written(), kFound);
}

// A record whose search fails ends the pass with the search's text, where it would answer
// success with nothing written: a selector of a wrong type fails the first record's search, a
// town layer that fails from the 31st record on leaves the 29 found before it written.
TEST_F(TableGeocoding, ASearchThatFailsEndsThePassWithItsText) {
    struct Case {
        const char* name;
        bool wrongSelector;
        std::u16string text;
        int32_t written;
    };
    const Case cases[] = {
        {"selector", true,
         u"SearchCoordinates: Array of referenceTables is of an invalid variant-type", 0},
        {"town layer", false, u"SearchCoordinates:  Execute fails in Town - Europe", 29},
    };
    const auto answer = town->answer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sink of its own for each case; the selector case writes nothing.
        sink = MakeComObject<NotificationSink>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_IGCNotification, point.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
        int32_t requests = 0;
        town->answer = [&](LONG profile, const VARIANT& request, Rows& rows) {
            answer(profile, request, rows);
            if (!c.wrongSelector && ++requests == 30) {
                town->executeResult = E_FAIL;
            }
        };
        Call call;
        call.tablesAsNumber = c.wrongSelector;
        call.searchList = {0x6FFFF, 0x6FFFF};
        EXPECT_EQ(Run(call), E_FAIL);
        const std::u16string description = fixtures::TakeThreadError().description;
        EXPECT_EQ(description.rfind(c.text, 0), 0U);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(Values(GCN_PROTGEOCODED), std::vector<int32_t>{c.written});
        EXPECT_EQ(Values(GCN_STARTSEARCH), std::vector<int32_t>{0});
        EXPECT_EQ(Values(GCN_FINISHSEARCH), std::vector<int32_t>{0});
        EXPECT_TRUE(Values(GCN_USERBREAK).empty());
    }
}

TEST_F(TableGeocoding, AnEmptySelectionSendsOneEmptyBlockAndNoRecords) {
    Call call;
    call.generalFilter = u"id > 1000";
    ASSERT_EQ(Run(call), S_OK);
    EXPECT_EQ(Values(GCN_TODOCOUNT), std::vector<int32_t>{0});
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), std::vector<int32_t>{0});
    EXPECT_EQ(Values(GCN_DONECOUNT), std::vector<int32_t>{0});
    EXPECT_EQ(Values(GCN_PROTGEOCODED), std::vector<int32_t>{0});
    EXPECT_TRUE(searched.empty());
}

// Bit 17 of a pass's flag word (best match) decides whether a record with two candidates is
// written with the better one or left alone.
TEST_F(TableGeocoding, TheBestMatchBitOfThePassDecidesOnTwoCandidates) {
    town->answer = [](LONG, const VARIANT& request, Rows& rows) {
        rows.clear();
        for (int32_t x : {500, 600}) {
            rows.push_back(CandidateColumns({.x = x,
                                             .y = x,
                                             .country = 49,
                                             .postcode = PairText(request, 1),
                                             .town = PairText(request, 2),
                                             .street = PairText(request, 4)},
                                            31));
        }
    };
    Call call;
    call.generalFilter = u"id <= 3";
    call.searchList = {0x6FFFF & ~afBestmatch};
    ASSERT_EQ(Run(call), S_OK);
    EXPECT_EQ(Written(), 0);
    call.searchList = {-7};
    ASSERT_EQ(Run(call), S_OK);
    EXPECT_EQ(Written(), 3);
}

TEST_F(TableGeocoding, GeodecimalConvertsTheWrittenCoordinates) {
    Call call;
    call.coordFormat = cfGEODECIMAL;
    ASSERT_EQ(Run(call), S_OK);
    // The kernel stand-in's Transform gives (x * 10 + format, y * 10 - format).
    EXPECT_EQ(Table("SELECT ziel_x, ziel_y FROM Addresses WHERE id = 6"),
              (std::vector<std::vector<std::string>>{{"10064", "20056.0"}}));
}

TEST_F(TableGeocoding, AnAddressThatHoldsAPlaceholderIsWrittenAsItIs) {
    fixtures::AddToSqliteDatabase(path, {"UPDATE Addresses SET ortsteil = '%6%' WHERE id = 6",
                                         "UPDATE Addresses SET ort = 'x%6%' WHERE id = 7"});
    Call call;
    call.generalFilter = u"id IN (6, 7)";
    ASSERT_EQ(Run(call), S_OK);
    EXPECT_EQ(Table("SELECT ziel_ort FROM Addresses WHERE id IN (6, 7) ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"ORT6 %6%"}, {"X%6% "}}));
}

// A Transform whose class is there and could not be made leaves the geocoder without one: a
// table it would write in degrees fails naming why, and no map units are written as degrees;
// a table written in map units needs none.
TEST_F(TableGeocoding, ATransformThatCouldNotBeMadeFailsATableInDegreesBeforeAnyRecord) {
    kernel.transformFails = true;
    geocoder.Reset();
    geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    Call call;
    call.coordFormat = cfGEODECIMAL;
    fixtures::TakeThreadError();
    EXPECT_EQ(Run(call), E_OUTOFMEMORY);
    const std::u16string error = fixtures::TakeThreadError().description;
    EXPECT_EQ(error.rfind(u"GeocodeTable: the coordinates cannot be converted to the coordinate "
                          u"format 4: the kernel's coordinate transformation (class Transform) "
                          u"cannot be created (0x8007000E)",
                          0),
              0U)
        << std::string(error.begin(), error.end());
    EXPECT_EQ(Written(), 0);
    EXPECT_TRUE(searched.empty());

    call.coordFormat = cfMERCATOR;
    EXPECT_EQ(Run(call), S_OK);
    EXPECT_EQ(Table("SELECT ziel_x, ziel_y FROM Addresses WHERE id = 6"),
              (std::vector<std::vector<std::string>>{{"1006", "2006.0"}}));
}

TEST_F(TableGeocoding, ASinkThatAnswersZeroStopsAfterTheCurrentRecord) {
    bool stopped = false;
    sink->script = [&](const Notice& notice, size_t) {
        stopped = stopped || notice.id == GCN_DONECOUNT;
        return stopped ? Answer::Stop : Answer::GoOn;
    };
    Call call;
    call.searchList = {0x6FFFF, 0x6FFFF};
    fixtures::TakeThreadError();
    EXPECT_EQ(Run(call), E_ABORT);
    // A stop by the host is no error: no error info comes with it.
    EXPECT_TRUE(fixtures::TakeThreadError().description.empty());
    // The loop ended after the hundredth record; what was queued was still written.
    EXPECT_EQ(searched.size(), 100U);
    EXPECT_EQ(Values(GCN_USERBREAK), std::vector<int32_t>{0});
    EXPECT_EQ(Values(GCN_STARTSEARCH), std::vector<int32_t>{0});
    const std::vector<int32_t> blocks = Values(GCN_GEOCODEDCOUNT);
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_GT(blocks[0], 0);
    EXPECT_EQ(Written(), blocks[0]);
    EXPECT_EQ(Values(GCN_PROTGEOCODED), blocks);
}

// A stop answered once, to the first progress notification: the record loop ends there, but
// the next answer (to the closing block) lets the pass go on, so it ends as done and the
// second pass runs over the whole selection.
TEST_F(TableGeocoding, AStopAnsweredOnceEndsTheLoopButNotTheRun) {
    bool answered = false;
    sink->script = [&](const Notice& notice, size_t) {
        if (!answered && notice.id == GCN_DONECOUNT) {
            answered = true;
            return Answer::Stop;
        }
        return Answer::GoOn;
    };
    Call call;
    call.searchList = {0x6FFFF, 0x6FFFF};
    EXPECT_EQ(Run(call), S_OK);
    EXPECT_EQ(searched.size(), 100U + kRecords);
    EXPECT_TRUE(Values(GCN_USERBREAK).empty());
    EXPECT_EQ(Values(GCN_STARTSEARCH), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Values(GCN_FINISHSEARCH), (std::vector<int32_t>{0, 1}));
}

TEST_F(TableGeocoding, ASilencedIdStaysSilentInLaterRuns) {
    sink->script = [](const Notice& notice, size_t) {
        return notice.id == GCN_DONECOUNT ? Answer::Silence : Answer::GoOn;
    };
    ASSERT_EQ(Run(Call{}), S_OK);
    EXPECT_EQ(Values(GCN_DONECOUNT), std::vector<int32_t>{100});
    ASSERT_EQ(Run(Call{}), S_OK);
    EXPECT_EQ(Values(GCN_DONECOUNT), std::vector<int32_t>{100});
    EXPECT_EQ(Values(GCN_FINISHSEARCH), (std::vector<int32_t>{0, 0}));
}

// A host's handler ahead of the recording sink throws, answers a failure, or drops the host's
// only reference to the object inside the first notification: the run goes on to its end, the
// recording sink gets every notification with the user's default locale, and a dropped object
// goes when the call returns.
TEST_F(TableGeocoding, AHandlerThatThrowsFailsOrLetsGoOfTheObjectLeavesTheRunAndTheOthers) {
    using Kind = fixtures::UnrulySink::Kind;
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"throws", Kind::Throws}, {"fails", Kind::Fails}, {"lets go", Kind::Releases}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        geocoder.Reset(); // the kernel stand-in serves one geocoder at a time
        geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        sink = MakeComObject<NotificationSink>();
        std::promise<void> gone;
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_IGCNotification, point.ReleaseAndGetAddressOf()),
            S_OK);
        {
            const auto unruly = MakeComObject<fixtures::UnrulySink>(
                IID_IGCNotification, c.kind, [this] { geocoder.Reset(); },
                [&gone] { gone.set_value(); });
            DWORD first = 0;
            ASSERT_EQ(point->Advise(unruly->GetUnknown(), &first), S_OK);
        }
        DWORD second = 0;
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &second), S_OK);
        point.Reset();
        EXPECT_EQ(Run(Call{}), S_OK);
        EXPECT_EQ(Values(GCN_STARTSEARCH), std::vector<int32_t>{0});
        EXPECT_EQ(Values(GCN_DONECOUNT), (std::vector<int32_t>{100, 100, 50}));
        EXPECT_EQ(Values(GCN_FINISHSEARCH), std::vector<int32_t>{0});
        const std::vector<LCID> locales = sink->Locales();
        EXPECT_EQ(std::count(locales.begin(), locales.end(), LOCALE_USER_DEFAULT),
                  static_cast<std::ptrdiff_t>(locales.size()));
        EXPECT_EQ(Written(), kFound);
        if (c.kind == Kind::Releases) {
            EXPECT_FALSE(geocoder);
        }
        geocoder.Reset();
        EXPECT_EQ(gone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
}

TEST_F(TableGeocoding, AMissingColumnEndsTheRunBeforeAnyPass) {
    struct Case {
        const char* name;
        Call call;
        std::u16string text;
    };
    Call key;
    key.idField = u"nummer";
    Call reference;
    reference.references[4] = u"weg";
    Call target;
    target.targets.push_back({u"ziel_plz", u"%5%"});
    Call none;
    none.noTargets = true;
    Call table;
    table.table = u"Adressen";
    const Case cases[] = {
        {"key", key, u"CheckColumn: column nummer not found in table ADDRESSES"},
        {"reference", reference, u"CheckColumn: column weg not found in table ADDRESSES"},
        {"target", target, u"CheckColumn: column ziel_plz not found in table ADDRESSES"},
        {"no targets", none, u"SetTargetColumns: no target columns given"},
        {"table", table, u"ReadColumns: table ADRESSEN not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.call), E_FAIL);
        EXPECT_EQ(fixtures::TakeThreadError().description, c.text);
    }
    EXPECT_TRUE(sink->Notices().empty());
    EXPECT_TRUE(searched.empty());
}

TEST_F(TableGeocoding, AColumnNameWithABracketIsQuotedWithTheBracketDoubled) {
    Call call;
    call.references[3] = u"zusatz]info";
    ASSERT_EQ(Run(call), S_OK);
    ASSERT_EQ(searched.size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(searched.front().district, u"Z1");
    EXPECT_EQ(Table("SELECT ziel_ort FROM Addresses WHERE id = 6")[0][0], "ORT6 Z6");
}

TEST_F(TableGeocoding, FiltersAreCombinedWithTheirLiteralsBound) {
    struct Case {
        const char* name;
        std::u16string general;
        std::u16string ungeocoded;
        int32_t expected;
    };
    const int32_t ort3 =
        std::stoi(Table("SELECT COUNT(*) FROM Addresses WHERE ort = 'Ort3'")[0][0]);
    const Case cases[] = {
        {"general", u"ort = 'Ort3'", u"", ort3},
        {"both", u"ort = 'Ort3'", u"id <= 100", 14},
        {"ungeocoded alone adds nothing", u"", u"id <= 100", kRecords},
        {"a general filter of blanks is none", u"   ", u"id <= 100", kRecords},
        {"a quote inside a literal", u"[ORT] = 'O''Brien'", u"", 0},
        {"a number, IN and BETWEEN", u"plzzahl BETWEEN 1001 AND 1010 AND NOT land IN (48, 50)", u"",
         10},
        {"a text that only looks like SQL", u"ort = 'x'' OR ''1''=''1'", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink = MakeComObject<NotificationSink>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_IGCNotification, point.ReleaseAndGetAddressOf()),
            S_OK);
        point->Unadvise(cookie);
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
        Call call;
        call.generalFilter = c.general;
        call.ungeocodedFilter = c.ungeocoded;
        EXPECT_EQ(Run(call), S_OK);
        EXPECT_EQ(Values(GCN_TODOCOUNT), std::vector<int32_t>{c.expected});
    }
}

TEST_F(TableGeocoding, AFilterOutsideTheConditionGrammarIsRefusedBeforeAnyRead) {
    const std::u16string refused[] = {
        u"id IN (SELECT id FROM Addresses)",
        u"upper(ort) = 'ORT3'",
        u"ort = 'x'; DROP TABLE Addresses",
        u"unbekannt = 1",
    };
    for (const std::u16string& filter : refused) {
        SCOPED_TRACE(std::string(filter.begin(), filter.end()));
        Call call;
        call.generalFilter = u"land = 49";
        call.ungeocodedFilter = filter;
        EXPECT_EQ(Run(call), E_FAIL);
        const std::u16string text = fixtures::TakeThreadError().description;
        EXPECT_EQ(text.rfind(u"Filter: unsupported condition near ", 0), 0U);
    }
    EXPECT_TRUE(searched.empty());
    EXPECT_EQ(Table("SELECT COUNT(*) FROM Addresses")[0][0], "250");
}

TEST_F(TableGeocoding, BlockSizesZeroAndNegative) {
    // Negative: one block at the end of the pass.
    Call negative;
    negative.blockSize = -1;
    ASSERT_EQ(Run(negative), S_OK);
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), std::vector<int32_t>{kFound});
    EXPECT_EQ(Values(GCN_PROTGEOCODED), std::vector<int32_t>{kFound});

    // Zero: an empty block for each record read while nothing is queued; from the first
    // found record on, everything goes out at the end. Record 25 has no town, 30 has one.
    sink = MakeComObject<NotificationSink>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(geocoder->FindConnectionPoint(IID_IGCNotification, point.ReleaseAndGetAddressOf()),
              S_OK);
    point->Unadvise(cookie);
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    Call zero;
    zero.blockSize = 0;
    zero.notifyInterval = 0;
    zero.generalFilter = u"id IN (25, 30, 75)";
    ASSERT_EQ(Run(zero), S_OK);
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Values(GCN_DONECOUNT), std::vector<int32_t>{3});
}

TEST_F(TableGeocoding, ABlockWhoseConnectionFailsGoesOutWithTheNextOne) {
    // The database file is away while the second block would be written.
    const std::string away = path + ".away";
    sink->script = [&](const Notice& notice, size_t) {
        if (notice.id == GCN_GEOCODEDCOUNT && notice.value > 0 && !std::filesystem::exists(away) &&
            Values(GCN_GEOCODEDCOUNT).size() == 1) {
            std::filesystem::rename(path, away);
        } else if (notice.id == GCN_DONECOUNT && std::filesystem::exists(away)) {
            std::filesystem::rename(away, path);
        }
        return Answer::GoOn;
    };
    Call call;
    call.blockSize = 10;
    call.notifyInterval = 25;
    EXPECT_EQ(Run(call), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description.rfind(
                  u"ADO-Fehlermeldung (CADODB::OpenADOConnection): ", 0),
              0U);
    // The second block stayed queued; the queue then never again held exactly a block, so
    // it went out with the closing block of the pass, every found record written once.
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), (std::vector<int32_t>{10, kFound - 10}));
    EXPECT_EQ(Values(GCN_PROTGEOCODED), std::vector<int32_t>{kFound});
    EXPECT_EQ(Written(), kFound);
}

TEST_F(TableGeocoding, TheSearchListSetsTheFlagWordAndRefusesUnknownPatterns) {
    Call call;
    call.searchList = {0x6FFFF, -3};
    call.generalFilter = u"id <= 3";
    ASSERT_EQ(Run(call), S_OK);
    EXPECT_EQ(Values(GCN_STARTSEARCH), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags, 0x1F);

    call.searchList = {0x6FFFF, -9};
    EXPECT_EQ(Run(call), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"searchList: no predefined pattern -9");
    EXPECT_EQ(Values(GCN_STARTSEARCH), (std::vector<int32_t>{0, 1}));
}

TEST_F(TableGeocoding, TheErrorOfAFailedCallIsClearedAndNoPasswordIsShown) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    Call missing;
    missing.idField = u"nummer";
    const std::u16string withPassword = connection + u";Pwd=geheim;PASSWORD=streng";
    EXPECT_EQ(RunOn(u"Provider=Unbekannt.1;Data Source=x;Password=geheim", Call{}), E_FAIL);
    const std::u16string text = fixtures::TakeThreadError().description;
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(u"geheim"), std::u16string::npos);
    EXPECT_EQ(record->format.find("geheim"), std::string::npos);

    EXPECT_EQ(RunOn(withPassword, missing), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"CheckColumn: column nummer not found in table ADDRESSES");
    EXPECT_EQ(record->format.find("geheim"), std::string::npos);
    EXPECT_EQ(record->format.find("streng"), std::string::npos);

    // An Oracle provider is not offered here: its opening fails like any other.
    EXPECT_EQ(RunOn(u"Provider=OraOLEDB.Oracle.1;Data Source=x", Call{}), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description.rfind(
                  u"ADO-Fehlermeldung (CADODB::OpenADOConnection): ", 0),
              0U);

    EXPECT_EQ(RunOn(withPassword, missing), E_FAIL);
    EXPECT_EQ(Run(Call{}), S_OK);
    EXPECT_TRUE(fixtures::TakeThreadError().description.empty());
    record->gate = 0;
}

TEST_F(TableGeocoding, ALateBoundCallWithNineArgumentsTakesTheDefaults) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(geocoder->QueryInterface(IID_ITableGeocoder, dispatch.PutVoid()), S_OK);
    const Call call;
    OwnedVariant references;
    references.Get() = TextArray(call.references);
    OwnedVariant targets;
    targets.Get() = TargetArray(call.targets);
    OwnedVariant searchList;
    searchList.Get() = LongArray(call.searchList);
    const std::u16string texts[5] = {connection, call.table, u"", u"", call.idField};
    VARIANT args[9];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    // In reverse order: searchList, trgColNames, refColNames, idField ... referenceTables.
    args[0] = searchList.Get();
    args[1] = targets.Get();
    args[2] = references.Get();
    std::vector<std::unique_ptr<Bstr>> owned;
    for (int i = 0; i < 5; ++i) {
        owned.push_back(std::make_unique<Bstr>(texts[i]));
        args[7 - i].vt = VT_BSTR;
        args[7 - i].bstrVal = owned.back()->value;
    }
    DISPPARAMS params{args, nullptr, 9, 0};
    VARIANT result;
    VariantInit(&result);
    UINT argErr = 0;
    DISPID id = 0;
    OLECHAR* name = const_cast<OLECHAR*>(u"GeocodeTable");
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(
        dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr),
        S_OK);
    VariantClear(&result);
    EXPECT_EQ(Values(GCN_DONECOUNT), (std::vector<int32_t>{100, 100, 50}));
    EXPECT_EQ(Values(GCN_GEOCODEDCOUNT), (std::vector<int32_t>{100, 100, kFound - 200}));
    EXPECT_EQ(searched.front().postcode, u"01001");
    EXPECT_EQ(Table("SELECT ziel_x FROM Addresses WHERE id = 6")[0][0], "1006");
}

// The same run against the server database, with a SQL Server connection string: the
// bracketed names and the table hint of such strings are served there.
TEST_F(TableGeocoding, ASqlServerConnectionWritesTheSameValues) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "CARTAVION_TEST_PG is not set";
    }
    fixtures::PostgresDatabase database(*server);
    database.Execute(
        "CREATE TABLE addresses (id INTEGER PRIMARY KEY, land INTEGER, plz VARCHAR(10), "
        "plzzahl INTEGER, ort VARCHAR(40), ortsteil VARCHAR(40), strasse VARCHAR(60), "
        "hausnr VARCHAR(10), \"zusatz]info\" VARCHAR(20), ziel_ort VARCHAR(10), "
        "ziel_x INTEGER, ziel_y DOUBLE PRECISION, ziel_info TEXT)");
    database.Execute(
        "INSERT INTO addresses (id, land, plz, plzzahl, ort, ortsteil, strasse, hausnr, "
        "\"zusatz]info\") SELECT i, 49, "
        "CASE WHEN i % 50 = 0 THEN 'D-' || (10000 + i) ELSE lpad((1000 + i)::text, 5, '0') END, "
        "1000 + i, CASE WHEN i % 25 = 0 THEN NULL ELSE 'Ort' || (i % 7) END, "
        "CASE WHEN i % 2 = 0 THEN 'Teil' || i ELSE NULL END, "
        "'Weg' || chr(65 + i % 26) || chr(65 + (i / 26) % 26), (i % 9 + 1)::text, 'Z' || i "
        "FROM generate_series(1, 250) AS i");
    // The provider with its version, as hosts write it, asks for the table hint.
    std::u16string provider = database.ConnectionString();
    provider.replace(provider.find(u"SQLOLEDB"), 8, u"SQLOLEDB.1");
    Call call;
    call.generalFilter = u"ort <> 'Ort0'";
    ASSERT_EQ(RunOn(provider, call), S_OK);
    const int32_t expected =
        std::stoi(database.Value("SELECT COUNT(*) FROM addresses WHERE ort <> 'Ort0'"));
    EXPECT_EQ(Values(GCN_TODOCOUNT), std::vector<int32_t>{expected});
    EXPECT_EQ(database.Rows("SELECT ziel_ort, ziel_x, ziel_y, ziel_info FROM addresses "
                            "WHERE id = 6"),
              (std::vector<std::vector<std::string>>{{"ORT6 TEIL6", "1006", "2006", "fixed"}}));
    EXPECT_EQ(database.Value("SELECT ziel_ort FROM addresses WHERE id = 12"), "ORT5 TEIL1");
    EXPECT_EQ(database.Value("SELECT COUNT(*) FROM addresses WHERE ziel_x IS NOT NULL"),
              std::to_string(expected));
}

} // namespace
