/*
 * These tests drive the model through its COM interface on real files in a scratch folder, with a
 * fake transform registered in place of the real one. A typical test writes a list, converts it,
 * then checks the result code and the log, and reads the database back through a table and a range
 * search or compares its bytes. The log grows as long as a model lives, so expected texts hold
 * everything that model has logged so far, and the test that loops over wrong lines makes a fresh
 * model for each case.
 */
#include "rasterviewer/model/RVModel.h"

#include "interfaces/map/TransformInterfaces.h"
#include "platform/base/WholeFile.h"
#include "platform/com/Bstr.h"
#include "rasterviewer/model/RasterListConversion.h"
#include "rasterviewer/storage/BlockStorageFile.h"
#include "rasterviewer/storage/RasterRangePredicate.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/GridTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace rasterviewer {
namespace {

// The tests take an empty result as the sign that a file was not left behind.
std::vector<uint8_t> FileBytes(const std::string& path) {
    const platform::base::WholeFile file = platform::base::ReadWholeFile(path);
    return {file.bytes.begin(), file.bytes.end()};
}

std::string Text(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

class RVModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CRVModel::Create(nullptr, IID_IRVModel, m_model.PutVoid()), S_OK);
    }
    std::string Path(const char* name) const { return m_folder.File(name); }
    void WriteList(const char* name, const std::string& text) const {
        ASSERT_TRUE(fixtures::WriteFileBytes(Path(name), {text.begin(), text.end()}));
    }
    // The list is named relative to the scratch folder, but the destination is a whole path, so
    // that a test can also pass an empty one.
    HRESULT Convert(const char* list, const std::string& destination,
                    ECoordFormat cf = cfMERCATOR) {
        ExtBSTR src(Path(list).c_str());
        ExtBSTR dest(destination.c_str());
        return m_model->CreateRasterViewDBFile(src.Get(), dest.Get(), cf);
    }
    std::string ErrorLog() {
        BSTR log = nullptr;
        EXPECT_EQ(m_model->GetErrorlog(&log), S_OK);
        std::string text = Text(ExtBSTR(log));
        SysFreeString(log);
        return text;
    }
    // The records of the database, in the order of a whole-extent walk of all categories.
    std::vector<RasterRecord> Records(const std::string& path) {
        GeoTable table;
        EXPECT_TRUE(table.Open(path, 0));
        // The rectangle reaches 2147483647 to every side and the categories run from 0 to 255, the
        // full range of a byte, so the search filters nothing out by category.
        RasterRangePredicate search({&table},
                                    {{-2147483647, 2147483647}, {2147483647, -2147483647}},
                                    geoquery::tokRECTANGLE, 0, 255, false, 1);
        search.Reset();
        std::vector<RasterRecord> records;
        RasterRecord record;
        while (search.FetchNext(record)) {
            records.push_back(record);
        }
        table.Close();
        return records;
    }

    // Members are destroyed in reverse order: the model is released first, then the transform
    // registration ends, and the folder goes last.
    ScratchFolder m_folder{"rvmodel"};
    // Mercator lists need this registration too. Their points are not converted, but the bounding
    // pass skips every corner when it has no transform.
    mapfakes::ClassRegistration m_transform{CLSID_Transform, &testing_fakes::GridTransform::Create};
    ComPtr<IRVModel> m_model;
};

TEST_F(RVModelTest, TheOneLineExampleGivesTheTypedDatabaseAndTheSettingsFile) {
    WriteList("list.txt", "a.bmp,100,200,300,50,7\n");
    ExtBSTR images(u"C:\\Images");
    ASSERT_EQ(m_model->put_RasterImagePath(images.Get()), S_OK);
    // Setting the same path again reports S_FALSE, meaning nothing changed.
    EXPECT_EQ(m_model->put_RasterImagePath(images.Get()), S_FALSE);
    ASSERT_EQ(Convert("list.txt", Path("Tiles")), S_OK);
    // The whole file is compared byte for byte, so a change to the stored layout shows up here
    // even if the table could still read it back.
    EXPECT_EQ(FileBytes(Path("Tiles.rvDB")), fixtures::OneRecordDatabaseBytes());
    // The working copy was renamed to the destination, so nothing may remain under its name.
    EXPECT_TRUE(FileBytes(Path("Tiles.rvDB.tmp")).empty());
    const platform::base::WholeFile ini = platform::base::ReadWholeFile(Path("Tiles.ini"));
    std::string settings = ini.bytes;
    // Carriage returns are dropped so that the comparison does not depend on the line ending used
    // for settings files.
    settings.erase(std::remove(settings.begin(), settings.end(), '\r'), settings.end());
    EXPECT_EQ(settings, "[Tiles]\n"
                        "VisibleName=Tiles\n"
                        "RasterImagePath=C:\\Images\n"
                        "MaxScale=100\n"
                        "MinScale=0\n"
                        "DrawPriority=1623753728\n"
                        "ColorTransparency=16777215\n"
                        "RasterImageRanges.NumRanges=14\n"
                        "RasterImageRanges.Ranges=300,150,75,37.5,18.75,9.6,4.8,2.4,1.2,0.6,0.3,"
                        "0.15,0.075\n"
                        "RasterImageRanges.NumZoomProperties=2\n"
                        "RasterImageRanges.ZoomProperty0=1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
                        "RasterImageRanges.ZoomProperty1=1,1,1,1,1,1,1,1,1,1,1,1,1,1\n");
    EXPECT_EQ(ErrorLog(), "");
}

// The list accepts a full 32-bit category, but a record holds one byte of it: 300 is 256 + 44 and
// comes back as 44, and -1 has all low bits set and comes back as 255.
TEST_F(RVModelTest, CategoriesKeepTheirLowEightBits) {
    WriteList("cats.txt", "a.bmp,0,10,10,0,300\nb.bmp,0,10,10,0,-1\n");
    ASSERT_EQ(Convert("cats.txt", Path("cats.rvDB")), S_OK);
    const std::vector<RasterRecord> records = Records(Path("cats.rvDB"));
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].GetCategory(), 44);
    EXPECT_EQ(records[1].GetCategory(), 255);
}

TEST_F(RVModelTest, TheDestinationGetsItsExtensionCaseSensitively) {
    WriteList("one.txt", "a.bmp,100,200,300,50,7\n");
    struct Case {
        const char* given;
        const char* database;
        const char* settings;
    };
    // The settings name is derived from the finished database name, by cutting at its last dot.
    // "Upper.RVDB" therefore first grows to "Upper.RVDB.rvDB" and then yields "Upper.RVDB.ini",
    // not "Upper.ini".
    for (const Case& c : {Case{"Tiles", "Tiles.rvDB", "Tiles.ini"},
                          Case{"Upper.RVDB", "Upper.RVDB.rvDB", "Upper.RVDB.ini"},
                          Case{"Same.rvDB", "Same.rvDB", "Same.ini"}}) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(Convert("one.txt", Path(c.given)), S_OK);
        EXPECT_FALSE(FileBytes(Path(c.database)).empty());
        EXPECT_FALSE(FileBytes(Path(c.settings)).empty());
    }
    // The folder has a dot as well. With an extension on the file the last dot is the file's own;
    // without one it is the folder's and must not be cut.
    EXPECT_EQ(SettingsPathOf("C:\\maps.d\\Tiles.rvDB"), "C:\\maps.d\\Tiles.ini");
    EXPECT_EQ(SettingsPathOf("C:\\maps.d\\Tiles"), "C:\\maps.d\\Tiles.ini");
}

TEST_F(RVModelTest, AWrongLineStopsTheConversionWithItsNumberAndText) {
    // One character more than the longest name the parser takes.
    const std::string name52(52, 'n');
    struct Case {
        const char* what;
        std::string list;
        std::string log;
    };
    // Each expected log is the numbered heading, then the line with its own line feed. The
    // semicolon hint starts with another line feed, which is why a blank line precedes it. An
    // empty last line has no comma, so it holds no fields and counts as wrong like the others.
    const std::vector<Case> cases = {
        {"semicolons", "a.bmp,1,9,9,1,1\nb.bmp;1;9;9;1;1\n",
         "wrong line 2\nb.bmp;1;9;9;1;1\n\nWrong separator: ;"},
        {"five fields", "a.bmp,1,9,9,1\n", "wrong line 1\na.bmp,1,9,9,1\n"},
        {"trailing empty line", "a.bmp,1,9,9,1,1\n\n", "wrong line 2\n\n"},
        {"leading comma", ",1,9,9,1,1\n", "wrong line 1\n,1,9,9,1,1\n"},
        {"blank before a comma", "a.bmp,1 ,9,9,1,1\n", "wrong line 1\na.bmp,1 ,9,9,1,1\n"},
        {"52-character name", name52 + ",1,9,9,1,1\n", "wrong line 1\n" + name52 + ",1,9,9,1,1\n"},
        {"number beyond 32 bits", "a.bmp,1,9,9999999999,1,1\n",
         "wrong line 1\na.bmp,1,9,9999999999,1,1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A model's log is never cleared, so a shared model would carry the messages of earlier
        // cases into the comparison. The new one replaces m_model because Convert and ErrorLog
        // work on that member.
        ComPtr<IRVModel> model;
        ASSERT_EQ(CRVModel::Create(nullptr, IID_IRVModel, model.PutVoid()), S_OK);
        m_model = model;
        WriteList("wrong.txt", c.list);
        // Every case converts to the same destination, so from the second on the conversion also
        // has to replace the database that the failed one before it left.
        EXPECT_EQ(Convert("wrong.txt", Path("wrong.rvDB")), E_FAIL);
        EXPECT_EQ(ErrorLog(), c.log);
        // Settings are written only at the very end, so a stopped conversion has none.
        EXPECT_TRUE(FileBytes(Path("wrong.ini")).empty());
    }
    // The last case fails on its first line, so the database it leaves can be opened but holds no
    // records.
    const std::vector<RasterRecord> before = Records(Path("wrong.rvDB"));
    EXPECT_TRUE(before.empty());
}

TEST_F(RVModelTest, ALineEndingAfterItsFifthFieldStillBoundsTheFailedDatabase) {
    struct Case {
        const char* line;
        int fields;
    };
    // A comma with no number after it adds no field, so "a.bmp,1,9,9,1," still counts five. A name
    // without any comma counts none, as the comma is what ends the name.
    for (const Case& c :
         {Case{"a.bmp,1,9,9,1,1\n", 6}, Case{"a.bmp,1,9,9,1\n", 5}, Case{"a.bmp,1,9,9,1,\n", 5},
          Case{"a.bmp,1,9,9\n", 4}, Case{"a.bmp,1 ,9,9,1,1\n", 2}, Case{"a.bmp\n", 0}}) {
        SCOPED_TRACE(c.line);
        RasterListLine line;
        EXPECT_EQ(ParseRasterListLine(c.line, line), c.fields);
    }
    // The bounding pass takes both lines; the second pass stops at the five-field line.
    WriteList("five.txt", "a.bmp,1,90,20,5,1\nb.bmp,-40,300,7,2\n");
    EXPECT_EQ(Convert("five.txt", Path("five.rvDB")), E_FAIL);
    GeoTable table;
    ASSERT_TRUE(table.Open(Path("five.rvDB"), 0));
    // Left is the least x of both lines, -40, and right the greatest, 20; top is the greatest y,
    // 300, and bottom the least, 2. The fixed rectangle would show here had the bounding pass
    // refused the second line.
    EXPECT_EQ(table.GetTotalRect(), (GeoRect{-40, 300, 20, 2}));
    table.Close();
    // The first line was inserted before the second stopped the conversion, and it is still there.
    EXPECT_EQ(Records(Path("five.rvDB")).size(), 1U);
}

TEST_F(RVModelTest, ExtraFieldsAndBlanksBeforeNumbersAreAccepted) {
    // Blanks are skipped only in front of numbers; those in the name are part of it. A plus sign
    // is allowed, and everything after the category is ignored, the carriage return included.
    WriteList("loose.txt", "  a b.bmp, 1, +9,9,-1,3,extra,fields\r\n");
    ASSERT_EQ(Convert("loose.txt", Path("loose")), S_OK);
    const std::vector<RasterRecord> records = Records(Path("loose.rvDB"));
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].GetName(), "  a b.bmp");
    EXPECT_EQ(records[0].GetRect(), (GeoRect{1, 9, 9, -1}));
}

TEST_F(RVModelTest, RefusedArgumentsLeaveTheLogAloneAndFailuresAppendInOrder) {
    WriteList("one.txt", "a.bmp,100,200,300,50,7\n");
    // A pixel format and an empty destination are refused before the conversion starts, so neither
    // leaves a message. A missing list is also E_INVALIDARG, but it is found while opening the
    // file and is logged.
    EXPECT_EQ(Convert("one.txt", Path("p.rvDB"), cfPIXEL), E_INVALIDARG);
    EXPECT_EQ(Convert("one.txt", ""), E_INVALIDARG);
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(m_model->GetErrorlog(nullptr), E_INVALIDARG);
    EXPECT_EQ(Convert("missing.txt", Path("m.rvDB")), E_INVALIDARG);
    WriteList("bad.txt", "x;1\n");
    EXPECT_EQ(Convert("bad.txt", Path("b.rvDB")), E_FAIL);
    // The "Wrong file" message ends without a line feed, so the next conversion's message follows
    // directly after the path.
    EXPECT_EQ(ErrorLog(),
              "Wrong file: " + Path("missing.txt") + "wrong line 1\nx;1\n\nWrong separator: ;");
}

// A line whose first corner lies below its second (top < bottom) gives the same tile as one
// that names the upper corner first: the view that shows any part of it finds it there.
TEST_F(RVModelTest, ALineWithTheLowerCornerFirstIsFoundWhereverTheViewMeetsIt) {
    // Both lines name the same tile, the first with its lower corner first. Both must be stored
    // with top 10 and bottom 0.
    WriteList("rev.txt", "a.bmp,0,0,10,10,1\nb.bmp,0,10,10,0,1\n");
    ASSERT_EQ(Convert("rev.txt", Path("rev")), S_OK) << ErrorLog();
    GeoTable table;
    ASSERT_TRUE(table.Open(Path("rev.rvDB"), 0));
    EXPECT_EQ(table.GetTotalRect(), (GeoRect{0, 10, 10, 0}));
    const struct {
        const char* view;
        GeoRect update;
    } views[] = {{"inside the tile", {2, 8, 8, 2}},
                 {"around the tile", {-5, 15, 15, -5}},
                 {"over its upper right part", {5, 20, 20, 5}}};
    // The three views lie within the tile, enclose it and overlap only its corner from 5 to 10, so
    // a tile stored upside down would have to pass three different overlaps.
    for (const auto& v : views) {
        RasterRangePredicate search(
            {&table}, {{v.update.left, v.update.top}, {v.update.right, v.update.bottom}},
            geoquery::tokRECTANGLE, 1, 1, false, 1);
        search.Reset();
        std::vector<std::string> names;
        RasterRecord record;
        while (search.FetchNext(record)) {
            names.push_back(record.GetName());
            EXPECT_EQ(record.GetRect(), (GeoRect{0, 10, 10, 0})) << record.GetName();
        }
        // The order in which the search delivers the two records is not under test, so the names
        // are sorted first.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "b.bmp"})) << v.view;
    }
    table.Close();
}

TEST_F(RVModelTest, AGridListLandsAtItsMercatorPoints) {
    WriteList("gk.txt", "g.png,3000200,5000400,3000600,5000100,2\n");
    ASSERT_EQ(Convert("gk.txt", Path("gk.rvDB"), cfGK), S_OK);
    // The recorded format shows that the transform was really called with the list's own format.
    EXPECT_EQ(testing_fakes::GridTransform::lastFormat, cfGK);
    const std::vector<RasterRecord> records = Records(Path("gk.rvDB"));
    ASSERT_EQ(records.size(), 1U);
    // Each expected value is half the offset from 3000000 or 5000000: 3000200 gives 100, 5000400
    // gives 200, 3000600 gives 300 and 5000100 gives 50.
    EXPECT_EQ(records[0].GetRect(), (GeoRect{100, 200, 300, 50}));
}

// A database held open by a reader cannot be replaced: the conversion says so and stops.
TEST_F(RVModelTest, ACreateThatFailsStopsTheConversion) {
    WriteList("one.txt", "a.bmp,100,200,300,50,7\n");
    ASSERT_EQ(Convert("one.txt", Path("held.rvDB")), S_OK);
    // The bytes are kept to show later that the refused conversion left the old database
    // unchanged.
    const std::vector<uint8_t> before = FileBytes(Path("held.rvDB"));
    BlockStorageFileWithBAT reader;
    reader.SetFileName(Path("held.rvDB"));
    ASSERT_TRUE(reader.Open(0));
    EXPECT_EQ(Convert("one.txt", Path("held.rvDB")), E_FAIL);
    EXPECT_EQ(ErrorLog(), "Create failed: " + Path("held.rvDB"));
    EXPECT_EQ(FileBytes(Path("held.rvDB")), before);
    // The reader must stay open until the comparison above is done, as it is what makes the create
    // fail.
    reader.Close();
    // An empty list has no wrong line, but it has no corner to bound a database either, and the
    // conversion fails.
    WriteList("none.txt", "");
    EXPECT_EQ(Convert("none.txt", Path("empty.rvDB")), E_FAIL);
}

// The working copy cannot be made (a folder stands in its place): the conversion fails and
// keeps no half-written database.
TEST_F(RVModelTest, AFailedCompactedCopyIsReportedNotHidden) {
    WriteList("one.txt", "a.bmp,100,200,300,50,7\n");
    // The folder takes exactly the name the conversion forms for its working copy, the destination
    // plus ".tmp". Creating the table still succeeds, so the failure comes from the copy step
    // alone.
    ASSERT_EQ(::mkdir(Path("dir.rvDB.tmp").c_str(), 0755), 0);
    EXPECT_EQ(Convert("one.txt", Path("dir.rvDB")), E_FAIL);
    EXPECT_EQ(ErrorLog(), "Copy failed: " + Path("dir.rvDB.tmp"));
    EXPECT_TRUE(FileBytes(Path("dir.ini")).empty());
}

} // namespace
} // namespace rasterviewer
