// The geocoder's reference tables: loading them through the Locator and from town table
// folders, the client methods that list, set and add them, the selection of a table, and the
// alias files of a table.

#include "geocoder/GeocodeError.h"
#include "platform/com/SafeArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using geocoder::CGeocoder;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;
using geocodertest::Wide;
using geofakes::FakeTownModel;
using geofakes::MakeMap;

// The name reappears as the front part of a table name: a town model "Towns" in a map "Europe" is
// listed as "Towns - Europe".
ComPtr<FakeTownModel> Town(const std::u16string& name) {
    auto town = MakeComObject<FakeTownModel>();
    town->name = name;
    return town;
}

// Listing is also what loads the tables when none were loaded yet, so several tests call this for
// its side effect and drop the names it returns.
std::vector<std::u16string> TableNames(CGeocoder& geocoder) {
    VARIANT tables;
    VariantInit(&tables);
    EXPECT_EQ(geocoder.GetReferenceTables(&tables), S_OK);
    EXPECT_EQ(tables.vt, VT_ARRAY | VT_VARIANT);
    std::vector<std::u16string> names;
    // An empty zero-based array also reports -1 as its upper bound, so the loop below runs no
    // round for it, nor when the bound can't be read.
    LONG upper = -1;
    SafeArrayGetUBound(tables.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        // The element receives its own copy of the string, so it is cleared each round while the
        // array keeps the original until it is destroyed.
        SafeArrayGetElement(tables.parray, &i, &element);
        EXPECT_EQ(element.vt, VT_BSTR);
        names.push_back(Text(element.bstrVal));
        VariantClear(&element);
    }
    VariantClear(&tables);
    return names;
}

// The returned VARIANT owns the allocated string, and the caller has to release it with
// VariantClear.
VARIANT TextVariant(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// A selector array of texts.
struct Selector {
    // SafeArrayPutElement stores a copy of the element, so the local string is cleared right after
    // it. The texts keep the order given, which matters because selection goes by the order of the
    // selector, not of the tables.
    explicit Selector(std::initializer_list<const char16_t*> texts) {
        VariantInit(&value);
        value.vt = VT_ARRAY | VT_VARIANT;
        value.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
        LONG i = 0;
        for (const char16_t* text : texts) {
            VARIANT element = TextVariant(text);
            SafeArrayPutElement(value.parray, &i, &element);
            VariantClear(&element);
            ++i;
        }
    }
    // Clearing the VARIANT destroys the array together with the strings in it. Copying is ruled
    // out below because two copies would hold the same array and destroy it twice.
    ~Selector() { VariantClear(&value); }
    Selector(const Selector&) = delete;
    Selector& operator=(const Selector&) = delete;
    VARIANT value;
};

// Compares whole log entries, so the letter case and the separators of a logged path have to match
// exactly.
bool Logged(const geofakes::CallLog& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

class ReferenceTables : public ::testing::Test {
protected:
    // The object goes through unchanged, so a test can hand in null or a map model as well as a
    // town layer. The name string belongs to this helper and is freed after the call.
    HRESULT Add(const char16_t* name, IUnknown* object) {
        BSTR text = SysAllocString(name);
        const HRESULT hr = geocoder->AddReferenceTable(text, object);
        SysFreeString(text);
        return hr;
    }
    void SetUp() override {
        geocoder = CreateGeocoder();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
        // pointer without checking it.
        ASSERT_TRUE(geocoder);
    }

    // Members are destroyed in reverse order: the geocoder is released first, then the fake kernel
    // it talks to, then the folder. Keep this order of declaration.
    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    ComPtr<CGeocoder> geocoder;
};

TEST_F(ReferenceTables, TheFirstMapWithATownLayerBecomesTheOneTable) {
    // Setting the maps after the geocoder was created is early enough, since without configured
    // folders the tables are loaded at the first listing.
    kernel.locator->defaultMaps = {MakeMap(u"Europe", Town(u"Towns")),
                                   MakeMap(u"World", Town(u"Cities"))};
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Europe"});
    EXPECT_TRUE(geocoder->ReferenceTablesLoaded());
    EXPECT_TRUE(Logged(kernel.log, "InsertDefaultMaps"));
    // The town layer of "World" got no presenter: the walk over the maps ended once "Europe" had
    // supplied a table.
    EXPECT_EQ(kernel.townPresenters.size(), 1U);
    // Loaded once: a second listing asks the kernel nothing more.
    const size_t calls = kernel.log.size();
    TableNames(*geocoder);
    EXPECT_EQ(kernel.log.size(), calls);
}

TEST_F(ReferenceTables, AMapWithoutTownLayerIsRejectedAndUnlocated) {
    kernel.locator->defaultMaps = {MakeMap(u"Empty", nullptr), MakeMap(u"World", Town(u"Cities"))};
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Cities - World"});
    // The log entry carries the name of the map, which shows that the rejected map was taken out
    // again and the accepted one stayed.
    EXPECT_TRUE(Logged(kernel.log, "UnlocateLayerModels Empty"));
    EXPECT_FALSE(Logged(kernel.log, "UnlocateLayerModels World"));
    record->gate = 0;
}

TEST(ReferenceTablesLog, TheRejectionNamesTheEmptyFolderArgument) {
    const ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    kernel.locator->defaultMaps = {MakeMap(u"Empty", nullptr)};
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    VARIANT none;
    VariantInit(&none);
    // An empty VARIANT asks for the default table. The call loads the tables first, and as the one
    // map has no town layer there is nothing to select, hence -1.
    EXPECT_EQ(geocoder->FindReferenceTable(none), -1);
    // The folder belongs between "in" and the full stop. Default maps come without a folder, so
    // nothing stands there but the blank.
    EXPECT_EQ(record->format, "No towntable found in . Map rejected.");
    EXPECT_EQ(record->level, 300);
    record->gate = 0;
}

TEST_F(ReferenceTables, AnEmptyListGivesAnArrayOfNoElements) {
    EXPECT_TRUE(TableNames(*geocoder).empty());
}

TEST(ReferenceTableFolders, TheFirstSettingsFolderThatYieldsTablesEndsTheScan) {
    const ModuleFolder module;
    const std::string a = module.MakeFolder("A");
    const std::string b = module.MakeFolder("B");
    // "A/b.geoo" checks the end of the name: a folder whose extension merely begins with ".geo"
    // must not be taken for a map.
    for (const char* map : {"A/a.geo", "A/b.geoo", "B/c.geo"}) {
        std::ofstream(module.MakeFolder(map) + "/map.ini") << "[MAP]\n";
    }
    // The settings file has to exist before CreateGeocoder, because the table folders are read and
    // scanned during creation.
    std::ofstream(module.Path() + "/Findara.ini")
        << "[REFTABLE]\nROOTDIR1=" << a << "\nROOTDIR2=" << b << "\n";
    geofakes::GeocoderKernel kernel;
    // The fake Locator finds maps by the exact path text. The scan joins folder and map name with
    // a backslash and leaves the folder as the settings spell it, so the key is built the same
    // way.
    kernel.locator->mapsByFolder[Wide(a + "\\a.geo")] = {MakeMap(u"A map", Town(u"A towns"))};
    kernel.locator->mapsByFolder[Wide(b + "\\c.geo")] = {MakeMap(u"B map", Town(u"B towns"))};
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    // Folders in the settings load the tables at creation.
    EXPECT_TRUE(geocoder->ReferenceTablesLoaded());
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"A towns - A map"});
    EXPECT_TRUE(Logged(kernel.log, "InsertMap " + a + "\\a.geo"));
    for (const std::string& call : kernel.log) {
        EXPECT_EQ(call.find("b.geoo"), std::string::npos) << call;
        // Folder B holds a usable map too, so an entry that mentions it would mean the scan had
        // gone on after A supplied a table.
        EXPECT_EQ(call.find(b), std::string::npos) << call;
    }
}

TEST(ReferenceTableFolders, ASecondFolderIsReadWhenTheFirstYieldsNothing) {
    const ModuleFolder module;
    // A exists but stays empty, which makes the scan move on to ROOTDIR2.
    const std::string a = module.MakeFolder("A");
    const std::string b = module.MakeFolder("B");
    module.MakeFolder("B/c.geo");
    std::ofstream(module.Path() + "/Findara.ini")
        << "[REFTABLE]\nROOTDIR1=" << a << "\nROOTDIR2=" << b << "\n";
    geofakes::GeocoderKernel kernel;
    kernel.locator->mapsByFolder[Wide(b + "\\c.geo")] = {MakeMap(u"B map", Town(u"B towns"))};
    // Would be listed as "D - Default" if the geocoder turned to the default maps before it had
    // tried the second folder.
    kernel.locator->defaultMaps = {MakeMap(u"Default", Town(u"D"))};
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"B towns - B map"});
}

// Reference table folders in which no table can be found (a wrong ROOTDIR) do not stop the
// creation: the host can still attach its map or add a table, and a search without one fails
// naming where it looked.
TEST(ReferenceTableFolders, ConfiguredFoldersWithoutATableLeaveTheObjectToSetAMap) {
    struct Case {
        const char* name;
        bool folderExists;
    };
    for (const Case& c : {Case{"missing folder", false}, Case{"empty folder", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases build their own module folder, kernel and geocoder, so neither sees settings
        // or tables from the other.
        const ModuleFolder module;
        const std::string folder =
            c.folderExists ? module.MakeFolder("Tables") : module.Path() + "/NoSuchFolder";
        std::ofstream(module.Path() + "/Findara.ini") << "[REFTABLE]\nROOTDIR1=" << folder << "\n";
        geofakes::GeocoderKernel kernel;
        // Starts with a failure code, so the S_OK checked below must have been written by the
        // creation itself.
        HRESULT hr = E_UNEXPECTED;
        const ComPtr<CGeocoder> geocoder = CreateGeocoder(&hr);
        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(geocoder);
        EXPECT_TRUE(geocoder->ReferenceTables().empty());
        BSTR address = SysAllocString(u"Hauptstra\u00dfe 12, 10115 Berlin");
        OwnedVariant result;
        fixtures::TakeThreadError();
        // A search without a table fails with E_ABORT but leaves the object usable: the SetMap
        // call further down works on this same geocoder.
        EXPECT_EQ(geocoder->FindCoordinatesBySingleString(address, cfMERCATOR, &result.Get()),
                  E_ABORT);
        SysFreeString(address);

        const std::string mapFolder = module.MakeFolder("maps/europe");
        std::string backslashed = mapFolder; // as SetMap hands it to the Locator
        // The key has to equal the normalised text: a folder "/tmp/m/maps/europe" is looked up as
        // "\TMP\M\MAPS\EUROPE". The folder on disk keeps its lower-case name.
        std::transform(backslashed.begin(), backslashed.end(), backslashed.begin(), ::toupper);
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        kernel.locator->mapsByFolder[Wide(backslashed)] = {MakeMap(u"Europe", Town(u"Towns"))};
        VARIANT map = TextVariant(Wide(mapFolder).c_str());
        EXPECT_EQ(geocoder->SetMap(map), S_OK);
        VariantClear(&map);
        EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Europe"});
    }
}

TEST_F(ReferenceTables, SetMapInsertsTheSameUpperCasedFolderForEverySpelling) {
    const std::string folder = module.MakeFolder("maps/europe");
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::string backslashed = upper;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    kernel.locator->mapsByFolder[Wide(backslashed)] = {MakeMap(u"Europe", Town(u"Towns"))};
    std::string windowsStyle = folder;
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    for (const std::string& text :
         {windowsStyle + "\\map.ini", " " + windowsStyle + "\\ ", folder, folder + "/"}) {
        // Cleared each round, so that the insertion found below belongs to the current spelling.
        // It also leaves just the last round in the log for the two checks after the loop.
        kernel.log.clear();
        VARIANT map = TextVariant(Wide(text).c_str());
        EXPECT_EQ(geocoder->SetMap(map), S_OK) << text;
        VariantClear(&map);
        EXPECT_TRUE(Logged(kernel.log, "InsertMap " + backslashed)) << text;
        EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Europe"}) << text;
        EXPECT_TRUE(geocoder->ReferenceTablesLoaded());
    }
    // Emptied first: the old maps and presenters went.
    EXPECT_EQ(kernel.log.front(), "RemoveAllMaps");
    // The position is part of the check: the maps are removed first, the layer presenters directly
    // after them, and insertion comes later.
    EXPECT_EQ(kernel.log[1], "RemoveAllLayerPresenters");
}

// A missing folder, and a map.ini path written with "/" (its file name is only dropped after
// a "\", so the text names no folder), both fall back to the default maps.
TEST_F(ReferenceTables, SetMapOfAMissingFolderInsertsTheDefaultMaps) {
    kernel.locator->defaultMaps = {MakeMap(u"Default", Town(u"Towns"))};
    const std::string folder = module.MakeFolder("maps/europe");
    // The file does exist, so the second text falls back because of its "/" before the file name,
    // not because something is missing on disk.
    std::ofstream(folder + "/map.ini") << "[MAP]\n";
    for (const std::string& text : {module.Path() + "/no/such/map.ini", folder + "/map.ini"}) {
        kernel.log.clear();
        VARIANT map = TextVariant(Wide(text).c_str());
        EXPECT_EQ(geocoder->SetMap(map), S_OK) << text;
        VariantClear(&map);
        EXPECT_TRUE(Logged(kernel.log, "InsertDefaultMaps")) << text;
        for (const std::string& call : kernel.log) {
            // Searching backwards from position 0 can match at the start alone, so this tests for
            // a prefix.
            EXPECT_EQ(call.rfind("InsertMap ", 0), std::string::npos) << call;
        }
        EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Default"}) << text;
    }
}

TEST_F(ReferenceTables, SetMapRefusesOtherValuesAndLeavesTheTables) {
    kernel.locator->defaultMaps = {MakeMap(u"Default", Town(u"Towns"))};
    // Loads the default table first, so that there is something a refused call could destroy.
    TableNames(*geocoder);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    EXPECT_EQ(geocoder->SetMap(number), E_INVALIDARG);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    // A COM object that is not a map model. The VARIANT borrows the pointer and is therefore not
    // cleared, as clearing would release a reference.
    object.punkVal = kernel.transform->GetUnknown();
    EXPECT_EQ(geocoder->SetMap(object), E_INVALIDARG);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Default"});
    // The value is checked before anything is emptied: a refused call must not reach the removal
    // of the maps.
    EXPECT_FALSE(Logged(kernel.log, "RemoveAllMaps"));
}

// A map model given to SetMap is the only table afterwards, ahead of no default table.
TEST_F(ReferenceTables, SetMapWithAMapModelMakesItTheOnlyTable) {
    kernel.locator->defaultMaps = {MakeMap(u"Default", Town(u"Towns"))};
    TableNames(*geocoder);
    const auto single = MakeMap(u"Mine", Town(u"My towns"));
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = single->GetUnknown();
    // Drops the entries of the default loading above, so an "InsertDefaultMaps" found afterwards
    // could come from SetMap alone.
    kernel.log.clear();
    EXPECT_EQ(geocoder->SetMap(object), S_OK);
    EXPECT_FALSE(Logged(kernel.log, "InsertDefaultMaps"));
    // A map model handed in directly is listed under this fixed name, not as "My towns - Mine".
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"SingleMap"});
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(geocoder->FindReferenceTable(none), 0);
}

TEST_F(ReferenceTables, SetMapFailsWhenTheLocatorKeepsItsMaps) {
    // Makes the removal of the old maps fail. SetMap answers with its own E_FAIL and does not pass
    // on the E_ACCESSDENIED.
    kernel.locator->removeResult = E_ACCESSDENIED;
    VARIANT map = TextVariant(u"/x");
    EXPECT_EQ(geocoder->SetMap(map), E_FAIL);
    VariantClear(&map);
}

TEST_F(ReferenceTables, AddingOneNameTwiceAddsOnce) {
    const auto first = Town(u"One");
    const auto second = Town(u"Two");
    EXPECT_EQ(Add(u"Mine", static_cast<ILayerModel*>(first.Get())), S_OK);
    // A different model under a name already taken still gets S_OK, though nothing is added: the
    // name decides, not the object.
    EXPECT_EQ(Add(u"Mine", static_cast<ILayerModel*>(second.Get())), S_OK);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Mine"});
}

TEST_F(ReferenceTables, AddingANullObjectIsRefusedWithItsText) {
    EXPECT_EQ(Add(u"Mine", nullptr), E_INVALIDARG);
    // Error information belongs to the thread and a later COM call may replace it, so it is
    // fetched directly after the failing call.
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"Invalid pointer in AddReferenceTable: refTable == NULL");
    EXPECT_EQ(error.iid, IID_IGeocoderAdmin);
}

TEST_F(ReferenceTables, AMapModelsFirstTownLayerMustOfferTheSearch) {
    auto lacking = Town(u"First");
    lacking->answersEngine = false;
    const auto map = MakeMap(u"Map", lacking);
    // Appended behind the layer that MakeMap put in. This second town layer could offer the
    // search, yet the map is refused, because the first town layer decides and there is no
    // fallback to the next.
    map->layers.push_back(
        {CLSID_TownModel, ComPtr<IUnknown>(static_cast<ILayerModel*>(Town(u"Second").Get()))});
    EXPECT_EQ(Add(u"Map", map->GetUnknown()), E_NOINTERFACE);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"AddReferenceTable: The reference table Map does not support "
                                 u"any of the required interfaces");
}

// Adding doesn't split the stored name at ";". A later selector "Alpha" is compared with all of
// "Alpha;/somewhere" and finds nothing.
TEST_F(ReferenceTables, ANameWithAFolderFieldIsStoredWhole) {
    const auto town = Town(u"T");
    EXPECT_EQ(Add(u"Alpha;/somewhere", static_cast<ILayerModel*>(town.Get())), S_OK);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Alpha;/somewhere"});
    const Selector alpha({u"Alpha"});
    EXPECT_EQ(geocoder->FindReferenceTable(alpha.value), -1);
}

TEST_F(ReferenceTables, ANameWithAFolderFieldAddsNothingWhenItsTableExists) {
    const auto town = Town(u"T");
    EXPECT_EQ(Add(u"Alpha", static_cast<ILayerModel*>(town.Get())), S_OK);
    // The part before ";" does count when looking for an existing table: "Alpha" is there already,
    // so the call succeeds without adding an entry.
    EXPECT_EQ(Add(u"Alpha;/elsewhere", static_cast<ILayerModel*>(town.Get())), S_OK);
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Alpha"});
}

TEST_F(ReferenceTables, TheFirstElementThatNamesATableWins) {
    for (const char16_t* name : {u"First", u"Second"}) {
        const auto town = Town(name);
        ASSERT_EQ(Add(name, static_cast<ILayerModel*>(town.Get())), S_OK);
    }
    // The empty text is passed over, then "Second" matches table 1. "First" would match table 0
    // but stands later in the selector, so it isn't reached.
    const Selector selector({u"", u"Second", u"First"});
    EXPECT_EQ(geocoder->SelectReferenceTable(selector.value), 1);
    // Names are compared with regard to case, so "SECOND" does not find "Second".
    const Selector otherCase({u"SECOND"});
    EXPECT_EQ(geocoder->FindReferenceTable(otherCase.value), -1);
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(geocoder->FindReferenceTable(none), 0);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    // A selector of an unsupported type is reported by an exception carrying the HRESULT, not by
    // the -1 that means no match. Callers have to be ready for both.
    try {
        geocoder->FindReferenceTable(number);
        ADD_FAILURE() << "a VT_I4 selector was accepted";
    } catch (const ::geocoder::CGeocodeError& error) {
        EXPECT_EQ(error.Result(), E_INVALIDARG);
    }
}

TEST_F(ReferenceTables, AnEmptyListAfterOneLoadingSelectsNothing) {
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(geocoder->FindReferenceTable(none), -1);
    // The flag records that loading took place, not that it found a table. Without that, an empty
    // list would ask the kernel again at each selection.
    EXPECT_TRUE(geocoder->ReferenceTablesLoaded());
    const size_t calls = kernel.log.size();
    EXPECT_EQ(geocoder->FindReferenceTable(none), -1);
    EXPECT_EQ(kernel.log.size(), calls);
}

TEST_F(ReferenceTables, AnUnknownNameWithAFolderLoadsThatFoldersTownTables) {
    const std::string folder = module.MakeFolder("extra");
    module.MakeFolder("extra/x.geo");
    kernel.locator->mapsByFolder[Wide(folder + "\\x.geo")] = {MakeMap(u"X", Town(u"Extra"))};
    // A request may carry a folder after ";". As no table has the name before it, the folder is
    // scanned for maps and the name is then looked up again.
    const std::u16string request = u"Extra - X;" + Wide(folder);
    const Selector selector({request.c_str()});
    EXPECT_EQ(geocoder->SelectReferenceTable(selector.value), 0);
    // The table loaded this way is listed without the folder part, unlike a name given to
    // AddReferenceTable.
    EXPECT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Extra - X"});
}

// The same with a table loaded already: the maps of the folder come after the loaded map in
// the kernel's list, and the loaded map's town layer (already a table) does not end the walk
// before them.
TEST_F(ReferenceTables, AFoldersTownTableIsFoundBehindTheTablesLoadedBefore) {
    kernel.locator->defaultMaps = {MakeMap(u"Default", Town(u"Towns"))};
    ASSERT_EQ(TableNames(*geocoder), std::vector<std::u16string>{u"Towns - Default"});
    const std::string folder = module.MakeFolder("extra");
    module.MakeFolder("extra/x.geo");
    kernel.locator->mapsByFolder[Wide(folder + "\\x.geo")] = {MakeMap(u"X", Town(u"Extra"))};
    const std::u16string request = u"Extra - X;" + Wide(folder);
    const Selector selector({request.c_str()});
    // The new table is appended, so the default table keeps index 0 and the requested one gets 1.
    // Indices handed out earlier stay valid.
    EXPECT_EQ(geocoder->SelectReferenceTable(selector.value), 1);
    EXPECT_EQ(TableNames(*geocoder),
              (std::vector<std::u16string>{u"Towns - Default", u"Extra - X"}));
}

TEST_F(ReferenceTables, TwoAliasFilesGoIntoOneManagerInDirectoryOrder) {
    const std::string folder = module.MakeFolder("towns");
    // "2.mga" is written before "1.mga", so the expected order can't simply be the order of
    // creation. "layer.dat" must not show up among the alias files.
    for (const char* file : {"2.mga", "1.mga", "layer.dat"}) {
        std::ofstream(folder + "/" + file) << "A=B\n";
    }
    const auto town = Town(u"T");
    // Alias files are looked for in the folder of the layer's own file, so the path has to name a
    // file inside it.
    town->path = Wide(folder + "/layer.dat");
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Add(u"With aliases", static_cast<ILayerModel*>(town.Get())), S_OK);
    EXPECT_EQ(record->format, "RefTable erzeugt: With aliases");
    EXPECT_EQ(record->level, 300);
    record->gate = 0;
    ASSERT_EQ(kernel.aliasManagers.size(), 1U);
    std::u16string prefix = Wide(folder);
    // The manager receives paths written with backslashes throughout, so the expected prefix is
    // converted as well.
    std::replace(prefix.begin(), prefix.end(), u'/', u'\\');
    EXPECT_EQ(kernel.aliasManagers[0]->files,
              (std::vector<std::u16string>{prefix + u"\\1.mga", prefix + u"\\2.mga"}));
    // The list hands out its entries through another type; the cast is needed to reach the alias
    // manager and the engine of the table.
    const auto& table = static_cast<const ::geocoder::CRefTable&>(*geocoder->ReferenceTables()[0]);
    EXPECT_EQ(table.AliasManager(), kernel.aliasManagers[0].Get());
    EXPECT_NE(table.Engine(), nullptr);
}

TEST(ReferenceTableAliases, WithoutAnAliasManagerTheTableWorksWithoutAliases) {
    const ModuleFolder module;
    geofakes::GeocoderKernelOptions options;
    // Has to be set before the kernel is constructed, which takes the options in its constructor.
    options.aliasManager = false;
    geofakes::GeocoderKernel kernel(options);
    const std::string folder = module.MakeFolder("towns");
    // An alias file is present on purpose: the table must be created even though there is no
    // manager to load it into.
    std::ofstream(folder + "/1.mga") << "A=B\n";
    const auto town = Town(u"T");
    town->path = Wide(folder + "/layer.dat");
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    BSTR name = SysAllocString(u"T");
    EXPECT_EQ(geocoder->AddReferenceTable(name, static_cast<ILayerModel*>(town.Get())), S_OK);
    SysFreeString(name);
    // Fatal on purpose, because the next line takes element 0.
    ASSERT_EQ(geocoder->ReferenceTables().size(), 1U);
    const auto& table = static_cast<const ::geocoder::CRefTable&>(*geocoder->ReferenceTables()[0]);
    EXPECT_EQ(table.AliasManager(), nullptr);
}

} // namespace
