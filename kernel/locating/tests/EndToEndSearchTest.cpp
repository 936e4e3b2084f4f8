// Whole searches through the engine on the sample map: the address index the builder makes of
// it, the built-in profiles loaded as a host loads them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/locating/AddressDatabaseList.h"
#include "kernel/locating/BuiltInProfiles.h"
#include "kernel/locating/LocatingEngine.h"
#include "kernel/locating/ResultSet.h"
#include "kernel/locating/tests/IndexedMapSupport.h"
#include "platform/fs/tests/TempTree.h"
#include "testing/AddressIndexBuilder.h"
#include "testing/SampleMap.h"

namespace {

// The sample map with its address index, built once per test program.
struct SampleFolder {
    TempTree tree;
    SampleFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

const std::string& SampleRoot() {
    static SampleFolder folder;
    return folder.tree.Root();
}

std::string Text(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

// One result's fields as the host reads them.
struct Row {
    std::string city;
    std::string postcode;
    std::string street;
    std::string houseNumber;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t score = 0;
};

// An engine on the sample map folder with the profiles 443, 464 and 125 loaded.
class SampleEngine {
public:
    SampleEngine() {
        CLocatingEngineFactory factory;
        ILocatingEngine* engine = nullptr;
        EXPECT_EQ(factory.CreateEngine(engine), 0);
        m_engine.reset(engine);
        CAddressDatabaseList* list = nullptr;
        m_engine->GetDatabaseList(list);
        uint32_t group = 0;
        EXPECT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
        for (const int32_t id : {443, 464, 125}) {
            const BuiltInProfile* profile = FindBuiltInProfile(id);
            EXPECT_EQ(m_engine->LoadProfileText(AnsiString(std::string(profile->text).c_str())), 0)
                << id;
        }
    }

    ILocatingEngine& Engine() { return *m_engine; }

    // Sets the input fields (the others empty) and searches; the search's code.
    int32_t Search(std::initializer_list<std::pair<const char*, const char*>> fields,
                   int32_t& count) {
        CInputAddressSet* input = nullptr;
        m_engine->GetInputAddress(input);
        for (const char* name :
             {"Country", "State", "City", "City2", "PostalCode", "Street", "HouseNr", "Address"}) {
            input->SetString(Utf8String(name), Utf8String());
        }
        for (const auto& [name, value] : fields) {
            input->SetString(Utf8String(name), Utf8String::FromUtf8(value));
        }
        return m_engine->Search(count);
    }

    Row Result(uint32_t index) {
        CResultSet* results = nullptr;
        m_engine->GetResultSet(results);
        const CResultFieldSet* fields = nullptr;
        Row row;
        if (results->GetResult(index, fields) != 0) {
            return row;
        }
        Utf8String text;
        fields->GetString(Utf8String("City"), text);
        row.city = Text(text);
        fields->GetString(Utf8String("PostalCode"), text);
        row.postcode = Text(text);
        fields->GetString(Utf8String("Street"), text);
        row.street = Text(text);
        fields->GetString(Utf8String("HouseNr"), text);
        row.houseNumber = Text(text);
        fields->GetLong(Utf8String("CoordX"), row.x);
        fields->GetLong(Utf8String("CoordY"), row.y);
        fields->GetLong(Utf8String("DetailLevel"), row.level);
        fields->GetLong(Utf8String("Score.TotalScore"), row.score);
        return row;
    }

private:
    std::unique_ptr<ILocatingEngine> m_engine;
};

} // namespace

// The address typed right and with a typo in the town and in the street both lead to the same
// house on its street; the typo costs score. The house number sits on its street's line, not
// interpolated along it: the result database tells nothing of house-number ranges yet.
TEST(EndToEndSearch, AnAddressWithTyposIsFoundOnTheSampleMap) {
    SampleEngine engine;
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}},
                            count),
              0);
    ASSERT_GE(count, 1);
    const Row exact = engine.Result(0);
    EXPECT_EQ(exact.city, "Berlin");
    EXPECT_EQ(exact.postcode, "10115");
    EXPECT_EQ(exact.street, "Hauptstraße");
    EXPECT_EQ(exact.houseNumber, "12");
    EXPECT_NE(exact.x, 0);
    EXPECT_NE(exact.y, 0);

    ASSERT_EQ(engine.Search({{"City", "Berln"}, {"Street", "Hauptstrase"}, {"HouseNr", "12"}},
                            count),
              0);
    ASSERT_GE(count, 1);
    const Row typed = engine.Result(0);
    EXPECT_EQ(typed.city, "Berlin");
    EXPECT_EQ(typed.postcode, "10115");
    EXPECT_EQ(typed.street, "Hauptstraße");
    EXPECT_EQ(typed.houseNumber, "12");
    EXPECT_EQ(typed.x, exact.x);
    EXPECT_EQ(typed.y, exact.y);
    EXPECT_EQ(typed.level, exact.level);
    EXPECT_LT(typed.score, exact.score);
}
