// The net state's update on a drawn map: the considered sets' own layers, the final layer that
// combines them, its reuse from the routing layer cache and from the kept final layers, the
// default layer of the map folder, and what a failed assembly leaves behind.

#include "platform/profile/ProfileStrings.h"
#include "platform/sync/SyncObjects.h"
#include "roadeditor/layers/LayerGenerator.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/netstate/tests/NetStateFixture.h"
#include "roadeditor/objects/RoadEditorObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace netstatetest; // NOLINT(google-build-using-namespace)

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

constexpr DATE kOctober2012 = 41197.5; // 2012-10-15 12:00:00
constexpr int32_t kOctober2012Seconds = 1350302400;
constexpr int8_t kMinimumClassCode = 20;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The values of a code on the segments of a layer file, as (direction 1, direction 2).
std::vector<std::pair<int, int>> Values(const std::string& layer, int8_t code) {
    CLayerGenerator generator;
    EXPECT_EQ(generator.Open(AnsiString(layer.c_str()), AnsiString("x")), 0) << layer;
    std::vector<std::pair<int, int>> found;
    for (const CREPrgCountry& country : generator.WorkingLayer().countries) {
        for (const REPrgTile& tile : country.tiles) {
            for (const REPrgSegment& segment : tile.segments) {
                for (const REPrgSegmentElement& p : segment.properties) {
                    if (p.code == static_cast<uint8_t>(code)) {
                        found.emplace_back(p.value1, p.value2);
                    }
                }
            }
        }
    }
    return found;
}

// A generator whose final write fails, as a full disk would make it.
class FailingFlush : public CLayerGeneratorFunc {
public:
    int32_t Flush() override { return relayererr::kCloseFailed; }
};

class Throwing : public CLayerGeneratorFunc {
public:
    int32_t Create(const AnsiString&, const AnsiString&, int32_t) override {
        throw std::length_error("layer too long");
    }
};

class NetStateUpdateTest : public NetStateFixture {
protected:
    void SetUp() override {
        NetStateFixture::SetUp();
        ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
        m_core = static_cast<RoadEditorImpl*>(reinterpret_cast<KXRoadEditor*>(Core(m_state.Get())));
        m_sketch = mapfixture::ParseSketch(kSketch);
        m_layers = m_management.m_RELayerPath + "/";
    }

    int32_t NewSet(const char* name) {
        AttributeSetRecord record;
        record.Name = name;
        EXPECT_EQ(m_core->CreateAttributeSet(record), 0);
        return record.ID;
    }
    UniqueGeoID Node(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return UniqueGeoID(276, static_cast<uint32_t>(x / 254) << 16 | (y / 254),
                           static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0);
    }
    // Gives the segment a-b of the sketch the minimum class code with a value.
    void AddValue(int32_t set, int value) {
        const UniqueGeoID a = Node('a');
        const UniqueGeoID b = Node('b');
        CUniqueEdge key;
        key.dataSetId = 276;
        key.tileNumber = a.tileNumber;
        key.from = a.offset;
        key.to = b.offset;
        SegmentAttributeValue attribute(kMinimumClassCode, AttributeValue::Int(value), {});
        EXPECT_EQ(m_core->AddSegmentAttribute(set, key, attribute), 0);
    }
    // A set that exists only as layer files in a folder of its own, built from the database.
    std::string FileSet(const char* name, int value) {
        const int32_t id = NewSet(name);
        AddValue(id, value);
        const std::string file = std::string(name) + "_source.bin";
        EXPECT_EQ(m_state->LayerBuilder()->BuildLayer(AnsiString(file.c_str()), id, 0, 0, 1), 0);
        const std::string folder = m_mapFolder.Path() + "/sets";
        fs::create_directories(folder);
        fs::rename(m_layers + file, folder + "/" + file);
        fs::rename(m_layers + file + ".lif", folder + "/" + file + ".lif");
        return folder;
    }
    HRESULT AddFileSet(const std::string& folder, const char* name) {
        BSTR path = Bstr(folder);
        BSTR text = Bstr(name);
        const HRESULT hr = m_state->AddAdditionalAttributeSet(path, text, VARIANT_FALSE);
        SysFreeString(text);
        SysFreeString(path);
        return hr;
    }
    HRESULT Remove(const char* name) {
        BSTR text = Bstr(name);
        const HRESULT hr = m_state->RemoveAdditionalAttributeSet(text);
        SysFreeString(text);
        return hr;
    }
    // Stores, as an earlier map release left it, a segment the drawn map lacks (offsets of 128
    // and more, so the low part of its identifier has its top bit set) with the minimum class
    // code 9; the core itself refuses a segment the map lacks.
    CUniqueEdge StoreLostSegment(int32_t set) {
        CUniqueEdge lost;
        lost.dataSetId = 276;
        lost.tileNumber = Node('a').tileNumber;
        lost.from = XYNOffset(200, 3, 0);
        lost.to = XYNOffset(210, 4, 0);
        const std::string tile = std::to_string(lost.tileNumber);
        fixtures::RunSqliteStatements(
            m_dbPath,
            {"INSERT INTO RESegment (CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1, "
             "SnippetX2, SnippetY2, SnippetN2, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN, "
             "ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, ToX, ToY, "
             "REAttributeSetAutoID) VALUES (276, " +
                 tile + ", 200, 3, 0, 210, 4, 0, " + tile + ", 200, 3, 0, " + tile +
                 ", 210, 4, 0, 1, 2, 3, 4, " + std::to_string(set) + ")",
             "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueInt) "
             "SELECT MAX(AutoID), 20, 1, 9 FROM RESegment"});
        return lost;
    }
    // The minimum class values of the set's stored segment.
    std::vector<int> StoredValues(int32_t set, const CUniqueEdge& key) {
        SegmentAttributeValues list;
        EXPECT_EQ(m_core->GetSegmentAttributes(set, key, list), 0);
        std::vector<int> values;
        for (const SegmentAttributeValue& value : list) {
            values.push_back(value.first.AsInt());
        }
        return values;
    }
    rtg::CLayerManagement::CLayerCache& Cache() { return *m_management.m_pLayerCache; }
    // The file of the active final layer in the layer folder.
    std::string ActiveFile() {
        const int16_t active = Cache().GetActiveLayer();
        EXPECT_NE(active, -1);
        return m_layers + Cache().m_Entries[active].name + ".bin";
    }

    RoadEditorImpl* m_core = nullptr;
    mapfixture::Sketch m_sketch;
    std::string m_layers;
};

TEST_F(NetStateUpdateTest, OneSetIsCopiedRegisteredActivatedAndThenTakenFromTheCache) {
    const int32_t set = NewSet("Closures");
    AddValue(set, 40);
    ASSERT_EQ(m_state->put_AttributeSet(set), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();

    const std::string own = "Closures_0_1350302400.bin";
    ASSERT_TRUE(fs::exists(m_layers + own));
    const int16_t active = Cache().GetActiveLayer();
    EXPECT_EQ(m_factory.activated.back(), active);
    EXPECT_EQ(Cache().GetLayerSources(active), (std::vector<std::string>{own}));
    EXPECT_GT(Cache().GetLastUsedTime(active), 0);
    const std::string final = ActiveFile();
    EXPECT_EQ(Bytes(final), Bytes(m_layers + own));
    EXPECT_EQ(CoNetState::ReadSourceLayers(final + ".lif"), (std::vector<std::string>{own}));
    // The list ends with an empty key.
    EXPECT_NE(Bytes(final + ".lif").find("SourceLayer2="), std::string::npos);
    EXPECT_FALSE(fs::exists(m_layers + "REFinal.bin"));

    // The same configuration again: the cached layer, nothing inserted or built.
    const auto written = fs::last_write_time(m_layers + own);
    const size_t inserted = m_factory.reLogOns.size();
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_EQ(m_factory.reLogOns.size(), inserted);
    EXPECT_EQ(Cache().GetActiveLayer(), active);
    EXPECT_EQ(fs::last_write_time(m_layers + own), written);

    // A time before 1970 is second 0 (a set of its own, since the first set's layer fits any
    // time).
    const int32_t early = NewSet("Early");
    AddValue(early, 40);
    ASSERT_EQ(m_state->put_AttributeSet(early), S_OK);
    ASSERT_EQ(m_state->put_Time(100.0), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_TRUE(fs::exists(m_layers + "Early_0_0.bin"));
}

TEST_F(NetStateUpdateTest, TwoSetsMergeInPriorityOrderOrByTheStrongerValue) {
    const int32_t first = NewSet("A");
    AddValue(first, 40);
    ASSERT_EQ(m_state->put_AttributeSet(first), S_OK);
    ASSERT_EQ(AddFileSet(FileSet("B", 30), "B"), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);

    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    const int16_t byOrder = Cache().GetActiveLayer();
    EXPECT_EQ(Cache().GetLayerSources(byOrder),
              (std::vector<std::string>{"B_0_1350302400.bin", "A_0_1350302400.bin"}));
    const auto a = Values(m_layers + "A_0_1350302400.bin", kMinimumClassCode);
    const auto b = Values(m_layers + "B_0_1350302400.bin", kMinimumClassCode);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    ASSERT_NE(a, b);
    EXPECT_EQ(Values(ActiveFile(), kMinimumClassCode), a);

    // Value strength: the smaller value per direction, whatever the order. The same source
    // list is cached already, so the cached layer would be taken: drop it first.
    m_management.m_pLayerCache->RemoveLayer(byOrder);
    for (const auto& entry : fs::directory_iterator(m_layers)) {
        if (entry.path().filename().string().rfind("REFinal_RCE_", 0) == 0) {
            fs::remove(entry.path());
        }
    }
    ASSERT_EQ(m_state->put_AttributeSetCollisionStrategy(1), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    std::vector<std::pair<int, int>> smaller;
    for (size_t i = 0; i < a.size(); ++i) {
        smaller.emplace_back(std::min(a[i].first, b[i].first), std::min(a[i].second, b[i].second));
    }
    EXPECT_EQ(Values(ActiveFile(), kMinimumClassCode), smaller);
}

TEST_F(NetStateUpdateTest, AnEvictedFinalLayerIsMovedBackAndOtherListsDoNotMatch) {
    const int32_t first = NewSet("A");
    AddValue(first, 40);
    ASSERT_EQ(m_state->put_AttributeSet(first), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    const std::string keptBytes = Bytes(ActiveFile());

    // Two more configurations fill the cache of two and evict the first final layer, whose
    // files the cache keeps as RCE.
    ASSERT_EQ(AddFileSet(FileSet("B", 30), "B"), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    ASSERT_EQ(Remove("B"), S_OK);
    ASSERT_EQ(AddFileSet(FileSet("C", 20), "C"), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    const std::string rce = m_layers + "REFinal_RCE_1.bin";
    ASSERT_TRUE(fs::exists(rce));
    // A kept layer whose list differs only in letter case or order is never taken.
    std::ofstream(m_layers + "REFinal_RCE_90.bin") << "other case";
    std::ofstream(m_layers + "REFinal_RCE_90.bin.lif")
        << "[Data]\nSourceLayer1=a_0_1350302400.bin\nSourceLayer2=\n";

    ASSERT_EQ(Remove("C"), S_OK);
    const size_t inserted = m_factory.reLogOns.size();
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_EQ(m_factory.reLogOns.size(), inserted + 1);
    EXPECT_FALSE(fs::exists(rce));
    EXPECT_EQ(Bytes(ActiveFile()), keptBytes);
    EXPECT_EQ(Bytes(m_layers + "REFinal_RCE_90.bin"), "other case");
}

TEST_F(NetStateUpdateTest, ARebuiltSetDropsEveryFinalLayerThatListsIt) {
    const int32_t first = NewSet("A");
    AddValue(first, 40);
    ASSERT_EQ(m_state->put_AttributeSet(first), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    const int16_t old = Cache().GetActiveLayer();
    std::ofstream(m_layers + "REFinal_RCE_70.bin") << "kept";
    std::ofstream(m_layers + "REFinal_RCE_70.bin.lif")
        << "[Data]\nSourceLayer1=A_0_1350302400.bin\nSourceLayer2=\n";

    // An edit in the same second as the build.
    AddValue(first, 35);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_NE(Cache().GetActiveLayer(), old);
    EXPECT_EQ(Cache().GetLayerSources(old), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(m_layers + "REFinal_RCE_70.bin"));
    EXPECT_FALSE(fs::exists(m_layers + "REFinal_RCE_70.bin.lif"));
}

TEST_F(NetStateUpdateTest, AFailedAssemblyKeepsThePreviousLayerAndReleasesBothLocks) {
    const int32_t first = NewSet("A");
    AddValue(first, 40);
    ASSERT_EQ(m_state->put_AttributeSet(first), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    const int16_t active = Cache().GetActiveLayer();
    const size_t inserted = m_factory.reLogOns.size();

    ASSERT_EQ(AddFileSet(FileSet("B", 30), "B"), S_OK);
    m_state->SetGeneratorMakerForTesting([] { return std::make_unique<FailingFlush>(); });
    EXPECT_EQ(m_state->Update(), E_FAIL);
    EXPECT_EQ(Description(), "Failed to write the final layer (-6061)");
    EXPECT_EQ(Cache().GetActiveLayer(), active);
    EXPECT_EQ(m_factory.reLogOns.size(), inserted);
    EXPECT_FALSE(fs::exists(m_layers + "REFinal.bin"));
    EXPECT_FALSE(fs::exists(m_layers + "REFinal.bin.part"));

    m_state->SetGeneratorMakerForTesting([] { return std::make_unique<Throwing>(); });
    EXPECT_EQ(m_state->Update(), E_ABORT);
    EXPECT_EQ(Description(), "Can't update net state -> layer too long");
    // Another thread takes both locks at once.
    const bool free = std::async(std::launch::async, [&] {
                          if (m_management.m_Mutex.Wait(0) != WAIT_OBJECT_0) {
                              return false;
                          }
                          m_management.m_Mutex.Release();
                          DATE time = 0;
                          return m_state->get_Time(&time) == S_OK;
                      }).get();
    EXPECT_TRUE(free);

    // Assembled as it should be, the update goes through.
    m_state->SetGeneratorMakerForTesting({});
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_NE(Cache().GetActiveLayer(), active);
}

TEST_F(NetStateUpdateTest, TheMapsDefaultLayerIsRegisteredOnceEvenWithoutATime) {
    // The default layer: a layer file of the map folder with its info.
    const int32_t id = NewSet("Standard");
    AddValue(id, 40);
    ASSERT_EQ(m_state->LayerBuilder()->BuildLayer("RoadEditor.bin", id, 0, 0, 1), 0);
    fs::rename(m_layers + "RoadEditor.bin", m_mapFolder.Path() + "/RoadEditor.bin");
    fs::rename(m_layers + "RoadEditor.bin.lif", m_mapFolder.Path() + "/RoadEditor.bin.lif");
    const auto before = std::distance(fs::directory_iterator(m_layers), {});

    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    ASSERT_EQ(m_state->AttributeSets().size(), 1U);
    EXPECT_EQ(std::string(m_state->AttributeSets()[0].name.CStr()), "Standard");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_layers), {}), before);
    // Registered already: the next update goes on without it.
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_EQ(m_state->AttributeSets().size(), 1U);

    // With a time the file set becomes the final layer; the current set stays unset, since a
    // set of files has no database identifier.
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_EQ(Cache().GetLayerSources(Cache().GetActiveLayer()),
              (std::vector<std::string>{"Standard_0_1350302400.bin"}));

    // An info file that names no set: the layer registers under "RoadEditor".
    ASSERT_EQ(m_state->put_Time(-1.0), S_OK);
    ComPtr<CoNetState> other = NewNetState();
    Wire(other.Get());
    ASSERT_EQ(Attach(other.Get(), m_dbPath), S_OK) << Description();
    ASSERT_TRUE(WritePrivateProfileStringA("Parameters", "AttributeSetName", nullptr,
                                           (m_mapFolder.Path() + "/RoadEditor.bin.lif").c_str()));
    ASSERT_EQ(other->Update(), S_OK) << Description();
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"RoadEditor"}));
    ASSERT_EQ(other->Update(), S_OK) << Description();
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"RoadEditor"}));
    other.Reset();
    m_link.netState = m_state.Get();
}

// What a host does to close a street: a set made through the managers, a closure for cars on
// one segment, the set selected and the closure code switched on. The final layer that the
// routing layer access reads then carries the closure, and loses it again when the attribute
// goes or its period does not hold at the time of consideration.
TEST_F(NetStateUpdateTest, AClosureMadeThroughTheManagersReachesTheActiveFinalLayer) {
    ComPtr<IRoadEditor> editor;
    ASSERT_EQ(m_state->get_RoadEditor(editor.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IAttributeSetManager> sets;
    ComPtr<ISegmentAttributeManager> segments;
    ASSERT_EQ(editor->get_AttributeSetManager(sets.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(editor->get_SegmentAttributeManager(segments.ReleaseAndGetAddressOf()), S_OK);
    BSTR name = Bstr("Closures");
    ComPtr<IAttributeSet> closures;
    ASSERT_EQ(sets->CreateAttributeSet(name, nullptr, closures.ReleaseAndGetAddressOf()), S_OK);
    SysFreeString(name);
    LONG set = 0;
    ASSERT_EQ(closures->get_ID(&set), S_OK);

    const UniqueGeoID a = Node('a');
    const UniqueGeoID b = Node('b');
    CUniqueEdge key;
    key.dataSetId = 276;
    key.tileNumber = a.tileNumber;
    key.from = a.offset;
    key.to = b.offset;
    const uint64_t id = key.GetKey();
    const auto hi = static_cast<LONG>(id >> 32);
    const auto lo = static_cast<LONG>(static_cast<uint32_t>(id));
    VARIANT blocked;
    VariantInit(&blocked);
    blocked.vt = VT_BOOL;
    blocked.boolVal = VARIANT_TRUE;
    const auto close = [&](ITimePeriod2* period) {
        ComPtr<ISegmentAttribute> attribute;
        EXPECT_EQ(segments->AddSegmentAttributeDirect(hi, lo, esacIsBlockedForPKW, blocked, blocked,
                                                      period, set,
                                                      attribute.ReleaseAndGetAddressOf()),
                  S_OK)
            << Description();
        LONG attributeId = 0;
        attribute->get_ID(&attributeId);
        return attributeId;
    };
    const LONG closure = close(nullptr);
    ASSERT_EQ(m_state->put_AttributeSet(set), S_OK);
    ASSERT_EQ(m_state->EnableSegmentAttribute(esacIsBlockedForPKW, 1, 1, 1, 1), S_OK);
    ASSERT_EQ(m_state->put_Time(kOctober2012), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();

    // The routing module and the street view call the core through its address as their
    // road-editor interface; it lists only the codes past the layer's, so not the closure.
    auto* core = reinterpret_cast<KXRoadEditor*>(Core(m_state.Get()));
    const std::unique_ptr<SegmentAttributeList> listed = SegmentAttributeList::Create();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(core->GetSegmentAttributes(set, kOctober2012Seconds, key, *listed), 0);
    EXPECT_EQ(listed->Count(), 0U);

    // The router's layer access has the final layer active and the code switched on.
    intptr_t access = 0;
    ASSERT_EQ(m_state->get_LayerAccess(&access), S_OK);
    EXPECT_EQ(LentLayerAccess(access), m_management.m_pLayerAccess.get());
    EXPECT_EQ(m_factory.activated.back(), Cache().GetActiveLayer());
    bool active = false;
    int16_t malus1 = 0;
    int16_t malus2 = 0;
    uint16_t level1 = 0;
    uint16_t level2 = 0;
    m_management.GetSegmentAttributeState(esacIsBlockedForPKW, active, malus1, malus2, level1,
                                          level2);
    EXPECT_TRUE(active);
    const auto closed = Values(ActiveFile(), esacIsBlockedForPKW);
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.front(), std::make_pair(1, 1));

    // Deleted and updated: the closure is gone from the active layer.
    ASSERT_EQ(segments->DeleteSegmentAttribute(closure), S_OK);
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_TRUE(Values(ActiveFile(), esacIsBlockedForPKW).empty());

    // A closure for a period that ended before the time of consideration changes nothing.
    ComPtr<CoTimePeriod> period = MakeComObject<CoTimePeriod>();
    VARIANT begin;
    VariantInit(&begin);
    begin.vt = VT_DATE;
    begin.date = kOctober2012 - 30;
    VARIANT end = begin;
    end.date = kOctober2012 - 20;
    ASSERT_EQ(period->put_Begin(begin), S_OK);
    ASSERT_EQ(period->put_End(end), S_OK);
    close(period.Get());
    ASSERT_EQ(m_state->Update(), S_OK) << Description();
    EXPECT_TRUE(Values(ActiveFile(), esacIsBlockedForPKW).empty());
}

// The checks against the drawn map: a stored segment of the map is valid; one the map lacks,
// stored with offsets of 128 and more (the low part of its identifier then has its top bit
// set), is listed, cannot be moved onto a segment the map lacks, and its row deletes it.
TEST_F(NetStateUpdateTest, MapUpdateChecksTellStoredSegmentsTheMapLacks) {
    const int32_t set = NewSet("Checked");
    AddValue(set, 7);
    VARIANT invalid;
    VariantInit(&invalid);
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK) << Description();
    EXPECT_EQ(invalid.vt, VT_EMPTY);

    const CUniqueEdge lost = StoreLostSegment(set);
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK) << Description();
    ASSERT_EQ(invalid.vt, VT_ARRAY | VT_VARIANT);
    LONG lastRow = -1;
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 2, &lastRow), S_OK);
    ASSERT_EQ(lastRow, 0);
    const auto cell = [&invalid](LONG field) {
        LONG index[2] = {field, 0};
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(SafeArrayGetElement(invalid.parray, index, &value), S_OK);
        return value.lVal;
    };
    const LONG hi = cell(0);
    const LONG lo = cell(1);
    const LONG offsets = cell(2);
    VariantClear(&invalid);
    const uint32_t lostTile = lost.tileNumber; // a packed member, copied before binding
    EXPECT_EQ(static_cast<uint32_t>(hi), lostTile);
    EXPECT_LT(lo, 0);
    EXPECT_EQ(static_cast<uint32_t>(lo), static_cast<uint32_t>(lost.GetKey()));

    // A target the map lacks is refused and the stored segment stays where it was.
    CUniqueEdge nowhere = lost;
    nowhere.from = XYNOffset(220, 5, 0);
    const uint64_t target = nowhere.GetKey();
    EXPECT_EQ(m_state->RelocateSegment(set, hi, lo, offsets, static_cast<LONG>(target >> 32),
                                       static_cast<LONG>(static_cast<uint32_t>(target))),
              E_FAIL);
    EXPECT_EQ(Description(), "Failed to find segment");
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK);
    ASSERT_EQ(invalid.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(cell(1), lo);
    VariantClear(&invalid);

    // The row's first three values, the low part negative as it came, delete it.
    ASSERT_EQ(m_state->DeleteSegment(set, hi, lo, offsets), S_OK) << Description();
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK);
    EXPECT_EQ(invalid.vt, VT_EMPTY);
}

// A relocation moves a stored segment the map lacks onto a segment of the map: onto one the
// set does not store, the stored row takes its place; onto one it already stores, the
// attributes join that row and the stored one goes. Either way the check then finds nothing.
TEST_F(NetStateUpdateTest, MapUpdateRelocationMovesTheAttributesOntoTheMap) {
    const int32_t set = NewSet("Moved");
    AddValue(set, 7); // on a-b
    const auto edgeOf = [this](char from, char to) {
        CUniqueEdge edge;
        edge.dataSetId = 276;
        edge.tileNumber = Node(from).tileNumber;
        edge.from = Node(from).offset;
        edge.to = Node(to).offset;
        return edge;
    };
    const auto relocate = [&](const CUniqueEdge& lost, const CUniqueEdge& target) {
        const uint64_t lostKey = lost.GetKey();
        const uint64_t targetKey = target.GetKey();
        const auto offsets = static_cast<LONG>(uint32_t{276} << 16);
        return m_state->RelocateSegment(set, static_cast<LONG>(lostKey >> 32),
                                        static_cast<LONG>(static_cast<uint32_t>(lostKey)), offsets,
                                        static_cast<LONG>(targetKey >> 32),
                                        static_cast<LONG>(static_cast<uint32_t>(targetKey)));
    };
    VARIANT invalid;
    VariantInit(&invalid);

    const CUniqueEdge first = StoreLostSegment(set);
    ASSERT_EQ(relocate(first, edgeOf('e', 'f')), S_OK) << Description();
    EXPECT_EQ(StoredValues(set, edgeOf('e', 'f')), std::vector<int>{9});
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK) << Description();
    EXPECT_EQ(invalid.vt, VT_EMPTY);

    const CUniqueEdge second = StoreLostSegment(set);
    ASSERT_EQ(relocate(second, edgeOf('a', 'b')), S_OK) << Description();
    std::vector<int> joined = StoredValues(set, edgeOf('a', 'b'));
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(joined, (std::vector<int>{7, 9}));
    ASSERT_EQ(m_state->CheckSegments(set, &invalid), S_OK) << Description();
    EXPECT_EQ(invalid.vt, VT_EMPTY);
    std::vector<CUniqueEdge> stored;
    ASSERT_EQ(m_core->GetAttributedSegments(set, stored), 0);
    EXPECT_EQ(stored.size(), 2U); // a-b and e-f, no row left behind
}

// A stored ferry the map lacks is listed with its identifier, country codes and stored
// coordinates; the row's values given back delete it.
TEST_F(NetStateUpdateTest, MapUpdateFerryRowsGiveBackWhatDeletesTheFerry) {
    const int32_t set = NewSet("Ferried");
    const UniqueGeoID a = Node('a');
    const std::string tile = std::to_string(a.tileNumber);
    const std::string other = std::to_string(a.tileNumber + 1);
    // From a tile of the map to the tile east of it, from country 276 to country 40.
    fixtures::RunSqliteStatements(
        m_dbPath,
        {"INSERT INTO RETeleporter (FromNodeCountryCode, FromNodeTileID, FromNodeX, FromNodeY, "
         "FromNodeN, ToNodeCountryCode, ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, "
         "ToX, ToY, REAttributeSetAutoID) VALUES (276, " +
             tile + ", 201, 5, 255, 40, " + other + ", 7, 202, 255, -11, 12, 13, -14, " +
             std::to_string(set) + ")",
         "INSERT INTO RETeleporterAttribute (RETeleporterAutoID, Code, ValueType, Dir1ValueInt) "
         "SELECT MAX(AutoID), 20, 1, 3 FROM RETeleporter"});
    VARIANT invalid;
    VariantInit(&invalid);
    ASSERT_EQ(m_state->CheckFerries(set, &invalid), S_OK) << Description();
    ASSERT_EQ(invalid.vt, VT_ARRAY | VT_VARIANT);
    LONG lastRow = -1;
    LONG lastField = -1;
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 2, &lastRow), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 1, &lastField), S_OK);
    ASSERT_EQ(lastRow, 0);
    ASSERT_EQ(lastField, 8);
    std::vector<VARIANT> row(9);
    for (LONG field = 0; field < 9; ++field) {
        LONG index[2] = {field, 0};
        VariantInit(&row[static_cast<size_t>(field)]);
        ASSERT_EQ(SafeArrayGetElement(invalid.parray, index, &row[static_cast<size_t>(field)]),
                  S_OK);
    }
    VariantClear(&invalid);
    for (const LONG field : {0, 1, 2, 5, 6, 7, 8}) {
        EXPECT_EQ(row[static_cast<size_t>(field)].vt, VT_I4) << field;
    }
    EXPECT_EQ(row[3].vt, VT_UI2);
    EXPECT_EQ(row[4].vt, VT_UI2);
    EXPECT_EQ(row[3].uiVal, 276);
    EXPECT_EQ(row[4].uiVal, 40);
    EXPECT_EQ(static_cast<uint32_t>(row[0].lVal), a.tileNumber | 0x80000000U); // two tiles
    EXPECT_EQ(static_cast<uint32_t>(row[1].lVal), a.tileNumber + 1);
    EXPECT_EQ(static_cast<uint32_t>(row[2].lVal), 0xC905'07CAU);
    EXPECT_EQ(row[5].lVal, -11);
    EXPECT_EQ(row[6].lVal, 12);
    EXPECT_EQ(row[7].lVal, 13);
    EXPECT_EQ(row[8].lVal, -14);

    // Moved onto a ferry within one tile: the row then names the new ends, its high part
    // carrying bits 31 and 15 and its low part the offsets; those values delete it.
    const uint32_t offsets = 10U << 24 | 20U << 16 | 30U << 8 | 40U;
    const auto sameTileHi = static_cast<LONG>(a.tileNumber | 0x8000'8000U);
    const auto sameTileLo = static_cast<LONG>(offsets);
    ASSERT_EQ(m_state->RelocateFerry(set, row[0].lVal, row[1].lVal, row[2].lVal, row[3].uiVal,
                                     row[4].uiVal, sameTileHi, sameTileLo, 0, 276, 276),
              S_OK)
        << Description();
    ASSERT_EQ(m_state->CheckFerries(set, &invalid), S_OK) << Description();
    ASSERT_EQ(invalid.vt, VT_ARRAY | VT_VARIANT);
    const auto cell = [&invalid](LONG field) {
        LONG index[2] = {field, 0};
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(SafeArrayGetElement(invalid.parray, index, &value), S_OK);
        return value;
    };
    EXPECT_EQ(cell(eiffSegmentIDHi).lVal, sameTileHi);
    EXPECT_EQ(cell(eiffSegmentIDLo).lVal, sameTileLo);
    EXPECT_EQ(cell(eiffKXOffsets).lVal, sameTileLo);
    EXPECT_EQ(cell(eiffCountryCodeTo).uiVal, 276);
    VariantClear(&invalid);
    EXPECT_EQ(m_state->DeleteFerry(set, row[0].lVal, row[1].lVal, row[2].lVal, row[3].uiVal,
                                   row[4].uiVal),
              E_FAIL); // the old ends are no longer stored
    ASSERT_EQ(m_state->DeleteFerry(set, sameTileHi, sameTileLo, sameTileLo, 276, 276), S_OK)
        << Description();
    ASSERT_EQ(m_state->CheckFerries(set, &invalid), S_OK) << Description();
    EXPECT_EQ(invalid.vt, VT_EMPTY);
}

} // namespace
