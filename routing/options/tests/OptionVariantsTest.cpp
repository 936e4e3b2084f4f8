// Option lists: the section options list and its reader, the general options list and its
// reader, and the blocked-countries readers.

#include "testing/OptionsTestSupport.h"

#include "routing/base/RtgException.h"
#include "routing/options/OptionFields.h"
#include "routing/options/OptionVariants.h"

#include <gtest/gtest.h>

namespace {

using namespace optionstest;
using rtg::CSectionOptions;
using rtg::GeneralOptions;
using rtg::RtgException;

std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

TEST(CSectionOptions, SectionListHoldsFiftySixEntries) {
    CSectionOptions options;
    Var list;
    options.MakeVariant(list.Get());
    ASSERT_EQ(EntryCount(list.Get()), 56);
    auto [vmaxId, vmax] = EntryOf(list.Get(), 13);
    EXPECT_EQ(vmaxId, rtg::eoVMax);
    EXPECT_EQ(vmax.Get().vt, VT_UI2);
    EXPECT_EQ(vmax.Get().uiVal, 255);
    auto [blockId, block] = EntryOf(list.Get(), 10);
    EXPECT_EQ(blockId, rtg::eoBlockTollRoads);
    EXPECT_EQ(block.Get().boolVal, VARIANT_FALSE);

    options.StandardTollFactor = 2501;
    options.ExtraTollFactor = 2501;
    options.MakeVariant(list.Get());
    EXPECT_EQ(EntryOf(list.Get(), 10).second.Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(EntryOf(list.Get(), 56).first, rtg::eoPiggyBackFactor);
}

TEST(CSectionOptions, SectionListReadBackReproducesTheSet) {
    CSectionOptions source;
    source.Section = 4;
    source.AltRoutes = 2;
    source.AltRouteMalus = 140;
    source.HighwaySelrad = 45;
    source.TimeFactor = 80;
    source.Speed[3] = 77;
    source.SpeedFactor[16] = 0;
    source.UseNCFactors = true;
    source.NCFactors[5].Set(-20);
    source.SpeedProfile.m_VMax = 90;
    source.SpeedProfile.FillRow(2, 70, 14);
    source.UrbanFactor = 12;
    source.MinUrbanNC = 3;
    source.FerryFactor = 13;
    source.PiggyBackFactor = 14;
    source.RampFactor = 15;
    source.ResidentsOnlyFactor = 16;
    source.LEZFactor = 17;
    source.StandardTollFactor = 18;
    source.ExtraTollFactor = 19;
    source.RespectBannedTurns = false;
    source.RespectBlockings = false;
    source.WithoutAutoRoute = true;
    source.EmergencyFactor = 20;
    source.WinterFactor = 21;
    source.TimeBlockingFactor = 22;
    source.DeliveryFactor = 23;
    source.IgnoreAuthorizedVehiclesBannedTurn = true;
    source.IgnoreFreeForProjectBannedTurns = true;
    source.FreeForProjectSegmentsMalus = 24;
    source.BlockedForProjectSegmentsMalus = 25;
    source.FreeForProjectBannedTurnCosts = 26;
    source.DynamicSpeedProfile[31] = 33;
    source.DynamicCutSpeeds = true;
    source.REAttributeOptions.assign(14, rtg::REAttributeOption{});
    source.REAttributeOptions[6] = {1, 1};
    source.REAttributeOptions[9] = {1, -5};
    rtg::TollVehicleParameter& v = source.Vehicle;
    v.m_VehicleType = 4;
    v.m_TotalWeight = 40000;
    v.m_TrailerWeight = 9000;
    v.m_AxleWeight = 11500;
    v.m_NumberOfAxles = 5;
    v.m_EmissionClass = 6;
    v.m_Height = 400;
    v.m_Length = 1650;
    v.m_Width = 255;
    v.m_CylinderCapacity = 12000;
    v.m_NumberOfPassengers = 2;
    v.m_EmissionTechnology = 1;
    v.m_EmptyWeight = 15000;
    v.m_FuelType = 2;
    v.m_LoadWeight = 22000;
    v.m_ParticleFilterType = 1;
    v.m_ParticleReductionClass = 3;
    v.m_HeightAboveFrontAxle = 120;

    Var list;
    source.MakeVariant(list.Get());
    CSectionOptions read;
    read.SetFromVariant(list.Get());

    EXPECT_EQ(read.Section, 4);
    EXPECT_EQ(read.AltRoutes, 2);
    EXPECT_EQ(read.AltRouteMalus, 140);
    EXPECT_EQ(read.HighwaySelrad, 45);
    EXPECT_EQ(read.TimeFactor, 80);
    EXPECT_EQ(read.Speed, source.Speed);
    EXPECT_EQ(read.SpeedFactor, source.SpeedFactor);
    EXPECT_TRUE(read.UseNCFactors);
    EXPECT_EQ(read.NCFactors[5].Get(), -20);
    EXPECT_EQ(read.SpeedProfile.m_VMax, 90);
    // Rows come back filled from the fast and slow speeds as the list gives them (limited to
    // VMax), so the row of class 2 is reproduced and that of class 0 (117 .. 73) is not.
    rtg::SpeedProfileTable expected;
    for (int nc = 0; nc < 8; ++nc) {
        expected.FillRow(nc, source.GetSpeed(nc, 0), source.GetSpeed(nc, 7));
        for (int sc = 0; sc < 8; ++sc) {
            EXPECT_EQ(int(read.GetSpeed(nc, sc)), int(expected.m_Speeds[nc][sc])) << nc << sc;
        }
    }
    for (int sc = 0; sc < 8; ++sc) {
        EXPECT_EQ(int(read.GetSpeed(2, sc)), int(source.GetSpeed(2, sc))) << sc;
    }
    EXPECT_EQ(read.UrbanFactor, 12);
    EXPECT_EQ(read.MinUrbanNC, 3);
    EXPECT_EQ(read.FerryFactor, 13);
    EXPECT_EQ(read.PiggyBackFactor, 14);
    EXPECT_EQ(read.RampFactor, 15);
    EXPECT_EQ(read.ResidentsOnlyFactor, 16);
    EXPECT_EQ(read.LEZFactor, 17);
    EXPECT_EQ(read.StandardTollFactor, 18);
    EXPECT_EQ(read.ExtraTollFactor, 19);
    EXPECT_FALSE(read.RespectBannedTurns);
    EXPECT_FALSE(read.RespectBlockings);
    EXPECT_TRUE(read.WithoutAutoRoute);
    EXPECT_EQ(read.EmergencyFactor, 20);
    EXPECT_EQ(read.WinterFactor, 21);
    EXPECT_EQ(read.TimeBlockingFactor, 22);
    EXPECT_EQ(read.DeliveryFactor, 23);
    EXPECT_TRUE(read.IgnoreAuthorizedVehiclesBannedTurn);
    EXPECT_TRUE(read.IgnoreFreeForProjectBannedTurns);
    EXPECT_EQ(read.FreeForProjectSegmentsMalus, 24);
    EXPECT_EQ(read.BlockedForProjectSegmentsMalus, 25);
    EXPECT_EQ(read.FreeForProjectBannedTurnCosts, 26);
    EXPECT_EQ(read.DynamicSpeedProfile, source.DynamicSpeedProfile);
    EXPECT_TRUE(read.DynamicCutSpeeds);
    EXPECT_EQ(read.REAttributeOptions, source.REAttributeOptions);
    const rtg::TollVehicleParameter& r = read.Vehicle;
    EXPECT_EQ(r.m_VehicleType, 4);
    EXPECT_EQ(r.m_TotalWeight, 40000);
    EXPECT_EQ(r.m_TrailerWeight, 9000);
    EXPECT_EQ(r.m_AxleWeight, 11500);
    EXPECT_EQ(r.m_NumberOfAxles, 5);
    EXPECT_EQ(r.m_EmissionClass, 6);
    EXPECT_EQ(r.m_Height, 400);
    EXPECT_EQ(r.m_Length, 1650);
    EXPECT_EQ(r.m_Width, 255);
    EXPECT_EQ(r.m_CylinderCapacity, 12000);
    EXPECT_EQ(r.m_NumberOfPassengers, 2);
    EXPECT_EQ(r.m_EmissionTechnology, 1);
    EXPECT_EQ(r.m_EmptyWeight, 15000);
    EXPECT_EQ(r.m_FuelType, 2);
    EXPECT_EQ(r.m_LoadWeight, 22000);
    EXPECT_EQ(r.m_ParticleFilterType, 1);
    EXPECT_EQ(r.m_ParticleReductionClass, 3);
    EXPECT_EQ(r.m_HeightAboveFrontAxle, 120);
}

TEST(CSectionOptions, ReaderTakesOnlyItsTypes) {
    {
        SCOPED_TRACE("time factor as VT_I4 is skipped; the selection radius as text is read");
        CSectionOptions options;
        Var text = Text(u"45");
        Var list = OptionList({{rtg::eoTimeFactor, I4(50)}, {rtg::eoHighwaySelrad, text.Get()}});
        options.SetFromVariant(list.Get());
        EXPECT_EQ(options.TimeFactor, 74);
        EXPECT_EQ(options.HighwaySelrad, 45);
    }
    {
        SCOPED_TRACE("a derived profile replaces the one given");
        CSectionOptions options;
        std::vector<VARIANT> profile;
        Var given;
        {
            CSectionOptions other;
            other.SpeedProfile.FillRow(0, 40, 20);
            rtg::CreateKXSpeedVariant(given.Get(), other);
        }
        Var list = OptionList({{rtg::eoUseKXSpeeds, Bool(true)},
                               {rtg::eoKXSpeeds, given.Get()},
                               {rtg::eoVMax, UI2(50)}});
        options.SetFromVariant(list.Get());
        EXPECT_EQ(options.GetSpeed(0, 0), 117);
        EXPECT_EQ(options.SpeedProfile.m_VMax, 255);
    }
    {
        SCOPED_TRACE("blocking toll roads false keeps blocked toll factors");
        CSectionOptions options;
        options.StandardTollFactor = 2501;
        options.ExtraTollFactor = 2501;
        Var list = OptionList({{rtg::eoBlockTollRoads, Bool(false)}});
        options.SetFromVariant(list.Get());
        EXPECT_EQ(options.StandardTollFactor, 2501);
        EXPECT_EQ(options.ExtraTollFactor, 2501);
    }
    {
        SCOPED_TRACE("the load weight leaves the vehicle type");
        CSectionOptions options;
        options.Vehicle.m_VehicleType = 4;
        Var list = OptionList({{rtg::eoLoadWeight, I4(1234)}});
        options.SetFromVariant(list.Get());
        EXPECT_EQ(options.Vehicle.m_LoadWeight, 1234);
        EXPECT_EQ(options.Vehicle.m_VehicleType, 4);
    }
    {
        SCOPED_TRACE("a list with lower bounds 0 reads only the id and value rows 1 and 2");
        CSectionOptions options;
        Var list = OptionList({{rtg::eoAltrouteMalus, I2(150)}}, 0, 0);
        options.SetFromVariant(list.Get());
        EXPECT_EQ(options.AltRouteMalus, 130);
        Var zeroEntries = OptionList({{rtg::eoAltrouteMalus, I2(150)}}, 0, 1);
        options.SetFromVariant(zeroEntries.Get());
        EXPECT_EQ(options.AltRouteMalus, 150);
    }
}

TEST(GeneralOptions, GeneralListParts) {
    GeneralOptions general;
    Var list;
    general.MakeVariant(list.Get(), 7);
    EXPECT_EQ(EntryCount(list.Get()), 11);
    general.MakeVariant(list.Get(), 11);
    ASSERT_EQ(EntryCount(list.Get()), 44);
    bool seen = false;
    for (int32_t k = 1; k <= 44; ++k) {
        auto [id, value] = EntryOf(list.Get(), k);
        if (id == rtg::eoBreakCalculator) {
            seen = true;
            EXPECT_EQ(value.Get().vt, VT_EMPTY);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(GeneralOptions, GeneralListReadBack) {
    GeneralOptions source;
    source.MapName = ExtBSTR(u"maps/europe");
    source.RouteId = ExtBSTR(u"Tour 7");
    source.MaxLinkRad = -700;
    source.Lkw = true;
    source.UTurnMalus = 300;
    source.StartDateTime = 41000.25;
    source.IsTimeStartTime = false;
    source.BlockedCountries = {{1, 49}, {1, 40}};
    source.AStarAggressiveness = 1.7;
    source.TIBlockingFactor = 2000;
    Var list;
    source.MakeVariant(list.Get(), 11);
    GeneralOptions read;
    read.SetFromVariant(list.Get());
    EXPECT_EQ(Narrow(read.MapName), "maps/europe");
    EXPECT_EQ(Narrow(read.RouteId), "Tour 7");
    EXPECT_EQ(read.MaxLinkRad, -700);
    EXPECT_TRUE(read.Lkw);
    EXPECT_EQ(read.UTurnMalus, 300);
    EXPECT_DOUBLE_EQ(read.StartDateTime, 41000.25);
    EXPECT_FALSE(read.IsTimeStartTime);
    EXPECT_EQ(read.BlockedCountries, source.BlockedCountries);
    EXPECT_DOUBLE_EQ(read.AStarAggressiveness, 1.7);
    EXPECT_EQ(read.TIBlockingFactor, 2000);
}

TEST(GeneralOptions, ReaderSetsItsStartValues) {
    GeneralOptions general;
    general.StartDateTime = 45000.0;
    general.UTurnMalus = 10;
    general.StartTravelIntervalAtMidnight = true;
    Var empty;
    general.SetFromVariant(empty.Get());
    EXPECT_EQ(general.StartDateTime, 0.0);
    EXPECT_EQ(general.UTurnMalus, 5000);

    Var list = OptionList({{rtg::eoDynamicTravelIntervalCount, I4(3)}});
    general.SetFromVariant(list.Get());
    EXPECT_EQ(general.TravelIntervalCount, 3);
    EXPECT_TRUE(general.StartTravelIntervalAtMidnight);
}

TEST(GeneralOptions, FailingEntryIsReportedNotDropped) {
    GeneralOptions general;
    Var list = OptionList({{rtg::eoMaxLinkRad, I4(-50)},
                           {rtg::eoBlockedCountries, R8(49.0)},
                           {rtg::eoDynamicLinkRadius, I4(77)}});
    try {
        general.SetFromVariant(list.Get());
        FAIL() << "a countries value of another type fails the list";
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), E_INVALIDARG);
        EXPECT_EQ(Narrow(failure.Message()), "cannot convert entry to country code (option 76)");
    }
    EXPECT_EQ(general.MaxLinkRad, -50);
    EXPECT_EQ(general.DynamicLinkRadius, 1000);
}

TEST(ReadCountriesVariant, Layouts) {
    using Countries = std::vector<rtg::BlockedCountryEntry>;
    const auto codes = [](const Countries& list) {
        std::vector<int32_t> out;
        for (const auto& entry : list) {
            out.push_back(entry.m_Country);
        }
        return out;
    };
    Countries list{{1, 7}};
    Var text = Text(u"49");
    rtg::ReadCountriesVariant(text.Get(), list);
    EXPECT_EQ(codes(list), std::vector<int32_t>{49});

    const auto failsWith = [&](const VARIANT& value, const char* message) {
        try {
            rtg::ReadCountriesVariant(value, list);
            ADD_FAILURE() << message;
        } catch (const RtgException& failure) {
            EXPECT_EQ(failure.Code(), E_INVALIDARG);
            EXPECT_EQ(Narrow(failure.Message()), message);
        }
    };
    failsWith(R8(49.0), "cannot convert entry to country code");
    Var texts;
    texts.Get().vt = VT_ARRAY | VT_BSTR;
    texts.Get().parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    failsWith(texts.Get(), "unknown variant layout");

    VARIANT empty{};
    Var mixed = VariantVector({I4(49), empty, I2(40)});
    rtg::ReadCountriesVariant(mixed.Get(), list);
    EXPECT_EQ(codes(list), (std::vector<int32_t>{49, 40}));

    Var bad = VariantVector({I4(49), R8(1.0)});
    failsWith(bad.Get(), "cannot convert entry to country code");
    EXPECT_EQ(codes(list), std::vector<int32_t>{49});

    Var longs;
    rtg::MakeCountriesVariant(longs.Get(), {{1, 43}, {1, 41}});
    EXPECT_EQ(longs.Get().vt, VT_ARRAY | VT_I4);
    rtg::ReadCountriesVariant(longs.Get(), list);
    EXPECT_EQ(codes(list), (std::vector<int32_t>{43, 41}));
}

TEST(ReadAttributeOptionsVariant, ChecksLayoutAndTypes) {
    VARIANT empty{};
    std::vector<VARIANT> elements(14, empty);
    elements[6] = Bool(true);
    elements[9] = I2(-5);
    Var good = VariantVector(elements);
    const auto options = rtg::ReadAttributeOptionsVariant(good.Get());
    ASSERT_EQ(options.size(), 14U);
    EXPECT_EQ(options[6], (rtg::REAttributeOption{1, 1}));
    EXPECT_EQ(options[9], (rtg::REAttributeOption{1, -5}));
    EXPECT_EQ(options[0], (rtg::REAttributeOption{0, 0}));

    struct Case {
        std::vector<VARIANT> elements;
        const char* message;
    };
    std::vector<VARIANT> wrongFlag(14, empty);
    wrongFlag[6] = I4(1);
    std::vector<VARIANT> wrongValue(14, empty);
    wrongValue[0] = R8(1.0);
    const Case cases[] = {
        {std::vector<VARIANT>(13, empty), "Invalid array size for options"},
        {wrongFlag, "Invalid type for option. VT_BOOL expected"},
        {wrongValue, "Invalid type for option. VT_I4 expected"},
    };
    for (const Case& c : cases) {
        Var value = VariantVector(c.elements);
        try {
            rtg::ReadAttributeOptionsVariant(value.Get());
            ADD_FAILURE() << c.message;
        } catch (const RtgException& failure) {
            EXPECT_EQ(Narrow(failure.Message()), c.message);
        }
    }
    try {
        rtg::ReadAttributeOptionsVariant(I4(3));
        ADD_FAILURE();
    } catch (const RtgException& failure) {
        EXPECT_EQ(Narrow(failure.Message()), "Invalid dim count for options");
    }
}

} // namespace
