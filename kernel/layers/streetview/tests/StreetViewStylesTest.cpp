// The road-attribute styles: the display table's interface, the routing-flag styles from
// "RoutingFlag.ini", and the sign bitmaps, which come from the kernel module's resources and
// never from a file in the host's working folder.

#include "common/draw/GdiBitmap.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using streetviewtest::AttributeLog;
using streetviewtest::MarkedSegments;
using streetviewtest::StreetViewFixture;

// Exercises the road-attribute style table in two ways: as a bare StreetSymbols object, and
// through the view's configuration interface with a sign module loaded. The bare tests build their
// own table, so nothing carries over between them. The fixture tests point GdiBitmap at the sign
// module before the view is attached. Signs get their bitmap index during paint preparation, so a
// test calls Prepare() before it looks one up. The index then leads into the bitmap collection of
// the facade's render configuration, where the picture's width tells which source it came from.
TEST(StreetSymbols, AnUnusedCodeReadsTheDefaultStyle) {
    StreetSymbols symbols;
    const SegmentAttributeStyle& style = symbols.Style(333);
    EXPECT_FALSE(style.enabled);
    EXPECT_EQ(style.colour, 0x0000FFU);
    EXPECT_DOUBLE_EQ(style.width, 2.0);
    EXPECT_TRUE(style.underStreet);
    EXPECT_EQ(style.bitmapIndex, -1);
    EXPECT_TRUE(style.screenBitmapFile.empty());
    // Toll and scenic styles are made with the view, off, at their flags' ranges.
    EXPECT_EQ(symbols.Find(esacHasTollLKW)->colour, 0x404040U);
    EXPECT_EQ(symbols.Find(esacIsScenicRoute5)->transparency, 180);
    EXPECT_FALSE(symbols.Find(esacIsScenicRoute5)->underStreet);
    EXPECT_DOUBLE_EQ(symbols.Find(esacIsScenicRoute1)->range, 3.0);
}

TEST(StreetSymbols, RoutingFlagFileSetsTheRoutingFlagStyles) {
    const ScratchFolder folder("streetview-flags");
    const std::string path = folder.File("RoutingFlag.ini");
    {
        // The stream has its own block so that it is closed, and the text fully written, before a
        // case reads the file.
        std::ofstream file(path);
        file << "[RoutingFlag.BlockedInWinter]\nMaximumScale=0\nFillColor=255\n"
                "[RoutingFlag.ResidentCar]\nMaximumScale=2.5\nWidthInPercent=80\n"
                "Description=Anwohner\n";
    }
    const struct {
        const char* name;
        std::string path;
        int32_t code;
        bool enabled;
        double range;
        uint32_t colour;
        double width;
        std::u16string description;
    } cases[] = {
        {"scale 0 disables", path, esacBlockedInWinter, false, 0.0, 255, 0.3, u"BIW"},
        {"values from the file", path, esacResidentialCar, true, 2.5, 0x00FF00, 0.8, u"Anwohner"},
        {"missing section", path, esacCombinedRoutingFlags, true, 0.5, 0x808080, 0.3, u""},
        {"missing file", folder.File("none.ini"), esacFreeForDelivery, true, 0.5, 0x00FFFF, 0.3,
         u"FFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case keeps values read from the file out of the missing-section and
        // missing-file cases.
        StreetSymbols symbols;
        symbols.ReadRoutingFlags(WideString(c.path.c_str()));
        const SegmentAttributeStyle* style = symbols.Find(c.code);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->enabled, c.enabled);
        EXPECT_DOUBLE_EQ(style->range, c.range);
        EXPECT_EQ(style->colour, c.colour);
        EXPECT_DOUBLE_EQ(style->width, c.width);
        EXPECT_EQ(style->description, c.description);
        EXPECT_FALSE(style->underStreet);
    }
}

TEST(StreetSymbols, AttributeRangeAndStyleNeedsFollowTheScale) {
    StreetSymbols symbols;
    // The routing flags start enabled with a range of 0.5, as the missing-file case above shows.
    // Left on, they would hide the 0.0 and 0.05 expected below.
    for (int code = StreetSymbols::kRoutingFlagFirst; code <= StreetSymbols::kRoutingFlagLast;
         ++code) {
        symbols.Style(code).enabled = false;
    }
    EXPECT_DOUBLE_EQ(symbols.LargestAttributeRange(), 0.0);
    EXPECT_FALSE(symbols.SignStylesNeeded(0.01));
    symbols.StoreFlags(sfCLOSURETOTAL);
    EXPECT_DOUBLE_EQ(symbols.LargestAttributeRange(), 0.05);
    EXPECT_TRUE(symbols.SignStylesNeeded(0.01));
    EXPECT_FALSE(symbols.SignStylesNeeded(0.05)); // below the range only
    symbols.ApplyFlags(sfCLOSURETOTAL | sfTOLLROUTE);
    symbols.StoreFlags(sfCLOSURETOTAL | sfTOLLROUTE);
    // The largest range of the enabled styles wins: toll's 3.0 over the closure's 0.05.
    EXPECT_DOUBLE_EQ(symbols.LargestAttributeRange(), 3.0);
    EXPECT_TRUE(symbols.LineStylesNeeded(2.0)); // toll lines have no sign file
    EXPECT_FALSE(symbols.LineStylesNeeded(3.0));
    // The two limits differ at exactly 3.0: LineStylesNeeded excludes the range itself,
    // TollVisible includes it.
    EXPECT_TRUE(symbols.TollVisible(3.0));
}

// The view with its road-attribute display set up against the sign module's resources.
class StreetViewSigns : public StreetViewFixture {
protected:
    // The order matters: the base creates the view, the sign module becomes the resource source,
    // and the attribute source is handed over before Attach() connects the map view. If an
    // assertion fails here, the test body is skipped but TearDown still runs.
    void SetUp() override {
        StreetViewFixture::SetUp();
        m_previousModule = GdiBitmap::ResourceModule();
        m_signs = LoadLibraryW(u"streetviewsigns.dll");
        ASSERT_NE(m_signs, nullptr);
        GdiBitmap::SetResourceModuleForTesting(m_signs);
        m_view->UseRoadAttributes(std::make_unique<MarkedSegments>(m_attributes));
        Attach();
        ASSERT_EQ(m_view->QueryInterface(IID_IStreetViewREConfig, m_table.PutVoid()), S_OK);
    }
    // The table interface is released before the base detaches the view. The previous module goes
    // back before FreeLibrary, so GdiBitmap is not left with the handle of an unloaded module.
    void TearDown() override {
        m_table = nullptr;
        StreetViewFixture::TearDown();
        GdiBitmap::SetResourceModuleForTesting(m_previousModule);
        if (m_signs != nullptr) {
            FreeLibrary(m_signs);
        }
    }
    // InitPaint is what triggers the sign registration. A failed assertion leaves only this
    // helper, and the calling test goes on.
    void Prepare() {
        ULONG priorities[16] = {};
        LONG count = 0;
        ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
    }
    // Reads the style's bitmap index and fetches that entry from the collection the renderer
    // facade lends to the view. The code must have a style, since the result of Find is used
    // unchecked. The file name is freed here, while the returned bitmap is not the caller's to
    // free.
    Bitmap24* SignOf(int32_t code) {
        LONG module = 0;
        BSTR file = nullptr;
        EXPECT_EQ(m_table->get_SegmentAttributeBitmap(static_cast<ESegmentAttributeCode>(code),
                                                      &file, &module),
                  S_OK);
        SysFreeString(file);
        const int32_t index = m_view->Symbols().Find(code)->bitmapIndex;
        return m_facade.configuration.GetBitmapCollection()->GetItem(index);
    }

    HMODULE m_previousModule = nullptr;
    HMODULE m_signs = nullptr;
    // MarkedSegments keeps a reference to this log, not a copy.
    AttributeLog m_attributes;
    ComPtr<IStreetViewREConfig> m_table;
};

TEST_F(StreetViewSigns, TheDisplaySetUpRegistersTheFixedAndTheStyleSigns) {
    EXPECT_EQ(m_view->FixedSigns().closed, -1); // nothing before the first paint preparation
    Prepare();
    const RoadAttributeBitmaps& fixed = m_view->FixedSigns();
    EXPECT_GE(fixed.closed, 0);
    // The sign resources all hold the same picture, so different indices show that signs are not
    // merged by their pixels.
    EXPECT_NE(fixed.arrowDirection1, fixed.closed);
    EXPECT_GE(fixed.empty, 0);
    // The enumerators are converted to int32_t because a braced list in a range-for needs a single
    // element type to go with 97.
    for (const int32_t code : {int32_t{esacIsBlockedForPKW}, int32_t{esacMaxWidthDir}, 97}) {
        EXPECT_GE(m_view->Symbols().Find(code)->bitmapIndex, 0) << code;
    }
    BSTR file = nullptr;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    LONG module = -1;
    ASSERT_EQ(m_table->get_SegmentAttributeBitmap(esacMaxAxleLoadDir, &file, &module), S_OK);
    EXPECT_EQ(std::u16string(file), u"../CLOSEDAXLEWEIGHT.bmp");
    EXPECT_EQ(module, 0);
    SysFreeString(file);
}

TEST_F(StreetViewSigns, ASignNameBecomesAnUpperCaseFileBesideTheKernelFolder) {
    Prepare();
    ExtBSTR name(u"closedheight");
    ASSERT_EQ(m_table->put_SegmentAttributeBitmap(esacMaxHeight, name.Get(), 0), S_OK);
    BSTR file = nullptr;
    LONG module = -1;
    ASSERT_EQ(m_table->get_SegmentAttributeBitmap(esacMaxHeight, &file, &module), S_OK);
    // The stored name is built from the given one: closedheight is put in upper case, then gets
    // ../ in front and .bmp behind.
    EXPECT_EQ(std::u16string(file), u"../CLOSEDHEIGHT.bmp");
    SysFreeString(file);
    Bitmap24* sign = SignOf(esacMaxHeight);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetWidth(), 4); // the resource's picture

    // An empty name removes the sign; the routing flags never carry one.
    ExtBSTR empty(u"");
    ASSERT_EQ(m_table->put_SegmentAttributeBitmap(esacMaxHeight, empty.Get(), 0), S_OK);
    EXPECT_EQ(m_view->Symbols().Find(esacMaxHeight)->bitmapIndex, -1);
    EXPECT_EQ(m_table->put_SegmentAttributeBitmap(esacBlockedInWinter, name.Get(), 0),
              E_INVALIDARG);
    EXPECT_EQ(m_table->get_SegmentAttributeBitmap(esacBlockedInWinter, &file, &module),
              E_INVALIDARG);
    // A sign that neither a file nor a resource holds.
    ExtBSTR unknown(u"nosuchsign");
    // The code is valid here, so the failure is E_FAIL for the bitmap, not the E_INVALIDARG of a
    // code that takes no sign.
    EXPECT_EQ(m_table->put_SegmentAttributeBitmap(esacMaxHeight, unknown.Get(), 0), E_FAIL);
}

TEST_F(StreetViewSigns, AFileInTheWorkingFolderDoesNotReplaceABuiltInSign) {
    const ScratchFolder folder("streetview-cwd");
    std::filesystem::create_directory(folder.File("work"));
    // The decoy lies one level above the working folder set below, exactly where
    // ../CLOSEDHEIGHT.bmp would lead if it were resolved from there. It is 2 pixels wide against
    // the resource's 4, so the width tells them apart.
    ASSERT_TRUE(fixtures::WriteBmpFile(folder.File("CLOSEDHEIGHT.bmp"), 2, 2,
                                       {0x000000, 0x000000, 0x000000, 0x000000}, 24));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.File("work"));
    Prepare();
    // The working folder belongs to the whole process, so it is restored before any assertion can
    // leave the test.
    std::filesystem::current_path(previous);
    Bitmap24* sign = SignOf(esacMaxHeight);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetWidth(), 4);
}

TEST_F(StreetViewSigns, LineStylesOfTheRoutingFlagsAreOpaqueAndOverTheStreet) {
    ASSERT_EQ(m_table->put_SegmentAttributeLine(esacBlockedInWinter, 0x112233, 90, 1, 0.4), S_OK);
    ULONG colour = 0;
    // The transparency and under values start non-zero, so the zeros expected for the routing flag
    // must come from the getter.
    BYTE transparency = 1;
    LONG under = 1;
    double width = 0;
    ASSERT_EQ(m_table->get_SegmentAttributeLine(esacBlockedInWinter, &colour, &transparency, &under,
                                                &width),
              S_OK);
    EXPECT_EQ(colour, 0x112233U);
    EXPECT_EQ(transparency, 0);
    EXPECT_EQ(under, 0);
    EXPECT_DOUBLE_EQ(width, 0.4);
    ASSERT_EQ(m_table->put_SegmentAttributeLine(esacMaxLength, 0x112233, 90, 1, 0.4), S_OK);
    ASSERT_EQ(
        m_table->get_SegmentAttributeLine(esacMaxLength, &colour, &transparency, &under, &width),
        S_OK);
    EXPECT_EQ(transparency, 90);
    // The flag went in as 1 and comes back as -1, the COM form of true, so callers should test for
    // non-zero and not compare with 1.
    EXPECT_EQ(under, -1);
}

} // namespace
