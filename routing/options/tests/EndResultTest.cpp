// The route options as a host meets them: an object made the way a route is made, then
// reached only through its interfaces; every option set shows in the option lists, the
// route section is saved to an ini file (left in the artefact folder) and a second object
// loads it.

#include "routing/options/OptionFields.h"
#include "testing/OptionsTestSupport.h"

#include "platform/base/Environment.h"
#include "platform/com/Persist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace optionstest;

// A gtest ASSERT cannot be used in a function that returns a value, so a refused interface is
// recorded as a failure and the caller goes on with the pointer it gets.
template <class I> ComPtr<I> Query(IUnknown* object) {
    ComPtr<I> result;
    EXPECT_EQ(object->QueryInterface(I::kIid, result.PutVoid()), S_OK);
    return result;
}

// The entries of an option list by option id.
std::map<int32_t, Var> Entries(const VARIANT& list) {
    std::map<int32_t, Var> entries;
    // Entries are numbered from 1. If an id came twice the map would keep the first value, because
    // emplace does not overwrite.
    for (int32_t k = 1; k <= EntryCount(list); ++k) {
        auto [id, value] = EntryOf(list, k);
        entries.emplace(id, value);
    }
    return entries;
}

// Where test artefacts are left: CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts.
std::string ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    // Missing parents are made too and a folder that exists already is accepted, so repeated runs
    // can share it.
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Returns just the IUnknown, so the test has to query for each interface it uses. The name given
// here is found again as Test=EndResult in the saved file. If creation fails the result is empty
// and the callers stop at their ASSERT_TRUE.
ComPtr<IUnknown> MakeRouteOptions() {
    ComPtr<TestRoute> route = TestRoute::Create(u"EndResult");
    EXPECT_TRUE(route);
    return route ? ComPtr<IUnknown>(route->GetUnknown()) : ComPtr<IUnknown>();
}

TEST(RouteOptionsEndResult, OptionsShowInTheListsAndPersist) {
    ComPtr<IUnknown> object = MakeRouteOptions();
    ASSERT_TRUE(object);
    ComPtr<IVehicle> vehicle = Query<IVehicle>(object.Get());
    ComPtr<IRouteOptions12> native = Query<IRouteOptions12>(object.Get());
    ComPtr<ITimeOptions> time = Query<ITimeOptions>(object.Get());
    ComPtr<ILinkingOptions> linking = Query<ILinkingOptions>(object.Get());
    ComPtr<IRoadEditorOptions> editor = Query<IRoadEditorOptions>(object.Get());

    // Section 0 holds the defaults. Setting the lorry also sets the flag that the list shows as
    // eoLKW and the file as Lkw=TRUE; the test sets no closings itself.
    ASSERT_EQ(vehicle->put_Type(0, vtLorry), S_OK);
    ASSERT_EQ(vehicle->put_Weight(0, 12000), S_OK);
    ASSERT_EQ(native->put_Speed(0, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20), S_OK);
    ASSERT_EQ(time->put_TimeFactor(60), S_OK);
    ASSERT_EQ(linking->put_MaximumLinkRadius(2000), S_OK);
    // A DATE counts days, so .25 is six in the morning. A quarter is exact in binary, so neither
    // the list nor the file text has to allow for rounding.
    const DATE start = 46000.25;
    ASSERT_EQ(time->put_DateTime(start), S_OK);
    ASSERT_EQ(native->put_BlockCountries(I4(49), VARIANT_FALSE), S_OK);
    // A zeroed VARIANT is VT_EMPTY, so twelve of the fourteen positions are not given. Writing to
    // section 2 creates it as a copy of the defaults, which is why this comes after the vehicle is
    // set.
    std::vector<VARIANT> attributes(14, VARIANT{});
    attributes[0] = I4(400);
    attributes[6] = Bool(true);
    ASSERT_EQ(editor->put_AttributeOptions(2, VariantVector(attributes).Get()), S_OK);

    Var general;
    Var sections;
    ASSERT_EQ(native->GetAllRoutingOptions(&general.Get(), &sections.Get()), S_OK);
    std::map<int32_t, Var> g = Entries(general.Get());
    ASSERT_TRUE(g.count(rtg::eoLKW) && g.count(rtg::eoMaxLinkRad) && g.count(rtg::eoDateTime) &&
                g.count(rtg::eoBlockedCountries));
    EXPECT_NE(g.at(rtg::eoLKW).Get().boolVal, VARIANT_FALSE);
    // The radius was set as 2000 through ILinkingOptions and is kept with a negative sign, in the
    // list as in the file.
    EXPECT_EQ(g.at(rtg::eoMaxLinkRad).Get().lVal, -2000);
    EXPECT_DOUBLE_EQ(g.at(rtg::eoDateTime).Get().date, start);
    const VARIANT& countries = g.at(rtg::eoBlockedCountries).Get();
    // put_BlockCountries was given a single number, yet the list answers with an array whose first
    // element is the code.
    ASSERT_NE(countries.vt & VT_ARRAY, 0);
    LONG index = 0;
    LONG country = 0;
    SafeArrayGetElement(countries.parray, &index, &country);
    EXPECT_EQ(country, 49);

    // The section map list: the defaults, then section 2.
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(sections.Get().parray, 1, &lower);
    SafeArrayGetUBound(sections.Get().parray, 1, &upper);
    EXPECT_EQ(upper - lower + 1, 2);
    Var defaults;
    ASSERT_EQ(native->GetOptionsVariantForSectionX(0, &defaults.Get()), S_OK);
    std::map<int32_t, Var> d = Entries(defaults.Get());
    ASSERT_TRUE(d.count(rtg::eoTimeFactor));
    EXPECT_EQ(d.at(rtg::eoTimeFactor).Get().iVal, 60);
    Var second;
    ASSERT_EQ(native->GetOptionsVariantForSectionX(2, &second.Get()), S_OK);
    std::map<int32_t, Var> s2 = Entries(second.Get());
    ASSERT_TRUE(s2.count(rtg::eoREAttributeOptions));
    EXPECT_EQ(s2.at(rtg::eoREAttributeOptions).Get().vt, VT_ARRAY | VT_VARIANT);
    ASSERT_TRUE(d.count(rtg::eoREAttributeOptions));
    // The defaults list the option too, but empty: the write to section 2 did not reach them.
    EXPECT_EQ(d.at(rtg::eoREAttributeOptions).Get().vt, VT_EMPTY);
    LONG weight = 0;
    EXPECT_EQ(vehicle->get_Weight(2, &weight), S_OK);
    EXPECT_EQ(weight, 12000) << "section 2 was copied from the lorry of the defaults";

    const std::string path = ArtefactFolder() + "/RouteOptionsEndResult.ini";
    ComPtr<IPersistFile> file = Query<IPersistFile>(object.Get());
    ASSERT_EQ(file->Save(ExtBSTR(path.c_str()).Get(), TRUE), S_OK);
    // Binary mode keeps the \r\n pairs. The searches include them so that a value must end there:
    // -20000 would not match MaxLinkRad=-2000.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    for (const char* line :
         {"[Route]\r\n", "Test=EndResult\r\n", "MaxLinkRad=-2000\r\n", "StartDateTime=46000.25\r\n",
          "IsTimeStartTime=TRUE\r\n", "Lkw=TRUE\r\n", "AmountRoutesToCalcImmediately=1\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    }
    size_t keys = 0;
    // Counts the keys by their equals signs, which holds as long as no name or value contains one.
    for (size_t at = saved.find('='); at != std::string::npos; at = saved.find('=', at + 1)) {
        ++keys;
    }
    EXPECT_EQ(keys, 21u) << "the route's name and the twenty option keys";

    // A second object loads MaxLinkRad alone; the rest stays at the defaults.
    ComPtr<IUnknown> second2 = MakeRouteOptions();
    ASSERT_TRUE(second2);
    ASSERT_EQ(Query<IPersistFile>(second2.Get())->Load(ExtBSTR(path.c_str()).Get(), 0), S_OK);
    Var loaded;
    ComPtr<IRouteOptions12> loadedNative = Query<IRouteOptions12>(second2.Get());
    ASSERT_EQ(loadedNative->GetGeneralOptions(&loaded.Get()), S_OK);
    std::map<int32_t, Var> l = Entries(loaded.Get());
    EXPECT_EQ(l.at(rtg::eoMaxLinkRad).Get().lVal, -2000);
    EXPECT_EQ(l.at(rtg::eoLKW).Get().boolVal, VARIANT_FALSE);
    LONG type = -1;
    EXPECT_EQ(Query<IVehicle>(second2.Get())->get_Type(0, &type), S_OK);
    EXPECT_EQ(type, vtNone);
    LONG factor = 0;
    EXPECT_EQ(Query<ITimeOptions>(second2.Get())->get_TimeFactor(&factor), S_OK);
    EXPECT_EQ(factor, 75);
}

} // namespace
