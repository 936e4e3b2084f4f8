// The road network options: the speed profile of a section set and read through the vehicle,
// road network and driving options, the maluses and flags of a section, the route-wide
// options, the call that lifts every restriction, and the late-bound members.

#include "testing/ErrorInfoReader.h"
#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace optionstest;

// maxSpeed, then the fast and slow speeds of motorways and classes 1 to 6, then NoCar.
using Profile = std::array<SHORT, 16>;

// The pairs run fast before slow, so 120 and 50 are the motorway row and 60 and 10 are class 6.
// The last value, 7, is lower than the others, so a row filled from NoCar cannot be mistaken for
// one built from a fast and slow pair.
constexpr Profile kProfile = {130, 120, 50, 110, 40, 100, 30, 90, 30, 80, 20, 70, 20, 60, 10, 7};

// Works on the profile through the vehicle interface and looks past it into the route's section
// store, so a test can check both what callers read back and what is really held for rows the
// getter does not return.
class RoadNetworkOptionsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Network");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IVehicle, m_Vehicle.PutVoid()), S_OK);
        // The error object belongs to the thread, not to the route, so one left by an earlier test
        // on the same thread would otherwise show up in this one.
        SetErrorInfo(0, nullptr);
    }
    // Returns the raw HRESULT instead of asserting on it, because the tests tell S_OK (something
    // changed) from S_FALSE (same values again) and from the error codes.
    HRESULT Put(SHORT section, const Profile& p) {
        return m_Vehicle->put_SpeedProfile(section, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                           p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    }
    // Reads the sixteen values back in the order Put takes them, so a profile can be compared as a
    // whole. It expects success, so a section without options of its own has to be queried
    // directly, as the refusal test does for section 3.
    Profile Get(SHORT section) {
        Profile p{};
        EXPECT_EQ(m_Vehicle->get_SpeedProfile(section, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                              &p[6], &p[7], &p[8], &p[9], &p[10], &p[11], &p[12],
                                              &p[13], &p[14], &p[15]),
                  S_OK);
        return p;
    }
    // Section number 0 in the interface calls addresses these default options; other numbers
    // address a section's own set, reached with Find.
    const rtg::CSectionOptions& Defaults() { return m_Route->m_Sections.Defaults(); }

    ComPtr<TestRoute> m_Route;
    ComPtr<IVehicle> m_Vehicle;
};

TEST_F(RoadNetworkOptionsTest, ProfileFillsEveryRowBetweenItsEnds) {
    EXPECT_EQ(Put(0, kProfile), S_OK);
    // Category 0 is the fast end of a row and 7 the slow end, with linear steps between. For
    // category 3 the sum is 480 + 150 + 3 = 633, and 633 / 7 gives 90; the added 3 makes the
    // integer division round to nearest.
    EXPECT_EQ(Defaults().GetSpeed(0, 3), 90); // (120 * 4 + 50 * 3 + 3) / 7
    EXPECT_EQ(Defaults().GetSpeed(7, 0), 7);  // no cars: flat at NoCar
    EXPECT_EQ(Defaults().GetSpeed(7, 7), 7);
    EXPECT_EQ(Get(0), kProfile);
    // Storing identical values is reported as S_FALSE, which is how a caller sees that nothing
    // changed.
    EXPECT_EQ(Put(0, kProfile), S_FALSE);

    Profile capped = kProfile;
    // With a maximum of 100 the motorway speed of 120 and the class 1 speed of 110 both lie above
    // the cap. The cap applies to the stored rows, so the getter returns 100 and not the 120 that
    // was passed in.
    capped[0] = 100;
    EXPECT_EQ(Put(0, capped), S_OK);
    EXPECT_EQ(Defaults().GetSpeed(0, 0), 100);
    EXPECT_EQ(Get(0)[1], 100); // MotorWayFast as the maximum caps it

    Profile unlimited = kProfile;
    // A maximum of 0 means no limit of its own and is held as 255, the highest speed the profile
    // accepts. The value read from the store therefore differs from the 0 that was put.
    unlimited[0] = 0;
    EXPECT_EQ(Put(2, unlimited), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Find(2).SpeedProfile.m_VMax, 255);
    // The flag is cleared by hand so that the second, identical put has to set it again for the
    // check below to hold.
    m_Route->m_Modified = false;
    EXPECT_EQ(Put(2, unlimited), S_OK); // a maximum of 0 is a change on every call
    EXPECT_TRUE(m_Route->m_Modified);
}

TEST_F(RoadNetworkOptionsTest, SpeedAbove255IsRefusedAnywhere) {
    ASSERT_EQ(Put(0, kProfile), S_OK);
    // Puts 256 into one position at a time, from the maximum at 0 to NoCar at 15, so a limit check
    // left out for a single parameter fails under its own trace number.
    for (size_t position = 0; position < kProfile.size(); ++position) {
        SCOPED_TRACE(position);
        Profile refused = kProfile;
        refused[position] = 256;
        EXPECT_EQ(Put(0, refused), E_INVALIDARG);
        // The number in the text is E_INVALIDARG, 0x80070057, printed as a signed decimal.
        EXPECT_EQ(TakeThreadError().description,
                  u"ROUTEOPTIONS.put_SpeedProfile: Irresponsible speed (limit is 255) (HRESULT: "
                  u"-2147024809)");
        // A refusal must leave the stored profile whole, even when the bad value is the last one
        // and fifteen good ones precede it.
        EXPECT_EQ(Get(0), kProfile);
    }
    Profile p{};
    // Section 3 has not been given options, and the getter refuses it instead of falling back to
    // the defaults.
    EXPECT_EQ(m_Vehicle->get_SpeedProfile(3, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                          &p[8], &p[9], &p[10], &p[11], &p[12], &p[13], &p[14],
                                          &p[15]),
              E_INVALIDARG);
    // While the route is in use even a profile equal to the stored one is refused with -2001, so
    // the lock wins over the S_FALSE for unchanged values.
    m_Route->SetInUse();
    EXPECT_EQ(Put(0, kProfile), -2001);
    m_Route->ClearInUse();
}

TEST_F(RoadNetworkOptionsTest, DispatchMembersSetAndReadTheProfile) {
    // Arguments last to first: the section is the last element.
    std::array<VARIANT, 17> arguments{};
    arguments[16] = I2(0);
    for (size_t i = 0; i < kProfile.size(); ++i) {
        // Counting down from 15 puts the maximum speed next to the section and NoCar at index 0:
        // kProfile[0] goes to element 15, kProfile[15] to element 0.
        arguments[15 - i] = I2(kProfile[i]);
    }
    DISPPARAMS put{arguments.data(), nullptr, 17, 0};
    EXPECT_EQ(m_Vehicle->Invoke(IVehicle::dispidPutSpeedProfile, IID_NULL, 0, DISPATCH_METHOD, &put,
                                nullptr, nullptr, nullptr),
              S_OK);
    Profile read{};
    std::array<VARIANT, 17> outputs{};
    outputs[16] = I2(0);
    for (size_t i = 0; i < read.size(); ++i) {
        // Each output is a reference to a SHORT inside read, so Invoke writes straight into the
        // array. The array must outlive the call, and the mirrored index has to match the one used
        // for the put.
        outputs[15 - i].vt = VT_BYREF | VT_I2;
        outputs[15 - i].piVal = &read[i];
    }
    DISPPARAMS get{outputs.data(), nullptr, 17, 0};
    EXPECT_EQ(m_Vehicle->Invoke(IVehicle::dispidGetSpeedProfile, IID_NULL, 0, DISPATCH_METHOD, &get,
                                nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(read, kProfile);
}

// --- the road network options interface ----------------------------------------------------------

class NetworkOptionsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Network");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IRoadNetworkOptions, m_Network.PutVoid()), S_OK);
        // Both interfaces come from the same route object, which lets a test write through one and
        // read through the other to show that they share their storage.
        ASSERT_EQ(m_Route->QueryInterface(IID_IDrivingOptions, m_Driving.PutVoid()), S_OK);
        SetErrorInfo(0, nullptr);
    }
    Profile GetProfile(SHORT section) {
        Profile p{};
        EXPECT_EQ(m_Network->get_SpeedProfile(section, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                              &p[6], &p[7], &p[8], &p[9], &p[10], &p[11], &p[12],
                                              &p[13], &p[14], &p[15]),
                  S_OK);
        return p;
    }
    HRESULT PutProfile(SHORT section, const Profile& p) {
        return m_Network->put_SpeedProfile(section, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                           p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    }
    // Reads the eight network class factors, index 0 to 7 being the class, and expects the section
    // to have options.
    std::array<SHORT, 8> GetNC(SHORT section) {
        std::array<SHORT, 8> f{};
        EXPECT_EQ(m_Network->get_NCFactors(section, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                                           &f[7]),
                  S_OK);
        return f;
    }
    HRESULT PutNC(SHORT section, const std::array<SHORT, 8>& f) {
        return m_Network->put_NCFactors(section, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    }
    // Takes the getter as a member pointer so that one helper serves all the single-value
    // properties. The start value -1 differs from the results the tests expect, so a getter that
    // succeeds without writing is noticed.
    SHORT Factor(HRESULT (IRoadNetworkOptions::*get)(SHORT, SHORT*), SHORT section = 0) {
        SHORT value = -1;
        EXPECT_EQ((m_Network.Get()->*get)(section, &value), S_OK);
        return value;
    }
    // Taking the error also removes it from the thread, so a second call without a new failure
    // gives "(none)". Tests use that to show that a call left no error text.
    std::u16string Error() {
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        return error.present ? error.description : u"(none)";
    }
    const rtg::CSectionOptions& Defaults() { return m_Route->m_Sections.Defaults(); }

    ComPtr<TestRoute> m_Route;
    ComPtr<IRoadNetworkOptions> m_Network;
    ComPtr<IDrivingOptions> m_Driving;
};

using Getter = HRESULT (IRoadNetworkOptions::*)(SHORT, SHORT*);
using Setter = HRESULT (IRoadNetworkOptions::*)(SHORT, SHORT);

// One row for each property that shares the factor rules. The name is used to build the expected
// error text, so it must match the property name exactly; fresh is the value a new route holds.
struct FactorMember {
    const char16_t* name;
    Setter put;
    Getter get;
    SHORT fresh;
};

const FactorMember kFactors[] = {
    {u"RampFactor", &IRoadNetworkOptions::put_RampFactor, &IRoadNetworkOptions::get_RampFactor, 0},
    {u"UrbanFactor", &IRoadNetworkOptions::put_UrbanFactor, &IRoadNetworkOptions::get_UrbanFactor,
     0},
    {u"FerryFactor", &IRoadNetworkOptions::put_FerryFactor, &IRoadNetworkOptions::get_FerryFactor,
     0},
    {u"PiggyBackFactor", &IRoadNetworkOptions::put_PiggyBackFactor,
     &IRoadNetworkOptions::get_PiggyBackFactor, 0},
    {u"ResidentsOnlyFactor", &IRoadNetworkOptions::put_ResidentsOnlyFactor,
     &IRoadNetworkOptions::get_ResidentsOnlyFactor, 0},
    {u"EmergencyFactor", &IRoadNetworkOptions::put_EmergencyFactor,
     &IRoadNetworkOptions::get_EmergencyFactor, 2501},
    {u"WinterFactor", &IRoadNetworkOptions::put_WinterFactor,
     &IRoadNetworkOptions::get_WinterFactor, 0},
    {u"TimeBlockingFactor", &IRoadNetworkOptions::put_TimeBlockingFactor,
     &IRoadNetworkOptions::get_TimeBlockingFactor, 0},
    {u"DeliveryFactor", &IRoadNetworkOptions::put_DeliveryFactor,
     &IRoadNetworkOptions::get_DeliveryFactor, 2501},
    {u"LEZFactor", &IRoadNetworkOptions::put_LEZFactor, &IRoadNetworkOptions::get_LEZFactor, 2500},
    {u"StandardTollFactor", &IRoadNetworkOptions::put_StandardTollFactor,
     &IRoadNetworkOptions::get_StandardTollFactor, 0},
    {u"ExtraTollFactor", &IRoadNetworkOptions::put_ExtraTollFactor,
     &IRoadNetworkOptions::get_ExtraTollFactor, 0},
};

TEST_F(NetworkOptionsTest, NewRouteValues) {
    // The maximum is 255 here, so no row is capped and the values come back as they are stored.
    EXPECT_EQ(GetProfile(0),
              (Profile{255, 117, 73, 104, 32, 78, 22, 58, 20, 52, 15, 35, 11, 10, 10, 5}));
    EXPECT_EQ(GetNC(0), (std::array<SHORT, 8>{0, 0, 0, 10, 20, 50, 100, 100}));
    for (const FactorMember& member : kFactors) {
        // The names are char16_t while SCOPED_TRACE needs a narrow string. Copying unit by unit is
        // enough because the names are plain ASCII.
        SCOPED_TRACE(std::string(member.name,
                                 member.name + std::char_traits<char16_t>::length(member.name)));
        EXPECT_EQ(Factor(member.get), member.fresh);
    }
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_MinimumUrbanNetworkClass), 2);
    SHORT linkSpeed = 0;
    EXPECT_EQ(m_Network->get_SpeedForLinkDistance(&linkSpeed), S_OK);
    EXPECT_EQ(linkSpeed, 36);
    LONG lez = 0;
    EXPECT_EQ(m_Network->get_VehicleLEZClass(&lez), S_OK);
    EXPECT_EQ(lez, 1);
    EXPECT_EQ(m_Network->get_VehicleLEZClass(nullptr), E_POINTER);
    std::array<SHORT, 3> ti{};
    EXPECT_EQ(m_Network->get_TrafficInformationFactors(&ti[0], &ti[1], &ti[2]), S_OK);
    EXPECT_EQ(ti, (std::array<SHORT, 3>{50, 100, 2501}));
    VARIANT_BOOL bannedTurns = VARIANT_FALSE;
    EXPECT_EQ(m_Network->get_RespectBannedTurns(0, &bannedTurns), S_OK);
    EXPECT_EQ(bannedTurns, VARIANT_TRUE);
    INT malus = 0;
    EXPECT_EQ(m_Network->get_MalusForAlternativeRoutes(0, &malus), S_OK);
    EXPECT_EQ(malus, 130);
}

TEST_F(NetworkOptionsTest, EveryInterfaceReachesTheSameProfile) {
    EXPECT_EQ(PutProfile(0, kProfile), S_OK);
    SHORT speed = 0;
    // The driving options see the profile written through the network options: class 0, category 3
    // is the interpolated 90, and class 7 below is flat at the NoCar speed of 7.
    EXPECT_EQ(m_Driving->get_Speed(0, 0, 3, &speed), S_OK);
    EXPECT_EQ(speed, 90);
    EXPECT_EQ(m_Network->get_Speed(0, 7, 5, &speed), S_OK);
    EXPECT_EQ(speed, 7);
    // S_FALSE shows that this put compared against the values stored through the other interface.
    EXPECT_EQ(m_Driving->put_SpeedProfile(0, 130, 120, 50, 110, 40, 100, 30, 90, 30, 80, 20, 70, 20,
                                          60, 10, 7),
              S_FALSE);

    // Classes and categories both run from 0 to 7, so 8 is the first value refused. The class and
    // the category have separate error texts.
    EXPECT_EQ(m_Network->get_Speed(0, 8, 0, &speed), E_INVALIDARG);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.get_Speed: Invalid network class (HRESULT: -2147024809)");
    EXPECT_EQ(m_Network->get_Speed(0, 0, 8, &speed), E_INVALIDARG);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.get_Speed: Invalid speed class (HRESULT: -2147024809)");
    EXPECT_EQ(m_Network->get_Speed(0, -1, 0, &speed), E_INVALIDARG);
    // The text of the -1 case is not checked, so its error is dropped here to keep it from being
    // read as the error of the next failing call.
    SetErrorInfo(0, nullptr);
    // Range errors of the profile name the driving options.
    Profile refused = kProfile;
    refused[4] = 256;
    EXPECT_EQ(PutProfile(0, refused), E_INVALIDARG);
    // The call went through IRoadNetworkOptions, yet the error object carries the id of the
    // driving options. Callers that match on the interface id depend on this.
    EXPECT_EQ(fixtures::TakeThreadError().iid, IID_IDrivingOptions);
}

TEST_F(NetworkOptionsTest, NetworkClassFactorsSwitchTheSectionToThem) {
    const std::array<SHORT, 8> stored = GetNC(0);
    ASSERT_FALSE(Defaults().UseNCFactors);
    m_Route->m_Modified = false;
    // The same eight numbers are written back, so only UseNCFactors going from false to true can
    // account for S_OK and the modified flag. The next put finds both the values and the flag in
    // place and returns S_FALSE.
    EXPECT_EQ(PutNC(0, stored), S_OK); // switching to the factors is the change
    EXPECT_TRUE(Defaults().UseNCFactors);
    EXPECT_TRUE(m_Route->m_Modified);
    EXPECT_EQ(PutNC(0, stored), S_FALSE);
    // 2501 and -99 are the two ends of the accepted range. Section 2 has no options before this
    // put, which creates them.
    EXPECT_EQ(PutNC(2, {2501, -99, 0, 0, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(GetNC(2)[0], 2501);
    EXPECT_EQ(GetNC(2)[1], -99);
    // The bad value stands last, after seven valid ones. That 2501 is still read at class 0
    // afterwards shows that all eight are checked before the first is stored.
    EXPECT_EQ(PutNC(2, {0, 0, 0, 0, 0, 0, 0, 2502}), E_INVALIDARG);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_NCFactors: Invalid Factor (HRESULT: -2147024809)");
    EXPECT_EQ(GetNC(2)[0], 2501); // nothing stored
}

TEST_F(NetworkOptionsTest, FactorsTakeTheMalusScale) {
    for (const FactorMember& member : kFactors) {
        const std::u16string name(member.name);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // Factors that start at 2501 already hold this value, so their put is no change; those
        // starting at 0 or 2500 do change.
        EXPECT_EQ((m_Network.Get()->*member.put)(0, 2501), member.fresh == 2501 ? S_FALSE : S_OK);
        EXPECT_EQ((m_Network.Get()->*member.put)(0, -99), S_OK);
        // The first values outside each end of the range. The read after the loop still gives -99,
        // so neither refusal touched the stored factor.
        for (const SHORT refused : {SHORT{2502}, SHORT{-100}}) {
            EXPECT_EQ((m_Network.Get()->*member.put)(0, refused), E_INVALIDARG);
            EXPECT_EQ(Error(),
                      u"ROUTEOPTIONS.put_" + name + u": Invalid Factor (HRESULT: -2147024809)");
        }
        EXPECT_EQ(Factor(member.get), -99);
        // A section without options of its own gets them from the put.
        EXPECT_EQ((m_Network.Get()->*member.put)(3, 7), S_OK);
        EXPECT_EQ(Factor(member.get, 3), 7);
    }
    SHORT value = 0;
    // Section 5 was never written, and reading it fails instead of creating it or answering with
    // the defaults.
    EXPECT_EQ(m_Network->get_RampFactor(5, &value), E_INVALIDARG);
}

TEST_F(NetworkOptionsTest, RangesOfClassesSpeedsAndLowEmissionClass) {
    struct Case {
        HRESULT (IRoadNetworkOptions::*put)(SHORT, SHORT);
        SHORT value;
        HRESULT expected;
        const char16_t* error;
    };
    const Case cases[] = {
        {&IRoadNetworkOptions::put_MinimumUrbanNetworkClass, 8, S_OK, nullptr},
        {&IRoadNetworkOptions::put_MinimumUrbanNetworkClass, 9, E_INVALIDARG,
         u"ROUTEOPTIONS.put_MinimumUrbanNetworkClass: Invalid NC value (HRESULT: -2147024809)"},
        {&IRoadNetworkOptions::put_MinimumUrbanNetworkClass, -1, E_INVALIDARG,
         u"ROUTEOPTIONS.put_MinimumUrbanNetworkClass: Invalid NC value (HRESULT: -2147024809)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ((m_Network.Get()->*c.put)(0, c.value), c.expected);
        EXPECT_EQ(Error(), c.error != nullptr ? std::u16string(c.error) : u"(none)");
    }
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_MinimumUrbanNetworkClass), 8);

    // The accepted speeds are 1 to 255. Zero is refused here, unlike the maximum of a speed
    // profile, where it stands for no limit.
    for (const SHORT speed : {SHORT{0}, SHORT{256}}) {
        EXPECT_EQ(m_Network->put_SpeedForLinkDistance(speed), E_INVALIDARG);
        EXPECT_EQ(Error(),
                  u"ROUTEOPTIONS.put_SpeedForLinkDistance: Invalid speed (HRESULT: -2147024809)");
    }
    EXPECT_EQ(m_Network->put_SpeedForLinkDistance(255), S_OK);
    EXPECT_EQ(m_Driving->put_SpeedForLinkDistance(255), S_FALSE);

    EXPECT_EQ(m_Network->put_VehicleLEZClass(4), S_OK); // no named class, still stored
    LONG lez = 0;
    EXPECT_EQ(m_Driving->get_VehicleLEZClass(&lez), S_OK);
    EXPECT_EQ(lez, 4);
    for (const LONG refused : {0, 16}) {
        EXPECT_EQ(m_Network->put_VehicleLEZClass(refused), E_INVALIDARG);
        // An invalid class is refused by code alone, with no error object. The earlier errors were
        // already taken, so a text found here would come from this call.
        EXPECT_EQ(Error(), u"(none)");
    }
    m_Route->SetInUse();
    m_Route->m_Modified = false;
    EXPECT_EQ(m_Network->put_VehicleLEZClass(15), S_OK); // the plain lock: also while in use
    EXPECT_TRUE(m_Route->m_Modified);
    m_Route->ClearInUse();

    // These three values are not held to the -99 to 2501 range of the other factors: 5000 and -500
    // are stored and read back unchanged.
    EXPECT_EQ(m_Network->put_TrafficInformationFactors(5000, -500, 3), S_OK);
    std::array<SHORT, 3> ti{};
    EXPECT_EQ(m_Driving->get_TrafficInformationFactors(&ti[0], &ti[1], &ti[2]), S_OK);
    EXPECT_EQ(ti, (std::array<SHORT, 3>{5000, -500, 3}));
}

TEST_F(NetworkOptionsTest, OpenAllRestrictedRoadsLiftsEveryRestriction) {
    ASSERT_EQ(m_Network->put_FerryFactor(0, 2501), S_OK);
    ASSERT_EQ(m_Network->put_WinterFactor(0, 2501), S_OK);
    // Only the last two speeds are set below 5, so the test can tell speeds that are raised from
    // those that must stay.
    Profile slow = kProfile;
    slow[14] = 3; // NC6Slow
    slow[15] = 0; // NoCar
    ASSERT_EQ(PutProfile(0, slow), S_OK);
    EXPECT_EQ(m_Network->OpenAllRestrictedRoads(0), S_OK);

    // Speeds under 5 are lifted to 5: the slow end of class 6 goes from 3 to 5 and NoCar from 0 to
    // 5. The other fourteen values are expected unchanged.
    Profile opened = slow;
    opened[14] = 5;
    opened[15] = 5;
    EXPECT_EQ(GetProfile(0), opened);
    EXPECT_EQ(Defaults().GetSpeed(7, 7), 5); // class 7 is flat at the NoCar speed
    EXPECT_EQ(GetNC(0), (std::array<SHORT, 8>{0, 0, 0, 10, 20, 50, 100, 100}));
    // The factors keep their values, but the call switches the section over to using them, as a
    // direct put of the factors does.
    EXPECT_TRUE(Defaults().UseNCFactors);
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_EmergencyFactor), 0);
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_DeliveryFactor), 0);
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_LEZFactor), 2500);
    // Winter started at 2501 and is lowered by one to 2500, whereas the emergency and delivery
    // factors drop from 2501 to 0. The low emission factor was already 2500 and keeps it.
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_WinterFactor), 2500);
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_FerryFactor), 2501); // left as it was
    // The flags start at the opposite of the expected result, so a getter that returns S_OK
    // without writing makes the test fail.
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(m_Network->get_IgnoreAuthorizedVehiclesBannedTurn(0, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    VARIANT_BOOL bannedTurns = VARIANT_TRUE;
    VARIANT_BOOL blockings = VARIANT_TRUE;
    EXPECT_EQ(m_Driving->get_RespectRestrictions(0, &bannedTurns, &blockings), S_OK);
    EXPECT_EQ(bannedTurns, VARIANT_FALSE);
    EXPECT_EQ(blockings, VARIANT_FALSE);
    EXPECT_TRUE(Defaults().IgnoreFreeForProjectBannedTurns);
    EXPECT_EQ(Defaults().FreeForProjectSegmentsMalus, 0);
}

TEST_F(NetworkOptionsTest, OpenAllRestrictedRoadsStartsASectionFromTheDefaults) {
    ASSERT_EQ(m_Network->put_UrbanFactor(0, 2501), S_OK);
    // Section 4 has no options yet, so the call first gives it a copy of the defaults. The copied
    // urban factor of 2501 becomes 2500 there, and the 117 read below is the motorway speed of a
    // new route.
    EXPECT_EQ(m_Network->OpenAllRestrictedRoads(4), S_OK);
    EXPECT_TRUE(m_Route->m_Sections.HasOwnOptions(4));
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_UrbanFactor, 4), 2500);
    EXPECT_EQ(Factor(&IRoadNetworkOptions::get_UrbanFactor, 0), 2501); // the defaults stay
    EXPECT_EQ(GetProfile(4)[1], 117);

    // A failing step ends the call with its code and its text behind "ComError: ".
    m_Route->SetInUse();
    // The speed profile put is the first step to meet the lock. Its full text, code included, is
    // wrapped in the outer one, which is why -2001 appears twice.
    EXPECT_EQ(m_Network->OpenAllRestrictedRoads(0), -2001);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.OpenAllRestrictedRoads: ComError: "
                       u"ROUTEOPTIONS.put_SpeedProfile: Route is in use! (HRESULT: -2001) "
                       u"(HRESULT: -2001)");
    m_Route->ClearInUse();
}

TEST_F(NetworkOptionsTest, RestrictionFacadesSetOneFlagOfThePair) {
    // Both flags live together in the options, so setting one has to carry the other over. After
    // this put the banned turns flag is off while blocked roads still reads true.
    EXPECT_EQ(m_Network->put_RespectBannedTurns(0, VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_Network->put_RespectBannedTurns(0, VARIANT_FALSE), S_FALSE);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(m_Network->get_RespectBannedTurns(0, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(m_Network->get_RespectBlockedRoads(0, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // A new section starts from the defaults' pair.
    EXPECT_EQ(m_Network->put_RespectBlockedRoads(6, VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_Network->get_RespectBannedTurns(6, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(m_Network->get_RespectBlockedRoads(6, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(m_Network->get_RespectBlockedRoads(7, &flag), E_INVALIDARG);
}

TEST_F(NetworkOptionsTest, MalusForAlternativeRoutesKeepsTheLastAcceptedValue) {
    EXPECT_EQ(m_Network->put_MalusForAlternativeRoutes(0, 150), S_OK);
    INT malus = 0;
    // Section 7 was never set up, yet the read succeeds with 150: the section argument does not
    // select the value here. The other section getters answer E_INVALIDARG in this situation.
    EXPECT_EQ(m_Network->get_MalusForAlternativeRoutes(7, &malus), S_OK);
    EXPECT_EQ(malus, 150);
    EXPECT_EQ(Defaults().AltRouteMalus, 150);
    // The refused 300 must not replace the remembered value, which the following read confirms as
    // still 150.
    EXPECT_EQ(m_Network->put_MalusForAlternativeRoutes(0, 300), E_INVALIDARG);
    EXPECT_EQ(m_Network->get_MalusForAlternativeRoutes(0, &malus), S_OK);
    EXPECT_EQ(malus, 150);
}

TEST_F(NetworkOptionsTest, BlockedCountriesLeaveTheModifiedFlag) {
    m_Route->m_Modified = false;
    // A single number is accepted as the list, and it comes back as an array of LONG with one
    // element.
    EXPECT_EQ(m_Network->put_BlockCountries(I4(49), VARIANT_TRUE), S_OK);
    Var countries;
    VARIANT_BOOL positive = VARIANT_FALSE;
    EXPECT_EQ(m_Network->get_BlockCountries(&countries.Get(), &positive), S_OK);
    ASSERT_EQ(countries.Get().vt, VT_ARRAY | VT_I4);
    LONG index = 0;
    LONG code = 0;
    ASSERT_EQ(SafeArrayGetElement(countries.Get().parray, &index, &code), S_OK);
    EXPECT_EQ(code, 49);
    EXPECT_EQ(positive, VARIANT_TRUE);

    Var empty;
    // An empty VARIANT clears the list. The getter still returns an array, with an upper bound of
    // -1, which for a lower bound of 0 means no elements.
    EXPECT_EQ(m_Network->put_BlockCountries(empty.Get(), VARIANT_FALSE), S_OK);
    Var none;
    EXPECT_EQ(m_Network->get_BlockCountries(&none.Get(), &positive), S_OK);
    LONG upper = 0;
    SafeArrayGetUBound(none.Get().parray, 1, &upper);
    EXPECT_EQ(upper, -1);
    // Covers both puts: neither setting the list nor clearing it marks the route as modified.
    EXPECT_FALSE(m_Route->m_Modified);
}

TEST_F(NetworkOptionsTest, SettersDuringACalculationReportTheirOwnLocation) {
    m_Route->SetInUse();
    EXPECT_EQ(m_Network->put_IgnoreLinkFlags(VARIANT_TRUE), -2001);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    // The text names the setter that was called, while the interface id is again that of the
    // driving options.
    EXPECT_EQ(error.description,
              u"ROUTEOPTIONS.put_IgnoreLinkFlags: Route is in use! (HRESULT: -2001)");
    EXPECT_EQ(error.iid, IID_IDrivingOptions);
    EXPECT_EQ(m_Network->put_UseEmissionCalculation(VARIANT_TRUE), -2001);
    EXPECT_EQ(Error(),
              u"ROUTEOPTIONS.put_UseEmissionCalculation: Route is in use! (HRESULT: -2001)");
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(m_Network->get_IgnoreLinkFlags(&flag), S_OK); // getters are never refused
    EXPECT_EQ(flag, VARIANT_FALSE);
    m_Route->ClearInUse();
    // The same put succeeds once the route is released, and the flag is visible through the other
    // interface.
    EXPECT_EQ(m_Network->put_IgnoreLinkFlags(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_Driving->get_IgnoreLinkFlags(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
}

// --- late-bound calls ---------------------------------------------------------------------------

VARIANT Omitted() {
    VARIANT v{};
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// GetIDsOfNames takes non-const strings, hence the cast. Starting from DISPID_UNKNOWN keeps a
// failed lookup from looking like a valid id.
DISPID IdOf(IDispatch* dispatch, const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    return id;
}

// A property put must name its value argument DISPID_PROPERTYPUT, and named arguments lead the
// array; that is why the value precedes the section. The vector is taken by value for a writable
// buffer, but its VARIANT copies are shallow, so the caller still owns any string or array.
HRESULT PutProperty(IDispatch* dispatch, DISPID id, std::vector<VARIANT> args) {
    // The value comes first in rgvarg, then the other arguments last to first.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), &named, static_cast<UINT>(args.size()), 1};
    return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                            nullptr);
}

// Used for methods and property reads, which have positional arguments only. The flags decide
// which kind of access is asked for, and result may be null when no return value is wanted.
HRESULT Call(IDispatch* dispatch, DISPID id, WORD flags, std::vector<VARIANT> args,
             VARIANT* result) {
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

TEST_F(NetworkOptionsTest, OmittedSectionMeansTheDefaults) {
    IDispatch* network = m_Network.Get();
    // The lower-case spelling shows that names are looked up without regard to case.
    const DISPID ferry = IdOf(network, u"ferryfactor");
    EXPECT_EQ(ferry, IRoadNetworkOptions::dispidFerryFactor);
    EXPECT_EQ(PutProperty(network, ferry, {I2(300), Omitted()}), S_OK);
    EXPECT_EQ(Defaults().FerryFactor, 300);
    // Here the section is missing from the array altogether, and the value arrives as a LONG that
    // has to be converted to SHORT.
    EXPECT_EQ(PutProperty(network, ferry, {I4(400)}), S_OK);
    EXPECT_EQ(Defaults().FerryFactor, 400);
    EXPECT_EQ(PutProperty(network, ferry, {I2(500), I2(2)}), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Find(2).FerryFactor, 500);

    Var result;
    EXPECT_EQ(Call(network, ferry, DISPATCH_PROPERTYGET, {Omitted()}, &result.Get()), S_OK);
    EXPECT_EQ(result.Get().vt, VT_I2);
    EXPECT_EQ(result.Get().iVal, 400);
    EXPECT_EQ(Call(network, ferry, DISPATCH_PROPERTYGET, {}, &result.Get()), S_OK);
    EXPECT_EQ(result.Get().iVal, 400);
    EXPECT_EQ(PutProperty(network, ferry, {I2(2502)}), E_INVALIDARG);
    SetErrorInfo(0, nullptr);

    // Speed: the section may be left out in front of the class and the category.
    EXPECT_EQ(Call(network, IRoadNetworkOptions::dispidSpeed, DISPATCH_PROPERTYGET,
                   {I2(7), I2(0), Omitted()}, &result.Get()),
              S_OK);
    EXPECT_EQ(result.Get().iVal, 73);
    EXPECT_EQ(Call(network, IRoadNetworkOptions::dispidSpeed, DISPATCH_PROPERTYGET, {I2(0), I2(1)},
                   &result.Get()),
              S_OK);
    EXPECT_EQ(result.Get().iVal, 104);

    EXPECT_EQ(PutProperty(network, IdOf(network, u"RespectBlockedRoads"), {Bool(false), Omitted()}),
              S_OK);
    EXPECT_FALSE(Defaults().RespectBlockings);
    EXPECT_EQ(Call(network, IdOf(network, u"OpenAllRestrictedRoads"), DISPATCH_METHOD, {Omitted()},
                   nullptr),
              S_OK);
    EXPECT_EQ(Defaults().EmergencyFactor, 0);

    std::array<SHORT, 8> factors{};
    std::vector<VARIANT> outputs(8);
    for (size_t i = 0; i < factors.size(); ++i) {
        // Class 0 goes to element 7 and class 7 to element 0. The section is appended afterwards
        // because the first parameter belongs at the end.
        outputs[7 - i].vt = VT_BYREF | VT_I2;
        outputs[7 - i].piVal = &factors[i];
    }
    outputs.push_back(Omitted());
    EXPECT_EQ(
        Call(network, IRoadNetworkOptions::dispidGetNCFactors, DISPATCH_METHOD, outputs, nullptr),
        S_OK);
    EXPECT_EQ(factors, (std::array<SHORT, 8>{0, 0, 0, 10, 20, 50, 100, 100}));
}

TEST_F(NetworkOptionsTest, BlockedCountriesLateBound) {
    IDispatch* network = m_Network.Get();
    // The country comes as text and is converted to the number 43. The vector holds a shallow copy
    // of the VARIANT, which is used only while the Text temporary still lives.
    EXPECT_EQ(Call(network, IdOf(network, u"put_BlockCountries"), DISPATCH_METHOD,
                   {Bool(true), Text(u"43").Get()}, nullptr),
              S_OK);
    Var countries;
    VARIANT_BOOL positive = VARIANT_FALSE;
    VARIANT countriesOut{};
    countriesOut.vt = VT_BYREF | VT_VARIANT;
    // The list is returned through a reference to a whole VARIANT, so the callee can set its type
    // to an array. The flag needs only a reference to a VARIANT_BOOL.
    countriesOut.pvarVal = &countries.Get();
    VARIANT positiveOut{};
    positiveOut.vt = VT_BYREF | VT_BOOL;
    positiveOut.pboolVal = &positive;
    EXPECT_EQ(Call(network, IRoadNetworkOptions::dispidGetBlockCountries, DISPATCH_METHOD,
                   {positiveOut, countriesOut}, nullptr),
              S_OK);
    ASSERT_EQ(countries.Get().vt, VT_ARRAY | VT_I4);
    LONG index = 0;
    LONG code = 0;
    ASSERT_EQ(SafeArrayGetElement(countries.Get().parray, &index, &code), S_OK);
    EXPECT_EQ(code, 43);
    EXPECT_EQ(positive, VARIANT_TRUE);
    // The result arguments must be references.
    EXPECT_EQ(Call(network, IRoadNetworkOptions::dispidGetBlockCountries, DISPATCH_METHOD,
                   {Bool(false), I4(0)}, nullptr),
              DISP_E_TYPEMISMATCH);
}

TEST_F(NetworkOptionsTest, DrivingOptionsServeTheirOwnIds) {
    IDispatch* driving = m_Driving.Get();
    EXPECT_EQ(IdOf(driving, u"put_UrbanFactor"), IDrivingOptions::dispidPutUrbanFactor);
    EXPECT_EQ(IdOf(driving, u"get_SpeedForLinkDistance"),
              IDrivingOptions::dispidGetSpeedForLinkDistance);
    // The driving options expose put_ and get_ methods, so the bare property name that the network
    // options understand is unknown here.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"UrbanFactor")};
    DISPID id = 0;
    EXPECT_EQ(driving->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);

    // Arguments last to first.
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidPutUrbanFactor, DISPATCH_METHOD,
                   {I2(120), I2(3)}, nullptr),
              S_OK);
    Var result;
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidGetUrbanFactor, DISPATCH_METHOD, {I2(3)},
                   &result.Get()),
              S_OK);
    EXPECT_EQ(result.Get().iVal, 120);
    // Backwards this reads section 3, banned turns off, blockings on. Different values for the two
    // flags reveal swapped arguments.
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidPutRespectRestrictions, DISPATCH_METHOD,
                   {Bool(true), Bool(false), I2(3)}, nullptr),
              S_OK);
    VARIANT_BOOL bannedTurns = VARIANT_TRUE;
    Var blockings;
    VARIANT byrefBool{};
    byrefBool.vt = VT_BYREF | VT_BOOL;
    byrefBool.pboolVal = &bannedTurns;
    VARIANT byrefVariant{};
    // One output is a typed BOOL reference and the other a reference to an empty VARIANT; both
    // forms must be filled, the second also receiving its type.
    byrefVariant.vt = VT_BYREF | VT_VARIANT;
    byrefVariant.pvarVal = &blockings.Get();
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidGetRespectRestrictions, DISPATCH_METHOD,
                   {byrefVariant, byrefBool, I2(3)}, nullptr),
              S_OK);
    EXPECT_EQ(bannedTurns, VARIANT_FALSE);
    EXPECT_EQ(blockings.Get().vt, VT_BOOL);
    EXPECT_EQ(blockings.Get().boolVal, VARIANT_TRUE);

    EXPECT_EQ(Call(driving, IDrivingOptions::dispidPutUseEmissionCalculation, DISPATCH_METHOD,
                   {Bool(true)}, nullptr),
              S_OK);
    EXPECT_TRUE(m_Route->m_General.UseEmissionCalculation);
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidGetForceShortestTimeFactorTreshold,
                   DISPATCH_METHOD, {}, &result.Get()),
              S_OK);
    EXPECT_EQ(result.Get().vt, VT_I2);
    // The id is valid, but it names a method, so asking for it as a property put is answered like
    // an unknown id.
    EXPECT_EQ(Call(driving, IDrivingOptions::dispidPutUrbanFactor, DISPATCH_PROPERTYPUT,
                   {I2(1), I2(1)}, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(driving, 999, DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);
}

} // namespace
