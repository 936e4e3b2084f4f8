// Table geocoding of 10,000 SQLite records through the kernel stand-in, which finds every
// address, at block sizes of 1, 100 and 1000 updates per transaction: records per second.

#include "common/variant/VariantArray.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/SqliteFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each run writes a fresh SQLite database from kTable and sets up a fake kernel whose town model
// answers a request with the request's own texts. The geocoder then works through the whole table
// in one GeocodeTable call per iteration, with the block size taken from the benchmark's argument.
// Strings and Targets build the arrays that name the columns to read and to fill. All of this is
// prepared before the timed loop, so the time is that of the GeocodeTable calls.
constexpr int32_t kRecords = 10000;

// The recursive query must produce as many rows as kRecords says, since the item count relies on
// it. Row 100 becomes postcode 00100, town Ort3, street WegWD and house number 2. The three ziel
// columns are left NULL.
const std::vector<std::string> kTable = {
    "CREATE TABLE Addresses (id INTEGER PRIMARY KEY, land INTEGER, plz VARCHAR(10), "
    "ort VARCHAR(40), strasse VARCHAR(60), hausnr VARCHAR(10), ziel_ort VARCHAR(40), "
    "ziel_x INTEGER, ziel_y INTEGER)",
    "INSERT INTO Addresses (id, land, plz, ort, strasse, hausnr) "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "SELECT i, 49, printf('%05d', i % 99999), 'Ort' || (i % 97), "
    "'Weg' || char(65 + i % 26) || char(65 + (i / 26) % 26), CAST(i % 9 + 1 AS TEXT) FROM n",
};

// Returns the text in column 1 of the given row, or an empty string if the value there is not a
// BSTR or is null. The copy gives VariantArray a VARIANT that is not const; it still refers to the
// request's own array.
std::u16string PairText(const VARIANT& request, int32_t pair) {
    VARIANT copy = request;
    VariantArray pairs(copy);
    const VARIANT value = pairs.GetAt(pair, 1);
    return value.vt == VT_BSTR && value.bstrVal != nullptr
               ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal))
               : std::u16string();
}

// The caller owns the returned array and has to clear it, which GeocodeTable does by placing it in
// an OwnedVariant.
VARIANT Strings(const std::vector<std::u16string>& texts) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        const std::u16string& text = texts[static_cast<size_t>(i)];
        BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // For a BSTR array the element is passed as the BSTR itself, not its address, and the
        // array stores a copy. The local string is therefore freed right after.
        SafeArrayPutElement(v.parray, &i, value);
        SysFreeString(value);
    }
    return v;
}

// Each of the three rows pairs a target column with the numbered placeholder for its content. The
// caller owns the result, as with Strings.
VARIANT Targets() {
    const std::u16string rows[3][2] = {
        {u"ziel_ort", u"%6%"}, {u"ziel_x", u"%2%"}, {u"ziel_y", u"%3%"}};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < 3; ++i) {
        for (LONG j = 0; j < 2; ++j) {
            OwnedVariant text;
            const std::u16string& s = rows[i][j];
            text.Get().vt = VT_BSTR;
            text.Get().bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
            LONG index[2] = {i, j};
            SafeArrayPutElement(v.parray, index, &text.Get());
        }
    }
    return v;
}

void GeocodeTable(benchmark::State& state) {
    // The module folder and the kernel are declared before the geocoder, so they are destroyed
    // after it has been released.
    geocodertest::ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    fixtures::TemporaryFolder folder;
    const std::string path = folder / "addresses.db";
    fixtures::WriteSqliteDatabase(path, kTable);
    const auto town = MakeComObject<geofakes::FakeTownModel>();
    // One candidate comes back for each request, always at 1000, 2000, with the requested texts
    // copied into it.
    town->answer = [](LONG, const VARIANT& request, std::vector<geofakes::CandidateRow>& rows) {
        rows.clear();
        rows.push_back(geofakes::CandidateColumns({.x = 1000,
                                                   .y = 2000,
                                                   .country = 49,
                                                   .postcode = PairText(request, 1),
                                                   .town = PairText(request, 2),
                                                   .street = PairText(request, 4),
                                                   .houseNumbers = PairText(request, 5),
                                                   .houseNoExact = true},
                                                  31));
    };
    kernel.locator->defaultMaps = {geofakes::MakeMap(u"Europe", town)};
    const auto geocoder = geocodertest::CreateGeocoder();
    OwnedVariant references;
    // The positions count: plz, ort, strasse and hausnr stand at 1, 2, 4 and 5, the same numbers
    // the town model's answer reads with PairText. The fourth entry keeps the last two in place.
    references.Get() = Strings({u"land", u"plz", u"ort", u"", u"strasse", u"hausnr"});
    OwnedVariant targets;
    targets.Get() = Targets();
    OwnedVariant searchList;
    searchList.Get().vt = VT_ARRAY | VT_I4;
    searchList.Get().parray = SafeArrayCreateVector(VT_I4, 0, 1);
    LONG first = 0;
    LONG flags = 0x6FFFF;
    // For a plain integer array the element is passed by address, unlike the BSTR in Strings.
    SafeArrayPutElement(searchList.Get().parray, &first, &flags);
    const std::u16string connection =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + geocodertest::Wide(path);
    BSTR provider = SysAllocString(connection.c_str());
    BSTR table = SysAllocString(u"Addresses");
    BSTR none = SysAllocString(u"");
    BSTR id = SysAllocString(u"id");
    VARIANT empty;
    VariantInit(&empty);
    for (auto _ : state) {
        const HRESULT hr = geocoder->GeocodeTable(
            empty, provider, table, none, none, id, references.Get(), targets.Get(),
            searchList.Get(), VARIANT_TRUE, cfMERCATOR, 0, 100, static_cast<LONG>(state.range(0)));
        // A failure leaves the loop but not the function, so the strings below are still freed.
        if (hr != S_OK) {
            state.SkipWithError("GeocodeTable failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    SysFreeString(provider);
    SysFreeString(table);
    SysFreeString(none);
    SysFreeString(id);
}
// The fixed count limits each block size to two passes over the table. The second pass runs on the
// database the first has already worked through.
BENCHMARK(GeocodeTable)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
