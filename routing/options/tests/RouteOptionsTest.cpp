// The route options object: its start values, the setter and getter templates, the in-use
// lock, error reporting, the interface map and persistence; and the vehicle options through
// IVehicle, the IVehicleOptions chain and IVehicle's late-bound calls.

#include "testing/OptionsTestSupport.h"

#include "platform/com/Persist.h"
#include "routing/base/RtgException.h"
#include "routing/options/GeneralOptions.h"
#include "testing/ScratchFolder.h"

#include <functional>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace optionstest;
using rtg::RtgException;

std::string Narrow(const std::u16string& text) {
    return ExtBSTR(text.c_str()).ToNarrow();
}

// The HRESULT is dropped: an interface the object does not offer comes back as an empty pointer.
// Callers that are not sure of the interface have to test the pointer before using it.
template <class I> ComPtr<I> Query(IUnknown* object) {
    ComPtr<I> result;
    object->QueryInterface(I::kIid, result.PutVoid());
    return result;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF as written. A text-mode read on Windows would turn it into LF, and
    // the comparison with the saved file would fail.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CRouteOptions, NewRouteStartValues) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ASSERT_TRUE(route);
    const rtg::GeneralOptions& g = route->m_General;
    EXPECT_FALSE(g.Lkw);
    EXPECT_EQ(g.MaxLinkRad, 65);
    EXPECT_EQ(g.UTurnMalus, 5000);
    EXPECT_EQ(g.DynamicLinkRadius, 1000);
    EXPECT_EQ(g.EvaluationFlag, 1);
    EXPECT_EQ(ExtBSTR(g.QuickInfoText).ToNarrow(), std::string("@1, @2"));
    EXPECT_DOUBLE_EQ(g.AStarAggressiveness, 1.3);
    EXPECT_EQ(g.TIBlockingFactor, 2501);
    // A new route counts as modified from the start. Tests that watch this flag therefore clear it
    // first.
    EXPECT_TRUE(route->m_Modified);
    // The isochrone limit is kept as a one-element array, as every put of the limits keeps it.
    ASSERT_EQ(route->m_IsoLimits.Get().vt, VT_ARRAY | VT_VARIANT);
    LONG index = 0;
    // The elements of a VT_VARIANT array are VARIANTs themselves, so the receiver must be a whole
    // VARIANT and not a LONG.
    Var limit;
    ASSERT_EQ(SafeArrayGetElement(route->m_IsoLimits.Get().parray, &index, &limit.Get()), S_OK);
    EXPECT_EQ(limit.Get().vt, VT_I4);
    EXPECT_EQ(limit.Get().lVal, 10000);
}

// A setter answers S_OK when the value changed and S_FALSE when it was already there. The return
// value speaks of the value only; m_Modified also reports a newly created section, so the two can
// differ.
TEST(CRouteOptions, SetterDetectsChangesAndCreatesSections) {
    ComPtr<TestRoute> route = TestRoute::Create();
    route->m_Modified = false;
    // 1750 is the start value, so this put changes nothing.
    EXPECT_EQ(route->put_Weight(0, 1750), S_FALSE);
    EXPECT_FALSE(route->m_Modified);

    // Section 5 does not exist yet, so the put creates it as a copy of the defaults. The copy
    // already holds 1750, hence S_FALSE together with a set flag.
    EXPECT_EQ(route->put_Weight(5, 1750), S_FALSE);
    EXPECT_TRUE(route->m_Modified) << "creating section 5 counts as a change";
    EXPECT_TRUE(route->m_Sections.HasOwnOptions(5));

    route->m_Modified = false;
    // Section -1 addresses the defaults just as 0 does. Section 5 was copied before this change
    // and does not follow it.
    EXPECT_EQ(route->put_Weight(-1, 2000), S_OK);
    EXPECT_TRUE(route->m_Modified);
    LONG weight = 0;
    EXPECT_EQ(route->get_Weight(0, &weight), S_OK);
    EXPECT_EQ(weight, 2000);
    EXPECT_EQ(route->get_Weight(5, &weight), S_OK);
    EXPECT_EQ(weight, 1750) << "section 5 keeps its own copy";
    EXPECT_EQ(route->put_Weight(0, 2000), S_FALSE);
}

// A getter never creates the section it is asked for, unlike a setter. A missing one is an error
// and does not fall back to the defaults.
TEST(CRouteOptions, GetterArgumentsAndMissingSections) {
    ComPtr<TestRoute> route = TestRoute::Create();
    EXPECT_EQ(route->get_Weight(0, nullptr), E_POINTER);
    // The -1 shows afterwards that a failed getter leaves the caller's variable alone.
    LONG weight = -1;
    // Error info belongs to the thread, so a message left by an earlier call could be mistaken for
    // the one expected here.
    com::ClearThreadErrorInfo();
    EXPECT_EQ(route->get_Weight(3, &weight), E_INVALIDARG);
    EXPECT_EQ(weight, -1);
    // The description names the object and the method and ends with the HRESULT as a signed
    // decimal: E_INVALIDARG is 0x80070057, which is -2147024809.
    const ThreadError error = TakeThreadError();
    EXPECT_EQ(Narrow(error.description),
              "ROUTEOPTIONS.get_Weight: no options for this section (HRESULT: -2147024809)");
}

TEST(CRouteOptions, InUseRefusesSettersNotGetters) {
    ComPtr<TestRoute> route = TestRoute::Create();
    route->SetInUse();
    com::ClearThreadErrorInfo();
    // 3000 would be a real change, so the refusal comes from the lock. The getter further down
    // still reads 1750.
    EXPECT_EQ(route->put_Weight(0, 3000), -2001);
    const ThreadError error = TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(Narrow(error.description),
              "ROUTEOPTIONS.put_Weight: Route is in use! (HRESULT: -2001)");
    LONG weight = 0;
    EXPECT_EQ(route->get_Weight(0, &weight), S_OK);
    EXPECT_EQ(weight, 1750);
    try {
        // The second SetInUse reports by exception, not by a return value. It leaves nothing
        // behind either: a single ClearInUse is enough to make the setters work again.
        route->SetInUse();
        FAIL() << "a route is calculated once at a time";
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), -2001);
    }
    route->ClearInUse();
    EXPECT_EQ(route->put_Weight(0, 3000), S_OK);
}

// COM identifies an object by its IUnknown pointer. Whichever interface a client holds, asking it
// for IUnknown must lead back to the same address, or two pointers to one route would look like
// two routes.
TEST(CRouteOptions, InterfaceMapAndErrorInfoSupport) {
    ComPtr<TestRoute> route = TestRoute::Create();
    IUnknown* identity = nullptr;
    ASSERT_EQ(route->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    const IID listed[] = {IID_ISupportErrorInfo,        IID_IPersist,
                          IID_IPersistStorage,          IID_IPersistFile,
                          IID_IPersistStream,           IID_IPersistStreamInit,
                          IID_IPersistPropertyBag,      IID_IVehicle,
                          IID_IVehicleOptions_5_6_1_13, IID_IVehicleOptions_5_6_1_17,
                          IID_IVehicleOptions_5_6_2_13, IID_IVehicleOptions};
    for (const IID& iid : listed) {
        // These are raw pointers, so the references are counted by hand: a successful
        // QueryInterface needs its own Release, which `back`, `answered` and `identity` get.
        IUnknown* answered = nullptr;
        ASSERT_EQ(route->QueryInterface(iid, reinterpret_cast<void**>(&answered)), S_OK)
            << ExtBSTR(iid).ToNarrow();
        IUnknown* back = nullptr;
        answered->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back));
        EXPECT_EQ(back, identity) << ExtBSTR(iid).ToNarrow();
        back->Release();
        answered->Release();
    }
    identity->Release();

    ComPtr<ISupportErrorInfo> support = Query<ISupportErrorInfo>(route->GetUnknown());
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IRoute), S_OK);
    // The option interfaces answer S_FALSE although their methods set error info.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVehicle), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVehicleOptions), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IRouteOptions), S_FALSE);
}

// Some members are moved off their start values so that the file shows how they are formatted: a
// negative number, a date with a fraction, a text. The name given to Create comes out under the
// key Test.
TEST(CRouteOptions, SavesTheRouteSection) {
    ScratchFolder folder("rtgopts");
    const std::string path = folder.Path() + "/route.ini";
    ComPtr<TestRoute> route = TestRoute::Create(u"Tour 1");
    route->m_General.MapName = ExtBSTR(u"maps/de");
    route->m_General.StartDateTime = 40000.5;
    route->m_General.MaxLinkRad = -700;
    route->m_General.Lkw28t = true;
    route->m_General.RespiteTime = 660;
    ComPtr<IPersistFile> file = Query<IPersistFile>(route->GetUnknown());
    ASSERT_EQ(file->Save(ExtBSTR(path.c_str()).Get(), TRUE), S_OK);
    // The profile writer ends lines as ini files always did, with CR LF.
    const char* const lines[] = {
        "[Route]",
        "Test=Tour 1",
        "MapName=maps/de",
        "UsePause=FALSE",
        "AddCountryInfo=FALSE",
        "OptimizeSequenceMode=0",
        "MaxLinkRad=-700",
        "PauseTime=0",
        "DriveTime=0",
        "StayTime=0",
        "StartDateTime=40000.5",
        "IsTimeStartTime=TRUE",
        "AmountRoutesToCalcImmediately=1",
        "Lkw=FALSE",
        "Lkw24=TRUE",
        "GefGut=FALSE",
        "H2OGef=FALSE",
        "Fahrweg=FALSE",
        "RespiteTime=660",
        "RespiteDriveTime=0",
        "ResetPauseSum=TRUE",
        "UseRespite=FALSE",
    };
    // The file is compared as one string, so an additional, missing or reordered line fails the
    // test as surely as a wrong value. A new key in the saver needs its line here, in the same
    // place.
    std::string expected;
    for (const char* line : lines) {
        expected += line;
        expected += "\r\n";
    }
    EXPECT_EQ(ReadFile(path), expected);
}

// Load takes MaxLinkRad from the section and ignores the other keys. Lkw and StartDateTime are in
// the file to prove that they do not reach the route.
TEST(CRouteOptions, LoadsMaxLinkRadAlone) {
    ScratchFolder folder("rtgopts");
    struct Case {
        const char* value;
        int32_t expected;
    };
    // -700 lies in the accepted range. 100 is above it and ends as 65 without failing the load,
    // whereas SetMaxLinkRad throws for such a value. As 65 is both the upper limit and the start
    // value, this case does not tell a clamped value from an untouched one.
    const Case cases[] = {{"-700", -700}, {"100", 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string path = folder.Path() + "/load.ini";
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before Load opens the file.
        std::ofstream(path) << "[Route]\nMaxLinkRad=" << c.value
                            << "\nLkw=TRUE\nStartDateTime=30000\n";
        ComPtr<TestRoute> route = TestRoute::Create();
        // The start time of a new route is no fixed number, so it is noted here for the comparison
        // after the load.
        const double before = route->m_General.StartDateTime;
        ComPtr<IPersistFile> file = Query<IPersistFile>(route->GetUnknown());
        EXPECT_EQ(file->Load(ExtBSTR(path.c_str()).Get(), 0), S_OK);
        EXPECT_EQ(route->m_General.MaxLinkRad, c.expected);
        EXPECT_FALSE(route->m_General.Lkw);
        EXPECT_EQ(route->m_General.StartDateTime, before);
    }
}

// InitMembers puts a used route back to its start values but keeps the map name and the route id.
// The sections go, the start time becomes the current time, and the route counts as modified.
TEST(CRouteOptions, InitMembersKeepsTheRouteNames) {
    ComPtr<TestRoute> route = TestRoute::Create(u"Tour 2");
    route->m_General.MapName = ExtBSTR(u"maps/at");
    route->m_General.StartDateTime = 1.0;
    route->m_General.Lkw = true;
    // The second argument asks for creation, so there is a section for InitMembers to drop.
    route->m_Sections.Find(4, true);
    route->m_Modified = false;
    route->InitMembers();
    EXPECT_EQ(ExtBSTR(route->m_General.MapName).ToNarrow(), std::string("maps/at"));
    EXPECT_EQ(ExtBSTR(route->m_General.RouteId).ToNarrow(), std::string("Tour 2"));
    EXPECT_FALSE(route->m_General.Lkw);
    EXPECT_TRUE(route->m_Sections.Sections().empty());
    EXPECT_TRUE(route->m_Modified);
    // OLE dates count days, so 1.0 / 24 / 60 is one minute. The tolerance covers the time that
    // passes between the reset and this check.
    EXPECT_LT(std::fabs(route->m_General.StartDateTime - rtg::OleDateNowLocal()), 1.0 / 24 / 60);
}

TEST(CRouteOptions, MaxLinkRadRange) {
    ComPtr<TestRoute> route = TestRoute::Create();
    // The order matters: 65 is the start value, so it counts as a change only after the lower
    // limit has been set. Both limits belong to the range.
    EXPECT_EQ(route->SetMaxLinkRad(-65000), S_OK);
    EXPECT_EQ(route->SetMaxLinkRad(65), S_OK);
    EXPECT_EQ(route->SetMaxLinkRad(65), S_FALSE);
    // One step outside either limit is refused, and by exception, since this is not one of the
    // interface's setters.
    for (const int32_t refused : {-65001, 66}) {
        try {
            route->SetMaxLinkRad(refused);
            ADD_FAILURE() << refused;
        } catch (const RtgException& failure) {
            EXPECT_EQ(failure.Code(), E_INVALIDARG);
            EXPECT_EQ(ExtBSTR(failure.Message()).ToNarrow(),
                      std::string("Incorrect MaxLinkRad(-65000..0..65)"));
        }
    }
}

// --- vehicle options ------------------------------------------------------------------------

TEST(VehicleOptions, NewRouteReadsTheDefaultsThroughBothInterfaces) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<IVehicle> vehicle = Query<IVehicle>(route->GetUnknown());
    ComPtr<IVehicleOptions> options = Query<IVehicleOptions>(route->GetUnknown());
    ASSERT_TRUE(vehicle && options);
    // Pointers to inherited methods have the type of the interface that declares them. That is why
    // viaOptions names IVehicleOptions_5_6_1_13 although the table writes
    // &IVehicleOptions::get_Weight. A getter declared further down the chain would not fit this
    // field.
    struct LongCase {
        const char* name;
        HRESULT (IVehicle::*viaVehicle)(SHORT, LONG*);
        HRESULT (IVehicleOptions_5_6_1_13::*viaOptions)(SHORT, LONG*);
        LONG expected;
    };
    const LongCase cases[] = {
        {"Type", &IVehicle::get_Type, &IVehicleOptions::get_Type, vtNone},
        {"Weight", &IVehicle::get_Weight, &IVehicleOptions::get_Weight, 1750},
        {"EmptyWeight", &IVehicle::get_EmptyWeight, &IVehicleOptions::get_EmptyWeight, 1220},
        {"LoadWeight", &IVehicle::get_LoadWeight, &IVehicleOptions::get_LoadWeight, 150},
        {"TrailerWeight", &IVehicle::get_TrailerWeight, &IVehicleOptions::get_TrailerWeight, 0},
        {"AxleWeight", &IVehicle::get_AxleWeight, &IVehicleOptions::get_AxleWeight, 920},
        {"NumberOfAxles", &IVehicle::get_NumberOfAxles, &IVehicleOptions::get_NumberOfAxles, 2},
        {"EmissionClass", &IVehicle::get_EmissionClass, &IVehicleOptions::get_EmissionClass,
         ecEuro5},
        {"EmissionTechnology", &IVehicle::get_EmissionTechnology,
         &IVehicleOptions::get_EmissionTechnology, eteNONE},
        {"Height", &IVehicle::get_Height, &IVehicleOptions::get_Height, 148},
        {"Length", &IVehicle::get_Length, &IVehicleOptions::get_Length, 420},
        {"Width", &IVehicle::get_Width, &IVehicleOptions::get_Width, 179},
        {"CylinderCapacity", &IVehicle::get_CylinderCapacity,
         &IVehicleOptions::get_CylinderCapacity, 1600},
        {"FuelType", &IVehicle::get_FuelType, &IVehicleOptions::get_FuelType, eftDIESEL},
    };
    for (const LongCase& c : cases) {
        // The two variables start with different wrong values, so a getter that writes nothing
        // cannot pass by leaving both alike.
        LONG a = -1;
        LONG b = -2;
        // The calls go through pointers to virtual methods, so they use the vtable slots of the
        // interface just as a client would.
        EXPECT_EQ(((*vehicle).*c.viaVehicle)(0, &a), S_OK) << c.name;
        EXPECT_EQ(((*options).*c.viaOptions)(0, &b), S_OK) << c.name;
        EXPECT_EQ(a, c.expected) << c.name;
        EXPECT_EQ(b, c.expected) << c.name;
    }
    // The particle filter is read through IVehicleOptions alone, so it stands outside the table.
    // The getters after it return DOUBLE or SHORT and do not fit the LONG signature.
    LONG filter = -1;
    EXPECT_EQ(options->get_ParticleFilterType(0, &filter), S_OK);
    EXPECT_EQ(filter, epfNONE);
    DOUBLE consumption = 0;
    EXPECT_EQ(vehicle->get_FuelConsumption(0, &consumption), S_OK);
    EXPECT_DOUBLE_EQ(consumption, 4.5);
    SHORT value = -1;
    EXPECT_EQ(options->get_BioFuelRatio(0, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(options->get_ParticleReductionClass(0, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(vehicle->get_HeightAboveFrontAxle(0, &value), S_OK);
    EXPECT_EQ(value, 80);
}

TEST(VehicleOptions, NarrowingAndTranslatedValues) {
    ComPtr<TestRoute> route = TestRoute::Create();
    LONG value = 0;
    // An axle weight of 0 is not kept as 0: it reads back as 65535, the highest value of the
    // 16-bit field.
    EXPECT_EQ(route->put_AxleWeight(0, 0), S_OK);
    route->get_AxleWeight(0, &value);
    EXPECT_EQ(value, 65535);

    // The 16-bit measures read back unsigned up to 65535; the number of axles up to 255.
    EXPECT_EQ(route->put_Length(0, 65535), S_OK);
    route->get_Length(0, &value);
    EXPECT_EQ(value, 65535);
    // The comparison with the stored value must be unsigned as well. Read as a signed 16-bit
    // number, 65535 would be -1, differ from the argument and give S_OK on every repeat.
    EXPECT_EQ(route->put_Length(0, 65535), S_FALSE);

    EXPECT_EQ(route->put_NumberOfAxles(0, 255), S_OK);
    route->get_NumberOfAxles(0, &value);
    EXPECT_EQ(value, 255);

    // The stored code is not the interface constant: ecEuroEEV is kept as 6 and ecEuro6 as 7. The
    // getter has to undo the setter's translation, so both must change together.
    EXPECT_EQ(route->put_EmissionClass(0, ecEuroEEV), S_OK);
    EXPECT_EQ(route->m_Sections.Defaults().Vehicle.m_EmissionClass, 6);
    route->get_EmissionClass(0, &value);
    EXPECT_EQ(value, ecEuroEEV);
    EXPECT_EQ(route->put_EmissionClass(0, ecEuro6), S_OK);
    EXPECT_EQ(route->m_Sections.Defaults().Vehicle.m_EmissionClass, 7);
    route->get_EmissionClass(0, &value);
    EXPECT_EQ(value, ecEuro6);

    // No technology is stored as -1, which a new route already holds, so this put changes nothing.
    EXPECT_EQ(route->put_EmissionTechnology(0, eteNONE), S_FALSE);
    EXPECT_EQ(route->m_Sections.Defaults().Vehicle.m_EmissionTechnology, -1);
    EXPECT_EQ(route->put_EmissionTechnology(0, eteSCR), S_OK);
    route->get_EmissionTechnology(0, &value);
    EXPECT_EQ(value, eteSCR);
}

// The range check comes before anything is touched: a refused value creates no section, leaves the
// modified flag alone and sets no error info. Callers get E_INVALIDARG only, unlike the in-use
// refusal, which also leaves a description.
TEST(VehicleOptions, OutOfRangeValuesAreRefusedWithoutErrorInfo) {
    ComPtr<TestRoute> route = TestRoute::Create();
    route->m_Modified = false;
    // The setters differ in the type of their value, so a case wraps the complete call. The
    // lambdas hold the route by reference and are run while it is alive.
    struct Case {
        const char* name;
        std::function<HRESULT()> put;
    };
    const Case cases[] = {
        {"EmissionClass 0", [&] { return route->put_EmissionClass(0, 0); }},
        {"EmissionClass 10", [&] { return route->put_EmissionClass(0, 10); }},
        {"FuelConsumption -0.5", [&] { return route->put_FuelConsumption(0, -0.5); }},
        {"BioFuelRatio 101", [&] { return route->put_BioFuelRatio(0, 101); }},
        {"Type 8", [&] { return route->put_Type(0, 8); }},
        {"Weight -1", [&] { return route->put_Weight(0, -1); }},
        {"FuelType 5", [&] { return route->put_FuelType(0, 5); }},
        {"ParticleFilterType 2", [&] { return route->put_ParticleFilterType(0, 2); }},
        {"HeightAboveFrontAxle -1", [&] { return route->put_HeightAboveFrontAxle(0, -1); }},
        {"Length on section 4 -1", [&] { return route->put_Length(4, -1); }},
        // Beyond what the field holds: refused, not stored as its low bits.
        {"Length 70000", [&] { return route->put_Length(0, 70000); }},
        {"Width 65536", [&] { return route->put_Width(0, 65536); }},
        {"Height 65536", [&] { return route->put_Height(0, 65536); }},
        {"CylinderCapacity 65536", [&] { return route->put_CylinderCapacity(0, 65536); }},
        {"AxleWeight 65536", [&] { return route->put_AxleWeight(0, 65536); }},
        {"NumberOfAxles 300", [&] { return route->put_NumberOfAxles(0, 300); }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a description found afterwards can only come from the put
        // just made.
        com::ClearThreadErrorInfo();
        EXPECT_EQ(c.put(), E_INVALIDARG) << c.name;
        EXPECT_FALSE(TakeThreadError().present) << c.name;
    }
    EXPECT_FALSE(route->m_Modified);
    // An accepted put on section 4 would have created it, as put_Weight does for section 5.
    EXPECT_FALSE(route->m_Sections.HasOwnOptions(4));
    const rtg::TollVehicleParameter& vehicle = route->m_Sections.Defaults().Vehicle;
    // Cutting to the field's width would have stored other numbers: 70000 becomes 4464 in 16 bits,
    // 65536 becomes 0, and 300 axles become 44 in 8 bits. The start values show that nothing was
    // stored.
    EXPECT_EQ(vehicle.m_Length, 420);
    EXPECT_EQ(vehicle.m_AxleWeight, 920);
    EXPECT_EQ(vehicle.m_NumberOfAxles, 2);
}

// The route-wide lorry flag follows the type in the defaults only. Section 3 can be a lorry while
// the flag stays false, so the flag does not tell whether some section uses one.
TEST(VehicleOptions, TypeSetsTheLorryFlagFromTheDefaults) {
    ComPtr<TestRoute> route = TestRoute::Create();
    EXPECT_EQ(route->put_Type(0, vtLorry), S_OK);
    EXPECT_TRUE(route->m_General.Lkw);
    // The stored code 4 stands for vtLorry; getter and setter translate between the two.
    EXPECT_EQ(route->m_Sections.Defaults().Vehicle.m_VehicleType, 4);
    EXPECT_EQ(route->put_Type(0, vtLorry), S_FALSE);
    EXPECT_EQ(route->put_Type(0, vtCar), S_OK);
    EXPECT_FALSE(route->m_General.Lkw);
    EXPECT_EQ(route->put_Type(3, vtLorry), S_OK);
    EXPECT_FALSE(route->m_General.Lkw);
    LONG type = 0;
    route->get_Type(3, &type);
    EXPECT_EQ(type, vtLorry);
    // A stored code outside the table reads as no vehicle kind.
    route->m_Sections.Find(3).Vehicle.m_VehicleType = 3;
    route->get_Type(3, &type);
    EXPECT_EQ(type, vtNone);
}

TEST(VehicleOptions, OneInterfaceSetsWhatTheOtherReads) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<IVehicle> vehicle = Query<IVehicle>(route->GetUnknown());
    ComPtr<IVehicleOptions> options = Query<IVehicleOptions>(route->GetUnknown());
    // Both interfaces work on the same option sets, so this put creates section 2 for the other
    // one too. Without it the getter below would answer E_INVALIDARG.
    EXPECT_EQ(vehicle->put_TrailerWeight(2, 5000), S_OK);
    LONG weight = 0;
    EXPECT_EQ(options->get_TrailerWeight(2, &weight), S_OK);
    EXPECT_EQ(weight, 5000);
    EXPECT_EQ(options->put_ParticleReductionClass(2, 4), S_OK);
    SHORT reduction = 0;
    EXPECT_EQ(vehicle->get_ParticleReductionClass(2, &reduction), S_OK);
    EXPECT_EQ(reduction, 4);
}

TEST(VehicleOptions, LateBoundCalls) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<IVehicle> vehicle = Query<IVehicle>(route->GetUnknown());
    UINT count = 0;
    EXPECT_EQ(vehicle->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1U);
    // The lower-case name must find the Weight property, as late-bound clients may write it in any
    // case. The const_cast is needed because GetIDsOfNames takes non-const strings.
    const char16_t* name = u"weight";
    DISPID id = 0;
    EXPECT_EQ(vehicle->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &id), S_OK);
    EXPECT_EQ(id, IVehicle::dispidWeight);

    // Weight(section 2) = 3500, then read through IVehicleOptions and back late-bound.
    VARIANT args[2] = {I4(3500), I2(2)};
    // A property put has to mark the new value as a named argument with this id. Of the two
    // arguments in `put`, one is therefore named, and it stands at the front.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{args, &named, 2, 1};
    EXPECT_EQ(vehicle->Invoke(IVehicle::dispidWeight, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put,
                              nullptr, nullptr, nullptr),
              S_OK);
    LONG weight = 0;
    ComPtr<IVehicleOptions> options = Query<IVehicleOptions>(route->GetUnknown());
    EXPECT_EQ(options->get_Weight(2, &weight), S_OK);
    EXPECT_EQ(weight, 3500);

    VARIANT section = I2(2);
    // A get has only the section, passed by position, so there are no named arguments.
    DISPPARAMS get{&section, nullptr, 1, 0};
    Var result;
    EXPECT_EQ(vehicle->Invoke(IVehicle::dispidWeight, IID_NULL, 0, DISPATCH_PROPERTYGET, &get,
                              &result.Get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.Get().vt, VT_I4);
    EXPECT_EQ(result.Get().lVal, 3500);

    // Without the section the defaults answer.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(vehicle->Invoke(IVehicle::dispidHeightAboveFrontAxle, IID_NULL, 0,
                              DISPATCH_PROPERTYGET, &none, &result.Get(), nullptr, nullptr),
              S_OK);
    // The type of the result follows the getter: a SHORT property comes back as VT_I2, a LONG one
    // such as the weight as VT_I4. The tests read iVal or lVal to match.
    EXPECT_EQ(result.Get().vt, VT_I2);
    EXPECT_EQ(result.Get().iVal, 80);
    // A section passed as omitted is the defaults too.
    VARIANT omitted[2] = {I4(4000), {}};
    // Automation marks an omitted optional argument by VT_ERROR with DISP_E_PARAMNOTFOUND. Invoke
    // has to recognise this before it converts the argument, since an error code is no section
    // number.
    omitted[1].vt = VT_ERROR;
    omitted[1].scode = DISP_E_PARAMNOTFOUND;
    DISPPARAMS putDefaults{omitted, &named, 2, 1};
    EXPECT_EQ(vehicle->Invoke(IVehicle::dispidWeight, IID_NULL, 0, DISPATCH_PROPERTYPUT,
                              &putDefaults, nullptr, nullptr, nullptr),
              S_OK);
    // The put without a section reached the defaults, which now hold 4000; section 2 got its own
    // 3500 earlier.
    EXPECT_EQ(options->get_Weight(0, &weight), S_OK);
    EXPECT_EQ(weight, 4000);
    DISPPARAMS getDefaults{&omitted[1], nullptr, 1, 0};
    EXPECT_EQ(vehicle->Invoke(IVehicle::dispidWeight, IID_NULL, 0, DISPATCH_PROPERTYGET,
                              &getDefaults, &result.Get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.Get().lVal, 4000);
    // An id without a property is reported as an unknown member, not as a bad argument.
    EXPECT_EQ(vehicle->Invoke(99, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result.Get(), nullptr,
                              nullptr),
              DISP_E_MEMBERNOTFOUND);
}

} // namespace

namespace {

// A route lister as far as the options see it: it may offer the toll configuration.
class FakeLister final : public ComObject<FakeLister, IUnknown> {
public:
    explicit FakeLister(bool offersToll) : m_OffersToll(offersToll) {}
    // For the toll interface the fake hands out its plain IUnknown, which is enough because the
    // test compares only the address. AddRef is needed since the receiver owns the reference it
    // gets. Other ids and a null ppv go to the base class.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (m_OffersToll && ppv != nullptr && riid == IID_IConfigureToll) {
            *ppv = GetUnknown();
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, ppv);
    }

private:
    bool m_OffersToll;
};

TEST(CRouteOptions, AttachesTheListersTollConfiguration) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<FakeLister> lister = MakeComObject<FakeLister>(true);
    route->AttachListerInterfaces(lister->GetUnknown());
    EXPECT_EQ(route->m_TollConfig.Get(), lister->GetUnknown());
    // Attaching a lister without the toll interface must empty the pointer. Otherwise the route
    // would go on using the configuration of the lister before it.
    ComPtr<FakeLister> without = MakeComObject<FakeLister>(false);
    route->AttachListerInterfaces(without->GetUnknown());
    EXPECT_FALSE(route->m_TollConfig);
}

} // namespace
