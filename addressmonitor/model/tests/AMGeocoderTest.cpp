/*
 * Runs a layer model's geocoding against a scripted geocoder and checks what reaches the table,
 * the host's event handlers and the thread's error info. A test writes a table, opens a model on
 * it, connects sinks where it needs events, and starts a run over a list of record IDs; the run
 * searches, then writes, skips or asks the host, and a suspended run goes on through
 * UserRequestResponse. The script, the retry hook, the ADO version text and the schema cache are
 * static state, so they have to be set before use and put back at the end of a test. Three
 * databases serve as the other end: SQLite for most tests, a recording double where the statements
 * and their retries matter, and a PostgreSQL server when one is configured.
 */
#include "addressmonitor/model/AMGeocoder.h"

#include "addressmonitor/model/tests/AMModelTestSupport.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/com/Guid.h"
#include "testing/ErrorInfoReader.h"
#include "testing/PostgresFixture.h"
#include "testing/doubles/AMGeocoderFakes.h"
#include "testing/doubles/RecordingDatabase.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

namespace addressmonitor {
namespace {

using geofakes::Answer;
using geofakes::FakeGeocoder;
using geofakes::ResultRow;

// The text form of a GUID takes 38 characters and its terminator, so 40 elements are enough. The
// array starts zeroed, so the returned text would be empty rather than garbage if the conversion
// wrote nothing.
std::u16string ClassText(const CLSID& clsid) {
    std::array<OLECHAR, 40> text{};
    (void)StringFromGUID2(clsid, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// A geocoder result carries the country as a number, not as its code, so u"D" has to go through
// the country table first. ResultWithoutRowsOrWithABadCell shows what a text in this place leads
// to.
VARIANT Country(const char16_t* code) {
    return geofakes::Long(geoquery::CountryCodeOfText(code, 0));
}

// A one-dimensional array of text IDs.
void IdArray(Owned& out, const std::vector<std::u16string>& ids) {
    // An empty list still gives an array, with no elements. EmptyListGivesOneFinalEvent depends on
    // that, because a null array pointer would be a different input.
    out.v.vt = VT_ARRAY | VT_VARIANT;
    out.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(ids[static_cast<size_t>(i)].c_str());
        (void)SafeArrayPutElement(out.v.parray, &i, &v);
        // SafeArrayPutElement stores a copy of the variant with a string of its own, so the local
        // one has to be freed on each pass.
        VariantClear(&v);
    }
}

// The returned variant owns its string and has no destructor to free it, so the caller ends its
// use with VariantClear or hands it to an Owned.
VARIANT TextId(const std::u16string& id) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(id.c_str());
    return v;
}

// Records K1 ... Kn: country D, postal code "D 70565", town Stuttgart (a 10-character
// column), town part Mitte, street "Hauptstr. <n>", at (0, 0) and not geocoded.
fixtures::GeoIndexDescription AddressTable(int count) {
    // The width of 10 for ORT is what the cutting in WriteBackCutsClearsAndKeepsTexts is measured
    // against. Changing it changes the expected "Bad Cannst" there.
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}, {"LKZ", 202, 3},       {"PLZ", 202, 10},
                     {"ORT", 202, 10},  {"ORTSTEIL", 202, 20}, {"STRASSE", 202, 30}};
    // Each pair gives a role and the column that fills it. X, Y and GEOFLAGS are not among the
    // user columns above; they belong to the index table itself and get their values from the
    // three leading numbers of a row.
    d.references = {{"ID", "KDNR"},
                    {"COUNTRY", "LKZ"},
                    {"POSTALCODE", "PLZ"},
                    {"TOWN", "ORT"},
                    {"TOWNPART", "ORTSTEIL"},
                    {"STREET", "STRASSE"},
                    {"X", "X"},
                    {"Y", "Y"},
                    {"GEOFLAGS", "GEOFLAGS"}};
    for (int i = 1; i <= count; ++i) {
        // The texts stand in the order of the user columns, so tests that patch a row by index
        // mean ORTSTEIL with values[4] and STRASSE with values[5].
        d.rows.push_back({0,
                          0,
                          0,
                          {"K" + std::to_string(i), "D", "D 70565", "Stuttgart", "Mitte",
                           "Hauptstr. " + std::to_string(i)}});
    }
    return d;
}

// Fixture for runs on a SQLite table with the scripted geocoder. It owns the script, the
// registration of the fake class and the list of event connections, so a test only has to adjust
// m_script and call OpenTable before Geocode.
class GeocodeModel : public SqliteModel {
protected:
    void SetUp() override {
        SqliteModel::SetUp();
        // The fake is created through its class ID and cannot be handed anything, so it finds its
        // script through this static pointer. It has to be set before the first call that makes
        // the model create its geocoder.
        FakeGeocoder::script = &m_script;
        // Streets without an answer of their own get this one result: accepted, with another town
        // part than the table's "Mitte" and a street without a house number, so that both the
        // overwriting and the merging show up in the written record.
        m_script.fallback.results = {{1000, 2000, Country(u"D"), u"70565", u"Stuttgart",
                                      u"Vaihingen", u"Hauptstraße", GCF_GEOCODED, 0}};
        CAMGeocoder::SetRetryWaitForTesting([this](DWORD ms) { m_waits.push_back(ms); });
    }
    // The order matters. The wait hook holds this fixture's address and goes first; the sinks are
    // disconnected while the model still exists; the script pointer is cleared only after the
    // model, and the geocoder it holds, have been let go.
    void TearDown() override {
        CAMGeocoder::SetRetryWaitForTesting(nullptr);
        for (const auto& [point, cookie] : m_advised) {
            (void)point->Unadvise(cookie);
        }
        m_advised.clear();
        m_model.Reset();
        FakeGeocoder::script = nullptr;
        SqliteModel::TearDown();
    }
    void OpenTable(int count) {
        Write(AddressTable(count));
        OpenModel();
    }
    // Connects a new sink to the model's connection point for iid and returns it, so that the test
    // can set its behaviour and read what it received. The point and cookie are kept for TearDown,
    // which needs both to disconnect.
    template <class Sink> ComPtr<Sink> Connect(const IID& iid) {
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(m_model->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
        auto sink = MakeComObject<Sink>();
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
        m_advised.emplace_back(point, cookie);
        return sink;
    }
    // Runs the geocoder with an empty table selection. Only the handling of an empty and of a
    // unique result can be chosen; the other three cases ask the host. The return value is S_OK
    // also when the run has merely been suspended, so tests look at InProgress to tell the two
    // apart.
    HRESULT Geocode(const std::vector<std::u16string>& ids, AMResultProcessing empty = frpSKIP,
                    AMResultProcessing unique = frpACCEPT) {
        Owned array;
        IdArray(array, ids);
        Owned tables;
        return m_model->Geocode(tables.v, &array.v, 0, empty, unique, frpUSERREQUEST,
                                frpUSERREQUEST, frpUSERREQUEST);
    }
    // Both ends are included: Ids(1, 3) gives K1, K2 and K3. A range with from above to gives an
    // empty list.
    static std::vector<std::u16string> Ids(int from, int to) {
        std::vector<std::u16string> ids;
        for (int i = from; i <= to; ++i) {
            ids.push_back(u"K" + com::ToUtf16(std::to_string(i)));
        }
        return ids;
    }
    // KDNR, X, Y, GEOFLAGS of a record.
    std::vector<std::string> Record(const std::string& id) const {
        // The values come back as text, so a test compares "1000" and not 1000. A missing record
        // gives an empty vector, which fails a comparison with a full row; picking an element by
        // index needs a record that exists.
        const auto rows =
            Query("SELECT KDNR, X, Y, GEOFLAGS FROM _INDEXDATA WHERE KDNR = '" + id + "'");
        return rows.empty() ? std::vector<std::string>() : rows[0];
    }
    std::vector<std::string> Address(const std::string& id) const {
        const auto rows = Query("SELECT LKZ, PLZ, ORT, ORTSTEIL, STRASSE FROM _INDEXDATA WHERE "
                                "KDNR = '" +
                                id + "'");
        return rows.empty() ? std::vector<std::string>() : rows[0];
    }

    geofakes::GeocoderScript m_script;
    // The registration lasts as long as this object. It stands after m_script, so it is destroyed
    // before the script the fake works from.
    mapfakes::ClassRegistration m_geocoderClass{CLSID_Geocoder, &FakeGeocoder::Create};
    std::vector<DWORD> m_waits;
    std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> m_advised;
};

// --- the binding ---

TEST_F(GeocodeModel, ClassIsCreatedOnceAndKeptDuringARun) {
    // The creation count at the end of this part is the point: setting the class twice, adding a
    // table and listing the tables together create one geocoder, which the binding then keeps.
    OpenTable(2);
    const Bstr same(ClassText(CLSID_Geocoder));
    EXPECT_EQ(m_model->SetGeocoder(same.b), S_OK);
    EXPECT_EQ(m_model->SetGeocoder(same.b), S_OK);
    const Bstr table(u"DE");
    EXPECT_EQ(m_model->AddReferenceTable(table.b, nullptr), S_OK);
    Owned list;
    EXPECT_EQ(m_model->GetReferenceTables(&list.v), S_OK);
    EXPECT_EQ(m_script.created, 1);
    EXPECT_EQ(m_script.referenceTables, std::vector<std::u16string>{u"DE"});

    // A class nobody registered leaves the setting; a text that is no class id is refused.
    const Bstr unknown(u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    EXPECT_EQ(m_model->SetGeocoder(unknown.b), S_OK);
    EXPECT_EQ(m_model->Geocoder().GeocoderClass(), CLSID_Geocoder);
    EXPECT_TRUE(m_model->Geocoder().HasGeocoder());
    const Bstr garbage(u"Geocoder");
    EXPECT_TRUE(FAILED(m_model->SetGeocoder(garbage.b)));

    // Suspended at a user request, the run keeps its class.
    mapfakes::ClassRegistration minimal{geofakes::MinimalGeocoder::kClsid,
                                        &geofakes::MinimalGeocoder::Create};
    // Asking the host without getting an answer suspends the run at K1. That keeps InProgress true
    // after Geocode has returned, and both a change of class and a second run are then turned away
    // with S_FALSE rather than an error.
    m_script.fallback.handling = frpUSERREQUEST;
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    ASSERT_EQ(Geocode(Ids(1, 2)), S_OK);
    ASSERT_TRUE(m_model->Geocoder().InProgress());
    const Bstr other(ClassText(geofakes::MinimalGeocoder::kClsid));
    EXPECT_EQ(m_model->SetGeocoder(other.b), S_FALSE);
    EXPECT_EQ(m_model->Geocoder().GeocoderClass(), CLSID_Geocoder);
    EXPECT_EQ(Geocode(Ids(1, 2)), S_FALSE);
}

TEST_F(GeocodeModel, ClassWithoutAdministrationRefusesReferenceTables) {
    OpenTable(1);
    // The registration has to be in place before SetGeocoder, because a class that is not
    // registered leaves the old setting, and it has to last until the calls below have created the
    // object.
    mapfakes::ClassRegistration minimal{geofakes::MinimalGeocoder::kClsid,
                                        &geofakes::MinimalGeocoder::Create};
    const Bstr other(ClassText(geofakes::MinimalGeocoder::kClsid));
    ASSERT_EQ(m_model->SetGeocoder(other.b), S_OK);
    const Bstr table(u"DE");
    EXPECT_EQ(m_model->AddReferenceTable(table.b, nullptr), E_NOINTERFACE);
    ASSERT_FALSE(m_presenter->events.empty());
    // The failure is also shown to the user through the presenter, whose source text names the
    // layer and the method. The HRESULT alone would not tell which layer was meant.
    EXPECT_EQ(m_presenter->events.back().source, u"AMModel 'AdrMon Shops'::AddReferenceTable");
    // Its profile calls fail as the dispatch interface's error.
    BSTR path = nullptr;
    // The same missing support is told differently here: the profile interface answers with E_FAIL
    // and a general text, and the error info carries its own interface ID instead of
    // E_NOINTERFACE.
    EXPECT_EQ(m_model->get_ProfilePath(&path), E_FAIL);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"unknown error");
    EXPECT_EQ(error.iid, IID__IAMGeocoderProfile);
}

TEST_F(GeocodeModel, MissingClassFailsTheRunWithAbort) {
    OpenTable(1);
    const Bstr other(ClassText(geofakes::MinimalGeocoder::kClsid));
    {
        // The registration ends with this block. The class is thus known when it is set and gone
        // when the run wants to create it, which is the only way to get a class that is set but
        // cannot be created.
        mapfakes::ClassRegistration minimal{geofakes::MinimalGeocoder::kClsid,
                                            &geofakes::MinimalGeocoder::Create};
        ASSERT_EQ(m_model->SetGeocoder(other.b), S_OK);
    }
    EXPECT_EQ(Geocode(Ids(1, 1)), E_ABORT);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"Geocode: Could not create the geocoder object " +
                                     ClassText(geofakes::MinimalGeocoder::kClsid));
    // A run that fails before its first record must not leave the binding marked as busy, or the
    // next Geocode would answer S_FALSE.
    EXPECT_FALSE(m_model->Geocoder().InProgress());
    // The profile and flag calls tell a geocoder that cannot be created as an unknown error.
    EXPECT_EQ(m_model->put_AdditionalFlag(afBestmatch, 1), E_FAIL);
    const auto flagError = fixtures::TakeThreadError();
    EXPECT_EQ(flagError.description, u"unknown error");
    EXPECT_EQ(flagError.iid, IID__IAMGeocoderAdditionalFlags);
    EXPECT_EQ(m_model->ResetProfilePath(), E_FAIL);
    const auto profileError = fixtures::TakeThreadError();
    EXPECT_EQ(profileError.description, u"unknown error");
    EXPECT_EQ(profileError.iid, IID__IAMGeocoderProfile);
}

TEST_F(GeocodeModel, HouseNumberPositionFollowsTheResults) {
    OpenTable(1);
    auto& binding = m_model->Geocoder();
    // Reads a one-row result through the shared binding and returns the position it holds
    // afterwards. With 12 rows the result ends at row 11, so the position given in the last cell
    // does not arrive and the country has to decide.
    const auto read = [&binding](const char16_t* country, int32_t rows, LONG position) {
        Owned result;
        geofakes::MakeResult(result.v,
                             {{1, 2, Country(country), u"1", u"T", u"", u"S", 1, position}}, rows);
        LONG x = 0, y = 0, flags = 0;
        AddressFields fields;
        EXPECT_EQ(binding.UnwrapSearchResult(result.v, x, y, fields, flags),
                  SearchResultRead::Read);
        EXPECT_EQ(fields.country, country);
        return binding.HouseNumberPosition();
    };
    // The three reads build on each other: D leaves the initial 0, F sets 1, and the second D does
    // not set it back. The position is thus kept from one result to the next, and changing the
    // order of these lines changes the expected values.
    EXPECT_EQ(read(u"D", 12, 0), 0);
    EXPECT_EQ(read(u"F", 12, 0), 1);
    EXPECT_EQ(read(u"D", 12, 0), 1);
    for (const char16_t* country : {u"GB", u"IRL", u"L"}) {
        // A new model for each country, because the position sticks once it is 1. With a shared
        // binding the second and third country would pass whatever they did.
        auto fresh = NewModel();
        auto& other = fresh->Geocoder();
        Owned result;
        // The result states position 0, and the expected value is 1 all the same: for these
        // countries the country alone is enough.
        geofakes::MakeResult(result.v, {{1, 2, Country(country), u"1", u"T", u"", u"S", 1, 0}});
        LONG x = 0, y = 0, flags = 0;
        AddressFields fields;
        ASSERT_EQ(other.UnwrapSearchResult(result.v, x, y, fields, flags), SearchResultRead::Read);
        EXPECT_EQ(other.HouseNumberPosition(), 1) << com::ToUtf8(country);
    }
    // Row 12 sets it where the result has that row.
    auto fresh = NewModel();
    Owned result;
    geofakes::MakeResult(result.v, {{1, 2, Country(u"D"), u"1", u"T", u"", u"S", 1, 1}});
    LONG x = 0, y = 0, flags = 0;
    AddressFields fields;
    ASSERT_EQ(fresh->Geocoder().UnwrapSearchResult(result.v, x, y, fields, flags),
              SearchResultRead::Read);
    EXPECT_EQ(fresh->Geocoder().HouseNumberPosition(), 1);
}

TEST_F(GeocodeModel, ResultWithoutRowsOrWithABadCell) {
    OpenTable(1);
    auto& binding = m_model->Geocoder();
    // Starting values that no result here contains, so that an unchanged x proves that an empty
    // result leaves the outputs alone.
    LONG x = 7, y = 8, flags = 9;
    AddressFields fields;
    Owned none;
    geofakes::MakeResult(none.v, {});
    // An empty result is an ordinary outcome with an answer of its own. Unreadable, below, is the
    // failure and leaves error info.
    EXPECT_EQ(binding.UnwrapSearchResult(none.v, x, y, fields, flags), SearchResultRead::NoResult);
    EXPECT_EQ(x, 7);
    Owned bad;
    VARIANT country;
    country.vt = VT_BSTR;
    country.bstrVal = SysAllocString(u"not a number");
    geofakes::MakeResult(bad.v, {{1, 2, country, u"1", u"T", u"", u"S", 1, 0}});
    VariantClear(&country);
    EXPECT_EQ(binding.UnwrapSearchResult(bad.v, x, y, fields, flags), SearchResultRead::Unreadable);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"CAMGeocoder::UnwrapSearchResult: Error on reading searchresult");
    EXPECT_EQ(error.iid, IID_IAMGeocoder);
}

TEST(AMGeocoderText, HouseNumberAtTheEndOfTheStreet) {
    // The cases fix what belongs to the number: a letter suffix ("12a"), a range with its blanks
    // ("12- 14"), and digits that follow the name without a blank ("Hauptstr12"). A number in
    // front counts too, as in "12 Rue Royale". Without digits the answer is an empty text.
    const struct {
        const char16_t* street;
        const char16_t* number;
    } cases[] = {{u"Hauptstr. 12", u"12"},
                 {u"Hauptstr. 12- 14", u"12- 14"},
                 {u"Hauptstr.12a", u"12a"},
                 {u"Hauptstr12", u"12"},
                 {u"Hauptstraße", u""},
                 {u"", u""},
                 {u"12 Rue Royale", u"12"},
                 {u"Am  Park   4", u"4"},
                 {u"Hauptstr. 12-   14", u"12-   14"}}; // a run of blanks counts as one
    for (const auto& c : cases) {
        EXPECT_EQ(CAMGeocoder::ExtractHouseNumber(c.street), c.number) << com::ToUtf8(c.street);
    }
}

TEST_F(GeocodeModel, MergesPutTheRecordsOwnTextsBack) {
    OpenTable(1);
    auto& binding = m_model->Geocoder();
    // SetInput stores the record's own street and postal code. The merges below take from these
    // whatever the geocoder's text lacks, so a forgotten SetInput would merge with the texts of an
    // earlier record.
    binding.SetInput(u"Hauptstr. 12", u"D 70565");
    // "@" stands for the record's own street as a whole. A street that already has a number is
    // taken as it is, and only one without gets the record's: "Hauptstraße" becomes "Hauptstraße
    // 12".
    EXPECT_EQ(binding.MergeHouseNumber(u"@"), u"Hauptstr. 12");
    EXPECT_EQ(binding.MergeHouseNumber(u"Hauptstr. 12"), u"Hauptstr. 12");
    EXPECT_EQ(binding.MergeHouseNumber(u"Hauptstraße 12"), u"Hauptstraße 12");
    EXPECT_EQ(binding.MergeHouseNumber(u"Hauptstraße"), u"Hauptstraße 12");
    // Without a country there is no prefix to put in front. With "D" the record's "D 70565" turns
    // "70565" into "D 70565", while a code that already has a prefix stays as it is.
    EXPECT_EQ(binding.MergePostcode(u"", u"70565"), u"70565");
    EXPECT_EQ(binding.MergePostcode(u"D", u"70565"), u"D 70565");
    EXPECT_EQ(binding.MergePostcode(u"D", u"D-70565"), u"D-70565");
    binding.SetInput(u"Hauptstr. 12", u"D-70565");
    // The record's way of writing decides only about the blank: "D-70565" has none after the
    // country, so the merged code has none either, and the hyphen itself is not carried over.
    EXPECT_EQ(binding.MergePostcode(u"D", u"70565"), u"D70565");
}

TEST_F(GeocodeModel, ProfileAndFlagsThroughTheDispatchTables) {
    OpenTable(1);
    ComPtr<IDispatch> profile;
    ASSERT_EQ(m_model->QueryInterface(IID__IAMGeocoderProfile, profile.PutVoid()), S_OK);
    // GetIDsOfNames takes an array of non-const pointers by its signature, hence the cast; the
    // name is only read.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"ResetProfilePath")};
    DISPID id = 0;
    ASSERT_EQ(profile->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispidResetProfilePath);

    VARIANT value = TextId(u"/srv/profiles");
    // Automation marks the value of a property put as a named argument with this ID. Both puts in
    // this test share the variable, so it has to stay alive and unchanged until the second one.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    ASSERT_EQ(profile->Invoke(kDispidProfilePath, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr,
                              nullptr, nullptr),
              S_OK);
    VariantClear(&value);
    EXPECT_EQ(m_script.profilePath, u"/srv/profiles");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Owned got;
    ASSERT_EQ(profile->Invoke(kDispidProfilePath, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got.v,
                              nullptr, nullptr),
              S_OK);
    ASSERT_EQ(got.v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(got.v.bstrVal), u"/srv/profiles");
    ASSERT_EQ(profile->Invoke(kDispidResetProfilePath, GUID_NULL, 0, DISPATCH_METHOD, &none,
                              nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(m_script.resets, 1);

    ComPtr<IDispatch> flags;
    ASSERT_EQ(m_model->QueryInterface(IID__IAMGeocoderAdditionalFlags, flags.PutVoid()), S_OK);
    // DISPPARAMS lists its arguments from last to first. The new value therefore stands at 0 and
    // the index at 1, although the method takes the index first.
    VARIANT args[2];
    args[0].vt = VT_UI1; // the state (the value of the put)
    args[0].bVal = 1;
    args[1] = geofakes::Long(afBestmatch); // the index
    DISPPARAMS putFlag{args, &named, 2, 1};
    ASSERT_EQ(flags->Invoke(kDispidAdditionalFlag, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &putFlag,
                            nullptr, nullptr, nullptr),
              S_OK);
    // The interface takes the state as a byte, the geocoder as a VARIANT_BOOL. The 1 has to become
    // VARIANT_TRUE, which is -1, on the way in and 1 again on the way out, so both directions are
    // checked.
    EXPECT_EQ(m_script.flags[afBestmatch], VARIANT_TRUE);
    VARIANT index = geofakes::Long(afBestmatch);
    DISPPARAMS getFlag{&index, nullptr, 1, 0};
    Owned state;
    ASSERT_EQ(flags->Invoke(kDispidAdditionalFlag, GUID_NULL, 0, DISPATCH_PROPERTYGET, &getFlag,
                            &state.v, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(state.v.vt, VT_UI1);
    EXPECT_EQ(state.v.bVal, 1);
    // The profile and the flag interface work on one geocoder object; a second creation would lose
    // the settings made on the first.
    EXPECT_EQ(m_script.created, 1);
}

// --- the write-back ---

TEST_F(GeocodeModel, WriteBackCutsClearsAndKeepsTexts) {
    OpenTable(2);
    auto& binding = m_model->Geocoder();
    // Update merges the house number itself, from the street stored here: "Hauptstraße" goes in
    // below and "Hauptstraße 1" is what the table holds.
    binding.SetInput(u"Hauptstr. 1", u"D 70565");
    VARIANT id = TextId(u"K1");
    // The five texts are country, postal code, town, town part and street. The country is empty,
    // so the postal code "70569" gets no "D " in front, although the record's own code has one.
    ASSERT_TRUE(binding.Update(id, 11, 12, {u"", u"70569", u"", u"", u"Hauptstraße"}, 5));
    EXPECT_EQ(Record("K1"), (std::vector<std::string>{"K1", "11", "12", "5"}));
    // An empty town part clears its column; the other empty texts leave theirs.
    EXPECT_EQ(Address("K1"),
              (std::vector<std::string>{"D", "70569", "Stuttgart", "", "Hauptstraße 1"}));
    // The town is cut to the ten characters of its column, "Bad Cannst". The quote in "O'Hara"
    // arrives unchanged, and "@" brings back the record's street from SetInput.
    ASSERT_TRUE(binding.Update(id, 1, 2, {u"D", u"1", u"Bad Cannstatt-Nord", u"O'Hara", u"@"}, 1));
    EXPECT_EQ(Address("K1"),
              (std::vector<std::string>{"D", "1", "Bad Cannst", "O'Hara", "Hauptstr. 1"}));
    // A cut that would split a character written as a surrogate pair drops the whole
    // character rather than storing half of it.
    ASSERT_TRUE(binding.Update(id, 1, 2, {u"", u"", u"Bad Canns\U0001F600x", u"", u""}, 1));
    // "Bad Canns" fills nine of the ten units and the next character needs two, so a plain cut at
    // ten would keep its first half. Nine remain.
    EXPECT_EQ(Address("K1")[2], "Bad Canns");
    VariantClear(&id);
    // An ID that does not name a record writes nothing at all.
    VARIANT other = TextId(u"K1' OR '1'='1");
    // The whole text is compared as one ID, so it matches no record. Changing nothing does not
    // count as a failure, hence true; the untouched K2 shows that the condition was not widened.
    EXPECT_TRUE(binding.Update(other, 9, 9, {u"", u"", u"X", u"", u""}, 9));
    VariantClear(&other);
    EXPECT_EQ(Record("K2"), (std::vector<std::string>{"K2", "0", "0", "0"}));
    EXPECT_EQ(Address("K2")[2], "Stuttgart");
}

TEST_F(GeocodeModel, AddressDescriptionReadsNullsAsEmptyTexts) {
    auto d = AddressTable(1);
    // values[4] is the town part. Null is a state of its own in the table, but AddressFields has
    // only texts, so it has to arrive as an empty one.
    d.rows[0].values[4] = std::nullopt;
    Write(d);
    OpenModel();
    AddressFields fields;
    VARIANT id = TextId(u"K1");
    ASSERT_EQ(m_model->Geocoder().GetAddressDescription(id, fields), S_OK);
    VariantClear(&id);
    EXPECT_EQ(fields.country, u"D");
    EXPECT_EQ(fields.postalCode, u"D 70565");
    EXPECT_EQ(fields.town, u"Stuttgart");
    EXPECT_EQ(fields.townPart, u"");
    EXPECT_EQ(fields.street, u"Hauptstr. 1");
}

TEST_F(GeocodeModel, NumericIdFromTheHostNeverWidensTheUpdate) {
    Write(fixtures::SharedGeoIndex(true));
    OpenModel();
    // The run has to be suspended first, because UserRequestResponse answers S_FALSE and writes
    // nothing when no request is open.
    m_script.fallback.handling = frpUSERREQUEST;
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    Owned ids;
    ids.v.vt = VT_ARRAY | VT_VARIANT;
    ids.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG at = 0;
    // The ID is passed as a number here, not as a text, since this table's records are found by a
    // numeric ID.
    VARIANT one = geofakes::Long(1);
    (void)SafeArrayPutElement(ids.v.parray, &at, &one);
    Owned tables;
    ASSERT_EQ(m_model->Geocode(tables.v, &ids.v, 0, frpSKIP, frpUSERREQUEST, frpUSERREQUEST,
                               frpUSERREQUEST, frpUSERREQUEST),
              S_OK);
    ASSERT_EQ(requests->requests.size(), 1U);
    // The snapshot covers the whole table in a fixed order, because a condition that matched too
    // much would show in the other records and not in the one asked about. The town has a query of
    // its own, as it is not part of the snapshot.
    const auto before = Query("SELECT X, Y, GEOFLAGS FROM _INDEXDATA ORDER BY AUTOINC");
    VARIANT injected = TextId(u"1 OR 1=1");
    const Bstr town(u"Nowhere");
    // The answer is accepted and the one-record run ends, although its ID matches nothing. The
    // host's text is compared with the ID and does not become part of the condition.
    EXPECT_EQ(m_model->UserRequestResponse(injected, 5, 5, nullptr, nullptr, town.b, nullptr,
                                           nullptr, 1, -1, 0),
              S_OK);
    VariantClear(&injected);
    EXPECT_EQ(Query("SELECT X, Y, GEOFLAGS FROM _INDEXDATA ORDER BY AUTOINC"), before);
    EXPECT_TRUE(Query("SELECT KDNR FROM _INDEXDATA WHERE ORT = 'Nowhere'").empty());
    EXPECT_FALSE(m_model->Geocoder().InProgress());
}

// The write-back against the recording database, whose UPDATE fails with "retry later".
class RecordingWriteBack : public ::testing::Test {
protected:
    void SetUp() override {
        SetAdoVersionTextForTesting(u"2.8");
        CAMGeocoder::SetRetryWaitForTesting([this](DWORD ms) { m_waits.push_back(ms); });
        // The double has no tables of its own, so the columns the model looks up have to be
        // declared. The types matter too: the INTEGER of GEOFLAGS is what makes a text ID fail in
        // AnIdItsColumnCannotTakeRunsNoStatement.
        m_recording.DefineTable("MAL_Shops__IDX", {{"AUTOINC", "INTEGER", false, true},
                                                   {"X", "INTEGER", true, false},
                                                   {"Y", "INTEGER", true, false},
                                                   {"GEOFLAGS", "INTEGER", true, false},
                                                   {"KDNR", "VARCHAR(20)", true, false},
                                                   {"ORT", "VARCHAR(30)", true, false}});
        m_recording.DefineTable("MAL_Shops__REFS", {{"AUTOINC", "INTEGER", false, true},
                                                    {"ID", "VARCHAR(50)", true, false},
                                                    {"TOWN", "VARCHAR(50)", true, false}});
    }
    // The hook, the version text and the schema cache are static and outlive the model. A cache
    // left behind would offer the next test the columns declared here.
    void TearDown() override {
        CAMGeocoder::SetRetryWaitForTesting(nullptr);
        SetAdoVersionTextForTesting(std::nullopt);
        GeoIndexDB::ClearSchemaCache();
    }
    // Opens a model whose references assign the ID (KDNR unless told) and, when town, the
    // town column.
    ComPtr<CAMModel> Open(bool town, const char* idColumn = "KDNR") {
        // The reference table has one row that names the column for each role. A null for TOWN
        // assigns no column, so Update then has no address text to write.
        m_recording.AnswerRows("MAL_Shops__REFS",
                               {{"AUTOINC", "INTEGER", "", ""},
                                {"ID", "VARCHAR(50)", "", ""},
                                {"TOWN", "VARCHAR(50)", "", ""}},
                               {{int64_t{1}, std::string(idColumn),
                                 town ? ado::DbValue(std::string("ORT")) : ado::DbValue()}});
        auto model = NewModel();
        const Bstr layer(
            u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password=tiger;LAYERNAME=Shops");
        EXPECT_EQ(model->Open(layer.b, nullptr, nullptr, 0), S_OK);
        // Opening the model runs statements of its own. The mark makes Updates look only at what
        // comes after it.
        m_mark = m_recording.Statements().size();
        return model;
    }
    std::vector<std::string> Updates() {
        std::vector<std::string> updates;
        const auto all = m_recording.Statements();
        for (size_t i = m_mark; i < all.size(); ++i) {
            if (all[i].sql.rfind("UPDATE", 0) == 0) {
                updates.push_back(all[i].sql);
            }
        }
        return updates;
    }
    // Counts from the start of the recording and not from m_mark, so a test that wants the
    // rollbacks of one call has to take the difference.
    size_t Rollbacks() const {
        size_t rollbacks = 0;
        for (const auto& s : m_recording.Statements()) {
            rollbacks += s.sql.rfind("ROLLBACK", 0) == 0 ? 1 : 0;
        }
        return rollbacks;
    }
    fixtures::RecordingDatabase m_recording{u"MSDAORA"};
    std::vector<DWORD> m_waits;
    size_t m_mark = 0;
};

// A statement that keeps failing, whatever the database's error, is tried 19 times, 500 ms
// apart, each attempt rolled back, and then reported.
TEST_F(RecordingWriteBack, AFailingStatementIsTriedNineteenTimesThenReported) {
    // Two different codes, one that invites a retry and one that does not, show that a failing
    // UPDATE is repeated without regard to its error.
    for (const HRESULT code : {DB_E_RETRYLATER, DB_E_ERRORSINCOMMAND}) {
        SCOPED_TRACE(code);
        auto model = Open(true);
        m_waits.clear();
        // One prepared failure for each attempt. With fewer, a later attempt would find no failure
        // waiting and the record would be written after all.
        for (int i = 0; i < 19; ++i) {
            m_recording.AnswerError("UPDATE", code, "locked");
        }
        const size_t rollbacksBefore = Rollbacks();
        VARIANT id = TextId(u"K1");
        EXPECT_FALSE(model->Geocoder().Update(id, 1, 2, {u"", u"", u"Ulm", u"", u""}, 3));
        VariantClear(&id);
        const auto updates = Updates();
        ASSERT_EQ(updates.size(), 19U);
        // The address texts are written first, by a statement of their own. Since that one fails
        // to the end, the coordinates are not written, and the record does not end up with a new
        // position and an old address.
        EXPECT_EQ(updates[0], "UPDATE MAL_Shops__IDX SET \"ORT\"=? WHERE \"KDNR\" = ?");
        // There are as many waits as attempts, so the last failure is followed by a wait as well:
        // 19 times 500 ms, or 9.5 seconds for a record that stays locked. A change to either
        // number changes how long a run can stand still.
        EXPECT_EQ(m_waits, std::vector<DWORD>(19, 500));
        const auto error = fixtures::TakeThreadError();
        EXPECT_EQ(error.description,
                  u"CAMGeocoder<T>::Update: The update of the address fields failed");
        EXPECT_EQ(error.iid, IID_IAMModel);
        EXPECT_EQ(Rollbacks() - rollbacksBefore, 19U);
    }
}

// A transaction that cannot begin is waited out only for "retry later"; any other error is
// reported at once and the record does not count as geocoded.
TEST_F(RecordingWriteBack, ATransactionThatCannotBeginIsRetriedOnlyWhenToldToRetryLater) {
    auto model = Open(true);
    m_waits.clear();
    m_recording.FailNextBegin(DB_E_RETRYLATER, "busy");
    VARIANT id = TextId(u"K1");
    EXPECT_TRUE(model->Geocoder().Update(id, 1, 2, {u"", u"", u"Ulm", u"", u""}, 3));
    EXPECT_EQ(m_waits, std::vector<DWORD>{500});
    // After the one wait the record is written as usual, with one UPDATE for the address texts and
    // one for the coordinates.
    EXPECT_EQ(Updates().size(), 2U);

    // The same model and ID are used again, so the mark and the waits have to be reset, or the
    // statements of the first half would count as well.
    m_mark = m_recording.Statements().size();
    m_waits.clear();
    m_recording.FailNextBegin(E_FAIL, "the server went away");
    EXPECT_FALSE(model->Geocoder().Update(id, 1, 2, {u"", u"", u"Ulm", u"", u""}, 3));
    VariantClear(&id);
    EXPECT_TRUE(Updates().empty());
    EXPECT_TRUE(m_waits.empty());
    const auto error = fixtures::TakeThreadError();
    // rfind from position 0 tests for a prefix. Only the part before the cause is fixed here;
    // unlike the text after 19 failed attempts, this one goes on after a colon.
    EXPECT_EQ(error.description.rfind(
                  u"CAMGeocoder<T>::Update: The update of the address fields failed: ", 0),
              0U)
        << com::ToUtf8(error.description);
    EXPECT_EQ(error.iid, IID_IAMModel);
}

// An ID that its column's type cannot take (a text for an integer column) runs no statement:
// it is refused at once, and the record does not count as geocoded.
TEST_F(RecordingWriteBack, AnIdItsColumnCannotTakeRunsNoStatement) {
    // Assigning the ID role to an INTEGER column gives the text "K1" a type it cannot be converted
    // to. Repeating could not help, so neither a statement nor a wait is expected, and the error
    // names the ID and not the update.
    auto model = Open(true, "GEOFLAGS");
    m_waits.clear();
    VARIANT id = TextId(u"K1");
    EXPECT_FALSE(model->Geocoder().Update(id, 1, 2, {u"", u"", u"Ulm", u"", u""}, 3));
    VariantClear(&id);
    EXPECT_TRUE(Updates().empty());
    EXPECT_TRUE(m_waits.empty());
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"ID has unknown data type");
    EXPECT_EQ(error.iid, IID_IAMGeocoder);
}

TEST_F(RecordingWriteBack, OnlyCoordinatesWithoutAddressColumns) {
    VARIANT id = TextId(u"K1");
    auto plain = Open(false);
    m_mark = m_recording.Statements().size();
    EXPECT_TRUE(plain->Geocoder().Update(id, 1, 2, {u"D", u"1", u"Ulm", u"", u"S"}, 3));
    VariantClear(&id);
    const auto updates = Updates();
    ASSERT_EQ(updates.size(), 1U);
    // With no column assigned to an address role the texts passed above are dropped without an
    // error and a single statement remains. The coordinates stand in it as numbers, while the ID
    // is bound as a parameter.
    EXPECT_EQ(updates[0],
              "UPDATE MAL_Shops__IDX SET \"X\"=1,\"Y\"=2,\"GEOFLAGS\"=3 WHERE \"KDNR\" = ?");
    for (const auto& statement : m_recording.Statements()) {
        if (statement.sql.rfind("UPDATE", 0) == 0) {
            // The ID always takes one parameter; a statement that sets ORT binds the town as well,
            // which makes two.
            EXPECT_EQ(statement.parameters.size(),
                      statement.sql.find("ORT") == std::string::npos ? 1U : 2U);
        }
    }
}

// --- the run ---

TEST_F(GeocodeModel, EmptyListGivesOneFinalEvent) {
    OpenTable(1);
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    EXPECT_EQ(Geocode({}), S_OK);
    // The start and the end fall together for an empty list, so there is one event where a run
    // with records sends at least two.
    ASSERT_EQ(progress->events.size(), 1U);
    EXPECT_EQ(progress->events[0].treated, 0);
    EXPECT_EQ(progress->events[0].geocoded, 0);
    EXPECT_FALSE(m_model->Geocoder().InProgress());
    // Anything but a one-dimensional array is refused before the run.
    Owned tables;
    Owned text;
    text.v = TextId(u"K1");
    // A single text ID is not taken as a list of one, and a null pointer is not taken as an empty
    // list. The event count below shows that neither got as far as starting a run.
    EXPECT_EQ(m_model->Geocode(tables.v, &text.v, 0, 0, 1, 2, 2, 2), E_INVALIDARG);
    EXPECT_EQ(m_model->Geocode(tables.v, nullptr, 0, 0, 1, 2, 2, 2), E_INVALIDARG);
    EXPECT_EQ(progress->events.size(), 1U);
}

TEST_F(GeocodeModel, AcceptedRecordsAreWrittenAndReportedInBlocksOfTen) {
    OpenTable(25);
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    EXPECT_EQ(Geocode(Ids(1, 25)), S_OK);
    ASSERT_EQ(progress->events.size(), 4U);
    // An event at the start, one after every ten records, and one for the rest: 25 records give 0,
    // 10, 10 and 5. The numbers belong to the event and are not running totals, so a host has to
    // add them up.
    const std::pair<LONG, LONG> counts[] = {{0, 0}, {10, 10}, {10, 10}, {5, 5}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(progress->events[i].treated, counts[i].first) << i;
        EXPECT_EQ(progress->events[i].geocoded, counts[i].second) << i;
    }
    // The IDs, like the counts, cover only the records since the event before.
    EXPECT_EQ(progress->events[3].ids,
              (std::vector<std::u16string>{u"K21", u"K22", u"K23", u"K24", u"K25"}));
    // The last value is the geo flags of the result, GCF_GEOCODED, written through unchanged.
    EXPECT_EQ(Record("K7"), (std::vector<std::string>{"K7", "1000", "2000", "3"}));
    // The record's house number goes back into the result's street; the postal code keeps
    // its country prefix.
    EXPECT_EQ(Address("K7"), (std::vector<std::string>{"D", "D 70565", "Stuttgart", "Vaihingen",
                                                       "Hauptstraße 7"}));
    ASSERT_EQ(m_script.searches.size(), 25U);
    EXPECT_EQ(m_script.searches[0].street, u"Hauptstr. 1");
    // The geocoder receives the five handling values in the order in which the caller gave them.
    EXPECT_EQ(
        m_script.searches[0].handling,
        (std::vector<int32_t>{frpSKIP, frpACCEPT, frpUSERREQUEST, frpUSERREQUEST, frpUSERREQUEST}));
    EXPECT_FALSE(m_model->Geocoder().InProgress());
}

TEST_F(GeocodeModel, ARecordWithoutHouseNumberTakesTheResultStreetAsItIs) {
    auto table = AddressTable(2);
    // Neither street contains a digit, so there is no house number to merge, and a number that
    // comes with the result must survive.
    table.rows[0].values[5] = "Hauptstr";
    table.rows[1].values[5] = "Rue Royale";
    Write(table);
    OpenModel();
    m_script.fallback.results[0].street = u"Hauptstraße 12";
    EXPECT_EQ(Geocode(Ids(1, 1)), S_OK);
    EXPECT_EQ(Address("K1")[4], "Hauptstraße 12");
    // A French result puts house numbers in front: still nothing is put before the street.
    m_script.fallback.results[0].country = Country(u"F");
    m_script.fallback.results[0].street = u"12 Rue Royale";
    EXPECT_EQ(Geocode(Ids(2, 2)), S_OK);
    EXPECT_EQ(Address("K2")[4], "12 Rue Royale");
}

TEST_F(GeocodeModel, TheGeocodersCorrectedTextsGoOnToTheUserRequest) {
    OpenTable(1);
    m_script.fallback.handling = frpUSERREQUEST;
    m_script.fallback.correctedStreet = u"Hauptstrasse";
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    ASSERT_EQ(Geocode(Ids(1, 1)), S_OK);
    ASSERT_EQ(m_script.searches.size(), 1U);
    // The search itself saw the record's text. The correction is what the geocoder hands back, so
    // it can only show in the steps after the search.
    EXPECT_EQ(m_script.searches[0].street, u"Hauptstr. 1");
    ASSERT_EQ(requests->requests.size(), 1U);
    // The corrected street, with the record's house number put back.
    EXPECT_EQ(requests->requests[0].street, u"Hauptstrasse 1");
}

TEST_F(GeocodeModel, EmptyResultIsNeverAcceptedAndAStopEndsTheRun) {
    OpenTable(25);
    m_script.fallback.results.clear();
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    EXPECT_EQ(Geocode(Ids(1, 3), frpACCEPT), S_OK);
    // The caller asked for empty results to be accepted, but the geocoder is told to skip them.
    // There would be nothing to write, and the record keeps its zeros.
    EXPECT_EQ(m_script.searches[0].handling[0], frpSKIP);
    EXPECT_EQ(Record("K1"), (std::vector<std::string>{"K1", "0", "0", "0"}));

    m_script.fallback.results = {{1, 2, Country(u"D"), u"1", u"T", u"", u"S", 1, 0}};
    m_script.searches.clear();
    progress->events.clear();
    // The first event comes at the start, so the second is the one after ten records. This is why
    // the stop leaves exactly ten searches, and 25 records are needed for it to fall inside the
    // run.
    progress->stopAt = 2;
    EXPECT_EQ(Geocode(Ids(1, 25)), S_OK);
    EXPECT_EQ(m_script.searches.size(), 10U);
    ASSERT_EQ(progress->events.size(), 3U); // 0/0, the stopping 10/10, the final 0/0
    // The ten records were already reported with the stopping event, so nothing is left to count
    // for the final one.
    EXPECT_EQ(progress->events[2].treated, 0);
    EXPECT_FALSE(m_model->Geocoder().InProgress());
}

TEST_F(GeocodeModel, HostAnswersGoBackWriteAndSkip) {
    OpenTable(3);
    m_script.fallback.handling = frpUSERREQUEST;
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    const Bstr town(u"Esslingen");
    // S_OK with one request: the run stands at K1 and has not ended. The rest of the test moves it
    // on, and the last argument of each answer chooses the way: -1 back, 0 write, 1 skip.
    ASSERT_EQ(Geocode(Ids(1, 3)), S_OK);
    ASSERT_EQ(requests->requests.size(), 1U);
    EXPECT_TRUE(requests->requests[0].first);
    EXPECT_EQ(requests->requests[0].postalCode, u"D 70565");
    EXPECT_EQ(Geocode(Ids(1, 3)), S_FALSE);

    VARIANT k1 = TextId(u"K1");
    // Going back from the first record stays on it.
    EXPECT_EQ(m_model->UserRequestResponse(k1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                           -1, -1),
              S_OK);
    ASSERT_EQ(requests->requests.size(), 2U);
    EXPECT_EQ(requests->requests[1].id, u"K1");
    // 0 writes the host's data with its geo flags as they are.
    EXPECT_EQ(m_model->UserRequestResponse(k1, 70, 80, nullptr, nullptr, town.b, nullptr, nullptr,
                                           4, -1, 0),
              S_OK);
    VariantClear(&k1);
    EXPECT_EQ(Record("K1"), (std::vector<std::string>{"K1", "70", "80", "4"}));
    EXPECT_EQ(Address("K1")[2], "Esslingen");
    ASSERT_EQ(requests->requests.size(), 3U);
    EXPECT_EQ(requests->requests[2].id, u"K2");
    // -1 goes back to the record before the one asked about.
    VARIANT k2 = TextId(u"K2");
    EXPECT_EQ(m_model->UserRequestResponse(k2, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                           -1, -1),
              S_OK);
    EXPECT_EQ(requests->requests.back().id, u"K1");
    // 1 skips: K1, then K2, then K3, the last.
    for (int i = 0; i < 3; ++i) {
        // The ID stays K2's while the host is asked about K1 and then K3. Skipping follows the
        // run's own position and does not search for the ID that was passed.
        EXPECT_EQ(m_model->UserRequestResponse(k2, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, 0, -1, 1),
                  S_OK);
    }
    VariantClear(&k2);
    EXPECT_TRUE(requests->requests.back().last);
    EXPECT_EQ(requests->requests.back().id, u"K3");
    EXPECT_FALSE(m_model->Geocoder().InProgress());
    // Every record taken up counts, the ones taken up again included.
    EXPECT_EQ(progress->events.back().treated, 6);
    EXPECT_EQ(Record("K2"), (std::vector<std::string>{"K2", "0", "0", "0"}));
    // Nothing is suspended now.
    VARIANT k3 = TextId(u"K3");
    EXPECT_EQ(m_model->UserRequestResponse(k3, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                           -1, 1),
              S_FALSE);
    VariantClear(&k3);
}

TEST_F(GeocodeModel, HostMayAnswerFromInsideTheEventOrRefuse) {
    OpenTable(4);
    m_script.fallback.handling = frpUSERREQUEST;
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    // The answer arrives while the run is still inside the event call. The run has to take it as
    // the answer to this request and go on to the next record, without suspending and without
    // starting over.
    requests->inside = [this](const VARIANT& id) {
        EXPECT_EQ(m_model->UserRequestResponse(id, 5, 6, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, 9, -1, 0),
                  S_OK);
    };
    EXPECT_EQ(Geocode(Ids(1, 2)), S_OK);
    EXPECT_EQ(requests->requests.size(), 2U);
    EXPECT_EQ(Record("K2"), (std::vector<std::string>{"K2", "5", "6", "9"}));
    EXPECT_FALSE(m_model->Geocoder().InProgress());
    // Two records do not fill a block of ten, so there are only the events of the start and of the
    // end.
    EXPECT_EQ(progress->events.size(), 2U);

    requests->inside = nullptr;
    // A handler that refuses a request leaves its record out but does not stop the run: both
    // remaining records are asked about, and the count goes from two to four.
    requests->refuse = true;
    EXPECT_EQ(Geocode(Ids(3, 4)), S_OK);
    EXPECT_EQ(requests->requests.size(), 4U);
    EXPECT_FALSE(m_model->Geocoder().InProgress());
}

// Every progress event as the run stood when it came: still in progress, and with the
// notification array of the run.
class OrderSink : public ComObject<OrderSink, IAMGeocodingProgressEvent> {
public:
    struct Seen {
        bool inProgress;
        bool withArray;
    };
    HRESULT OnNotifyProgress(LONG, LONG, VARIANT data, VARIANT_BOOL* proceed) override {
        // The state is taken during the call, since after the run InProgress is false on every
        // path and could no longer tell a right order from a wrong one.
        seen.push_back(
            {inProgress(), data.vt == (VT_ARRAY | VT_VARIANT) && data.parray != nullptr});
        // The current event is already in seen, so stopAt counts from 1 and its default of 0
        // matches no event.
        if (stopAt == static_cast<int>(seen.size())) {
            *proceed = 1;
        }
        return S_OK;
    }
    // The run calls the typed event method directly, so the dispatch part of the interface only
    // has to exist.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Has to be set before a run starts, because calling an empty std::function throws.
    std::function<bool()> inProgress;
    std::vector<Seen> seen;
    int stopAt = 0;
};

// A run ends in order on every way out: its final progress event still comes with the run in
// progress and its notification array, and after the call the run is over (a new one starts).
TEST_F(GeocodeModel, ARunEndsInOrderOnEveryWayOut) {
    OpenTable(25);
    auto progress = Connect<OrderSink>(IID_IAMGeocodingProgressEvent);
    progress->inProgress = [this] { return m_model->Geocoder().InProgress(); };
    auto requests = Connect<geofakes::UserRequestSink>(IID_IAMGeocodingUserRequestEvent);
    struct Case {
        const char* name;
        std::vector<std::u16string> ids;
        int stopAt;
        bool askHost;
        bool badTables;
    };
    // The stop needs 25 records: its second event has to be the one after ten records, and with
    // three the second event would already be the final one.
    const Case cases[] = {
        {"an empty list", {}, 0, false, false},
        {"the end of the list", Ids(1, 3), 0, false, false},
        {"a stop by the host", Ids(1, 25), 2, false, false},
        {"the host's cancel of a request", Ids(1, 3), 0, true, false},
        {"a failure", Ids(1, 3), 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress->seen.clear();
        progress->stopAt = c.stopAt;
        m_script.fallback.handling = c.askHost ? frpUSERREQUEST : frpACCEPT;
        requests->inside = nullptr;
        if (c.askHost) {
            requests->inside = [this](const VARIANT& id) {
                // The argument before the last is 0 here and -1 in the other tests; 0 cancels the
                // whole run instead of answering for one record. It is given inside the event, so
                // the run ends within the Geocode call.
                EXPECT_EQ(m_model->UserRequestResponse(id, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, 0, 0, 0),
                          S_OK);
            };
        }
        Owned array;
        IdArray(array, c.ids);
        Owned tables;
        if (c.badTables) {
            tables.v.vt = static_cast<VARTYPE>(0x0FFF); // no type: the run fails copying it
        }
        const HRESULT hr = m_model->Geocode(tables.v, &array.v, 0, frpSKIP, frpACCEPT,
                                            frpUSERREQUEST, frpUSERREQUEST, frpUSERREQUEST);
        if (c.badTables) {
            // Makes the variant valid again before its owner cleans it up at the end of the pass.
            tables.v.vt = VT_EMPTY;
            EXPECT_TRUE(FAILED(hr));
        } else {
            EXPECT_EQ(hr, S_OK);
        }
        ASSERT_FALSE(progress->seen.empty());
        // The last event is the final one on each of these paths. If the run let go of its state
        // before sending it, a host would find no run in progress or get no array.
        EXPECT_TRUE(progress->seen.back().inProgress);
        EXPECT_TRUE(progress->seen.back().withArray);
        EXPECT_FALSE(m_model->Geocoder().InProgress());
    }
    requests->inside = nullptr;
}

TEST_F(GeocodeModel, WithoutAHostUserRequestsAreSkipped) {
    OpenTable(2);
    m_script.fallback.handling = frpUSERREQUEST;
    // With nobody connected there is no one who could continue a suspended run, so suspending
    // would block the model for later runs. The records are searched and left as they are.
    EXPECT_EQ(Geocode(Ids(1, 2)), S_OK);
    EXPECT_EQ(m_script.searches.size(), 2U);
    EXPECT_FALSE(m_model->Geocoder().InProgress());
    EXPECT_EQ(Record("K1"), (std::vector<std::string>{"K1", "0", "0", "0"}));
}

TEST_F(GeocodeModel, FailingGeocoderSkipsItsRecordAndTheRunGoesOn) {
    OpenTable(3);
    // Answers are looked up by the street the record is searched with, which is what ties each
    // failure to one record; K3 has no entry and gets the fallback.
    m_script.answers[u"Hauptstr. 1"] = Answer{{}, frpACCEPT, E_FAIL, false, std::nullopt};
    m_script.answers[u"Hauptstr. 2"] = Answer{{}, frpACCEPT, S_OK, true, std::nullopt};
    auto progress = Connect<geofakes::ProgressSink>(IID_IAMGeocodingProgressEvent);
    EXPECT_EQ(Geocode(Ids(1, 3)), S_OK);
    EXPECT_EQ(m_script.searches.size(), 3U);
    EXPECT_EQ(Record("K1")[1], "0");
    EXPECT_EQ(Record("K2")[1], "0");
    EXPECT_EQ(Record("K3")[1], "1000");
    // Only the record that was written is listed, not the ones the run passed over.
    EXPECT_EQ(progress->events.back().ids, std::vector<std::u16string>{u"K3"});
    // A record the table lacks is skipped as well.
    EXPECT_EQ(Geocode({u"K9", u"K3"}), S_OK);
}

// Host handlers of both geocoding events that throw, fail or let go of the model.
class UnrulyProgressSink : public ComObject<UnrulyProgressSink, IAMGeocodingProgressEvent> {
public:
    UnrulyProgressSink(fixtures::UnrulyKind kind, std::function<void()> release, bool* destroyed)
        : behaviour(kind, std::move(release)), m_destroyed(destroyed) {}
    // The flag is how the test learns that the last reference has gone, so the bool it points to
    // has to outlive the sink.
    ~UnrulyProgressSink() override { *m_destroyed = true; }
    HRESULT OnNotifyProgress(LONG, LONG, VARIANT, VARIANT_BOOL*) override {
        return behaviour.Act();
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    fixtures::Misbehaviour behaviour;

private:
    bool* m_destroyed;
};

class UnrulyRequestSink : public ComObject<UnrulyRequestSink, IAMGeocodingUserRequestEvent> {
public:
    explicit UnrulyRequestSink(fixtures::UnrulyKind kind) : behaviour(kind) {}
    HRESULT OnUserRequest(VARIANT, BSTR*, BSTR*, BSTR*, BSTR*, BSTR*, VARIANT*, VARIANT_BOOL,
                          VARIANT_BOOL, VARIANT_BOOL*) override {
        return behaviour.Act();
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    fixtures::Misbehaviour behaviour;
};

// Each unruly handler is connected ahead of a well-behaved one. The host's handler that lets go
// drops the host's last reference to the model inside the run's first progress event: the run
// goes on to its end and the model goes afterwards.
TEST_F(GeocodeModel, AHandlerThatThrowsFailsOrLetsGoOfTheModelLeavesTheOthersTheirEvents) {
    // The table is written once for all cases, since refused requests change nothing in it; the
    // model is opened again for each case because the case before has let go of it.
    Write(AddressTable(3));
    m_script.fallback.handling = frpUSERREQUEST;
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        OpenModel();
        bool unrulyGone = false;
        // Connects without Connect, which would keep the connection points in m_advised beyond the
        // life of the model. The lambda returns nothing, as the ASSERT macros require of the
        // function they stand in.
        const auto advise = [&](const IID& iid, IUnknown* sink) {
            ComPtr<IConnectionPoint> point;
            ASSERT_EQ(m_model->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
            DWORD cookie = 0;
            ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
        };
        auto unrulyProgress = MakeComObject<UnrulyProgressSink>(
            c.kind, [this] { m_model = nullptr; }, &unrulyGone);
        // In the case that lets go, the model reference is already gone after the first progress
        // event, so the request sink only counts its calls.
        auto unrulyRequest = MakeComObject<UnrulyRequestSink>(
            c.kind == fixtures::UnrulyKind::Releases ? fixtures::UnrulyKind::Counts : c.kind);
        auto progress = MakeComObject<geofakes::ProgressSink>();
        auto requests = MakeComObject<geofakes::UserRequestSink>();
        requests->refuse = true;
        advise(IID_IAMGeocodingProgressEvent, unrulyProgress->GetUnknown());
        advise(IID_IAMGeocodingProgressEvent, progress->GetUnknown());
        advise(IID_IAMGeocodingUserRequestEvent, unrulyRequest->GetUnknown());
        advise(IID_IAMGeocodingUserRequestEvent, requests->GetUnknown());

        // m_model may become null during the call, so the call goes through a plain pointer. That
        // pointer counts no reference, which leaves it to the model to keep itself alive until the
        // run has ended, and it is not used afterwards.
        IAMGeocoder* model = m_model.Get();
        Owned ids;
        IdArray(ids, Ids(1, 3));
        Owned tables;
        EXPECT_EQ(model->Geocode(tables.v, &ids.v, 0, frpSKIP, frpACCEPT, frpUSERREQUEST,
                                 frpUSERREQUEST, frpUSERREQUEST),
                  S_OK);
        // Three refused requests, and the progress of the start and the end.
        EXPECT_EQ(requests->requests.size(), 3U);
        EXPECT_EQ(unrulyRequest->behaviour.Calls(), 3U);
        ASSERT_EQ(progress->events.size(), 2U);
        EXPECT_EQ(progress->events.back().treated, 3);
        // The misbehaving handler is called for both events, the same as its neighbour. A failure
        // does not disconnect it.
        EXPECT_EQ(unrulyProgress->behaviour.Calls(), 2U);
        if (c.kind == fixtures::UnrulyKind::Releases) {
            EXPECT_FALSE(m_model);
        } else {
            EXPECT_FALSE(m_model->Geocoder().InProgress());
            m_model = nullptr;
        }
        // The model is gone and has let go of its sinks.
        unrulyProgress = nullptr;
        // The line above gave up the test's own reference, so the sink can be gone only if the
        // model has released its reference as well.
        EXPECT_TRUE(unrulyGone);
    }
}

TEST_F(GeocodeModel, ClientDataKeepsTheFieldsTheHostLeavesEmpty) {
    OpenTable(2);
    VARIANT id = TextId(u"K2");
    const Bstr street(u"Königstr. 5");
    // A null field means "leave as it is": only the street changes. It has its own number, so
    // "Königstr. 5" is stored and the 2 of the record's street is not added.
    EXPECT_EQ(
        m_model->GeocodeByClientData(id, 31, 32, nullptr, nullptr, nullptr, nullptr, street.b, 4),
        S_OK);
    VariantClear(&id);
    EXPECT_EQ(Record("K2"), (std::vector<std::string>{"K2", "31", "32", "4"}));
    EXPECT_EQ(Address("K2"),
              (std::vector<std::string>{"D", "D 70565", "Stuttgart", "Mitte", "Königstr. 5"}));
    // The host supplied the data, so no geocoder is needed, and none is created for it.
    EXPECT_EQ(m_script.created, 0);
}

TEST(PostgresGeocoding, RunWritesBackOnTheServer) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
    }
    // This test has no fixture, so it sets the static state itself and restores it in its last
    // lines.
    SetAdoVersionTextForTesting(u"2.8");
    fixtures::PostgresDatabase database(*server);
    fixtures::WriteGeoIndexServer(database.ConnectionString(), "Shops", AddressTable(3), true);
    geofakes::GeocoderScript script;
    script.fallback.results = {{1000, 2000, Country(u"D"), u"70565", u"Stuttgart", u"Vaihingen",
                                u"Hauptstraße", GCF_GEOCODED, 0}};
    // No result for K2, which the run skips by the handling chosen below. The record is then still
    // in its first state when the client data is written to it.
    script.answers[u"Hauptstr. 2"] = Answer{{}, frpACCEPT, S_OK, false, std::nullopt};
    FakeGeocoder::script = &script;
    {
        // Declared before the model in this block, so the model goes first and the class stays
        // registered for as long as the model may want to create it.
        mapfakes::ClassRegistration geocoder{CLSID_Geocoder, &FakeGeocoder::Create};
        auto model = NewModel();
        const Bstr layer(database.ConnectionString() + u";LAYERNAME=Shops");
        ASSERT_EQ(model->Open(layer.b, nullptr, nullptr, 0), S_OK);
        Owned ids;
        IdArray(ids, {u"K1", u"K2", u"K3"});
        Owned tables;
        ASSERT_EQ(
            model->Geocode(tables.v, &ids.v, 0, frpSKIP, frpACCEPT, frpSKIP, frpSKIP, frpSKIP),
            S_OK);
        VARIANT id = TextId(u"K2");
        const Bstr town(u"O'Hara");
        EXPECT_EQ(
            model->GeocodeByClientData(id, 5, 6, nullptr, nullptr, town.b, nullptr, nullptr, 4),
            S_OK);
        VariantClear(&id);
    }
    FakeGeocoder::script = nullptr;
    // K2 shows both rules at once: the town comes from the host with its quote intact, while the
    // postal code, town part and street keep the values of the table.
    const Rows expected = {
        {"K1", "1000", "2000", "3", "D 70565", "Stuttgart", "Vaihingen", "Hauptstraße 1"},
        {"K2", "5", "6", "4", "D 70565", "O'Hara", "Mitte", "Hauptstr. 2"},
        {"K3", "1000", "2000", "3", "D 70565", "Stuttgart", "Vaihingen", "Hauptstraße 3"}};
    // The order has to be asked for, because a server gives none by itself and updated rows may
    // well move.
    EXPECT_EQ(database.Rows("SELECT kdnr, x, y, geoflags, plz, ort, ortsteil, strasse FROM "
                            "mal_shops__idx ORDER BY kdnr"),
              expected);
    SetAdoVersionTextForTesting(std::nullopt);
    GeoIndexDB::ClearSchemaCache();
}

} // namespace
} // namespace addressmonitor
