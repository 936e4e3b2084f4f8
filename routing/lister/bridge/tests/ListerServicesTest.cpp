// The routing module's lister extensions: a route lister on the process-wide router answering
// its toll, emission and country-list interfaces from the lister's libraries, and a map
// presenter's data access manager borrowed into the routing module's holder.

#include "routing/lister/bridge/ListerServices.h"

#include "common/variant/VariantArray.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/routing/RouteListFields.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/lister/bridge/RouterBridge.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each UTF-16 unit is cut to one char, so this suits ASCII text only, which is what the versions,
// paths and messages compared here are taken to be.
std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

class MapPresenter final : public ComObject<MapPresenter, _ICvn5MapPresenter> {
public:
    MapPresenter(std::u16string version, intptr_t manager)
        : m_version(std::move(version)), m_manager(manager) {}
    // Hands out a fresh BSTR on each call, which the caller has to free.
    HRESULT get_KXVersion(BSTR* version) override {
        *version = SysAllocString(m_version.c_str());
        return S_OK;
    }
    HRESULT get_DataAccessManager(intptr_t* manager) override {
        *manager = m_manager;
        return S_OK;
    }

private:
    std::u16string m_version;
    intptr_t m_manager;
};

class ListerServicesTest : public ::testing::Test {
protected:
    // The bridge and the services are process-wide and go in before the lister is built, because
    // FinalConstruct already registers the lister with the router through the installed port.
    void SetUp() override {
        rtg::InstallRouterBridge();
        rtg::InstallListerServices();
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
    }
    // The lister goes first, while the port it registered with is still installed. The two resets
    // then put the process-wide defaults back, so that no later test inherits these services.
    void TearDown() override {
        lister.Reset();
        rtg::SetListerExtensions(nullptr);
        rtg::SetRouterPortProvider({});
    }
    ComPtr<rtg::CRouteLister> lister;
};

// Borrowing needs three things at once: an equal version string, a non-zero address and a holder
// that has no manager yet. Each refused case breaks exactly one of them.
TEST_F(ListerServicesTest, PresenterManagerIsBorrowedOnlyWithTheSameVersionIntoAnEmptyHolder) {
    DataAccessManagerHolder lender;
    CDataAccessManager_Impl* manager = lender.Get();
    const std::string ours = GetKXVersion();
    const std::u16string version(ours.begin(), ours.end());
    const auto address = reinterpret_cast<intptr_t>(manager);
    struct Case {
        const char* name;
        std::u16string version;
        intptr_t manager;
        bool holderHasOne;
        bool borrowed;
    };
    const Case cases[] = {
        {"same version", version, address, false, true},
        {"other version", version + u".1", address, false, false},
        {"no manager", version, 0, false, false},
        {"holder has one", version, address, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataAccessManagerHolder holder;
        // Get makes the holder create a manager of its own, which the attach must then leave in
        // place.
        if (c.holderHasOne) {
            holder.Get();
        }
        rtg::ListerServices services(&holder);
        ComPtr<MapPresenter> presenter = MakeComObject<MapPresenter>(c.version, c.manager);
        services.MapPresenterAttached(*lister, static_cast<_ICvn5MapPresenter*>(presenter.Get()));
        // Peek looks without creating a manager, whereas Get would fill an empty holder and spoil
        // the check. In the first case Peek gives the lender's address while OwnsManager stays
        // false: a borrowed manager remains the lender's to delete.
        EXPECT_EQ(holder.Peek() == manager, c.borrowed);
        EXPECT_EQ(holder.OwnsManager(), c.holderHasOne);
    }
}

TEST_F(ListerServicesTest, TollConfigurationAnswersThroughTheListersInterface) {
    ComPtr<IConfigureToll> toll;
    ASSERT_EQ(lister->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
    // Starts as the opposite of the expected default, so the VARIANT_TRUE below can only have come
    // from the getter.
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(toll->get_AutoSelectScenarioOnRouting(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    ASSERT_EQ(toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE), S_OK);
    ASSERT_EQ(toll->get_AutoSelectScenarioOnRouting(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // Without a map the toll object cannot be bound; the failure names the toll method.
    EXPECT_TRUE(FAILED(toll->ResetTollFactorTable()));
    // rfind with position 0 can match only at the start, so a result of 0 means the description
    // begins with the method name; whatever follows it is left open.
    EXPECT_EQ(Narrow(fixtures::TakeThreadError().description)
                  .rfind("ROUTELISTER.ResetTollFactorTable", 0),
              0U);
}

TEST_F(ListerServicesTest, EmissionConfigurationAnswersThroughTheListersInterface) {
    ComPtr<IEmissionCalculation> emissions;
    ASSERT_EQ(lister->QueryInterface(IID_IEmissionCalculation, emissions.PutVoid()), S_OK);
    LONG version = 0;
    ASSERT_EQ(emissions->get_Version(&version), S_OK);
    EXPECT_EQ(version, 1);
    // The version is a set of bits: 9 is 8 + 1, and it must come back whole rather than reduced to
    // a single bit.
    ASSERT_EQ(emissions->put_Version(9), S_OK);
    ASSERT_EQ(emissions->get_Version(&version), S_OK);
    EXPECT_EQ(version, 9);

    // The folder has to exist on disk, since the setter refuses a path it cannot find, as the last
    // step of this test shows.
    const ScratchFolder folder("emissions");
    // The trailing slash is deliberate: the stored path must have its slashes turned into
    // backslashes and must not end in one.
    const std::u16string given = std::u16string(folder.Path().begin(), folder.Path().end()) + u"/";
    BSTR path = SysAllocString(given.c_str());
    EXPECT_EQ(emissions->put_EmissionDataPath(path), S_OK);
    SysFreeString(path);
    BSTR stored = nullptr;
    ASSERT_EQ(emissions->get_EmissionDataPath(&stored), S_OK);
    const std::string text = Narrow(stored);
    SysFreeString(stored);
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
    EXPECT_NE(text.back(), '\\');

    BSTR missing = SysAllocString(u"/no/such/emission/folder");
    EXPECT_EQ(emissions->put_EmissionDataPath(missing), E_INVALIDARG);
    SysFreeString(missing);
}

// A route made by another lister is answered with 1 (S_FALSE), which is a success code, so callers
// testing with FAILED will not notice it. The reason is found only in the thread's error info, and
// the output stays VT_EMPTY.
TEST_F(ListerServicesTest, CountryListOfAStrangerRouteIsEmpty) {
    ComPtr<rtg::CRouteLister> other(new rtg::CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ComPtr<IRoute> stranger;
    ASSERT_EQ(other->CreateNewRoute(stranger.ReleaseAndGetAddressOf()), S_OK);
    VARIANT list;
    VariantInit(&list);
    EXPECT_EQ(lister->GetCountryListSumedUp(stranger.Get(), 0, &list), 1);
    EXPECT_EQ(lister->GetCountryListSingle(stranger.Get(), 0, &list), 1);
    EXPECT_NE(Narrow(fixtures::TakeThreadError().description).find("Unknown Route object"),
              std::string::npos);
    EXPECT_EQ(list.vt, VT_EMPTY);
}

// Alternative 0 is accepted but has no data yet, hence 1 and an empty list; alternative 5 is out
// of range for this new route and gives E_INVALIDARG.
TEST_F(ListerServicesTest, CountryListOfAnUncalculatedRouteIsEmpty) {
    ComPtr<IRoute> route;
    ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    VARIANT list;
    VariantInit(&list);
    EXPECT_EQ(lister->GetCountryListSingle(route.Get(), 0, &list), 1);
    EXPECT_EQ(list.vt, VT_EMPTY);
    EXPECT_EQ(lister->GetCountryListSumedUp(route.Get(), 5, &list), E_INVALIDARG);
}

TEST_F(ListerServicesTest, RouteWritesItsOwnCountryListsSummedByCountry) {
    ComPtr<IRoute> route;
    ASSERT_EQ(lister->CreateNewRoute(route.ReleaseAndGetAddressOf()), S_OK);
    // The lookup turns the interface pointer into the lister's own route object, whose country
    // data can be filled by hand. The result is dereferenced unchecked because the route was
    // created in this lister just above.
    rtg::CRoute& object = *lister->FindRouteInList(route.Get());
    // Adds the country list that CountryInfo(0) reaches below, so it has to come first.
    ASSERT_EQ(object.AddCountryInfo(VARIANT_TRUE), S_OK);
    {
        rtg::CountryInfoList& info = object.CountryInfo(0);
        // Country 276 is entered twice with 40 between, like a route that leaves a country and
        // returns to it.
        for (const int32_t code : {276, 40, 276}) {
            rtg::CountryEntry entry;
            entry.CountryCode = code;
            entry.Distance = 1000;
            info.Countries.push_back(entry);
        }
        info.Valid = true;
    }
    struct Case {
        bool summed;
        std::vector<int32_t> codes;
        std::vector<int32_t> distances;
    };
    // Unsummed, the three passages stay in travel order. Summed, the two 276 entries merge into
    // 1000 + 1000 = 2000 at the place of the first one, and 40 keeps its 1000.
    const Case cases[] = {{false, {276, 40, 276}, {1000, 1000, 1000}},
                          {true, {276, 40}, {2000, 1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summed ? "summed" : "single");
        VARIANT list;
        VariantInit(&list);
        ASSERT_EQ(c.summed ? object.GetCountryListSumedUp(0, &list)
                           : object.GetCountryListSingle(0, &list),
                  S_OK);
        {
            // The inner block ends the life of this view before VariantClear destroys the array it
            // reads.
            const VariantArray cells(list);
            ASSERT_EQ(cells.Rows(), static_cast<int32_t>(c.codes.size()));
            for (size_t row = 0; row < c.codes.size(); ++row) {
                // Rows are addressed from the array's own lower bound, so the check does not
                // depend on where its indexes start.
                const int32_t at = cells.RowLowerBound() + static_cast<int32_t>(row);
                EXPECT_EQ(cells.GetAt(at, eclCountryCode).lVal, c.codes[row]) << row;
                EXPECT_EQ(cells.GetAt(at, eclDistance).lVal, c.distances[row]) << row;
            }
        }
        VariantClear(&list);
    }
}

// Both paths must lead to the very same cache object, not just to equal ones. The null check rules
// out a match between two null pointers.
TEST(RoutingFileCache, IsTheRoutingModulesDataAccessCache) {
    EXPECT_EQ(rtg::RoutingFileCache(), rtg::RoutingDataAccess().Get()->GetFileCache());
    EXPECT_NE(rtg::RoutingFileCache(), nullptr);
}

} // namespace
