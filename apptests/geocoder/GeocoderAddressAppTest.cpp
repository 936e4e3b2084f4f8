// The geocoder's main path as an application runs it on the sample map: an address typed with
// a typo found down to its house number, the position turned back into the address, and the
// codes of calls before a map is set, with null out pointers and with a map that is not there.

#include "apptests/support/AppHost.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using apphost::OwnedBstr;

class GeocoderAddressApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }

    void SetUp() override {
        m_geocoder = apphost::Create<IGeocoder>(CLSID_Geocoder);
        ASSERT_TRUE(m_geocoder);
    }

    HRESULT SetMap(const std::string& folder) {
        VARIANT map;
        VariantInit(&map);
        map.vt = VT_BSTR;
        map.bstrVal = SysAllocString(platform_text(folder).c_str());
        const HRESULT hr = m_geocoder->SetMap(map);
        VariantClear(&map);
        return hr;
    }

    static std::u16string platform_text(const std::string& text) {
        return std::u16string(text.begin(), text.end());
    }

    // The text of a cell of the first row of a result array.
    static std::string Cell(const VARIANT& result, LONG column) {
        if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr) {
            return {};
        }
        LONG lower[2] = {0, 0};
        SafeArrayGetLBound(result.parray, 1, &lower[0]);
        SafeArrayGetLBound(result.parray, 2, &lower[1]);
        LONG at[2] = {lower[0] + column, lower[1]};
        VARIANT value;
        VariantInit(&value);
        std::string text;
        if (SUCCEEDED(SafeArrayGetElement(result.parray, at, &value)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) && value.bstrVal != nullptr) {
            text = OwnedBstrText(value.bstrVal);
        }
        VariantClear(&value);
        return text;
    }

    static std::string OwnedBstrText(BSTR text) {
        OwnedBstr copy;
        *copy.Put() = SysAllocString(text);
        return copy.Utf8();
    }

    static LONG Rows(const VARIANT& result) {
        if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr) {
            return 0;
        }
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(result.parray, 2, &lower);
        SafeArrayGetUBound(result.parray, 2, &upper);
        return upper - lower + 1;
    }

    ComPtr<IGeocoder> m_geocoder;
};

TEST_F(GeocoderAddressApp, AnAddressWithATypoIsFoundDownToItsHouseNumberAndTurnedBack) {
    ASSERT_EQ(SetMap(apphost::SampleMapFolder()), S_OK);
    const OwnedBstr none("");
    const OwnedBstr town("Berlin");
    const OwnedBstr street("Hauptstrase 12"); // one "s" short of the street's name
    VARIANT found;
    VariantInit(&found);
    ASSERT_EQ(m_geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                          street.Get(), none.Get(), cfMERCATOR, &found),
              S_OK);
    ASSERT_GE(Rows(found), 1);
    EXPECT_EQ(Cell(found, erpLocation), "Berlin");
    EXPECT_EQ(Cell(found, erpStreet), "Hauptstra\u00dfe");
    EXPECT_EQ(Cell(found, erpHouseNo), "12");
    const LONG x = std::atol(Cell(found, erpXCoord).c_str());
    const LONG y = std::atol(Cell(found, erpYCoord).c_str());
    EXPECT_NE(x, 0);
    EXPECT_NE(y, 0);
    VariantClear(&found);

    const auto reverse = apphost::Query<IReverseGeocoder>(m_geocoder);
    ASSERT_TRUE(reverse);
    ASSERT_EQ(reverse->put_coordFormat(cfMERCATOR), S_OK);
    VARIANT address;
    VariantInit(&address);
    ASSERT_EQ(reverse->SearchAddress(x, y, &address), S_OK);
    ASSERT_GE(Rows(address), 1);
    EXPECT_EQ(Cell(address, colTOWN), "Berlin");
    EXPECT_EQ(Cell(address, colSTREET), "Hauptstra\u00dfe");
    VariantClear(&address);
}

// The sample map's second country is indexed with the first: a Danish address is found with
// its country and postcode, and its position turned back gives the same street.
TEST_F(GeocoderAddressApp, AnAddressOfTheSecondCountryIsFoundWithItsCountry) {
    ASSERT_EQ(SetMap(apphost::SampleMapFolder()), S_OK);
    const OwnedBstr none("");
    const OwnedBstr town("R\u00f8dby");
    const OwnedBstr street("Vestergade 7");
    VARIANT found;
    VariantInit(&found);
    ASSERT_EQ(m_geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                          street.Get(), none.Get(), cfMERCATOR, &found),
              S_OK);
    ASSERT_GE(Rows(found), 1);
    EXPECT_EQ(Cell(found, erpLocation), "R\u00f8dby");
    EXPECT_EQ(Cell(found, erpStreet), "Vestergade");
    EXPECT_EQ(Cell(found, erpHouseNo), "7");
    EXPECT_EQ(Cell(found, erpCountryCode), "45");
    EXPECT_EQ(Cell(found, erpPostCode), "4970");
    const LONG x = std::atol(Cell(found, erpXCoord).c_str());
    const LONG y = std::atol(Cell(found, erpYCoord).c_str());
    VariantClear(&found);

    const auto reverse = apphost::Query<IReverseGeocoder>(m_geocoder);
    ASSERT_TRUE(reverse);
    ASSERT_EQ(reverse->put_coordFormat(cfMERCATOR), S_OK);
    VARIANT address;
    VariantInit(&address);
    ASSERT_EQ(reverse->SearchAddress(x, y, &address), S_OK);
    ASSERT_GE(Rows(address), 1);
    EXPECT_EQ(Cell(address, colTOWN), "R\u00f8dby");
    EXPECT_EQ(Cell(address, colSTREET), "Vestergade");
    VariantClear(&address);
}

// A data set of the town layer without its routing data ("deu.rtg" missing beside "deu.gcd" and
// "deu.lv1"): a position in its country would be linked to the roads of the country next door
// and answered with their addresses. The search there fails naming the file; the other
// country's positions are answered as before.
TEST_F(GeocoderAddressApp, APositionInADataSetWithoutItsRoutingDataFailsNamingTheFile) {
    const apphost::ScratchFolder scratch("geocoder-no-routing-data");
    const std::string folder = scratch.Path() + "/map";
    std::filesystem::copy(apphost::SampleMapFolder(), folder,
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(folder + "/Town.twn/deu.rtg"));
    ASSERT_EQ(SetMap(folder), S_OK);
    const auto reverse = apphost::Query<IReverseGeocoder>(m_geocoder);
    ASSERT_TRUE(reverse);
    ASSERT_EQ(reverse->put_coordFormat(cfMERCATOR), S_OK);
    const struct {
        const char* town;
        const char* street;
        bool routed;
    } cases[] = {{"Berlin", "Hauptstraße 12", false}, {"R\u00f8dby", "Vestergade 7", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.town);
        const OwnedBstr none("");
        const OwnedBstr town(c.town);
        const OwnedBstr street(c.street);
        VARIANT found;
        VariantInit(&found);
        ASSERT_EQ(m_geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                              street.Get(), none.Get(), cfMERCATOR, &found),
                  S_OK);
        const LONG x = std::atol(Cell(found, erpXCoord).c_str());
        const LONG y = std::atol(Cell(found, erpYCoord).c_str());
        VariantClear(&found);
        VARIANT address;
        VariantInit(&address);
        apphost::ClearErrorInfo();
        const HRESULT hr = reverse->SearchAddress(x, y, &address);
        if (c.routed) {
            EXPECT_EQ(hr, S_OK);
            ASSERT_GE(Rows(address), 1);
            EXPECT_EQ(Cell(address, colTOWN), c.town);
        } else {
            EXPECT_TRUE(FAILED(hr)) << Cell(address, colTOWN) << ", " << Cell(address, colSTREET);
            EXPECT_NE(apphost::TakeErrorInfo().description.find("deu.rtg: missing"),
                      std::string::npos);
        }
        VariantClear(&address);
    }
}

TEST_F(GeocoderAddressApp, CallsBeforeAMapNullOutPointersAndWrongMapsAreRefusedWithTheirCodes) {
    const auto reverse = apphost::Query<IReverseGeocoder>(m_geocoder);
    ASSERT_TRUE(reverse);
    VARIANT address;
    VariantInit(&address);
    EXPECT_EQ(reverse->SearchAddress(0, 0, &address), E_PENDING);
    VariantClear(&address);
    EXPECT_EQ(reverse->SearchAddress(0, 0, nullptr), E_POINTER);

    // A search without a place for its result reports no success.
    const OwnedBstr none("");
    const OwnedBstr town("Berlin");
    const OwnedBstr street("Hauptstraße 12");
    EXPECT_EQ(m_geocoder->FindCoordinates(none.Get(), none.Get(), town.Get(), none.Get(),
                                          street.Get(), none.Get(), cfMERCATOR, nullptr),
              E_POINTER);
    const OwnedBstr single("Hauptstraße 12, Berlin");
    EXPECT_EQ(m_geocoder->FindCoordinatesBySingleString(single.Get(), cfMERCATOR, nullptr),
              E_POINTER);

    // A map is a folder's text or a map model: a number, or an object that is no map model,
    // is refused.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 49;
    EXPECT_EQ(m_geocoder->SetMap(number), E_INVALIDARG);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = nullptr;
    ComPtr<IUnknown> detail;
    ASSERT_EQ(apphost::CreateByClassId(CLSID_Detail, IID_IUnknown, detail.PutVoid()), S_OK);
    object.punkVal = detail.Get();
    EXPECT_EQ(m_geocoder->SetMap(object), E_INVALIDARG);
}

} // namespace
