/*
 * Checks the font engine and the font handle against real Liberation files and generated fonts.
 * FontFolder builds a temporary directory file by file; its Path() goes to Initialize, which finds
 * usable files and installs a default face, after which RegisterFont maps a family, a slot and
 * style flags to a font index. The FontHandle tests skip the engine: they install a file into a
 * handle, select font and size, then fetch the face. The Liberation fonts must be present on the
 * machine.
 */
#include "kernel/rendering/engines/FreeType.h"
#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/FontHandle.h"
#include "kernel/rendering/raster/GlyphBlender.h"

#include "common/log/LogClient.h"
#include "testing/TempTree.h"
#include "testing/writers/FontCollectionWriter.h"
#include "testing/writers/Type1FontWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

// A file that cannot be opened yields an empty string, so LogCapture::Contains answers false while
// no log exists. Binary mode keeps font bytes unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A font folder holding copies of the named Liberation files and files of given contents.
class FontFolder {
public:
    // An empty second argument keeps the source name; another one lets a test give a font a
    // different extension. copy_file throws when the source is missing or the target already
    // exists, so a folder takes each name once.
    FontFolder& Copy(const std::string& name, const std::string& as = "") {
        std::filesystem::copy_file(kLiberation + name, m_tree / (as.empty() ? name : as));
        return *this;
    }
    FontFolder& Write(const std::string& name, const std::string& bytes) {
        m_tree.File(name, bytes);
        return *this;
    }
    // Ends with a slash and widens the path byte by byte, which is right only while the temporary
    // directory's path is plain ASCII.
    std::u16string Path() const {
        const std::string text = m_tree.Root() + "/";
        return std::u16string(text.begin(), text.end());
    }
    std::string operator/(const std::string& name) const { return m_tree / name; }

private:
    TempTree m_tree;
};

class LogCapture {
public:
    LogCapture() : m_path(m_tree / "log.txt") {
        const std::string descriptor = "0," + m_path + ",,,,";
        m_active = LogConfigureOutput(1, descriptor.c_str(), 0) != 0;
    }
    bool Active() const { return m_active; }
    bool Contains(const std::string& text) const {
        return ReadAll(m_path).find(text) != std::string::npos;
    }

private:
    // Must stay ahead of m_path: members are initialised in declaration order, and the path is
    // built from this tree.
    TempTree m_tree;
    std::string m_path;
    bool m_active = false;
};

// Sans in two styles and an italic Serif.
struct SansFolder : FontFolder {
    SansFolder() {
        Copy("LiberationSans-Regular.ttf")
            .Copy("LiberationSans-Bold.ttf")
            .Copy("LiberationSerif-Italic.ttf");
    }
};

TEST(FreeTypeEngine, NullFolderAndUnusableFolderAnswerNoFont) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    CFreeType engine(nullptr);
    // After this failure even a well-formed RegisterFont call is refused with fteBadArgument, not
    // fteNoFont: the engine must be initialised first.
    EXPECT_EQ(engine.Initialize(nullptr), fteNoFont);
    EXPECT_FALSE(engine.IsInitialized());
    int32_t index = -1;
    EXPECT_EQ(engine.RegisterFont("Liberation Sans", 0, &index, false, false), fteBadArgument);
    EXPECT_TRUE(log.Contains("CFreeType::Initialize called with font path (null)!"));
    EXPECT_TRUE(log.Contains("CFreeType::Initialize failed! SetFontPath (null) is failed!"));

    FontFolder broken;
    // One file holds text and the other no bytes, so both drop out of the file list and no default
    // face is left to install.
    broken.Write("a.ttf", "not a font").Write("b.ttf", "");
    CFreeType second(nullptr);
    const std::u16string path = broken.Path();
    EXPECT_EQ(second.Initialize(path.c_str()), fteNoFont);
    EXPECT_TRUE(second.FontFiles().empty());
    EXPECT_TRUE(log.Contains("CFreeType::SetFontPath returning false!"));
}

TEST(FreeTypeEngine, OnlyABoldFaceBecomesTheDefaultFlaggedBold) {
    FontFolder folder;
    folder.Copy("LiberationSans-Bold.ttf").Write("junk.ttf", "xx");
    CFreeType engine(nullptr);
    const std::u16string path = folder.Path();
    ASSERT_EQ(engine.Initialize(path.c_str()), 0);
    ASSERT_EQ(engine.NumFonts(), 1);
    EXPECT_EQ(engine.Font(0)->bold, 1);
    EXPECT_EQ(engine.Font(0)->italic, 0);
    EXPECT_EQ(engine.FontFiles().size(), 1u); // the junk file was dropped
    EXPECT_DOUBLE_EQ(engine.Gamma(), 1.3);
}

TEST(FreeTypeEngine, RegistrationFallsBackByFamilyThenByStyle) {
    SansFolder folder;
    CFreeType engine(nullptr);
    const std::u16string path = folder.Path();
    ASSERT_EQ(engine.Initialize(path.c_str()), 0);
    ASSERT_EQ(engine.NumFonts(), 1); // Regular, installed as default

    int32_t index = -1;
    // The exact file match installs the bold face.
    EXPECT_EQ(engine.RegisterFont("liberation sans", 0, &index, true, false), 0);
    // The family was given in lower case and still matched, so the comparison ignores case.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(engine.Font(1)->bold, 1);
    // No italic Sans file: the installed Regular face of the family, nothing installed.
    EXPECT_EQ(engine.RegisterFont("Liberation Sans", 1, &index, false, true), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(engine.NumFonts(), 2);
    // An unknown family takes the first registered font with the same flags.
    EXPECT_EQ(engine.RegisterFont("Nowhere Grotesk", 2, &index, true, false), 0);
    EXPECT_EQ(index, 1);
    // ... or the first file of the requested style, flagged as asked.
    EXPECT_EQ(engine.RegisterFont("Nowhere Grotesk", 3, &index, false, true), 0);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(engine.Font(2)->family, "Liberation Serif");
    EXPECT_EQ(engine.Font(2)->italic, 1);
    // No font with bold italic flags and no such file.
    EXPECT_EQ(engine.RegisterFont("Nowhere Grotesk", 4, &index, true, true), fteNoFont);
    // On failure the index is overwritten: it held 2 from the call before and now names the
    // default font at 0.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(engine.RegisterFont(nullptr, 4, &index, true, true), fteBadArgument);
    EXPECT_EQ(engine.RegisterFont("Liberation Sans", 4, nullptr, true, true), fteBadArgument);
}

TEST(FreeTypeEngine, CacheTableGrowsForLateSlots) {
    SansFolder folder;
    CFreeType engine(nullptr);
    const std::u16string path = folder.Path();
    ASSERT_EQ(engine.Initialize(path.c_str()), 0);
    // Rows 0 to 31 exist at first, so slot 32 is the first without one. The results fit growth in
    // steps of four: 32 becomes 36, and for slot 50 the table passes 40, 44 and 48 to stop at 52.
    EXPECT_EQ(engine.CacheRows(), 32);
    int32_t index = -1;
    ASSERT_EQ(engine.RegisterFont("Liberation Sans", 32, &index, false, false), 0);
    EXPECT_EQ(engine.CacheRows(), 36);
    // Liberation Sans has more than 2000 glyphs: the row takes the glyph count.
    EXPECT_EQ(engine.CacheRowLength(32), engine.Font(index)->glyphCount);
    // A slot far beyond the table grows it until the slot has a row.
    ASSERT_EQ(engine.RegisterFont("Liberation Sans", 50, &index, false, false), 0);
    EXPECT_EQ(engine.CacheRows(), 52);
}

TEST(FreeTypeEngine, GammaUnderlineShiftAndSizeTable) {
    SansFolder folder;
    CFreeType engine(nullptr);
    const std::u16string path = folder.Path();
    ASSERT_EQ(engine.Initialize(path.c_str()), 0);
    // Size and weight together choose the gamma: at 10.5 points bold gets 3.0 and regular 1.3,
    // while bold at 10.0 still gets 1.6.
    const struct {
        double points;
        bool bold;
        double gamma;
    } gammas[] = {{8.0, false, 1.1}, {10.0, true, 1.6}, {10.5, true, 3.0}, {10.5, false, 1.3}};
    for (const auto& c : gammas) {
        SCOPED_TRACE(c.points);
        engine.SetGammaForSize(c.points, c.bold);
        EXPECT_DOUBLE_EQ(engine.Gamma(), c.gamma);
        // SetGammaForSize also hands the value to the glyph blender, whose gamma is global and not
        // tied to this engine.
        EXPECT_DOUBLE_EQ(GetGlyphGamma(), c.gamma);
    }
    engine.SetGamma(7);
    EXPECT_DOUBLE_EQ(engine.Gamma(), 3.0);

    // Changing the scale drops the installed fonts, so the index has to come from a new
    // registration before SelectFont can use it.
    ASSERT_TRUE(engine.ResetStrings(1.3));
    int32_t index = -1;
    ASSERT_EQ(engine.RegisterFont("Liberation Sans", 0, &index, false, false), 0);
    engine.SelectFont(index, 0, false, false);
    engine.SetCharSize(12.0, 96, 0);
    EXPECT_EQ(engine.UnderlineShift(), 1);
    EXPECT_LT(engine.UnderlineOffset(), 0); // below the baseline
    engine.SetCharSize(12.5, 96, 0);
    EXPECT_EQ(engine.UnderlineShift(), 2);
    EXPECT_EQ(engine.SizeBitmap(), 3);
    // Sizes beyond the 100-entry table (large print scales) take its last entry.
    engine.SetCharSize(250.0, 96, 0);
    EXPECT_EQ(engine.SizeBitmap(), 6);
    // A negative size gives 0 instead of indexing before the start of the table.
    engine.SetCharSize(-3.0, 96, 0);
    EXPECT_EQ(engine.SizeBitmap(), 0);
}

TEST(FreeTypeEngine, ResetStringsKeepsFontsForTheSameScale) {
    SansFolder folder;
    CFreeType engine(nullptr);
    const std::u16string path = folder.Path();
    ASSERT_EQ(engine.Initialize(path.c_str()), 0);
    int32_t index = -1;
    ASSERT_EQ(engine.RegisterFont("Liberation Sans", 0, &index, true, false), 0);
    EXPECT_FALSE(engine.ResetStrings(1.0));
    EXPECT_EQ(engine.NumFonts(), 2);
    EXPECT_TRUE(engine.ResetStrings(2.0));
    EXPECT_EQ(engine.NumFonts(), 0);
    EXPECT_DOUBLE_EQ(engine.Scale(), 2.0);
    EXPECT_EQ(engine.CurrentFont(), -1);
    // Registering again installs from the files.
    EXPECT_EQ(engine.RegisterFont("Liberation Sans", 0, &index, false, false), 0);
    // The file list survived the reset, so Initialize is not needed again; the count of 1 shows
    // that no default face was put back beside the requested one.
    EXPECT_EQ(engine.NumFonts(), 1);
}

TEST(FontHandle, InstallTriesTheExtensionsInOrder) {
    FontFolder folder;
    // Both files hold TrueType data under other extensions. FreeType recognises a font by its
    // contents, so the names matter only to the search for a file.
    folder.Copy("LiberationSans-Regular.ttf", "plain.otf")
        .Copy("LiberationSerif-Bold.ttf", "other.pfa");
    FontHandlePtr handle = CreateFontHandle(FT_ENCODING_UNICODE);
    ASSERT_TRUE(handle);
    // No extension: ".ttf", ".ttc" fail, ".otf" opens.
    ASSERT_EQ(FTDemo_Install_Font(handle.get(), (folder / "plain").c_str()), 0);
    EXPECT_EQ(handle->fonts.back()->path, folder / "plain.otf");
    // Another extension is replaced.
    ASSERT_EQ(FTDemo_Install_Font(handle.get(), (folder / "other.fon").c_str()), 0);
    EXPECT_EQ(handle->fonts.back()->path, folder / "other.pfa");
    EXPECT_NE(FTDemo_Install_Font(handle.get(), (folder / "missing").c_str()), 0);
    EXPECT_EQ(handle->NumFonts(), 2);
}

TEST(FontHandle, CollectionInstallsEveryFace) {
    FontFolder folder;
    folder.Write("three.ttc",
                 FontCollectionOf(ReadAll(kLiberation + "LiberationMono-Regular.ttf"), 3));
    FontHandlePtr handle = CreateFontHandle(FT_ENCODING_UNICODE);
    ASSERT_TRUE(handle);
    ASSERT_EQ(FTDemo_Install_Font(handle.get(), (folder / "three.ttc").c_str()), 0);
    ASSERT_EQ(handle->NumFonts(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handle->fonts[static_cast<size_t>(i)]->faceIndex, i);
        EXPECT_EQ(handle->fonts[static_cast<size_t>(i)]->path, folder / "three.ttc");
        EXPECT_STREQ(handle->fonts[static_cast<size_t>(i)]->family, "Liberation Mono");
    }
}

TEST(FontHandle, Type1FacesGetTheirMetricsFileAttached) {
    FontFolder folder;
    // Only the first font has a metrics file with its base name. Kerning pairs of Type 1 fonts
    // live in such AFM files, so without the attachment both faces would report no kerning.
    folder.Write("kerned.pfb", Type1FontText("Kerned"))
        .Write("kerned.afm", Type1MetricsText("Kerned"))
        .Write("plain.pfa", Type1FontText("Plain"));
    FontHandlePtr handle = CreateFontHandle(FT_ENCODING_UNICODE);
    ASSERT_TRUE(handle);
    ASSERT_EQ(FTDemo_Install_Font(handle.get(), (folder / "kerned.pfb").c_str()), 0);
    ASSERT_EQ(FTDemo_Install_Font(handle.get(), (folder / "plain.pfa").c_str()), 0);
    ASSERT_EQ(handle->NumFonts(), 2);
    const bool kerning[] = {true, false};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        SetCurrentFont(handle.get(), handle->fonts[static_cast<size_t>(i)].get());
        SetCurrentCharSize(handle.get(), 10, 96);
        FT_Size size = nullptr;
        ASSERT_EQ(FTDemo_Get_Size(handle.get(), &size), 0);
        EXPECT_EQ(FT_HAS_KERNING(size->face), kerning[i]);
        EXPECT_NE(GlyphIndexOf(handle.get(), 'A'), 0u);
    }
}

TEST(FontHandle, SizesFlagsAndOutlineGlyphs) {
    FontHandlePtr handle = CreateFontHandle(FT_ENCODING_UNICODE);
    ASSERT_TRUE(handle);
    // Points become pixels as size * dpi / 72: 10 * 96 / 72 is 13.3 and gives 13, while 1000 *
    // 5000 / 72 is about 69444 and is held at 65535.
    SetCurrentCharSize(handle.get(), 10, 96);
    EXPECT_EQ(handle->charWidth, 13);
    SetCurrentCharSize(handle.get(), 1000, 5000);
    EXPECT_EQ(handle->charHeight, 65535);

    handle->autoHinting = 1;
    handle->subpixelMode = 0x40000;
    UpdateLoadFlags(handle.get());
    // The subpixel mode leaves no 0x40000 in the load flags; it shows in the rendered glyph's mode
    // further down. Turning antialiasing off adds 0x20000 to the same 0x220.
    EXPECT_EQ(handle->loadFlags, 0x220);
    handle->antiAliasing = 0;
    UpdateLoadFlags(handle.get());
    EXPECT_EQ(handle->loadFlags, 0x20220);
    handle->antiAliasing = 1;

    ASSERT_EQ(
        FTDemo_Install_Font(handle.get(), (kLiberation + "LiberationSans-Regular.ttf").c_str()), 0);
    SetCurrentFont(handle.get(), handle->fonts[0].get());
    SetCurrentCharSize(handle.get(), 10, 96);
    FT_Size size = nullptr;
    ASSERT_EQ(FTDemo_Get_Size(handle.get(), &size), 0);
    const FT_UInt glyph = GlyphIndexOf(handle.get(), 'H');
    ASSERT_NE(glyph, 0u);
    ASSERT_EQ(FT_Load_Glyph(size->face, glyph, handle->loadFlags), 0);
    FT_Glyph image = nullptr;
    ASSERT_EQ(FT_Get_Glyph(size->face->glyph, &image), 0);
    BlitBitmap source;
    int32_t left = 0, top = 0, ax = 0, ay = 0;
    FT_Glyph rendered = nullptr;
    ASSERT_EQ(GlyphToBlitSource(handle.get(), image, &source, &left, &top, &ax, &ay, &rendered), 0);
    EXPECT_EQ(source.mode, bmSubpixelVReverse);
    // Three coverage rows per pixel row; 'H' stands on the baseline.
    EXPECT_EQ(source.rows % 3, 0);
    // top counts pixel rows while rows counts coverage rows, hence the factor: a top of 10 needs
    // at least 30 rows.
    EXPECT_GE(source.rows, 3 * top);
    EXPECT_GT(ax, 0);
    // The rendered glyph is separate from the outline image, so each is released, and only after
    // the last read of source.
    FT_Done_Glyph(rendered);
    FT_Done_Glyph(image);
}

} // namespace
