// Route-file option records: fixtures typed field by field from the record layouts at the
// version boundaries, read by the system, and compared byte for byte with what it writes.

#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"
#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtg::CSectionOptions;
using rtg::CSOMap;
using rtg::GeneralOptions;
using rtg::RtgException;
using rtg::RtgStream;

constexpr int32_t kCurrent = RtgStream::kCurrentVersion;

// Little-endian fields, one call per field of a layout table.
class Bytes {
public:
    Bytes& U8(uint32_t value) { return Put(value, 1); }
    Bytes& I16(int32_t value) { return Put(static_cast<uint32_t>(value), 2); }
    Bytes& I32(int32_t value) { return Put(static_cast<uint32_t>(value), 4); }
    Bytes& F64(double value) {
        uint64_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        fixtures::AppendLE(m_Bytes, bits, 8);
        return *this;
    }
    Bytes& Zeros(size_t count) {
        m_Bytes.insert(m_Bytes.end(), count, 0);
        return *this;
    }
    Bytes& Text(const std::u16string& text) {
        I32(static_cast<int32_t>(text.size()));
        for (const char16_t unit : text) {
            I16(unit);
        }
        return *this;
    }
    Bytes& Append(const Bytes& other) {
        m_Bytes.insert(m_Bytes.end(), other.m_Bytes.begin(), other.m_Bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    Bytes& Put(uint32_t value, int width) {
        fixtures::AppendLE(m_Bytes, value, width);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The general options record of the fixture route, as a file of the version stores it.
Bytes GeneralRecord(int32_t version) {
    Bytes b;
    b.Text(u"maps/de");         // MapName
    b.I32(2);                   // AltRouteToContinue
    b.U8(3);                    // AmountRoutesToCalcImmediately
    b.U8(1).U8(0).U8(1).U8(0);  // AddCountryInfo, IgnoreLinkFlags, Lkw, Lkw28t
    b.U8(1).U8(0).U8(1).U8(0);  // Fahrweg, GefGut, H2OGef, DetailedTrafficInformation
    b.U8(1).U8(1);              // UsePause, UseTrafficInformation
    b.F64(40000.75);            // StartDateTime
    b.U8(0);                    // IsTimeStartTime
    b.I32(270).I32(45).I32(30); // DriveTime, PauseTime, StayTime
    b.U8(0).U8(1);              // BufferResetsPrescribed, UseRespite
    b.I32(660).I32(540);        // RespiteTime, RespiteDriveTime
    b.I32(1500);                // DynamicLinkRadius
    b.I32(2);                   // EvaluationFlag
    if (version <= 514) {
        b.I16(-700); // MaxLinkRad, two bytes: 0xFD44
    } else {
        b.I32(-700);
    }
    b.I16(1);                 // OptimizeSequenceMode
    b.I16(4000);              // UTurnMalus
    b.I32(150000);            // IncludeTIUpToXMeter
    b.Zeros(19);              // reserved
    b.U8(1);                  // UseTollCostExtension
    b.U8(1);                  // BlockedCountriesPL
    b.I32(2).I16(49).I16(43); // blocked countries
    b.Zeros(6);               // reserved
    b.U8(0);                  // AllowAutomaticConfiguration
    if (version >= 501)
        b.Text(u"@2"); // QuickInfoText
    if (version >= 505)
        b.U8(1); // WithoutVignette
    b.I16(3);    // VehicleLEZClass
    if (version >= 524) {
        b.I32(4).I32(900);            // TravelIntervalCount, TravelInterval
        b.U8(1).U8(1);                // EnableTravelTimeCalculation, ...AtMidnight
        b.I16(60).I16(110).I16(2400); // TI short jam, long jam, blocking factors
    }
    if (version >= 526)
        b.U8(1).Zeros(8); // UseEmissionCalculation, reserved
    if (version >= 533)
        b.I16(25); // ForceShortestTimeFactorTreshold
    if (version >= 537)
        b.I16(40); // SpeedForLinkDistance
    return b;
}

// The section record of a set with section number `section`, as a file of the version
// stores it. Speeds are the default class speeds with element 0 at 120.
Bytes SectionRecord(int32_t version, int16_t section, int16_t emissionTechnology = 1) {
    Bytes b;
    b.I16(section).I16(2).I16(140); // Section, AltRoutes, AltRouteMalus
    b.Zeros(2);                     // reserved
    b.I32(35).I16(70);              // HighwaySelrad, TimeFactor
    b.Zeros(2);                     // reserved
    b.U8(1).Zeros(1);               // WithoutAutoRoute, reserved
    const uint8_t speeds[15] = {120, 100, 90, 60, 55, 50, 45, 40, 35, 30, 20, 10, 1, 1, 10};
    for (int i = 0; i < 32; ++i) {
        b.U8(i < 15 ? speeds[i] : 1); // Speed
    }
    for (int i = 0; i < 32; ++i) {
        b.U8(i == 16 ? 1 : 12); // SpeedFactor
    }
    b.U8(1);   // speed profile present
    b.U8(1);   // UseNCFactors
    b.I16(90); // VMax
    const uint8_t fast[8] = {90, 90, 78, 58, 52, 35, 10, 5};
    const uint8_t slow[8] = {73, 32, 22, 20, 15, 11, 10, 5};
    for (int nc = 0; nc < 8; ++nc) {
        b.U8(fast[nc]).U8(slow[nc]).I16(nc * 10); // per class: fast, slow, NCFactors
    }
    b.I16(1).I16(2).I16(3).I16(4).I16(5); // Urban, Ferry, Ramp, ResidentsOnly, LEZ factors
    b.U8(0).U8(0);                        // RespectBannedTurns, RespectBlockings
    b.I16(4);                             // MinUrbanNC
    if (version >= 523)
        b.I16(2501).I16(2501); // StandardTollFactor, ExtraTollFactor
    if (version >= 524) {
        b.I16(100).I16(200).I16(300).I16(400); // Emergency, Winter, TimeBlocking, Delivery
        b.U8(1).U8(1);                         // the two banned-turn flags
        b.I16(500).I16(600).I16(700);          // the three project maluses
        for (int i = 0; i < 32; ++i)
            b.U8(200); // DynamicSpeedProfile
        b.U8(1);       // DynamicCutSpeeds
    }
    if (version >= 525) {
        b.I32(14); // attribute options: position 0 a value, 6 a flag, the rest not given
        b.U8(1).I32(380);
        for (int i = 1; i < 14; ++i) {
            if (i == 6) {
                b.U8(1).U8(1);
            } else {
                b.U8(0);
            }
        }
    }
    if (version >= 526)
        b.I32(7000); // vehicle load weight
    if (version >= 527) {
        b.U8(4);              // number of axles
        b.I32(18000);         // total weight
        b.I16(7);             // emission class
        b.I16(4);             // vehicle type field
        b.I16(1200).I16(380); // length, height
        b.I32(6000);          // trailer weight
        b.I16(250).I16(9000); // width, cylinder capacity
        b.I16(emissionTechnology);
        b.I16(11000).I16(1); // empty weight, fuel type
    }
    if (version >= 530)
        b.I16(1); // particle filter type
    if (version >= 534)
        b.I16(2).I16(110); // particle reduction class, height above front axle
    if (version >= 536)
        b.I16(33); // PiggyBackFactor
    return b;
}

GeneralOptions ReadGeneral(const Bytes& bytes, int32_t version, size_t* left = nullptr) {
    RtgStream stream(bytes.Get(), version);
    GeneralOptions general;
    general.ReadFromStream(stream);
    if (left != nullptr) {
        *left = stream.Remaining();
    }
    return general;
}

TEST(GeneralOptionsRecord, CurrentVersionIsWrittenByteForByte) {
    const Bytes fixture = GeneralRecord(kCurrent);
    size_t left = 99;
    const GeneralOptions read = ReadGeneral(fixture, kCurrent, &left);
    EXPECT_EQ(left, 0U);
    EXPECT_EQ(read.MaxLinkRad, -700);
    EXPECT_EQ(read.BlockedCountries.size(), 2U);
    EXPECT_EQ(read.SpeedForLinkDistance, 40);
    RtgStream written;
    read.WriteToStream(written);
    EXPECT_EQ(written.Bytes(), fixture.Get());
}

TEST(GeneralOptionsRecord, VersionBoundaries) {
    struct Case {
        int32_t version;
        bool travelTimes;   // 524
        bool emissions;     // 526
        bool forceShortest; // 533
        bool linkDistance;  // 537
    };
    const Case cases[] = {
        {514, false, false, false, false}, {515, false, false, false, false},
        {520, false, false, false, false}, {521, false, false, false, false},
        {523, false, false, false, false}, {524, true, false, false, false},
        {526, true, true, false, false},   {527, true, true, false, false},
        {534, true, true, true, false},    {535, true, true, true, false},
        {538, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        size_t left = 99;
        const GeneralOptions g = ReadGeneral(GeneralRecord(c.version), c.version, &left);
        EXPECT_EQ(left, 0U);
        EXPECT_EQ(ExtBSTR(g.MapName).ToNarrow(), std::string("maps/de"));
        EXPECT_EQ(g.AltRouteToContinue, 2);
        EXPECT_TRUE(g.Lkw);
        EXPECT_FALSE(g.GefGut);
        EXPECT_TRUE(g.H2OGef);
        EXPECT_DOUBLE_EQ(g.StartDateTime, 40000.75);
        EXPECT_FALSE(g.IsTimeStartTime);
        EXPECT_EQ(g.RespiteDriveTime, 540);
        EXPECT_EQ(g.EvaluationFlag, 2);
        EXPECT_EQ(g.MaxLinkRad, -700);
        EXPECT_EQ(g.UTurnMalus, 4000);
        EXPECT_TRUE(g.UseTollCostExtension);
        EXPECT_TRUE(g.BlockedCountriesPL);
        ASSERT_EQ(g.BlockedCountries.size(), 2U);
        EXPECT_EQ(g.BlockedCountries[1].m_Country, 43);
        EXPECT_FALSE(g.AllowAutomaticConfiguration);
        EXPECT_EQ(ExtBSTR(g.QuickInfoText).ToNarrow(), std::string("@2"));
        EXPECT_TRUE(g.WithoutVignette);
        EXPECT_EQ(g.VehicleLEZClass, 3);
        EXPECT_EQ(g.TravelIntervalCount, c.travelTimes ? 4 : 1);
        EXPECT_EQ(g.TIBlockingFactor, c.travelTimes ? 2400 : 2501);
        EXPECT_EQ(g.UseEmissionCalculation, c.emissions);
        EXPECT_EQ(g.ForceShortestTimeFactorTreshold, c.forceShortest ? 25 : 20);
        EXPECT_EQ(g.SpeedForLinkDistance, c.linkDistance ? 40 : 36);
    }
}

TEST(GeneralOptionsRecord, ShortMaxLinkRadIsSigned) {
    Bytes b = GeneralRecord(514);
    // MaxLinkRad follows the map name (4 + 14), the alternative, amount and ten flags
    // (4 + 1 + 10), the date and its flag (8 + 1), the pause times (12), two flags (2), the
    // respite times (8), DynamicLinkRadius and EvaluationFlag (4 + 4).
    const std::vector<uint8_t>& bytes = b.Get();
    const size_t at = 4 + 14 + 4 + 1 + 10 + 8 + 1 + 12 + 2 + 8 + 4 + 4;
    EXPECT_EQ(bytes[at], 0x44);
    EXPECT_EQ(bytes[at + 1], 0xFD);
    EXPECT_EQ(ReadGeneral(b, 514).MaxLinkRad, -700);
}

TEST(GeneralOptionsRecord, CountryCountBeyondTheDataIsRefused) {
    Bytes b;
    b.U8(1).I32(0x40000000).I16(49);
    RtgStream stream(b.Get(), kCurrent);
    GeneralOptions general;
    general.BlockedCountries = {{1, 7}};
    EXPECT_THROW(general.ReadCountries(stream), RtgException);
    ASSERT_EQ(general.BlockedCountries.size(), 1U);
    EXPECT_EQ(general.BlockedCountries[0].m_Country, 7);
}

TEST(SectionOptionsRecord, CurrentVersionIsWrittenByteForByte) {
    const Bytes fixture = SectionRecord(kCurrent, 2);
    RtgStream stream(fixture.Get(), kCurrent);
    CSectionOptions read;
    read.ReadFromStream(stream);
    EXPECT_EQ(stream.Remaining(), 0U);
    RtgStream written;
    read.WriteToStream(written);
    EXPECT_EQ(written.Bytes(), fixture.Get());
}

TEST(SectionOptionsRecord, VersionBoundaries) {
    for (const int32_t version : {520, 521, 523, 524, 525, 526, 527, 530, 534, 535, 536, 538}) {
        SCOPED_TRACE(version);
        const Bytes fixture = SectionRecord(version, 5);
        RtgStream stream(fixture.Get(), version);
        CSectionOptions s;
        s.ReadFromStream(stream);
        EXPECT_EQ(stream.Remaining(), 0U);
        EXPECT_EQ(s.Section, 5);
        EXPECT_EQ(s.AltRouteMalus, 140);
        EXPECT_EQ(s.TimeFactor, 70);
        EXPECT_EQ(s.Speed[0], 120);
        EXPECT_EQ(s.SpeedFactor[0], 12);
        EXPECT_EQ(s.SpeedProfile.m_VMax, 90);
        EXPECT_EQ(s.GetSpeed(0, 0), 90);
        EXPECT_EQ(s.GetSpeed(1, 7), 32);
        EXPECT_EQ(s.NCFactors[7].Get(), 70);
        EXPECT_EQ(s.LEZFactor, 5);
        EXPECT_EQ(s.MinUrbanNC, 4);
        EXPECT_EQ(s.StandardTollFactor, version >= 523 ? 2501 : 0);
        const bool v524 = version >= 524;
        EXPECT_EQ(s.EmergencyFactor, v524 ? 100 : 2501);
        EXPECT_EQ(s.WinterFactor, v524 ? 200 : 0);
        EXPECT_EQ(s.TimeBlockingFactor, v524 ? 300 : 0);
        EXPECT_EQ(s.DeliveryFactor, v524 ? 400 : 2501);
        EXPECT_EQ(s.DynamicSpeedProfile[31], v524 ? 200 : 255);
        EXPECT_EQ(s.REAttributeOptions.size(), version >= 525 ? 14U : 0U);
        EXPECT_EQ(s.Vehicle.m_LoadWeight, version >= 526 ? 7000 : 150);
        EXPECT_EQ(s.Vehicle.m_TotalWeight, version >= 527 ? 18000 : 1750);
        EXPECT_EQ(s.Vehicle.m_VehicleType, version >= 527 ? 4 : 0);
        EXPECT_EQ(s.Vehicle.m_EmptyWeight, version >= 527 ? 11000 : 1220);
        EXPECT_EQ(s.Vehicle.m_ParticleFilterType, version >= 530 ? 1 : 0);
        EXPECT_EQ(s.Vehicle.m_ParticleReductionClass, version >= 534 ? 2 : 0);
        EXPECT_EQ(s.Vehicle.m_HeightAboveFrontAxle, version >= 534 ? 110 : 80);
        EXPECT_EQ(s.PiggyBackFactor, version >= 536 ? 33 : 0);
    }
}

TEST(SectionOptionsRecord, AttributeOptionsAndEmissionTechnology) {
    const Bytes fixture = SectionRecord(kCurrent, 1, -1);
    RtgStream stream(fixture.Get(), kCurrent);
    CSectionOptions s;
    s.ReadFromStream(stream);
    EXPECT_EQ(s.Vehicle.m_EmissionTechnology, -1);
    ASSERT_EQ(s.REAttributeOptions.size(), 14U);
    EXPECT_EQ(s.REAttributeOptions[0], (rtg::REAttributeOption{1, 380}));
    EXPECT_EQ(s.REAttributeOptions[6], (rtg::REAttributeOption{1, 1}));
    EXPECT_EQ(s.REAttributeOptions[7], (rtg::REAttributeOption{0, 0}));
}

TEST(SectionOptionsRecord, MissingProfileIsDerivedFromTheSpeeds) {
    Bytes b = SectionRecord(523, 1);
    std::vector<uint8_t> bytes = b.Get();
    bytes[2 + 2 + 2 + 2 + 4 + 2 + 2 + 1 + 1 + 32 + 32] = 0; // speed profile present
    RtgStream stream(bytes, 523);
    CSectionOptions s;
    s.ReadFromStream(stream);
    EXPECT_EQ(s.SpeedProfile.m_VMax, 255);
    EXPECT_EQ(s.GetSpeed(0, 0), 124); // 0.7 * 120 + 0.4 * 100
}

TEST(SectionOptionsRecord, AttributeCountBeyondTheDataIsRefused) {
    Bytes b = SectionRecord(524, 1);
    b.I32(1000).U8(0);
    RtgStream stream(b.Get(), 525);
    CSectionOptions s;
    EXPECT_THROW(s.ReadFromStream(stream), RtgException);
    EXPECT_TRUE(s.REAttributeOptions.empty());
    EXPECT_EQ(s.EmergencyFactor, 100);
}

TEST(SectionMapRecord, ThreeSetsWrittenAndRead) {
    Bytes fixture;
    fixture.I32(3);
    fixture.Append(SectionRecord(kCurrent, 0));
    fixture.Append(SectionRecord(kCurrent, 2));
    fixture.Append(SectionRecord(kCurrent, 5));

    bool modified = false;
    CSOMap map(&modified);
    map.Find(9, true).TimeFactor = 1;
    modified = false;
    RtgStream stream(fixture.Get(), kCurrent);
    map.ReadFromStream(stream);
    EXPECT_TRUE(modified);
    EXPECT_EQ(map.Defaults().TimeFactor, 70);
    EXPECT_EQ(map.Find(2).AltRouteMalus, 140);
    EXPECT_EQ(map.Find(5).Section, 5);
    EXPECT_EQ(map.Find(9).TimeFactor, 1); // the map is not emptied first

    map.Remove(9);
    RtgStream written;
    map.WriteToStream(written);
    EXPECT_EQ(written.Bytes(), fixture.Get());
}

TEST(SectionMapRecord, CountBeyondTheDataIsRefused) {
    Bytes fixture;
    fixture.I32(2);
    fixture.Append(SectionRecord(kCurrent, 0));
    CSOMap map;
    RtgStream stream(fixture.Get(), kCurrent);
    EXPECT_THROW(map.ReadFromStream(stream), RtgException);
    EXPECT_EQ(map.Defaults().TimeFactor, 74);
    // The smallest record is what a file of the oldest version holds.
    EXPECT_EQ(SectionRecord(504, 0).Get().size(), rtg::kMinSectionRecordBytes);
}

} // namespace
