// The geocoder on the sample map with each of its opens failing in turn, as a process out of
// descriptors meets it: an address of each country found by its fields and each position turned
// back into its address. A run either answers as without the fault or fails with an error text
// that names the file; it never answers S_OK with other rows or none.

#include "apptests/support/AppHost.h"
#include "apptests/support/OpenFaultWalk.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>

namespace {

using apphost::OwnedBstr;
namespace walk = apphost::faultwalk;

// Every cell of a result array, row by row.
std::string RowsText(const VARIANT& result) {
    if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr) {
        return {};
    }
    LONG lower[2] = {0, 0};
    LONG upper[2] = {-1, -1};
    for (UINT d = 0; d < 2; ++d) {
        SafeArrayGetLBound(result.parray, d + 1, &lower[d]);
        SafeArrayGetUBound(result.parray, d + 1, &upper[d]);
    }
    std::string text;
    for (LONG row = lower[1]; row <= upper[1]; ++row) {
        for (LONG column = lower[0]; column <= upper[0]; ++column) {
            LONG at[2] = {column, row};
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(SafeArrayGetElement(result.parray, at, &value)) &&
                SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) &&
                value.bstrVal != nullptr) {
                OwnedBstr copy;
                *copy.Put() = SysAllocString(value.bstrVal);
                text += copy.Utf8();
            }
            VariantClear(&value);
            text += ';';
        }
        text += '\n';
    }
    return text;
}

// The number in a cell of the first row.
LONG FirstRowNumber(const std::string& rows, size_t column) {
    size_t start = 0;
    for (size_t i = 0; i < column && start != std::string::npos; ++i) {
        start = rows.find(';', start);
        start = start == std::string::npos ? start : start + 1;
    }
    return start == std::string::npos ? 0 : std::atol(rows.c_str() + start);
}

walk::Step Finish(const char* name, HRESULT hr, VARIANT& result) {
    walk::Step step;
    step.name = name;
    step.hr = hr;
    step.answer = RowsText(result);
    VariantClear(&result);
    step.error = apphost::TakeErrorInfo().description;
    return step;
}

struct Address {
    const char* town;
    const char* street;
};
constexpr Address kAddresses[] = {{"Berlin", "Hauptstraße 12"}, {"R\u00f8dby", "Vestergade 7"}};

// The host's calls: the geocoder created, the sample map set, each address searched by its
// fields, the first again in geographic coordinates, and each position (of the first run)
// searched back, its addresses in geographic coordinates. Stops at the first failure.
std::vector<walk::Step> Geocode(const std::vector<POINT>& positions) {
    std::vector<walk::Step> steps;
    apphost::ClearErrorInfo();
    ComPtr<IGeocoder> geocoder;
    steps.push_back({"create",
                     CoCreateInstance(CLSID_Geocoder, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder,
                                      geocoder.PutVoid()),
                     "created", apphost::TakeErrorInfo().description});
    if (FAILED(steps.back().hr)) {
        return steps;
    }
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(OwnedBstr(apphost::SampleMapFolder()).Get());
    steps.push_back({"SetMap", geocoder->SetMap(map), "set", apphost::TakeErrorInfo().description});
    VariantClear(&map);
    if (FAILED(steps.back().hr)) {
        return steps;
    }
    const OwnedBstr none("");
    for (const Address& address : kAddresses) {
        const OwnedBstr town(address.town);
        const OwnedBstr street(address.street);
        VARIANT found;
        VariantInit(&found);
        const HRESULT hr = geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                                     street.Get(), none.Get(), cfMERCATOR, &found);
        steps.push_back(
            Finish((std::string("FindCoordinates ") + address.town).c_str(), hr, found));
        if (FAILED(hr)) {
            return steps;
        }
    }
    {
        const OwnedBstr town(kAddresses[0].town);
        const OwnedBstr street(kAddresses[0].street);
        VARIANT found;
        VariantInit(&found);
        const HRESULT hr =
            geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(), street.Get(),
                                      none.Get(), cfGEODECIMAL, &found);
        steps.push_back(Finish("FindCoordinates in degrees", hr, found));
        if (FAILED(hr)) {
            return steps;
        }
    }
    ComPtr<IReverseGeocoder> reverse;
    geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid());
    for (size_t i = 0; i < positions.size() && reverse; ++i) {
        VARIANT found;
        VariantInit(&found);
        reverse->put_coordFormat(cfGEODECIMAL);
        const HRESULT hr = reverse->SearchAddress(positions[i].x, positions[i].y, &found);
        steps.push_back(
            Finish((std::string("SearchAddress ") + kAddresses[i].town).c_str(), hr, found));
        if (FAILED(hr)) {
            return steps;
        }
    }
    return steps;
}

class GeocoderOpenFaultsApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }
};

TEST_F(GeocoderOpenFaultsApp, NoOpenThatFailsMakesASearchAnswerOtherRowsOrNoneWithSuccess) {
    // The positions to turn back: where the first run finds the addresses.
    const walk::Run probe =
        walk::RunInChild([] { return Geocode({}); }, [] { platform::base::openfaults::Record(); });
    ASSERT_EQ(probe.problem, "");
    std::vector<POINT> positions;
    for (const walk::Step& step : probe.steps) {
        if (step.name.rfind("FindCoordinates", 0) == 0 &&
            step.name != "FindCoordinates in degrees") {
            positions.push_back(
                {FirstRowNumber(step.answer, erpXCoord), FirstRowNumber(step.answer, erpYCoord)});
            ASSERT_NE(positions.back().x, 0) << step.name << ": " << step.answer;
        }
    }
    ASSERT_EQ(positions.size(), std::size(kAddresses));

    // Every read of the registry opens its lock file: each class the geocoder and the kernel
    // create is looked up there, three opens a class.
    const walk::WalkResult result =
        walk::Walk([positions] { return Geocode(positions); },
                   walk::Selection{apphost::SampleMapFolder(), 0, {{".lock", 3}}});
    const std::string report =
        result.Report({walk::Outcome::FailedUnnamed, walk::Outcome::EmptySilently,
                       walk::Outcome::ChangedSilently, walk::Outcome::Crashed});
    std::cout << report;
    std::map<walk::Outcome, size_t> registry;
    for (const walk::Walked& walked : result.walked) {
        if (platform::base::openfaults::NameMatches(walked.open.path, ".lock")) {
            ++registry[walked.outcome];
        }
    }
    std::cout << "of them the registry's lock file:\n";
    for (const auto& [outcome, count] : registry) {
        std::cout << "  " << count << " " << walk::OutcomeName(outcome) << "\n";
    }
    for (const walk::Outcome bad :
         {walk::Outcome::FailedUnnamed, walk::Outcome::EmptySilently,
          walk::Outcome::ChangedSilently, walk::Outcome::Crashed, walk::Outcome::LeftOutWarned}) {
        EXPECT_EQ(result.counts.count(bad), 0U) << walk::OutcomeName(bad);
    }
}

// The geocoder created with the occurrence-th open of the registry's lock file failing (0: none
// failing), the sample map set, Berlin searched in map units and in geographic coordinates,
// and its position searched back in geographic coordinates; no steps when the creation or the
// map failed. Stops at the first failed search.
std::vector<walk::Step> SearchInDegrees(uint32_t occurrence) {
    namespace faults = platform::base::openfaults;
    std::vector<walk::Step> steps;
    apphost::ClearErrorInfo();
    ComPtr<IGeocoder> geocoder;
    if (occurrence != 0) {
        faults::FailNamed(".lock", occurrence);
    }
    const HRESULT created = CoCreateInstance(CLSID_Geocoder, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IGeocoder, geocoder.PutVoid());
    faults::Reset();
    apphost::ClearErrorInfo();
    if (FAILED(created)) {
        return steps;
    }
    VARIANT map;
    VariantInit(&map);
    map.vt = VT_BSTR;
    map.bstrVal = SysAllocString(OwnedBstr(apphost::SampleMapFolder()).Get());
    const HRESULT set = geocoder->SetMap(map);
    VariantClear(&map);
    if (FAILED(set)) {
        return steps;
    }
    const OwnedBstr none("");
    const OwnedBstr town("Berlin");
    const OwnedBstr street("Hauptstraße 12");
    for (const ECoordFormat format : {cfMERCATOR, cfGEODECIMAL}) {
        VARIANT found;
        VariantInit(&found);
        const HRESULT hr = geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                                     street.Get(), none.Get(), format, &found);
        steps.push_back(Finish(
            format == cfMERCATOR ? "FindCoordinates" : "FindCoordinates in degrees", hr, found));
        if (FAILED(hr)) {
            return steps;
        }
    }
    ComPtr<IReverseGeocoder> reverse;
    geocoder->QueryInterface(IID_IReverseGeocoder, reverse.PutVoid());
    if (reverse) {
        VARIANT found;
        VariantInit(&found);
        reverse->put_coordFormat(cfGEODECIMAL);
        const std::string& position = steps.front().answer;
        const HRESULT hr = reverse->SearchAddress(FirstRowNumber(position, erpXCoord),
                                                  FirstRowNumber(position, erpYCoord), &found);
        steps.push_back(Finish("SearchAddress in degrees", hr, found));
    }
    return steps;
}

// The Transform the geocoder creates is there but cannot be made when the registry cannot be
// read at that moment: a search for geographic coordinates then fails naming the registry's
// file, instead of answering map units as degrees (a geocoder without a Transform class at all
// answers map units, as it says when it is created); a search in map units needs none.
TEST_F(GeocoderOpenFaultsApp, ARegistryThatCannotBeReadForTheTransformFailsASearchInDegrees) {
    namespace faults = platform::base::openfaults;
    const std::vector<walk::Step> baseline = SearchInDegrees(0);
    ASSERT_EQ(baseline.size(), 3U);
    for (const walk::Step& step : baseline) {
        ASSERT_EQ(step.hr, S_OK) << step.name << ": " << step.error;
        ASSERT_NE(step.answer, "") << step.name;
    }

    // Each read of the registry during the creation fails in turn.
    faults::Record();
    {
        ComPtr<IGeocoder> geocoder;
        ASSERT_EQ(CoCreateInstance(CLSID_Geocoder, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder,
                                   geocoder.PutVoid()),
                  S_OK);
    }
    uint32_t reads = 0;
    for (const faults::Open& open : faults::Recorded()) {
        reads += faults::NameMatches(open.path, ".lock") ? 1 : 0;
    }
    faults::Reset();
    ASSERT_GT(reads, 1U);
    uint32_t failedNamingTheFile = 0;
    for (uint32_t occurrence = 1; occurrence <= reads; ++occurrence) {
        const std::vector<walk::Step> steps = SearchInDegrees(occurrence);
        for (size_t i = 0; i < steps.size(); ++i) {
            const walk::Step& step = steps[i];
            if (step.hr == S_OK) {
                EXPECT_EQ(step.answer, baseline[i].answer)
                    << step.name << ", registry read " << occurrence;
                continue;
            }
            EXPECT_NE(step.error.find("/.lock: cannot be opened: Too many open files"),
                      std::string::npos)
                << step.name << ", registry read " << occurrence << ": " << step.error;
            EXPECT_NE(step.error.find("cannot be converted to the coordinate format 4"),
                      std::string::npos)
                << step.name << ": " << step.error;
            ++failedNamingTheFile;
        }
    }
    EXPECT_GT(failedNamingTheFile, 0U);
}

} // namespace
