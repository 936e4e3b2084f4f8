/*
 * Checks which calculators the emission set-up makes for a version and a set of folders, and what
 * a step leaves on the route. Each test configures a lister, runs EmissionStep or an
 * EmissionSession where calculators are wanted, and then reads the factory's list of calculators
 * made, the alternative's result sets and its error text. The counts rest on one difference: a
 * step clears its calculators, while those prepared in a session stay for the next session.
 */
#include "routing/lister/emission/EmissionSetup.h"

#include "routing/lister/emission/tests/EmissionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using namespace emissiontest;
using Kind = rtg::EmissionCalculatorFactory::Kind;

TEST_F(EmissionSetupTest, DataFoldersAreStoredWithBackslashes) {
    std::string given = Folder("data");
    // With forward slashes only in the input, a backslash read back below must come from the
    // setter.
    for (char& c : given) {
        c = c == '\\' ? '/' : c;
    }
    // The slash added here is not part of expected, so the setter must drop a trailing separator
    // as well as turn the others.
    ASSERT_EQ(SetDataPath(given + "/"), S_OK);
    std::string expected = given;
    for (char& c : expected) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(DataPath(), expected);
    EXPECT_EQ(SetDataPath(Folder("missing")), E_INVALIDARG);
    EXPECT_EQ(DataPath(), expected) << "the old folder stays";
    // Empty text is accepted where a missing folder is refused: it clears the setting instead of
    // leaving the old folder in place.
    EXPECT_EQ(SetDataPath(""), S_OK);
    EXPECT_EQ(DataPath(), "");
}

TEST_F(EmissionSetupTest, VersionsNeedTheirCalculators) {
    EXPECT_EQ(rtg::EmissionVersionToValuesType(0), 1);
    EXPECT_EQ(rtg::EmissionVersionToValuesType(9), 0);
    EXPECT_EQ(rtg::EmissionResultSetForVersion(16), 4U);
    EXPECT_EQ(rtg::EmissionResultSetForVersion(9), 0U);

    // A version can be stored without having a calculator: 32 is accepted, yet the step makes
    // nothing, returns no error text and leaves the sets at type 0.
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 32), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(3)).Length(), 0);
    EXPECT_TRUE(factory->made.empty());
    for (const auto& set : route.Alternative(0).Emissions) {
        EXPECT_EQ(set.Type(), 0);
    }
}

TEST_F(EmissionSetupTest, WithoutHeightFolderBothFoldersBecomeTheMapFolder) {
    // Only the data folder is set. The step then replaces both folders, not just the absent height
    // folder.
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(2)).Length(), 0);
    ASSERT_EQ(factory->made.size(), 1U);
    EXPECT_EQ(factory->made[0].kind, Kind::Hbefa31);
    EXPECT_EQ(factory->made[0].emissionFolder, Folder("map"));
    EXPECT_EQ(factory->made[0].heightFolder, Folder("map"));
    // The replacement is written back to the setting, so the data folder set above is gone after
    // the step.
    EXPECT_EQ(DataPath(), Folder("map"));
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 2);
}

TEST_F(EmissionSetupTest, VersionNineFillsBothSetsAndKeepsHbefaOnACenFailure) {
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    // Without a height folder the step would fall back to the map folder for both, and the folder
    // checks below would not hold.
    ASSERT_EQ(lister->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 9), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(2)).Length(), 0);
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 2);
    EXPECT_EQ(route.Alternative(0).Emissions[3].Type(), 4);
    // Stored with backslashes, handed to the calculators with the platform's separators.
    EXPECT_EQ(DataPath(), Stored("data"));
    EXPECT_EQ(factory->made[0].emissionFolder, Folder("data"));
    EXPECT_EQ(factory->made[0].heightFolder, Folder("heights"));
    EXPECT_FALSE(lister->EmissionState().hbefa) << "the step clears the calculators";

    factory->failCalc = {Kind::Cen2012};
    // A new route is needed because the sets of the first are filled, and filled sets keep the
    // step from calculating again.
    rtg::CRoute& second = EmissionRoute();
    const ExtBSTR error = rtg::EmissionStep(*lister, second, 0, Response(2));
    EXPECT_EQ(std::u16string(error.Get()), u"Failed to calc emissions CEN 2012");
    EXPECT_EQ(std::u16string(second.Alternative(0).EmissionError.Get()),
              u"Failed to calc emissions CEN 2012");
    EXPECT_EQ(second.Alternative(0).Emissions[0].Type(), 2) << "HBEFA stays";
    // The list built again (after an edit or a clear) does not run the step again, since the
    // sets are filled, and keeps the failure: the failed CEN set must not pass for a result.
    factory->failCalc.clear();
    EXPECT_EQ(std::u16string(rtg::EmissionStep(*lister, second, 0, Response(2)).Get()),
              u"Failed to calc emissions CEN 2012");

    // failCalc is empty again by now, so the error text below comes from preparing the HBEFA
    // calculator, not from running it.
    factory->failInit = {Kind::Hbefa31};
    rtg::CRoute& third = EmissionRoute();
    EXPECT_EQ(std::u16string(rtg::EmissionStep(*lister, third, 0, Response(2)).Get()),
              u"Failed to prepare emission calculation");
}

TEST_F(EmissionSetupTest, AnAlternativeWithoutSegmentsGetsNothing) {
    rtg::CRoute& route = EmissionRoute();
    // A response without segments is no failure: the step returns empty text, stores no error and
    // leaves the set at type 0.
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, routing::RouteListResponse()).Length(), 0);
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 0);
    EXPECT_EQ(route.Alternative(0).EmissionError.Length(), 0);
}

TEST_F(EmissionSetupTest, PreparationsReuseTheirCalculatorsUntilTheConfigurationChanges) {
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    // With both folders given the map folder does not stand in for them, so the data folder
    // changed further down really reaches the configuration.
    ASSERT_EQ(lister->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    {
        // Each session lives in a block of its own, so it has ended before the next one prepares.
        // What is reused must therefore outlive the session.
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 1U) << "reused";
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 0), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    ASSERT_EQ(factory->made.size(), 2U);
    EXPECT_EQ(factory->made[1].kind, Kind::Hbefa21);
    // Any existing folder will do here; only the difference from the previous data folder matters.
    ASSERT_EQ(SetDataPath(Folder("heights")), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 3U) << "a new folder";
    std::filesystem::create_directories(m_root / "map2");
    // The data and height folders stay set, yet the map folder alone is enough to make the
    // calculators again.
    ASSERT_EQ(lister->put_Path(ExtBSTR((m_root / "map2").string().c_str()).Get()), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 4U) << "a new map folder";
}

TEST_F(EmissionSetupTest, AListerDoesNotReuseCalculatorsMadeForAnotherVersion) {
    // This lister holds an HBEFA 2.1 calculator; another lister then prepares HBEFA 3.1 with
    // the same folders, so the module's last configuration matches this lister's new one.
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 0), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    // The lister is made with plain new, so the test has to call FinalConstruct itself before
    // using it.
    ComPtr<rtg::CRouteLister> other(new rtg::CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ASSERT_EQ(other->put_Path(ExtBSTR(Folder("map").c_str()).Get()), S_OK);
    ASSERT_EQ(rtg::PutEmissionDataPath(*other, ExtBSTR(Folder("data").c_str()).Get()), S_OK);
    ASSERT_EQ(other->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    {
        // No version is set on this lister, so it prepares HBEFA 3.1, the second calculator made.
        rtg::EmissionSession session(*other);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    ASSERT_EQ(lister->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 1), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    // One HBEFA 2.1 for this lister, one 3.1 for the other and a new 3.1 for this lister make
    // three. A count of two would mean that the old calculator was taken again.
    ASSERT_EQ(factory->made.size(), 3U) << "the HBEFA 2.1 calculator is not taken for 3.1";
    EXPECT_EQ(factory->made[2].kind, Kind::Hbefa31);
}

TEST_F(EmissionSetupTest, TwoListersPrepareAndRunSafelyAtOnce) {
    ComPtr<rtg::CRouteLister> other(new rtg::CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ASSERT_EQ(other->put_Path(ExtBSTR(Folder("data").c_str()).Get()), S_OK);
    ComPtr<IRoute> otherRoute;
    ASSERT_EQ(other->CreateNewRoute(otherRoute.ReleaseAndGetAddressOf()), S_OK);
    rtg::CRoute& mine = EmissionRoute();
    rtg::CRoute& theirs = *other->FindRouteInList(otherRoute.Get());
    // EmissionRoute() serves the fixture's lister, so the route of the other lister needs its
    // emission calculation switched on by hand.
    theirs.m_General.UseEmissionCalculation = true;
    const auto work = [](rtg::CRouteLister& which, rtg::CRoute& route) {
        for (int i = 0; i < 50; ++i) {
            // The set must be emptied before each round: a filled set would skip the calculation,
            // and the count at the end would fall short.
            route.Alternative(0).Emissions[0].Reset();
            EXPECT_EQ(rtg::EmissionStep(which, route, 0, Response(2)).Length(), 0);
        }
    };
    // std::thread copies its arguments, so std::ref is needed to hand the lister and the route to
    // the lambda's reference parameters.
    std::thread first(work, std::ref(*lister), std::ref(mine));
    std::thread second(work, std::ref(*other), std::ref(theirs));
    // Both threads must have ended before the factory's list is read, since both add to it.
    first.join();
    second.join();
    // Each step makes one calculator and clears it afterwards, so two threads of 50 rounds give
    // 100. Fewer would mean that a round was skipped or an entry lost.
    EXPECT_EQ(factory->made.size(), 100U);
}

} // namespace
