// The speed profile of a section, set and read through the vehicle options and their dispatch
// members.

#include "routing/options/tests/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace optionstest;

// maxSpeed, then the fast and slow speeds of motorways and classes 1 to 6, then NoCar.
using Profile = std::array<SHORT, 16>;

constexpr Profile kProfile = {130, 120, 50, 110, 40, 100, 30, 90, 30, 80, 20, 70, 20, 60, 10, 7};

class RoadNetworkOptionsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Network");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IVehicle, m_Vehicle.PutVoid()), S_OK);
        SetErrorInfo(0, nullptr);
    }
    HRESULT Put(SHORT section, const Profile& p) {
        return m_Vehicle->put_SpeedProfile(section, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                           p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    }
    Profile Get(SHORT section) {
        Profile p{};
        EXPECT_EQ(m_Vehicle->get_SpeedProfile(section, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                              &p[6], &p[7], &p[8], &p[9], &p[10], &p[11], &p[12],
                                              &p[13], &p[14], &p[15]),
                  S_OK);
        return p;
    }
    const rtg::CSectionOptions& Defaults() { return m_Route->m_Sections.Defaults(); }

    ComPtr<TestRoute> m_Route;
    ComPtr<IVehicle> m_Vehicle;
};

TEST_F(RoadNetworkOptionsTest, ProfileFillsEveryRowBetweenItsEnds) {
    EXPECT_EQ(Put(0, kProfile), S_OK);
    EXPECT_EQ(Defaults().GetSpeed(0, 3), 90); // (120 * 4 + 50 * 3 + 3) / 7
    EXPECT_EQ(Defaults().GetSpeed(7, 0), 7);  // no cars: flat at NoCar
    EXPECT_EQ(Defaults().GetSpeed(7, 7), 7);
    EXPECT_EQ(Get(0), kProfile);
    EXPECT_EQ(Put(0, kProfile), S_FALSE);

    Profile capped = kProfile;
    capped[0] = 100;
    EXPECT_EQ(Put(0, capped), S_OK);
    EXPECT_EQ(Defaults().GetSpeed(0, 0), 100);
    EXPECT_EQ(Get(0)[1], 100); // MotorWayFast as the maximum caps it

    Profile unlimited = kProfile;
    unlimited[0] = 0;
    EXPECT_EQ(Put(2, unlimited), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Find(2).SpeedProfile.m_VMax, 255);
    m_Route->m_Modified = false;
    EXPECT_EQ(Put(2, unlimited), S_OK); // a maximum of 0 is a change on every call
    EXPECT_TRUE(m_Route->m_Modified);
}

TEST_F(RoadNetworkOptionsTest, SpeedAbove255IsRefusedAnywhere) {
    ASSERT_EQ(Put(0, kProfile), S_OK);
    for (size_t position = 0; position < kProfile.size(); ++position) {
        SCOPED_TRACE(position);
        Profile refused = kProfile;
        refused[position] = 256;
        EXPECT_EQ(Put(0, refused), E_INVALIDARG);
        EXPECT_EQ(TakeThreadError().description,
                  u"ROUTEOPTIONS.put_SpeedProfile: Irresponsible speed (limit is 255) (HRESULT: "
                  u"-2147024809)");
        EXPECT_EQ(Get(0), kProfile);
    }
    Profile p{};
    EXPECT_EQ(m_Vehicle->get_SpeedProfile(3, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                          &p[8], &p[9], &p[10], &p[11], &p[12], &p[13], &p[14],
                                          &p[15]),
              E_INVALIDARG);
    m_Route->SetInUse();
    EXPECT_EQ(Put(0, kProfile), -2001);
    m_Route->ClearInUse();
}

TEST_F(RoadNetworkOptionsTest, DispatchMembersSetAndReadTheProfile) {
    // Arguments last to first: the section is the last element.
    std::array<VARIANT, 17> arguments{};
    arguments[16] = I2(0);
    for (size_t i = 0; i < kProfile.size(); ++i) {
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
        outputs[15 - i].vt = VT_BYREF | VT_I2;
        outputs[15 - i].piVal = &read[i];
    }
    DISPPARAMS get{outputs.data(), nullptr, 17, 0};
    EXPECT_EQ(m_Vehicle->Invoke(IVehicle::dispidGetSpeedProfile, IID_NULL, 0, DISPATCH_METHOD, &get,
                                nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(read, kProfile);
}

} // namespace
