// The dynamic options per section and their dual view of the defaults, the isochrone settings
// with their limits, and the road matching distance that the route lister keeps.

#include "routing/options/tests/MockLister.h"
#include "testing/OptionsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace optionstest;
using ::testing::_;

using Speeds = std::array<SHORT, 15>;

Speeds Fifteen(SHORT first) {
    Speeds speeds{};
    for (size_t i = 0; i < speeds.size(); ++i) {
        speeds[i] = static_cast<SHORT>(first + i);
    }
    return speeds;
}

class DynamicIsochroneOptionsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Dynamic");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IDynamicOptions, m_Dynamic.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_IDynamicRoutingOptions, m_Routing.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_IIsochroneOptions, m_Iso.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_IRoadMatchingOptions, m_Matching.PutVoid()), S_OK);
        SetErrorInfo(0, nullptr);
    }

    HRESULT PutSection(SHORT section, const Speeds& s) {
        return m_Dynamic->put_DynamicSpeedProfile(section, s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                                                  s[7], s[8], s[9], s[10], s[11], s[12], s[13],
                                                  s[14]);
    }
    HRESULT PutDefaults(const Speeds& s) {
        return m_Routing->put_DynamicSpeedProfile(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                                  s[8], s[9], s[10], s[11], s[12], s[13], s[14]);
    }
    Speeds Read(SHORT section) {
        Speeds s{};
        EXPECT_EQ(m_Dynamic->get_DynamicSpeedProfile(section, &s[0], &s[1], &s[2], &s[3], &s[4],
                                                     &s[5], &s[6], &s[7], &s[8], &s[9], &s[10],
                                                     &s[11], &s[12], &s[13], &s[14]),
                  S_OK);
        return s;
    }
    std::vector<int32_t> Limits() {
        Var limits;
        EXPECT_EQ(m_Iso->get_Limits(&limits.Get()), S_OK);
        std::vector<int32_t> values;
        if (limits.Get().vt != (VT_ARRAY | VT_VARIANT)) {
            ADD_FAILURE() << "limits are not an array of variants";
            return values;
        }
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(limits.Get().parray, 1, &lower);
        SafeArrayGetUBound(limits.Get().parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            Var element;
            SafeArrayGetElement(limits.Get().parray, &i, &element.Get());
            EXPECT_EQ(element.Get().vt, VT_I4);
            values.push_back(element.Get().lVal);
        }
        return values;
    }
    LONG LimitsLowerBound() {
        Var limits;
        EXPECT_EQ(m_Iso->get_Limits(&limits.Get()), S_OK);
        LONG lower = -1;
        SafeArrayGetLBound(limits.Get().parray, 1, &lower);
        return lower;
    }
    // The thread's error info: its text and the interface it names.
    static std::pair<std::u16string, GUID> Error() {
        ComPtr<IErrorInfo> info;
        if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
            return {u"(none)", GUID{}};
        }
        BSTR text = nullptr;
        info->GetDescription(&text);
        std::u16string description = text != nullptr ? std::u16string(text) : u"";
        SysFreeString(text);
        GUID iid{};
        info->GetGUID(&iid);
        return {description, iid};
    }

    ComPtr<TestRoute> m_Route;
    ComPtr<IDynamicOptions> m_Dynamic;
    ComPtr<IDynamicRoutingOptions> m_Routing;
    ComPtr<IIsochroneOptions> m_Iso;
    ComPtr<IRoadMatchingOptions> m_Matching;
};

TEST_F(DynamicIsochroneOptionsTest, NewRouteValues) {
    Speeds unset{};
    unset.fill(255);
    EXPECT_EQ(Read(0), unset);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(m_Dynamic->get_CutSpeeds(0, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    LONG count = 0;
    flag = VARIANT_TRUE;
    EXPECT_EQ(m_Dynamic->get_TravelIntervalCount(&count, &flag), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(flag, VARIANT_FALSE);
    LONG interval = -1;
    EXPECT_EQ(m_Dynamic->get_TravelInterval(&interval), S_OK);
    EXPECT_EQ(interval, 0);
    flag = VARIANT_TRUE;
    EXPECT_EQ(m_Routing->get_EnableTravelTimeCalculation(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    LONG x = 0;
    LONG y = 0;
    ELimitType type = ltTime;
    ESmoothingFilter filter = sfNone;
    ESearchMode mode = smTileBased;
    EXPECT_EQ(m_Iso->get_CenterX(&x), S_OK);
    EXPECT_EQ(m_Iso->get_CenterY(&y), S_OK);
    EXPECT_EQ(m_Iso->get_LimitType(&type), S_OK);
    EXPECT_EQ(m_Iso->get_SmoothingFilter(&filter), S_OK);
    EXPECT_EQ(m_Iso->get_SearchMode(&mode), S_OK);
    EXPECT_EQ(x, 1111100);
    EXPECT_EQ(y, 7078199);
    EXPECT_EQ(type, ltDistance);
    EXPECT_EQ(filter, sfFilter5);
    EXPECT_EQ(mode, smExactPosition);
    EXPECT_EQ(Limits(), std::vector<int32_t>{10000});
}

TEST_F(DynamicIsochroneOptionsTest, SpeedOutOfRangeIsRefusedByBothInterfacesAndStoresNothing) {
    ASSERT_EQ(PutSection(0, Fifteen(100)), S_OK);
    EXPECT_EQ(PutSection(0, Fifteen(100)), S_FALSE);
    for (size_t position = 0; position < 15; ++position) {
        SCOPED_TRACE(position);
        Speeds speeds = Fifteen(10);
        speeds[position] = 256;
        m_Route->m_Modified = false;
        EXPECT_EQ(PutSection(0, speeds), E_INVALIDARG);
        EXPECT_EQ(Error().first, u"ROUTEOPTIONS.put_DynamicSpeedProfile: exceeding max speed of "
                                 u"255 (HRESULT: -2147024809)");
        EXPECT_EQ(PutDefaults(speeds), E_INVALIDARG);
        const auto error = Error();
        EXPECT_EQ(error.first, u"ROUTEOPTIONS.put_DynamicSpeedProfile: exceeding max speed of "
                               u"255 (HRESULT: -2147024809)");
        EXPECT_EQ(error.second, IID_IDynamicOptions);
        speeds[position] = -1;
        EXPECT_EQ(PutSection(3, speeds), E_INVALIDARG);
        EXPECT_EQ(Read(0), Fifteen(100));
        EXPECT_FALSE(m_Route->m_Modified);
    }
    EXPECT_FALSE(m_Route->m_Sections.HasOwnOptions(3));
}

TEST_F(DynamicIsochroneOptionsTest, DualViewChangesOnlyTheDefaults) {
    ASSERT_EQ(m_Dynamic->put_CutSpeeds(2, VARIANT_FALSE), S_FALSE);
    ASSERT_TRUE(m_Route->m_Sections.HasOwnOptions(2));
    ASSERT_EQ(PutSection(2, Fifteen(50)), S_OK);

    EXPECT_EQ(m_Routing->put_CutSpeeds(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_Routing->put_CutSpeeds(2), S_FALSE); // any non-zero value is true
    EXPECT_EQ(PutDefaults(Fifteen(20)), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(m_Dynamic->get_CutSpeeds(0, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(m_Dynamic->get_CutSpeeds(2, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(Read(0), Fifteen(20));
    EXPECT_EQ(Read(2), Fifteen(50));
    Speeds viaDual{};
    Speeds& s = viaDual;
    EXPECT_EQ(m_Routing->get_DynamicSpeedProfile(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6],
                                                 &s[7], &s[8], &s[9], &s[10], &s[11], &s[12],
                                                 &s[13], &s[14]),
              S_OK);
    EXPECT_EQ(viaDual, Fifteen(20));
    // A section without options of its own is read as the getters of every option answer.
    EXPECT_EQ(m_Dynamic->get_CutSpeeds(4, &flag), E_INVALIDARG);
}

TEST_F(DynamicIsochroneOptionsTest, IntervalPairKeepsTheOtherHalf) {
    EXPECT_EQ(m_Routing->put_StartTravelIntervalAtMidnight(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_Routing->put_TravelIntervalCount(4), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    LONG count = 0;
    EXPECT_EQ(m_Dynamic->get_TravelIntervalCount(&count, &flag), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(m_Routing->put_StartTravelIntervalAtMidnight(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_Routing->get_TravelIntervalCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(m_Routing->get_StartTravelIntervalAtMidnight(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    EXPECT_EQ(m_Routing->put_TravelIntervalLength(900), S_OK);
    EXPECT_EQ(m_Routing->put_TravelIntervalLength(900), S_FALSE);
    LONG interval = 0;
    EXPECT_EQ(m_Dynamic->get_TravelInterval(&interval), S_OK);
    EXPECT_EQ(interval, 900);
    m_Route->m_Modified = false;
    EXPECT_EQ(m_Routing->put_EnableTravelTimeCalculation(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(m_Route->m_General.EnableTravelTimeCalculation);
    EXPECT_TRUE(m_Route->m_Modified);
}

TEST_F(DynamicIsochroneOptionsTest, IsochronePutsStoreAnyValueAndLeaveModified) {
    m_Route->m_Modified = false;
    EXPECT_EQ(m_Iso->put_CenterX(1111100), S_FALSE);
    EXPECT_EQ(m_Iso->put_CenterX(5), S_OK);
    EXPECT_EQ(m_Iso->put_LimitType(static_cast<ELimitType>(7)), S_OK);
    EXPECT_EQ(m_Iso->put_SmoothingFilter(sfNone), S_OK);
    EXPECT_EQ(m_Iso->put_SearchMode(smTileBased), S_OK);
    EXPECT_FALSE(m_Route->m_Modified);
    ELimitType type = ltTime;
    EXPECT_EQ(m_Iso->get_LimitType(&type), S_OK);
    EXPECT_EQ(static_cast<int32_t>(type), 7);
    LONG x = 0;
    EXPECT_EQ(m_Iso->get_CenterX(&x), S_OK);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(m_Iso->get_CenterX(nullptr), E_POINTER);
}

TEST_F(DynamicIsochroneOptionsTest, LimitsAreStoredAsArraysOfLongs) {
    EXPECT_EQ(m_Iso->put_Limits(I4(10000)), S_FALSE);
    EXPECT_EQ(m_Iso->put_Limits(I4(600)), S_OK);
    EXPECT_EQ(Limits(), std::vector<int32_t>{600});
    EXPECT_EQ(LimitsLowerBound(), 0);

    Var first = Text(u"300");
    Var second = Text(u"900");
    EXPECT_EQ(m_Iso->put_Limits(VariantVector({first.Get(), second.Get()}, 1).Get()), S_OK);
    EXPECT_EQ(Limits(), (std::vector<int32_t>{300, 900}));
    EXPECT_EQ(LimitsLowerBound(), 1); // an array keeps its bounds

    Var letters = Text(u"abc");
    Var longs;
    longs.Get().vt = VT_ARRAY | VT_I4;
    longs.Get().parray = SafeArrayCreateVector(VT_I4, 0, 2);
    Var withLetters = VariantVector({I4(100), letters.Get()});
    Var twoDimensions = OptionList({{1, I4(1)}});
    struct Refused {
        const char* name;
        const VARIANT& value;
    };
    const Refused refused[] = {
        {"a text of letters", withLetters.Get()},
        {"a scalar text of letters", letters.Get()},
        {"an array of longs", longs.Get()},
        {"two dimensions", twoDimensions.Get()},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(m_Iso->put_Limits(r.value), E_INVALIDARG);
        EXPECT_EQ(Error().first, u"(none)");
        EXPECT_EQ(Limits(), (std::vector<int32_t>{300, 900}));
    }
    EXPECT_EQ(m_Iso->get_Limits(nullptr), E_POINTER);
}

TEST_F(DynamicIsochroneOptionsTest, SettersDuringACalculationNameTheirInterface) {
    m_Route->SetInUse();
    struct Case {
        const char16_t* text;
        HRESULT (*put)(DynamicIsochroneOptionsTest&);
        const IID& iid;
    };
    const Case cases[] = {
        {u"ROUTEOPTIONS.put_CutSpeeds: Route is in use! (HRESULT: -2001)",
         [](DynamicIsochroneOptionsTest& t) { return t.m_Routing->put_CutSpeeds(VARIANT_TRUE); },
         IID_IDynamicOptions},
        {u"ROUTEOPTIONS.put_TravelInterval: Route is in use! (HRESULT: -2001)",
         [](DynamicIsochroneOptionsTest& t) { return t.m_Dynamic->put_TravelInterval(5); },
         IID_IDynamicOptions},
        {u"ROUTEOPTIONS.put_DynamicSpeedProfile: Route is in use! (HRESULT: -2001)",
         [](DynamicIsochroneOptionsTest& t) { return t.PutSection(1, Fifteen(1)); },
         IID_IDynamicOptions},
        {u"ROUTEOPTIONS.put_CenterY: Route is in use! (HRESULT: -2001)",
         [](DynamicIsochroneOptionsTest& t) { return t.m_Iso->put_CenterY(1); },
         IID_IIsochroneOptions},
        {u"ROUTEOPTIONS.put_Limits: Route is in use! (HRESULT: -2001)",
         [](DynamicIsochroneOptionsTest& t) { return t.m_Iso->put_Limits(I4(5)); },
         IID_IIsochroneOptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExtBSTR(c.text).ToNarrow());
        EXPECT_EQ(c.put(*this), -2001);
        const auto error = Error();
        EXPECT_EQ(error.first, c.text);
        EXPECT_EQ(error.second, c.iid);
    }
    LONG x = 0;
    EXPECT_EQ(m_Iso->get_CenterX(&x), S_OK);
    m_Route->ClearInUse();
    EXPECT_EQ(Limits(), std::vector<int32_t>{10000});
}

TEST_F(DynamicIsochroneOptionsTest, DispatchMembersReachTheSameOptions) {
    const LPOLESTR names[] = {const_cast<LPOLESTR>(u"Limits")};
    DISPID id = 0;
    EXPECT_EQ(m_Iso->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names), 1, 0, &id), S_OK);
    EXPECT_EQ(id, IIsochroneOptions::dispidLimits);
    EXPECT_EQ(m_Routing->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names), 1, 0, &id),
              DISP_E_UNKNOWNNAME);

    Var text = Text(u"450");
    VARIANT value = text.Get();
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(m_Iso->Invoke(IIsochroneOptions::dispidLimits, IID_NULL, 0, DISPATCH_PROPERTYPUT,
                            &put, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(Limits(), std::vector<int32_t>{450});
    VARIANT seven = I4(7);
    DISPPARAMS putSeven{&seven, &named, 1, 1};
    EXPECT_EQ(m_Iso->Invoke(IIsochroneOptions::dispidLimitType, IID_NULL, 0, DISPATCH_PROPERTYPUT,
                            &putSeven, nullptr, nullptr, nullptr),
              S_OK);
    DISPPARAMS none{};
    Var result;
    EXPECT_EQ(m_Iso->Invoke(IIsochroneOptions::dispidLimitType, IID_NULL, 0, DISPATCH_PROPERTYGET,
                            &none, &result.Get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.Get().vt, VT_I4);
    EXPECT_EQ(result.Get().lVal, 7);

    // The speed profile method: arguments last to first, the results by reference.
    std::vector<VARIANT> arguments;
    const Speeds speeds = Fifteen(30);
    for (size_t i = 0; i < speeds.size(); ++i) {
        arguments.insert(arguments.begin(), I2(speeds[i]));
    }
    DISPPARAMS call{arguments.data(), nullptr, 15, 0};
    EXPECT_EQ(m_Routing->Invoke(IDynamicRoutingOptions::dispidPutDynamicSpeedProfile, IID_NULL, 0,
                                DISPATCH_METHOD, &call, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(Read(0), speeds);
    Speeds read{};
    std::vector<VARIANT> outputs;
    for (size_t i = 0; i < read.size(); ++i) {
        VARIANT out{};
        out.vt = VT_BYREF | VT_I2;
        out.piVal = &read[read.size() - 1 - i];
        outputs.push_back(out);
    }
    DISPPARAMS get{outputs.data(), nullptr, 15, 0};
    EXPECT_EQ(m_Routing->Invoke(IDynamicRoutingOptions::dispidGetDynamicSpeedProfile, IID_NULL, 0,
                                DISPATCH_METHOD, &get, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(read, speeds);

    // IRoutingOptions hands out the three dual interfaces of the same object.
    ComPtr<IRoutingOptions> routing;
    ASSERT_EQ(m_Route->QueryInterface(IID_IRoutingOptions, routing.PutVoid()), S_OK);
    ComPtr<IIsochroneOptions> iso;
    ComPtr<IDynamicRoutingOptions> dynamic;
    ComPtr<IRoadMatchingOptions> matching;
    EXPECT_EQ(routing->get_Isochrones(iso.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(routing->get_DynamicRouting(dynamic.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(routing->get_RoadMatching(matching.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(iso.Get(), m_Iso.Get());
    EXPECT_EQ(dynamic.Get(), m_Routing.Get());
    EXPECT_EQ(matching.Get(), m_Matching.Get());
}

TEST_F(DynamicIsochroneOptionsTest, RoadMatchingDistanceIsTheListersOwn) {
    LONG distance = 0;
    EXPECT_EQ(m_Matching->put_MinimalDistanceForTrailPoints(25), E_PENDING);
    auto error = Error();
    EXPECT_EQ(error.first, u"ROUTEOPTIONS.put_MinimalDistanceForTrailPoints: no route lister "
                           u"attached (HRESULT: -2147483638)");
    EXPECT_EQ(error.second, IID_IRoadMatchingOptions);
    EXPECT_EQ(m_Matching->get_MinimalDistanceForTrailPoints(&distance), E_PENDING);

    ComPtr<MockLister> lister = MakeComObject<MockLister>();
    m_Route->AttachListerInterfaces(lister->GetUnknown());
    LONG kept = 10;
    LONG amount = 5;
    EXPECT_CALL(*lister, get_MinMatchPointDist(_, _)).WillRepeatedly([&](LONG* d, LONG* a) {
        if (d != nullptr) {
            *d = kept;
        }
        if (a != nullptr) {
            *a = amount;
        }
        return S_OK;
    });
    EXPECT_CALL(*lister, put_MinMatchPointDist(25, 5)).WillOnce([&](LONG d, LONG a) {
        kept = d;
        amount = a;
        return S_OK;
    });
    EXPECT_EQ(m_Matching->put_MinimalDistanceForTrailPoints(25), S_OK);
    EXPECT_EQ(m_Matching->get_MinimalDistanceForTrailPoints(&distance), S_OK);
    EXPECT_EQ(distance, 25);
    EXPECT_EQ(amount, 5);
    m_Route->AttachListerInterfaces(nullptr);
}

} // namespace
