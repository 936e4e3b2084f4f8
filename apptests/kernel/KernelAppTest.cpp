// The kernel as an application reaches it: the server of an installation (the kernel and its
// coordinate library in one folder, with the country coding tables beside them) registered
// into the test's registry, every class it registers created by class id, the component
// boundary's rules over its tools, and the tools' answers.

#include "apptests/kernel/KernelClasses.h"
#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "apptests/support/KernelInstallation.h"
#include "interfaces/kernel/CodingInterfaces.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/Variant.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace {

class KernelApp : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; each test then creates its own objects by
    // class id from this registration.
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(kernelapp::InstalledKernel()), S_OK);
    }
};

APP_CLASS_TABLE(KernelClassTable, KernelApp, kerneltable::KernelClasses());

TEST_F(KernelApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(kernelapp::InstalledKernel(), kerneltable::KernelClasses());
}

TEST_F(KernelApp, TheCodingToolFindsCountriesByTheirCodesAndNames) {
    const auto coding = apphost::Create<ICoding>(CLSID_CodingTool);
    ASSERT_TRUE(coding);
    ComPtr<ICountries> countries;
    ASSERT_EQ(coding->get_Countries(countries.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    ASSERT_EQ(countries->get_count(&count), S_OK);
    EXPECT_EQ(count, 2);
    USHORT code = 0;
    // Lower case and a trailing blank are deliberate: the search must still match the three-letter
    // code and give 45.
    const apphost::OwnedBstr iso3("dnk ");
    const apphost::OwnedBstr none("");
    EXPECT_EQ(countries->Find(-3, iso3.Get(), none.Get(), &code), S_OK);
    EXPECT_EQ(code, 45);
    const apphost::OwnedBstr plate("D");
    EXPECT_EQ(countries->Find(-1, plate.Get(), none.Get(), &code), S_OK);
    EXPECT_EQ(code, 49);
    const apphost::OwnedBstr unknown("Atlantis");
    EXPECT_EQ(countries->Find(9, unknown.Get(), none.Get(), &code), E_INVALIDARG);
    // The search before left 49 here, so 0 shows that a failed Find clears its out value instead
    // of leaving the last country in it.
    EXPECT_EQ(code, 0);

    VARIANT germany;
    VariantInit(&germany);
    germany.vt = VT_I4;
    // The item is chosen by country code, not by position: 49 is found although the collection
    // holds two countries, and 1, which could pass as a position, is refused below.
    germany.lVal = 49;
    ComPtr<ICountry> country;
    ASSERT_EQ(countries->get_Item(germany, country.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<INames> names;
    ASSERT_EQ(country->get_CountryNames(names.ReleaseAndGetAddressOf()), S_OK);
    VARIANT english;
    VariantInit(&english);
    english.vt = VT_I4;
    english.lVal = 9;
    apphost::OwnedBstr name;
    EXPECT_EQ(names->get_Item(english, name.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), "Germany");
    // A plain struct copy is enough because a VT_I4 variant owns nothing that would need
    // VariantCopy or VariantClear.
    VARIANT missing = germany;
    missing.lVal = 1;
    EXPECT_EQ(countries->get_Item(missing, country.ReleaseAndGetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(countries->get_count(nullptr), E_POINTER);
}

TEST_F(KernelApp, TheTransformConvertsGeographicPositionsToMapUnitsAndMeasuresDistances) {
    const auto transform = apphost::Create<ITransform2>(CLSID_Transform);
    ASSERT_TRUE(transform);
    // 8.5 degrees east, 49.5 degrees north (decimal degrees times 100000) to the metres of
    // the spherical Mercator projection on the sphere of 6371 km.
    POINT point{850000, 4950000};
    // The point is converted in place, so its fields hold degrees times 100000 before the call and
    // metres after it: x goes from 850000 to about 945157.
    ASSERT_EQ(transform->Trans(cfGEODECIMAL, cfMERCATOR, &point, 1), S_OK);
    const double radius = 6371000.0;
    const double phi = 49.5 * std::numbers::pi / 180.0;
    // POINT holds whole numbers, so the tolerance of one metre accepts a result that was either
    // rounded or cut off.
    EXPECT_NEAR(point.x, radius * 8.5 * std::numbers::pi / 180.0, 1.0);
    EXPECT_NEAR(point.y, radius * std::log(std::tan(std::numbers::pi / 4 + phi / 2)), 1.0);
    double metres = 0.0;
    ASSERT_EQ(transform->Distance(POINT{0, 0}, POINT{3000, 4000}, &metres), S_OK);
    // A 3-4-5 triangle: the root of 3000² + 4000² is 5000. It starts at the projection's origin on
    // the equator, where map units and ground metres practically agree, so a correction for
    // latitude would not move the result out of the tolerance.
    EXPECT_NEAR(metres, 5000.0, 5.0);
    EXPECT_EQ(transform->Distance(POINT{0, 0}, POINT{1, 1}, nullptr), E_POINTER);
}

TEST_F(KernelApp, TheGeometryToolAnswersPointAndRectangleInPolygon) {
    const auto polygon = apphost::Create<IPolygon>(CLSID_GeoTool);
    ASSERT_TRUE(polygon);
    // Four corners without repeating the first: the edge from (100, 0) back to (0, 0) is implied.
    const POINT square[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    VARIANT_BOOL inside = VARIANT_FALSE;
    ASSERT_EQ(polygon->ContainsPoint(square, 4, 50, 50, &inside), S_OK);
    EXPECT_EQ(inside, VARIANT_TRUE);
    ASSERT_EQ(polygon->ContainsPoint(square, 4, 150, 50, &inside), S_OK);
    // The call before left VARIANT_TRUE here, so this value must have been written by the call for
    // the outside point; the rectangle check below turns it back the same way.
    EXPECT_EQ(inside, VARIANT_FALSE);
    // The numbers give the opposite corners (10, 90) and (90, 10), both 10 units inside the
    // square's edges.
    ASSERT_EQ(polygon->ContainsRectangle(square, 4, 10, 90, 90, 10, &inside), S_OK);
    EXPECT_EQ(inside, VARIANT_TRUE);
    EXPECT_EQ(polygon->ContainsPoint(square, 4, 50, 50, nullptr), E_POINTER);
    // A null point array has to fail, but no particular code is demanded, unlike the null out
    // pointer above.
    EXPECT_TRUE(FAILED(polygon->ContainsPoint(nullptr, 4, 50, 50, &inside)));
}

TEST_F(KernelApp, TheAliasManagerRewritesTextsFromItsFilesAndReportsMissingOnes) {
    const auto aliases = apphost::Create<IAliasManager>(CLSID_AliasManager);
    ASSERT_TRUE(aliases);
    apphost::ScratchFolder folder("aliases");
    const std::string path = folder.Path() + "/streets.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the line is flushed
    // and the file closed before InsertFile opens it.
    std::ofstream(path) << "str.=straße\n";
    const apphost::OwnedBstr file(path);
    ASSERT_EQ(aliases->InsertFile(-1, file.Get()), S_OK);
    LONG count = 0;
    ASSERT_EQ(aliases->get_CountFiles(&count), S_OK);
    EXPECT_EQ(count, 1);

    // Drops any earlier error info, so the report taken below can only stem from the failing
    // InsertFile.
    apphost::ClearErrorInfo();
    const apphost::OwnedBstr missing(folder.Path() + "/no such aliases.txt");
    const HRESULT hr = aliases->InsertFile(-1, missing.Get());
    EXPECT_TRUE(FAILED(hr)) << apphost::HexCode(hr);
    // Taken before the next call on the object, since a thread holds just one error info and a
    // later call could replace it.
    const apphost::ErrorReport report = apphost::TakeErrorInfo();
    EXPECT_TRUE(report.present) << "a failure of IAliasManager comes with error info";
    EXPECT_EQ(report.interfaceId, IID_IAliasManager);
    EXPECT_FALSE(report.description.empty());
    EXPECT_EQ(aliases->get_CountFiles(nullptr), E_POINTER);
    apphost::OwnedBstr out;
    // One file was inserted with success, so index 5 is out of range whether counting starts at 0
    // or at 1.
    EXPECT_TRUE(FAILED(aliases->GetFile(5, out.Put())));
}

} // namespace
