// The picture cache of the address monitor view's symbols, with loaders that record what they
// were asked for: files that exist on disk load, built-in names from a fixed list.

#include "addressmonitor/view/SymbolCache.h"
#include "platform/com/TextConvert.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/writers/RasterTileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using addressmonitor::SymbolCache;

// Both loaders leave the bitmap untouched and only report success, so these tests cover lookup,
// names and reuse but no picture contents. The lists files and resources show what the cache asked
// for, and in which order.
class SymbolCacheTest : public ::testing::Test {
protected:
    SymbolCacheTest()
        : m_cache(
              [this](GdiBitmap&, const std::u16string& path, const GdiCanvas*, COLORREF&) {
                  files.push_back(com::ToUtf8(path));
                  std::ifstream in(com::ToUtf8(path));
                  return in.good();
              },
              [this](GdiBitmap&, const std::u16string& name, const GdiCanvas*) {
                  resources.push_back(com::ToUtf8(name));
                  return builtIn.count(com::ToUtf8(name)) != 0;
              }) {}

    // The contents do not matter, because the fixture's file loader only checks that the file
    // opens.
    void WriteFile(const std::string& name) { std::ofstream(m_folder.Path() + "/" + name) << "BM"; }
    std::u16string In(const std::string& name) {
        return com::ToUtf16(m_folder.Path() + "/" + name);
    }

    ScratchFolder m_folder{"amsymbols"};
    // Compared with exact case, so a lookup succeeds only if the cache passes the name on in one
    // of these spellings.
    std::set<std::string> builtIn{"TANKEN", "QM", "Tanken"};
    std::vector<std::string> files;
    std::vector<std::string> resources;
    // Declared last, so that the lists its loaders write to through this are constructed before it
    // and destroyed after it.
    SymbolCache m_cache;
};

// A key loses outer blanks and a trailing separator, and is upper-cased with backslashes. A
// resource name is the last part of the path without its extension, in its own case.
TEST_F(SymbolCacheTest, KeysAndResourceNames) {
    EXPECT_EQ(SymbolCache::Key(u" C:/Symbols/Tanken.bmp "), u"C:\\SYMBOLS\\TANKEN.BMP");
    EXPECT_EQ(SymbolCache::Key(u"C:\\Symbols\\"), u"C:\\SYMBOLS");
    EXPECT_EQ(SymbolCache::ResourceName(u"C:\\Symbols\\Tanken.gif"), u"Tanken");
    EXPECT_EQ(SymbolCache::ResourceName(u"/srv/img/agip"), u"agip");
}

TEST_F(SymbolCacheTest, AMissingFileWithAnExtensionFallsBackToTheBuiltIn) {
    // Get takes the path by reference and may rewrite it, so each call is given a named variable
    // that can be checked afterwards.
    std::u16string path = In("Tanken.gif");
    ASSERT_NE(m_cache.Get(path, nullptr, 0xFF00FF), nullptr);
    EXPECT_EQ(path, In("Tanken.gif")); // nothing appended
    EXPECT_EQ(resources, std::vector<std::string>{"Tanken"});
    EXPECT_EQ(m_cache.Get(path, nullptr, 0xFF00FF)->transparent, 0xFF00FFu);
}

TEST_F(SymbolCacheTest, ANameWithoutExtensionThatExistsIsLoadedAsItIs) {
    WriteFile("shop");
    std::u16string path = In("shop");
    const auto* entry = m_cache.Get(path, nullptr, 0x00FF00);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(path, In("shop"));
    EXPECT_EQ(entry->transparent, 0x00FF00u); // files use the view's colour
    EXPECT_TRUE(resources.empty());

    // Neither this name nor its .bmp form exists on disk. The extended path is handed back to the
    // caller even though the picture itself comes from the built-in Tanken.
    std::u16string missing = In("Tanken");
    ASSERT_NE(m_cache.Get(missing, nullptr, 0x00FF00), nullptr);
    EXPECT_EQ(missing, In("Tanken.bmp"));
}

TEST_F(SymbolCacheTest, CaseAndSlashFormsShareOneEntryUntilCleared) {
    std::u16string a = In("Tanken.bmp");
    std::u16string b = In("TANKEN.BMP");
    std::u16string c = a;
    for (char16_t& ch : c) {
        if (ch == u'/') {
            ch = u'\\';
        }
    }
    const auto* first = m_cache.Get(a, nullptr, 0);
    ASSERT_NE(first, nullptr);
    // The first Get stored the entry; the other two spellings have the same key and return the
    // same pointer without asking a loader, which the count of one resource request confirms.
    EXPECT_EQ(m_cache.Get(b, nullptr, 0), first);
    EXPECT_EQ(m_cache.Get(c, nullptr, 0), first);
    EXPECT_EQ(m_cache.Size(), 1u);
    EXPECT_EQ(resources.size(), 1u);
    m_cache.Clear();
    EXPECT_EQ(m_cache.Size(), 0u);
    ASSERT_NE(m_cache.Get(a, nullptr, 0), nullptr);
    EXPECT_EQ(resources.size(), 2u); // loaded again after the paint
}

TEST_F(SymbolCacheTest, AFailedSymbolIsTriedAgainEachTime) {
    std::u16string path = In("Nothing.bmp");
    EXPECT_EQ(m_cache.Get(path, nullptr, 0), nullptr);
    EXPECT_EQ(m_cache.Get(path, nullptr, 0), nullptr);
    // A failure is not stored: each Get asked the file loader again, once per call because the
    // path already has an extension.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(m_cache.Size(), 0u);
}

// A name without a folder is looked for in the process's current folder: QM.bmp there wins
// over the built-in QM; without it the built-in is taken.
TEST_F(SymbolCacheTest, ANameWithoutFolderIsLookedUpInTheCurrentFolderFirst) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    std::u16string builtInQm = u"QM";
    // Only compared with null further down, since the Clear below empties the cache that the entry
    // came from.
    const auto* fallback = m_cache.Get(builtInQm, nullptr, 0x00FF00);
    WriteFile("QM.bmp");
    // Without this the second Get would be answered by the cached built-in and would not notice
    // the new file.
    m_cache.Clear();
    std::u16string fileQm = u"QM";
    const auto* entry = m_cache.Get(fileQm, nullptr, 0x00FF00);
    // The current folder belongs to the whole process. It is put back before the assertions,
    // because a failing ASSERT returns at once and would leave later tests in the scratch folder.
    std::filesystem::current_path(previous);
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fileQm, u"QM.bmp");
    EXPECT_EQ(files, (std::vector<std::string>{"QM.bmp", "QM.bmp"}));
    EXPECT_EQ(resources, std::vector<std::string>{"QM"}); // only before the file was there
    EXPECT_EQ(entry->transparent, 0x00FF00u);
}

} // namespace

namespace {

// The view's own file loader reads a real picture file through the converter; the entry has
// the file's size, and a file that is no picture is not loaded.
TEST(SymbolCacheFiles, APictureFileLoadsAtItsSize) {
    // Has to stay registered while the cache loads, so it is declared ahead of everything that
    // reads a picture.
    fixtures::FakeConverterRegistration converter;
    ScratchFolder folder{"amsymbolfiles"};
    const std::string path = folder.Path() + "/Kiosk.png";
    ASSERT_TRUE(
        fixtures::WriteTile(path, platform::image::ImageFormat::Png, 7, 5, 0x00FF00, 0x0000FF));
    // The file exists and can be opened, so the null entry expected below is due to its contents.
    std::ofstream(folder.Path() + "/Broken.bmp") << "not a picture";
    HDC screen = GetDC(nullptr);
    {
        // The inner block ends the lives of canvas and cache before the screen DC they work with
        // is released.
        GdiCanvas canvas(screen, screen, 0, 0, 100, 100, 1.0);
        // The built-in loader always fails, so an entry can only come from a file.
        SymbolCache cache(&SymbolCache::LoadPictureFile, [](GdiBitmap&, const std::u16string&,
                                                            const GdiCanvas*) { return false; });
        std::u16string name = com::ToUtf16(path);
        addressmonitor::SymbolEntry* entry = cache.Get(name, &canvas, 0xFF00FF);
        ASSERT_NE(entry, nullptr);
        // Width and height differ, so swapping them would be noticed.
        EXPECT_EQ(entry->width, 7);
        EXPECT_EQ(entry->height, 5);
        std::u16string broken = com::ToUtf16(folder.Path() + "/Broken.bmp");
        EXPECT_EQ(cache.Get(broken, &canvas, 0xFF00FF), nullptr);
    }
    ReleaseDC(nullptr, screen);
}

} // namespace
