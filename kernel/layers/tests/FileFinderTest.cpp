// The file walk: files or folders of one folder by pattern, the extension length check, and
// whether a folder exists.

#include "kernel/layers/FileFinder.h"
#include "kernel/layers/tests/LayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using layers::FileFinder;

ExtBSTR SystemPath(const std::string& path) {
    ExtBSTR text(path.c_str());
    text.Replace(u"/", u"\\");
    return text;
}

std::vector<std::u16string> Walk(const ExtBSTR& pattern, layers::EFindKind kind) {
    FileFinder finder(pattern, kind);
    std::vector<std::u16string> out;
    ExtBSTR path;
    while (finder.Next(path)) {
        out.emplace_back(path.Get());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileFinderTest, PatternsAndTheExtensionLength) {
    layertest::TempFolder folder;
    for (const char* name : {"a.bin", "b.bina", "c.txt", "d.ezi", "e.ezix", "f.toolong"}) {
        folder.Write(name, "");
    }
    folder.Write("sub.ezi/c.txt", "");
    const ExtBSTR root = SystemPath(folder.Path(""));
    const std::u16string r(root.Get());
    using List = std::vector<std::u16string>;
    struct Case {
        const char16_t* pattern;
        layers::EFindKind kind;
        List found;
    };
    const std::vector<Case> cases = {
        {u"*.bin", layers::kFindFiles, {r + u"a.bin"}},
        {u"*.ezi", layers::kFindFiles, {r + u"d.ezi"}},
        {u"*.ezi", layers::kFindDirectories, {r + u"sub.ezi"}},
        // "*" or "?" in the extension, or one of more than four characters: no length check.
        {u"*.ez*", layers::kFindFiles, {r + u"d.ezi", r + u"e.ezix"}},
        {u"*.bi?", layers::kFindFiles, {r + u"a.bin"}},
        {u"*.toolong", layers::kFindFiles, {r + u"f.toolong"}},
        {u"*.none", layers::kFindFiles, {}},
        // No extension in the pattern: no length check either.
        {u"*",
         layers::kFindFiles,
         {r + u"a.bin", r + u"b.bina", r + u"c.txt", r + u"d.ezi", r + u"e.ezix",
          r + u"f.toolong"}},
        {u"sub*", layers::kFindDirectories, {r + u"sub.ezi"}},
        {u"*.bin", static_cast<layers::EFindKind>(2), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(root + ExtBSTR(c.pattern), c.kind), c.found)
            << ExtBSTR(c.pattern).ToNarrow() << " " << c.kind;
    }
}

TEST(FileFinderTest, FoldersAsFullPathsAndFolderExists) {
    layertest::TempFolder folder;
    folder.Write("ShMem_1_2/1.fmo", "");
    folder.Write("ShMem_3_4/x", "");
    folder.Write("ShMem_file", "");
    folder.Write("Other/x", "");
    const ExtBSTR root = SystemPath(folder.Path(""));
    const std::u16string r(root.Get());
    EXPECT_EQ(Walk(root + ExtBSTR(u"ShMem_*"), layers::kFindDirectories),
              (std::vector<std::u16string>{r + u"ShMem_1_2", r + u"ShMem_3_4"}));

    EXPECT_TRUE(layers::FolderExists(root));
    EXPECT_TRUE(layers::FolderExists(SystemPath(folder.Path("Other"))));
    EXPECT_TRUE(layers::FolderExists(ExtBSTR(folder.Path("Other/").c_str())));
    EXPECT_FALSE(layers::FolderExists(SystemPath(folder.Path("Missing"))));
    EXPECT_FALSE(layers::FolderExists(SystemPath(folder.Path("ShMem_file"))));
    EXPECT_FALSE(layers::FolderExists(ExtBSTR(u"")));
}

} // namespace
