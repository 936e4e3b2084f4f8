// The editing objects through their interfaces, made by class id, over the core on a SQLite
// file from the shipped schema and a drawn map.

#include "roadeditor/objects/RoadEditorObjects.h"

#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassFactory.h"
#include "platform/fs/FileSystem.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/objects/ObjectSupport.h"
#include "testing/BuildPaths.h"
#include "testing/ErrorInfoReader.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/ScratchFolder.h"
#include "testing/SqliteFixture.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The initialiser runs before main, which registers the environment in time for RUN_ALL_TESTS.
// GoogleTest takes ownership of the pointer, so nothing here deletes it.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// The macro must expand to a string literal, because it is joined with the file name at compile
// time.
const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");

// Each letter is a node and each way names its two ends. The tests address the link between e and
// f; country 276 spans the columns, which is why that number recurs in the keys below.
const char* const kSketch = R"(map:
  a-------b

  e---f
ways:
  ab "Lange Straße" class=local
  ef "Kurzweg" class=local
countries:
  276 "Germany" deu columns=0-40
)";

// Used both to build the map and to compute positions in Node. If the two used different origins,
// the keys worked out by the tests would miss the built segments.
constexpr mapfixture::BuildOptions kOptions{.originColumn = 16384, .originRow = 16384};

// Goes the way a COM client does: class object by class id, then CreateInstance for the interface.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
template <typename I> ComPtr<I> Make(REFCLSID clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(
        ModuleGetClassObject(RoadEditorClasses(), clsid, IID_IClassFactory, factory.PutVoid()),
        S_OK);
    ComPtr<I> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, I::kIid, object.PutVoid()), S_OK);
    return object;
}

// Sets the type and no payload. That is enough for inputs refused by type and for VT_EMPTY;
// otherwise the caller fills in the value.
VARIANT Var(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
// OLE dates count days from 1899-12-30 with the time of day as the fraction, so 36526.5 is noon on
// 2000-01-01.
VARIANT Date(double date) {
    VARIANT v = Var(VT_DATE);
    v.date = date;
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v = Var(VT_BOOL);
    // VARIANT_TRUE is -1, so a C++ bool must be mapped and cannot simply be assigned.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT Int(LONG value) {
    VARIANT v = Var(VT_I4);
    v.lVal = value;
    return v;
}

// Takes the COM error information of the current thread and converts its text for comparison with
// plain literals. Call it straight after the failing method, before another call can replace the
// error.
std::string Description() {
    return platform::base::Utf16ToUtf8(fixtures::TakeThreadError().description);
}

// --- time periods

TEST(CoTimePeriod, ReadsWritesAndRefusals) {
    // A new period has no begin, no reference and zero numbers. Being open at both ends and not
    // periodical, it contains any ordinary date such as 40000.0, in 2009.
    ComPtr<ITimePeriod2> period = Make<ITimePeriod2>(CLSID_TimePeriod);
    VARIANT v;
    ASSERT_EQ(period->get_Begin(&v), S_OK);
    EXPECT_EQ(v.vt, VT_NULL);
    ASSERT_EQ(period->get_Reference(&v), S_OK);
    EXPECT_EQ(v.vt, VT_NULL);
    // Starting from 9 shows that the getters really write the zeros.
    LONG frequence = 9;
    double days = 9.0;
    EXPECT_EQ(period->get_Frequence(&frequence), S_OK);
    EXPECT_EQ(period->get_Period(&days), S_OK);
    EXPECT_EQ(frequence, 0);
    EXPECT_EQ(days, 0.0);
    VARIANT_BOOL contained = 0;
    ASSERT_EQ(period->Contains(40000.0, &contained), S_OK);
    EXPECT_EQ(contained, VARIANT_TRUE);

    // All four dates are accepted by the setter. 1000.0, in September 1902, reads back as VT_NULL,
    // whereas the negative dates come back unchanged; the getter's type must therefore be checked
    // before its date is used.
    const struct {
        double date;
        VARTYPE readVt;
        double read;
    } begins[] = {{36526.5, VT_DATE, 36526.5},
                  {-36526.5, VT_DATE, -36526.5},
                  {-1.0, VT_DATE, -1.0},
                  {1000.0, VT_NULL, 0.0}};
    for (const auto& c : begins) {
        SCOPED_TRACE(c.date);
        ASSERT_EQ(period->put_Begin(Date(c.date)), S_OK);
        ASSERT_EQ(period->get_Begin(&v), S_OK);
        EXPECT_EQ(v.vt, c.readVt);
        if (c.readVt == VT_DATE) {
            // Allows for rounding in the conversion; 1e-9 of a day is less than a tenth of a
            // millisecond.
            EXPECT_NEAR(v.date, c.read, 1e-9);
        }
    }

    // The loop above ended with a begin that reads as null. A known begin is needed here to show
    // later that a refused call left it alone.
    ASSERT_EQ(period->put_Begin(Date(36526.5)), S_OK);
    // Each refusal gives E_INVALIDARG with its text (a date after 2038 with none in particular).
    const struct {
        const char* name;
        // Wrapping the calls lets one table hold setters with different argument types. The period
        // is captured by reference, so all rows act on the same object.
        std::function<HRESULT()> call;
        // A null message means that the text is not compared, only the result code.
        const char* message;
    } refusals[] = {
        {"text begin", [&] { return period->put_Begin(Var(VT_BSTR)); },
         "Variant type VT_NULL or VT_DATE expected"},
        {"frequence -3", [&] { return period->put_Frequence(-3); },
         "-2 <= Frequence <= 255 expected"},
        {"frequence 256", [&] { return period->put_Frequence(256); },
         "-2 <= Frequence <= 255 expected"},
        {"months 13", [&] { return period->put_PeriodMonths(13); },
         "Value in the range 1-12 expected"},
        {"begin day -30.5", [&] { return period->put_PeriodBeginDay(-30.5); },
         "Value in the range -30 to 31 expected"},
        {"begin day 31.5", [&] { return period->put_PeriodBeginDay(31.5); },
         "Value in the range -30 to 31 expected"},
        {"after 2038", [&] { return period->put_End(Date(50424.2)); }, nullptr},
    };
    // The last row tries 50424.2, which is 2038-01-19 04:48, about an hour and a half past the
    // last second that a signed 32-bit time can hold.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // Drops any error still on the thread, so the text read afterwards belongs to this call.
        fixtures::TakeThreadError();
        EXPECT_EQ(c.call(), E_INVALIDARG);
        const std::string text = Description();
        if (c.message != nullptr) {
            EXPECT_EQ(text, c.message);
        }
    }
    ASSERT_EQ(period->get_Begin(&v), S_OK);
    EXPECT_NEAR(v.date, 36526.5, 1e-9); // the refused text kept the old begin
    ASSERT_EQ(period->get_End(&v), S_OK);
    EXPECT_EQ(v.vt, VT_NULL); // never stored wrapped

    EXPECT_EQ(period->put_Frequence(-2), S_OK);
    EXPECT_EQ(period->get_Frequence(&frequence), S_OK);
    EXPECT_EQ(frequence, -2);
    EXPECT_EQ(period->put_Frequence(7), S_OK);
    EXPECT_EQ(period->put_Period(1.5), S_OK);
    // The period is given in days and held in whole seconds: 1.5 * 86400 = 129600.
    EXPECT_EQ(AsTimePeriod(period.Get())->Period().Duration, 129600);
    double day = 0;
    // Both limits belong to the range. -30.5 was refused above although dropping its fraction
    // would give -30, so the range is checked before the fraction is cut off.
    EXPECT_EQ(period->put_PeriodBeginDay(-30), S_OK);
    EXPECT_EQ(period->put_PeriodBeginDay(31), S_OK);
    // An accepted fraction is dropped, not rounded: 2.9 reads back as 2.
    EXPECT_EQ(period->put_PeriodBeginDay(2.9), S_OK);
    EXPECT_EQ(period->get_PeriodBeginDay(&day), S_OK);
    EXPECT_EQ(day, 2.0);

    // Before 1970 the instant 0 is tested.
    ComPtr<ITimePeriod2> fresh = Make<ITimePeriod2>(CLSID_TimePeriod);
    // 25569 is 1970-01-01, so this end lies half a day after instant 0. The 1902 date below is
    // tested as instant 0 and therefore falls before it.
    ASSERT_EQ(fresh->put_End(Date(25569.5)), S_OK); // 1970-01-01 12:00
    ASSERT_EQ(fresh->Contains(1000.0, &contained), S_OK);
    EXPECT_EQ(contained, VARIANT_TRUE);
    // A daily hour from 06:00 UTC: 1902-09-26 06:00 would lie in it, the instant 0 does not.
    ComPtr<ITimePeriod2> daily = Make<ITimePeriod2>(CLSID_TimePeriod);
    ASSERT_EQ(daily->put_IsPeriodical(VARIANT_TRUE), S_OK);
    ASSERT_EQ(daily->put_Frequence(1), S_OK);
    // One twenty-fourth of a day, so with the reference at 06:00 the window runs from 06:00 to
    // 07:00.
    ASSERT_EQ(daily->put_Period(1.0 / 24), S_OK);
    ASSERT_EQ(daily->put_Reference(Date(25569.25)), S_OK);
    // Exactly one day after the reference, at the start of the next window.
    ASSERT_EQ(daily->Contains(25570.25, &contained), S_OK);
    EXPECT_EQ(contained, VARIANT_TRUE);
    // The clock time is 06:00 again, but a date before 1970 is tested as instant 0, which is
    // midnight and outside the window.
    ASSERT_EQ(daily->Contains(1000.25, &contained), S_OK);
    EXPECT_EQ(contained, VARIANT_FALSE);

    fixtures::TakeThreadError();
    ASSERT_EQ(period->put_Frequence(-3), E_INVALIDARG);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    // Errors are reported under ITimePeriod even though the call came through ITimePeriod2.
    EXPECT_EQ(error.iid, IID_ITimePeriod);
    EXPECT_EQ(error.helpFile, u"");
    EXPECT_EQ(error.helpContext, 0u);
    const std::string program = platform::fs::ProcessFileName();
    // The source is the program's file name without its folder. If there is no slash, rfind gives
    // npos, npos + 1 wraps to 0 and the whole name is compared.
    EXPECT_EQ(platform::base::Utf16ToUtf8(error.source), program.substr(program.rfind('/') + 1));
    // Without a record the log checks are skipped. The refusal is repeated because the one above
    // happened before the record was taken.
    if (FakeLogRecord* record = fixtures::FreshLogRecord(); record != nullptr) {
        ASSERT_EQ(period->put_Frequence(-3), E_INVALIDARG);
        EXPECT_EQ(record->channel, "CVN.RE");
        EXPECT_EQ(record->level, 20);
        record->gate = 0; // other code's lines are not for the record
    }
}

// Instants after 2038 cannot be stored, but a date tested against an open range still lies in it
// (and one past a stored end does not).
TEST(CoTimePeriod, ContainsDatesAfter2038) {
    ComPtr<ITimePeriod2> period = Make<ITimePeriod2>(CLSID_TimePeriod);
    ASSERT_EQ(period->put_Begin(Date(36526.5)), S_OK); // 2000-01-01 12:00
    // With no end stored, the open side has no limit, so a date beyond the storable range is still
    // inside.
    VARIANT_BOOL contained = 0;
    ASSERT_EQ(period->Contains(51136.0, &contained), S_OK); // 2040-01-01
    EXPECT_EQ(contained, VARIANT_TRUE);
    // Now there is an upper bound to compare with: 51136 lies after 49000, so the same date is
    // outside.
    ASSERT_EQ(period->put_End(Date(49000.0)), S_OK); // 2034-02-25
    ASSERT_EQ(period->Contains(51136.0, &contained), S_OK);
    EXPECT_EQ(contained, VARIANT_FALSE);
}

// --- attribute values

TEST(CoSegmentAttribute, ValuesAsTheHostWritesAndReadsThem) {
    ComPtr<ISegmentAttribute> attribute = Make<ISegmentAttribute>(CLSID_SegmentAttribute);
    VARIANT r4 = Var(VT_R4);
    r4.fltVal = 1.5F;
    // The type read is not the type written: VT_I4 comes back as VT_INT, VT_R4 is widened to
    // VT_R8, and VT_EMPTY turns into VT_NULL.
    const struct {
        const char* name;
        VARIANT in;
        VARTYPE outVt;
    } cases[] = {{"int", Int(7), VT_INT}, {"float", r4, VT_R8}, {"empty", Var(VT_EMPTY), VT_NULL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(attribute->put_ValueDirection1(c.in), S_OK);
        VARIANT out;
        ASSERT_EQ(attribute->get_ValueDirection1(&out), S_OK);
        EXPECT_EQ(out.vt, c.outVt);
    }
    // The table ended with an empty value. Storing 7 again gives the refused types below something
    // to leave intact.
    ASSERT_EQ(attribute->put_ValueDirection1(Int(7)), S_OK);
    for (VARTYPE refused : {VT_UI1, VT_DATE}) {
        EXPECT_EQ(attribute->put_ValueDirection1(Var(refused)), E_INVALIDARG);
        EXPECT_EQ(Description(), "Invalid VARIANT type");
    }
    VARIANT out;
    ASSERT_EQ(attribute->get_ValueDirection1(&out), S_OK);
    EXPECT_EQ(out.vt, VT_INT);
    EXPECT_EQ(out.intVal, 7);
    ComPtr<ITimePeriod2> first;
    ComPtr<ITimePeriod2> second;
    ASSERT_EQ(attribute->get_ValidityTime(first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(attribute->get_ValidityTime(second.ReleaseAndGetAddressOf()), S_OK);
    // Both calls return the same object, even though no period was put. A caller that edits the
    // period it got is editing the one the next caller sees.
    EXPECT_EQ(first.Get(), second.Get());
}

// --- managers over the core

class RoadEditorObjectsTest : public ::testing::Test {
protected:
    // Builds the world in the order it depends on: map files, opened map data, database, then the
    // core and layer builder on both, and finally the COM managers that are given the core. Each
    // step uses the result of an earlier one, so the order matters.
    void SetUp() override {
        // Clears the process-wide current map data, so nothing set by an earlier test carries
        // over.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_mapFolder.Path() + "/none.ini").c_str()));
        m_sketch = mapfixture::ParseSketch(kSketch);
        mapfixture::BuildMap(m_sketch, m_mapFolder.Path() + "/", *m_manager->GetFileCache(),
                             kOptions);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        // Must follow BuildMap, which writes the files this opens, and precede both Init calls,
        // which receive the opened set.
        ASSERT_EQ(
            m_set->Open(m_manager.get(), WideString::FromUtf8((m_mapFolder.Path() + "/").c_str())),
            0);
        m_path = m_folder / "RoadEditor.mdb";
        // The last argument asks for the sample rows; the test for an empty list passes false.
        // With them the database starts with attribute sets 1 and 2, the second named O'Neil.
        fixtures::WriteRoadEditorSqlite(m_path, kSqliteScript, true);
        ASSERT_EQ(m_core.Init(MakeJetInitString(m_path), m_set.get()), 0);
        ASSERT_EQ(m_builder.Init(MakeJetInitString(m_path), m_set.get()), 0);
        ASSERT_EQ(m_builder.SetLayerPath(AnsiString(m_folder.Path().c_str())), 0);

        m_sets = Make<IAttributeSetManager>(CLSID_AttributeSetManager);
        // SetCore is not part of the COM interface, hence the cast to the implementing class. The
        // manager receives plain pointers, so the core and the builder must outlive its use.
        dynamic_cast<CoAttributeSetManager*>(m_sets.Get())->SetCore(&m_core, &m_builder);
        m_segments = Make<ISegmentAttributeManager>(CLSID_SegmentAttributeManager);
        dynamic_cast<CoSegmentAttributeManager*>(m_segments.Get())->SetCore(&m_core, m_set.get());
        m_ferries = Make<IFerryAttributeManager>(CLSID_FerryAttributeManager);
        dynamic_cast<CoFerryAttributeManager*>(m_ferries.Get())->SetCore(&m_core);
    }

    // Converts a node of the sketch into the id used by the map. Tiles are 254 units wide: x = 600
    // gives tile column 600 / 254 = 2 and offset 600 % 254 = 92, and likewise for y.
    UniqueGeoID Node(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kOptions);
        return UniqueGeoID(276, static_cast<uint32_t>(x / 254) << 16 | (y / 254),
                           static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0);
    }
    // The key of segment fe as the host names it (the larger end first).
    std::pair<LONG, LONG> KeyFE() const {
        const UniqueGeoID e = Node('e');
        const UniqueGeoID f = Node('f');
        // Packs the offsets as f.x, f.y, e.x, e.y from the top byte down. With f at (30, 10) and e
        // at (5, 10) the result is 0x1E0A050A. The bytes are widened first because shifting a
        // promoted int by 24 could reach its sign bit.
        const uint32_t lo = uint32_t{f.offset.x} << 24 | uint32_t{f.offset.y} << 16 |
                            uint32_t{e.offset.x} << 8 | uint32_t{e.offset.y};
        // The key has room for one tile number, so it names the link only when both nodes lie in
        // e's tile.
        return {static_cast<LONG>(e.tileNumber), static_cast<LONG>(lo)};
    }
    size_t Count(const std::string& table) {
        // Reads the database file directly and not through the core, so a test sees what was
        // actually stored.
        return fixtures::ReadSqliteRows(m_path, "SELECT AutoID FROM " + table).size();
    }

    // Members are destroyed in reverse order: the COM managers go first, then the builder, the
    // core and the map data they refer to, and the folders last. Keep that order when adding
    // members.
    ScratchFolder m_mapFolder{"reobjects"};
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    std::unique_ptr<RtgMapData> m_set;
    RoadEditorImpl m_core;
    RELayerBuilder m_builder;
    ComPtr<IAttributeSetManager> m_sets;
    ComPtr<ISegmentAttributeManager> m_segments;
    ComPtr<IFerryAttributeManager> m_ferries;
};

TEST_F(RoadEditorObjectsTest, AttributeSets) {
    ComPtr<IAttributeSet> set;
    const ado::OwnedBstr name(u"Roadworks May");
    ASSERT_EQ(m_sets->CreateAttributeSet(name.Get(), nullptr, set.ReleaseAndGetAddressOf()), S_OK);
    LONG id = 0;
    DATE created = 0;
    DATE modified = 0;
    set->get_ID(&id);
    set->get_CreationTime(&created);
    set->get_LastModifiedTime(&modified);
    // The sample sets use ids 1 and 2, so the new one gets 3.
    EXPECT_EQ(id, 3);
    EXPECT_EQ(created, modified);
    EXPECT_NE(created, 0.0);

    const ado::OwnedBstr renamed(u"Roadworks June");
    // Changes the object in memory. The query that follows still finds the old name, because
    // nothing is stored until UpdateAttributeSet.
    ASSERT_EQ(set->put_Name(renamed.Get()), S_OK);
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, "SELECT Name FROM REAttributeSet WHERE AutoID = 3")
                  .at(0)
                  .at(0),
              "Roadworks May");
    // The method wants the address of an interface pointer. raw is a plain copy, while set keeps
    // holding the reference.
    IAttributeSet* raw = set.Get();
    ASSERT_EQ(m_sets->UpdateAttributeSet(&raw), S_OK);
    DATE after = 0;
    set->get_LastModifiedTime(&after);
    // Not strictly greater: the update may fall within the same clock step as the creation.
    EXPECT_GE(after, modified);
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, "SELECT Name FROM REAttributeSet WHERE AutoID = 3")
                  .at(0)
                  .at(0),
              "Roadworks June");

    // Leaves the thread without an error, so the check after the lookup shows that a set that is
    // not found reports S_FALSE without error information.
    fixtures::TakeThreadError();
    ComPtr<IAttributeSet> none;
    EXPECT_EQ(m_sets->GetAttributeSet(99, none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    const ado::OwnedBstr nobody(u"Nobody");
    EXPECT_EQ(m_sets->GetAttributeSetByName(nobody.Get(), none.ReleaseAndGetAddressOf()), S_FALSE);
    // The apostrophe would end a quoted SQL string early, so this name shows that the lookup
    // handles it.
    const ado::OwnedBstr oneil(u"O'Neil");
    ASSERT_EQ(m_sets->GetAttributeSetByName(oneil.Get(), none.ReleaseAndGetAddressOf()), S_OK);
    none->get_ID(&id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(m_sets->GetAttributeSet(1, nullptr), E_POINTER);

    VARIANT all;
    ASSERT_EQ(m_sets->GetAllAttributeSets(&all), S_OK);
    EXPECT_EQ(all.vt, VT_ARRAY | VT_VARIANT);
    VariantClear(&all);

    const ado::OwnedBstr folder(platform::base::Utf8ToUtf16(m_folder.Path()));
    const ado::OwnedBstr base(u"W");
    EXPECT_EQ(m_sets->GenerateLayerFiles(99, folder.Get(), base.Get()), E_FAIL);
    if (FakeLogRecord* record = fixtures::FreshLogRecord(); record != nullptr) {
        // The call is made a second time because the record was obtained after the first. The last
        // line logged is the one for leaving the method, which appears on failure too.
        EXPECT_EQ(m_sets->GenerateLayerFiles(99, folder.Get(), base.Get()), E_FAIL);
        EXPECT_EQ(record->format, "<-- CoAttributeSetManager::GenerateLayerFiles");
        EXPECT_EQ(record->level, 300);
        record->gate = 0;
    }
}

TEST_F(RoadEditorObjectsTest, NoSetsGiveAnEmptyList) {
    const std::string empty = m_folder / "Empty.mdb";
    fixtures::WriteRoadEditorSqlite(empty, kSqliteScript, false);
    RoadEditorImpl core;
    ASSERT_EQ(core.Init(MakeJetInitString(empty), m_set.get()), 0);
    // Points the shared manager at the empty database for the rest of this test.
    dynamic_cast<CoAttributeSetManager*>(m_sets.Get())->SetCore(&core, &m_builder);
    VARIANT all;
    ASSERT_EQ(m_sets->GetAllAttributeSets(&all), S_OK);
    // No sets is a success with VT_EMPTY, not an array of length zero.
    EXPECT_EQ(all.vt, VT_EMPTY);
}

TEST_F(RoadEditorObjectsTest, SegmentAttributes) {
    const auto [hi, lo] = KeyFE();
    ComPtr<ISegmentAttribute> added;
    // Code esacIsBlockedForLKW with only direction 2 true is accepted.
    ASSERT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo, esacIsBlockedForLKW, Var(VT_EMPTY),
                                                    Bool(true), nullptr, 1,
                                                    added.ReleaseAndGetAddressOf()),
              S_OK)
        << Description();
    LONG id = 0;
    added->get_ID(&id);
    EXPECT_GT(id, 4);
    // Two empty values are refused even for a valid code and segment; this is the pair that
    // validation calls NoValue.
    EXPECT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo, esacIsBlockedForLKW, Var(VT_EMPTY),
                                                    Var(VT_EMPTY), nullptr, 1, nullptr),
              E_FAIL);

    // Offsets that name no segment: refused before anything is written.
    const size_t before = Count("RESegmentAttribute");
    // The XOR flips the two lowest bits of all four offset bytes. The tile stays right, but no
    // link has these ends.
    EXPECT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo ^ 0x03030303, esacIsBlockedForLKW,
                                                    Bool(true), Var(VT_EMPTY), nullptr, 1, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(Description(), "Failed to find segment");
    EXPECT_EQ(Count("RESegmentAttribute"), before);

    // A time period of another implementation is refused.
    class ForeignPeriod : public ComObject<ForeignPeriod, ITimePeriod2> {
    public:
        // The methods exist to make the class concrete. They answer E_NOTIMPL, so the E_INVALIDARG
        // expected below cannot simply be a result passed on from one of them.
        HRESULT get_Begin(VARIANT*) override { return E_NOTIMPL; }
        HRESULT put_Begin(VARIANT) override { return E_NOTIMPL; }
        HRESULT get_End(VARIANT*) override { return E_NOTIMPL; }
        HRESULT put_End(VARIANT) override { return E_NOTIMPL; }
        HRESULT get_IsPeriodical(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT put_IsPeriodical(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT get_Frequence(LONG*) override { return E_NOTIMPL; }
        HRESULT put_Frequence(LONG) override { return E_NOTIMPL; }
        HRESULT get_Period(double*) override { return E_NOTIMPL; }
        HRESULT put_Period(double) override { return E_NOTIMPL; }
        HRESULT get_Reference(VARIANT*) override { return E_NOTIMPL; }
        HRESULT put_Reference(VARIANT) override { return E_NOTIMPL; }
        HRESULT get_PeriodMonths(unsigned char*) override { return E_NOTIMPL; }
        HRESULT put_PeriodMonths(unsigned char) override { return E_NOTIMPL; }
        HRESULT get_PeriodBeginMonth(unsigned char*) override { return E_NOTIMPL; }
        HRESULT put_PeriodBeginMonth(unsigned char) override { return E_NOTIMPL; }
        HRESULT get_PeriodBeginDay(double*) override { return E_NOTIMPL; }
        HRESULT put_PeriodBeginDay(double) override { return E_NOTIMPL; }
        HRESULT Contains(DATE, VARIANT_BOOL*) override { return E_NOTIMPL; }
    };
    ComPtr<ForeignPeriod> foreign = MakeComObject<ForeignPeriod>();
    EXPECT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo, esacIsBlockedForLKW, Bool(true),
                                                    Var(VT_EMPTY), foreign.Get(), 1, nullptr),
              E_INVALIDARG);

    // Listed with the smaller end first; the code of a list is VT_I2.
    VARIANT segments;
    ASSERT_EQ(m_segments->GetAttributedSegments(1, &segments), S_OK);
    {
        VariantArray array(segments);
        const VARIANT listedLo = array.GetAt(easifSegmentIDLo, 2);
        const UniqueGeoID e = Node('e');
        // In a listing the top byte is e's x offset, whereas the key from KeyFE has f's there, so
        // the two spellings of one segment must not be compared as numbers. The cast keeps the
        // shift from copying the sign bit.
        EXPECT_EQ(static_cast<uint32_t>(listedLo.lVal) >> 24, e.offset.x);
    }
    VariantClear(&segments);
    ComPtr<ISegmentAttribute> read;
    ASSERT_EQ(m_segments->GetSegmentAttribute(3, read.ReleaseAndGetAddressOf()), S_OK);
    ESegmentAttributeCode code{};
    read->get_Code(&code);
    EXPECT_EQ(code, 300);
    VARIANT list;
    ASSERT_EQ(m_segments->GetSegmentAttributes(hi, lo, 1, &list), S_OK) << Description();
    {
        VariantArray array(list);
        // The list narrows the code to 16 bits, while get_Code above fills an enum; readers of the
        // list must use iVal.
        EXPECT_EQ(array.GetAt(esafCode, 0).vt, VT_I2);
        EXPECT_EQ(array.GetAt(esafHasValidityTime, 0).boolVal, VARIANT_FALSE);
        // Without a period the flag is false and the id is VT_NULL rather than 0.
        EXPECT_EQ(array.GetAt(esafPeriodID, 0).vt, VT_NULL);
    }
    VariantClear(&list);

    // A missing attribute is an error here, unlike a missing attribute set, which gives S_FALSE.
    EXPECT_EQ(m_segments->GetSegmentAttribute(99, read.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(m_segments->GetSegmentAttribute(1, nullptr), E_POINTER);
    EXPECT_EQ(m_segments->GetSegmentAttributes(hi, lo, 1, nullptr), E_POINTER);
}

// The id a route lists for a segment (country, network tile and link index) names the same
// segment as its key; an id of no link, and a ferry's, name none.
TEST_F(RoadEditorObjectsTest, ASegmentIdOfARouteNamesTheSegmentOfItsLink) {
    const UniqueGeoID e = Node('e');
    const UniqueGeoID f = Node('f');
    NetAccess network;
    network.SetMapData(m_set.get());
    std::optional<uint64_t> routeId;
    // Searches the first link indexes of e's tile and stops at the first match through the loop
    // condition.
    for (uint16_t index = 0; index < 16 && !routeId; ++index) {
        UniqueGeoID a;
        UniqueGeoID b;
        // Zero means that the link exists. The direction in which it is stored is not known, so
        // both orders of the ends are tried.
        if (network.GetSegmentEnds({276, e.tileNumber, index}, a, b) == 0 &&
            ((a.offset.x == e.offset.x && b.offset.x == f.offset.x) ||
             (a.offset.x == f.offset.x && b.offset.x == e.offset.x))) {
            // Country from bit 48, tile from bit 16 and link index in the low 16 bits. Country 276
            // is 0x0114, so tile 0x00480049 with index 3 gives 0x0114004800490003.
            routeId = uint64_t{276} << 48 | uint64_t{e.tileNumber} << 16 | index;
        }
    }
    // Must stop the test here, because the optional is dereferenced next.
    ASSERT_TRUE(routeId) << "no link e - f in the network";
    // The interface takes two 32-bit halves, so the tile number is split between them:
    // 0x0114004800490003 becomes 0x01140048 and 0x00490003.
    const auto high = static_cast<LONG>(*routeId >> 32);
    const auto low = static_cast<LONG>(*routeId & 0xFFFFFFFFU);
    // The same method takes either form of id. The final null shows that a caller need not ask for
    // the created object.
    ASSERT_EQ(m_segments->AddSegmentAttributeDirect(high, low, esacIsBlockedForPKW, Bool(true),
                                                    Bool(true), nullptr, 2, nullptr),
              S_OK)
        << Description();
    // Stored on the segment that its key names.
    const auto [hi, lo] = KeyFE();
    VARIANT list;
    ASSERT_EQ(m_segments->GetSegmentAttributes(hi, lo, 2, &list), S_OK) << Description();
    {
        VariantArray array(list);
        EXPECT_EQ(array.GetAt(esafCode, 0).iVal, esacIsBlockedForPKW);
    }
    VariantClear(&list);

    const size_t before = Count("RESegmentAttribute");
    // Each id breaks one part of a valid one: the link index, the country, or the top bit, which
    // marks a ferry.
    const std::vector<uint64_t> none = {
        uint64_t{276} << 48 | uint64_t{e.tileNumber} << 16 | 0xFFFFU, // no such link
        uint64_t{999} << 48 | uint64_t{e.tileNumber} << 16,           // no such country
        *routeId | uint64_t{1} << 63};                                // a ferry's id
    for (const uint64_t id : none) {
        EXPECT_EQ(m_segments->AddSegmentAttributeDirect(
                      static_cast<LONG>(id >> 32), static_cast<LONG>(id & 0xFFFFFFFFU),
                      esacIsBlockedForPKW, Bool(true), Bool(true), nullptr, 2, nullptr),
                  E_INVALIDARG)
            << std::hex << id;
        EXPECT_EQ(Description(), "Failed to find segment");
    }
    // All three refusals happened before any row was written.
    EXPECT_EQ(Count("RESegmentAttribute"), before);
}

TEST_F(RoadEditorObjectsTest, FerriesPackTheirNodes) {
    // Bit 0x8000 says that both ends lie in the tile of the high part, which leaves the low part
    // free for the four offsets.
    const LONG hi = static_cast<LONG>(fixtures::kFixtureTile | 0x8000u);
    const LONG lo = 0x01020304; // x 1, y 2 and x 3, y 4 in the same tile
    // 0x7F7F7F7F is a decoy: had these offsets been used, the stored nodes would read 127 and not
    // 1, 2, 3 and 4.
    ASSERT_EQ(m_ferries->AddFerryAttributeDirect(hi, lo, 0x7F7F7F7F, 276, 276,
                                                 static_cast<EFerryAttributeCode>(21), Int(5),
                                                 Var(VT_EMPTY), nullptr, 1, nullptr),
              S_OK)
        << Description();
    // The offsets came from segmentIDLo: kxOffsets was ignored.
    EXPECT_EQ(fixtures::ReadSqliteRows(m_path, "SELECT FromNodeX, FromNodeY, ToNodeX, ToNodeY, "
                                               "FromNodeN FROM RETeleporter WHERE AutoID = 2"),
              (std::vector<std::vector<std::string>>{{"1", "2", "3", "4", "255"}}));
    VARIANT ferries;
    ASSERT_EQ(m_ferries->GetAttributedFerrys(1, &ferries), S_OK);
    {
        VariantArray array(ferries);
        const auto listedHi = static_cast<uint32_t>(array.GetAt(eafifSegmentIDHi, 0).lVal);
        // The listing keeps the one-tile bit and adds the top bit, so the high part comes back
        // different from what was passed in.
        EXPECT_EQ(listedHi, fixtures::kFixtureTile | 0x80008000u);
        // For a ferry within one tile the offsets appear in both fields, so a reader may take them
        // from either.
        EXPECT_EQ(array.GetAt(eafifSegmentIDLo, 0).lVal, array.GetAt(eafifKXOffsets, 0).lVal);
        EXPECT_EQ(array.GetAt(eafifCountryCodeFrom, 0).vt, VT_UI2);
    }
    VariantClear(&ferries);
    ComPtr<IFerryAttribute> none;
    EXPECT_EQ(m_ferries->GetFerryAttribute(99, none.ReleaseAndGetAddressOf()), E_FAIL);
}

TEST(RoadEditorManagers, WithoutACoreEveryMethodFailsWithUnknownError) {
    ComPtr<IAttributeSetManager> sets = Make<IAttributeSetManager>(CLSID_AttributeSetManager);
    ComPtr<ISegmentAttributeManager> segments =
        Make<ISegmentAttributeManager>(CLSID_SegmentAttributeManager);
    ComPtr<IFerryAttributeManager> ferries =
        Make<IFerryAttributeManager>(CLSID_FerryAttributeManager);
    VARIANT out;
    ComPtr<IAttributeSet> set;
    // Taking the description also removes it from the thread, so each call has to set its own
    // error for the next check to pass.
    const auto fails = [](HRESULT hr) {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(Description(), "Unknown error");
    };
    fails(sets->DeleteAttributeSet(1));
    fails(sets->GetAttributeSet(1, set.ReleaseAndGetAddressOf()));
    fails(sets->GetAllAttributeSets(&out));
    fails(segments->GetAttributedSegments(1, &out));
    fails(segments->DeleteSegmentAttribute(1));
    fails(segments->AddSegmentAttributeDirect(1, 2, esacIsBlockedForLKW, Bool(true), Var(VT_EMPTY),
                                              nullptr, 1, nullptr));
    fails(ferries->GetAttributedFerrys(1, &out));
    fails(ferries->DeleteFerryAttribute(1));
}

// --- lists, periods and ferries at their edges

TEST_F(RoadEditorObjectsTest, AllSetsListEveryFieldAndFailuresLeaveTheOutputs) {
    VARIANT all;
    ASSERT_EQ(m_sets->GetAllAttributeSets(&all), S_OK);
    ASSERT_EQ(all.vt, VT_ARRAY | VT_VARIANT);
    LONG high = -1;
    // Dimension 1 holds the five easf fields, 0 to 4; dimension 2 holds the two sample sets, 0 to
    // 1.
    SafeArrayGetUBound(all.parray, 1, &high);
    EXPECT_EQ(high, 4);
    SafeArrayGetUBound(all.parray, 2, &high);
    EXPECT_EQ(high, 1);
    {
        VariantArray array(all);
        EXPECT_EQ(array.GetAt(easfID, 0).vt, VT_I4);
        EXPECT_EQ(array.GetAt(easfID, 0).lVal, 1);
        EXPECT_EQ(array.GetAt(easfID, 1).lVal, 2);
        EXPECT_EQ(array.GetAt(easfName, 1).vt, VT_BSTR);
        EXPECT_EQ(std::u16string(array.GetAt(easfName, 1).bstrVal), u"O'Neil");
        EXPECT_EQ(array.GetAt(easfDescription, 0).vt, VT_BSTR);
        // The string pointer must be usable whatever the description contains, since callers read
        // it without a test for null.
        EXPECT_NE(array.GetAt(easfDescription, 0).bstrVal, nullptr);
        EXPECT_EQ(std::u16string(array.GetAt(easfDescription, 1).bstrVal), u"Roadworks");
        // The list gives times as VT_R8, so they are read from dblVal, although they are OLE dates
        // in local time.
        EXPECT_EQ(array.GetAt(easfCreationTime, 0).vt, VT_R8);
        EXPECT_DOUBLE_EQ(array.GetAt(easfCreationTime, 1).dblVal, reobjects::LocalOleDate(2000));
        EXPECT_DOUBLE_EQ(array.GetAt(easfLastModifiedTime, 0).dblVal,
                         reobjects::LocalOleDate(1000));
    }
    VariantClear(&all);

    // An address that is compared but not dereferenced. If a method set the output to null when
    // nothing is found, the checks would notice. A plain pointer is used because ComPtr would try
    // to release it.
    auto* sentinel = reinterpret_cast<IAttributeSet*>(0x1234);
    IAttributeSet* out = sentinel;
    EXPECT_EQ(m_sets->GetAttributeSet(99, &out), S_FALSE);
    EXPECT_EQ(out, sentinel);
    const ado::OwnedBstr nobody(u"Nobody");
    EXPECT_EQ(m_sets->GetAttributeSetByName(nobody.Get(), &out), S_FALSE);
    EXPECT_EQ(out, sentinel);

    // A fresh object (ID 0): the core refuses, the object keeps its record.
    ComPtr<IAttributeSet> fresh = Make<IAttributeSet>(CLSID_AttributeSet);
    const ado::OwnedBstr n(u"X");
    fresh->put_Name(n.Get());
    IAttributeSet* raw = fresh.Get();
    // The object was not created through the manager and has no stored row, so there is nothing to
    // update.
    EXPECT_EQ(m_sets->UpdateAttributeSet(&raw), E_FAIL) << Description();
    DATE t = 9;
    fresh->get_CreationTime(&t);
    // The refused update must not leave a time in the object; starting t at 9 shows that the
    // getter wrote the zero.
    EXPECT_EQ(t, 0.0);
    BSTR kept = nullptr;
    fresh->get_Name(&kept);
    EXPECT_EQ(std::u16string(kept), u"X");
    // The getter hands over a string that the caller must free.
    SysFreeString(kept);

    if (FakeLogRecord* record = fixtures::FreshLogRecord(); record != nullptr) {
        const ado::OwnedBstr folder(u"/p/q");
        const ado::OwnedBstr base(u"W");
        EXPECT_EQ(m_sets->GenerateLayerFiles(99, folder.Get(), base.Get()), E_FAIL);
        // The line sought is logged on entry and is followed by others, so the whole list is
        // searched and not just the last format. The double slash comes from the separator
        // followed by the folder's own leading one.
        const auto formats = record->Formats();
        EXPECT_NE(std::find(formats.begin(), formats.end(),
                            "--> CoAttributeSetManager::GenerateLayerFiles: 99//p/q/W"),
                  formats.end());
        record->gate = 0;
    }
}

TEST_F(RoadEditorObjectsTest, AnAttributeWithAPeriodListsThePeriodId) {
    const auto [hi, lo] = KeyFE();
    ComPtr<ITimePeriod2> period = Make<ITimePeriod2>(CLSID_TimePeriod);
    ASSERT_EQ(period->put_Begin(Date(36526.5)), S_OK);
    ComPtr<ISegmentAttribute> added;
    // esacMaxHeight takes a number in the first value, so the second may stay empty.
    ASSERT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo, esacMaxHeight, Int(40), Var(VT_EMPTY),
                                                    period.Get(), 1,
                                                    added.ReleaseAndGetAddressOf()),
              S_OK)
        << Description();
    ComPtr<ITimePeriod2> held;
    ASSERT_EQ(added->get_ValidityTime(held.ReleaseAndGetAddressOf()), S_OK);
    VARIANT v;
    held->get_Begin(&v);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_NEAR(v.date, 36526.5, 1e-9);
    LONG id = 0;
    added->get_ID(&id);
    // The expected id is read from the table itself, because the interface does not return it when
    // the attribute is added.
    const auto periodId =
        std::stoi(fixtures::ReadSqliteRows(
                      m_path, "SELECT REPeriodAutoID FROM RESegmentAttribute WHERE AutoID = " +
                                  std::to_string(id))
                      .at(0)
                      .at(0));
    VARIANT list;
    ASSERT_EQ(m_segments->GetSegmentAttributes(hi, lo, 1, &list), S_OK) << Description();
    {
        VariantArray array(list);
        bool seen = false;
        // The segment may carry other attributes, so the row is found by id. Columns counts the
        // second dimension, which holds the rows.
        for (int32_t row = 0; row < array.Columns(); ++row) {
            if (array.GetAt(esafID, row).lVal != id) {
                continue;
            }
            seen = true;
            EXPECT_EQ(array.GetAt(esafCode, row).iVal, esacMaxHeight);
            EXPECT_EQ(array.GetAt(esafValueDirection1, row).vt, VT_INT);
            EXPECT_EQ(array.GetAt(esafValueDirection2, row).vt, VT_NULL);
            EXPECT_EQ(array.GetAt(esafHasValidityTime, row).boolVal, VARIANT_TRUE);
            EXPECT_EQ(array.GetAt(esafPeriodID, row).vt, VT_I4);
            EXPECT_EQ(array.GetAt(esafPeriodID, row).lVal, periodId);
        }
        // Without this check the test would pass even if no row matched and nothing was compared.
        EXPECT_TRUE(seen);
    }
    VariantClear(&list);
    ComPtr<ISegmentAttribute> read;
    ASSERT_EQ(m_segments->GetSegmentAttribute(id, read.ReleaseAndGetAddressOf()), S_OK);
    // This attribute was fetched anew by its id, so its period shows what was stored and not what
    // the caller's object still holds.
    ASSERT_EQ(read->get_ValidityTime(held.ReleaseAndGetAddressOf()), S_OK);
    held->get_Begin(&v);
    EXPECT_NEAR(v.date, 36526.5, 1e-9);
}

TEST_F(RoadEditorObjectsTest, AFerryAcrossTwoTilesPacksBothTiles) {
    const LONG hi = static_cast<LONG>(fixtures::kFixtureTile);
    // The ends lie in different tiles, so the high and low parts are the two tile numbers and the
    // offsets travel in the third argument.
    const LONG lo = static_cast<LONG>(fixtures::kFixtureTile + 1);
    ASSERT_EQ(m_ferries->AddFerryAttributeDirect(hi, lo, 0x01020304, 276, 40,
                                                 static_cast<EFerryAttributeCode>(21), Int(5),
                                                 Var(VT_EMPTY), nullptr, 1, nullptr),
              S_OK)
        << Description();
    VARIANT ferries;
    ASSERT_EQ(m_ferries->GetAttributedFerrys(1, &ferries), S_OK);
    LONG h = 0, l = 0, k = 0, from = 0, to = 0;
    {
        VariantArray array(ferries);
        bool seen = false;
        for (int32_t row = 0; row < array.Columns(); ++row) {
            // Country 40 as destination singles out the ferry added above among the sample rows.
            if (array.GetAt(eafifCountryCodeTo, row).uiVal != 40) {
                continue;
            }
            seen = true;
            h = array.GetAt(eafifSegmentIDHi, row).lVal;
            l = array.GetAt(eafifSegmentIDLo, row).lVal;
            k = array.GetAt(eafifKXOffsets, row).lVal;
            from = array.GetAt(eafifCountryCodeFrom, row).uiVal;
            to = 40;
        }
        EXPECT_TRUE(seen);
    }
    VariantClear(&ferries);
    // The listing adds the top bit alone. The one-tile bit is absent, which tells a reader that
    // the low part is a tile and not a set of offsets.
    EXPECT_EQ(static_cast<uint32_t>(h), fixtures::kFixtureTile | 0x80000000u);
    EXPECT_EQ(l, lo);
    EXPECT_EQ(k, 0x01020304);
    EXPECT_EQ(from, 276);
    VARIANT list;
    // Feeds the listed values straight back in: an id must be accepted in the form in which a
    // listing gives it, top bit included.
    ASSERT_EQ(m_ferries->GetFerryAttributes(h, l, k, from, to, 1, &list), S_OK) << Description();
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    {
        VariantArray array(list);
        EXPECT_EQ(array.GetAt(efafCode, 0).iVal, 21);
        EXPECT_EQ(array.GetAt(efafValueDirection1, 0).vt, VT_INT);
    }
    VariantClear(&list);
}

TEST(CoTimePeriod, SignedFrequenceDateTypesAndAnEmptyRecurrence) {
    ComPtr<ITimePeriod2> period = Make<ITimePeriod2>(CLSID_TimePeriod);
    LONG f = 0;
    EXPECT_EQ(period->put_Frequence(200), S_OK);
    period->get_Frequence(&f);
    // Values up to 255 are accepted but kept in a signed byte, so 200 reads back as 200 - 256 =
    // -56.
    EXPECT_EQ(f, -56);
    EXPECT_EQ(period->put_Period(0.0000001), S_OK);
    // 0.0000001 days is 0.00864 seconds, which becomes 0 in whole seconds.
    EXPECT_EQ(AsTimePeriod(period.Get())->Period().Duration, 0);
    // NaN makes every comparison false, so a range check that merely looks for values too small or
    // too large would let it through.
    EXPECT_EQ(period->put_PeriodBeginDay(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(period->put_PeriodMonths(0), S_OK);
    EXPECT_EQ(period->put_PeriodMonths(12), S_OK);
    DATE d = 36526.5;
    // The VT_BYREF flag makes this a different type. The date behind the pointer is valid, yet the
    // setters refuse it rather than follow the pointer.
    VARIANT byRef = Var(VT_DATE | VT_BYREF);
    byRef.pdate = &d;
    EXPECT_EQ(period->put_Begin(byRef), E_INVALIDARG);
    EXPECT_EQ(period->put_Reference(byRef), E_INVALIDARG);
    VARIANT v;
    // The setter accepts the negative date, but it reads back as null. This differs from the
    // begin, where the same date comes back unchanged.
    EXPECT_EQ(period->put_Reference(Date(-36526.5)), S_OK);
    period->get_Reference(&v);
    EXPECT_EQ(v.vt, VT_NULL);
    EXPECT_EQ(period->put_Reference(Date(36526.5)), S_OK);
    period->get_Reference(&v);
    EXPECT_NEAR(v.date, 36526.5, 1e-9);

    ComPtr<ITimePeriod2> empty = Make<ITimePeriod2>(CLSID_TimePeriod);
    // Periodical with no frequency, length or reference: such a period contains nothing, whereas a
    // new one that is not periodical contains everything tried. The output starts at 1 to show
    // that the false is written.
    EXPECT_EQ(empty->put_IsPeriodical(VARIANT_TRUE), S_OK);
    VARIANT_BOOL c = 1;
    EXPECT_EQ(empty->Contains(40000.0, &c), S_OK);
    EXPECT_EQ(c, VARIANT_FALSE);
    VARIANT_BOOL p = 0;
    empty->get_IsPeriodical(&p);
    EXPECT_EQ(p, VARIANT_TRUE);

    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(period->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
    // Matches the interface id found in the errors: support is declared for ITimePeriod and denied
    // for ITimePeriod2.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITimePeriod), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITimePeriod2), S_FALSE);
}

TEST(CoSegmentAttribute, TextsIntegersAndTheHeldPeriod) {
    ComPtr<ISegmentAttribute> attribute = Make<ISegmentAttribute>(CLSID_SegmentAttribute);
    const ado::OwnedBstr text(u"Stra\u00dfe");
    VARIANT in = Var(VT_BSTR);
    in.bstrVal = text.Get();
    ASSERT_EQ(attribute->put_ValueDirection2(in), S_OK);
    VARIANT out;
    ASSERT_EQ(attribute->get_ValueDirection2(&out), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"Stra\u00dfe");
    VariantClear(&out);
    // A lone high surrogate is not valid UTF-16. The whole text is read back as empty, including
    // the letter before it.
    const char16_t high[] = {u'a', 0xD800, 0};
    BSTR h = SysAllocString(high);
    in.bstrVal = h;
    ASSERT_EQ(attribute->put_ValueDirection2(in), S_OK);
    ASSERT_EQ(attribute->get_ValueDirection2(&out), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"");
    VariantClear(&out);
    SysFreeString(h);
    // By COM convention a null BSTR is an empty string, so it is accepted and still reads back as
    // VT_BSTR, not as VT_NULL.
    in.bstrVal = nullptr;
    ASSERT_EQ(attribute->put_ValueDirection2(in), S_OK);
    ASSERT_EQ(attribute->get_ValueDirection2(&out), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    VariantClear(&out);
    VARIANT i2 = Var(VT_I2);
    i2.iVal = -3;
    ASSERT_EQ(attribute->put_ValueDirection1(i2), S_OK);
    ASSERT_EQ(attribute->get_ValueDirection1(&out), S_OK);
    EXPECT_EQ(out.vt, VT_INT);
    // A 16-bit input is widened with its sign.
    EXPECT_EQ(out.intVal, -3);
    ASSERT_EQ(attribute->put_ValueDirection1(Var(VT_I4 | VT_BYREF)), E_INVALIDARG);

    ComPtr<ITimePeriod2> mine = Make<ITimePeriod2>(CLSID_TimePeriod);
    ASSERT_EQ(attribute->put_ValidityTime(mine.Get()), S_OK);
    ComPtr<ITimePeriod2> got;
    ASSERT_EQ(attribute->get_ValidityTime(got.ReleaseAndGetAddressOf()), S_OK);
    // The attribute holds the caller's own object and not a copy, so later changes to it are
    // shared.
    EXPECT_EQ(got.Get(), mine.Get());
    ASSERT_EQ(attribute->put_ValidityTime(nullptr), S_OK);
    ASSERT_EQ(attribute->get_ValidityTime(got.ReleaseAndGetAddressOf()), S_OK);
    // Putting null detaches that object; the next read supplies a different one instead of a null
    // pointer.
    EXPECT_NE(got.Get(), mine.Get());
    // 70000 does not fit 16 bits, so reading it back unchanged shows that the attribute object
    // does not narrow the code, as the lists do.
    attribute->put_Code(static_cast<ESegmentAttributeCode>(70000));
    ESegmentAttributeCode code{};
    attribute->get_Code(&code);
    EXPECT_EQ(code, 70000);
}

TEST_F(RoadEditorObjectsTest, ANameOutsideAsciiFindsItsSet) {
    ComPtr<IAttributeSet> set;
    const ado::OwnedBstr name(u"Stra\u00dfe");
    ASSERT_EQ(m_sets->CreateAttributeSet(name.Get(), name.Get(), set.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IAttributeSet> found;
    // The name has to survive the way into the database and the comparison in the query, both with
    // a letter outside ASCII.
    ASSERT_EQ(m_sets->GetAttributeSetByName(name.Get(), found.ReleaseAndGetAddressOf()), S_OK);
    BSTR text = nullptr;
    found->get_Description(&text);
    EXPECT_EQ(std::u16string(text), u"Stra\u00dfe");
    SysFreeString(text);
    ComPtr<IAttributeSet> fresh = Make<IAttributeSet>(CLSID_AttributeSet);
    fresh->get_Name(&text);
    // A name that was not set is an allocated empty string, so callers can use the pointer without
    // testing it.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);
}

} // namespace
