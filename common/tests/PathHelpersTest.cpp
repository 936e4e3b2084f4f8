/*
 * Runs the path helpers over tables of cases and compares each result with a literal. Paths are
 * written as UTF-8; W turns them into WideString for the call and U8 turns the answer back, so a
 * failing comparison prints readable text. The first three tests work on text alone. The last two
 * use a TempTree with real folders, and their rows share one tree and run in order, so a folder
 * made by one row is there for the rows after it.
 */
#include "common/os/PathHelpers.h"
#include "platform/fs/TextCodec.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// FromUtf8 gets a plain C string without a length, so a case text must not hold a zero character:
// the path would end there.
WideString W(const std::string& utf8) {
    return WideString::FromUtf8(utf8.c_str());
}

std::string U8(const WideString& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.CStr(), text.Length()));
}

// Takes its argument by value and changes that copy. It builds the expected text of rows with
// toBackslash, where the separators of the whole path change, those of the tree's root included.
std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

TEST(PathHelpers, SlashEditing) {
    struct Case {
        std::string path, withSlash, forward;
    };
    // The slash is added when the last character is not already "/", so an empty path stays empty
    // and does not turn into the root "/".
    const Case cases[] = {
        {"", "", ""},
        {"maps", "maps/", "maps"},
        {"maps/", "maps/", "maps/"},
        {"maps\\", "maps\\/", "maps/"}, // a final "\" does not count
        {"C:\\a\\b", "C:\\a\\b/", "C:/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WideString path = W(c.path);
        EnsureTrailingSlash(path);
        EXPECT_EQ(U8(path), c.withSlash);
        // EnsureTrailingSlash has changed the path in place. Without the fresh copy "maps" would
        // enter the second half as "maps/" and not match its forward text.
        path = W(c.path);
        EXPECT_EQ(U8(ToForwardSlashes(path)), c.forward);
        // ToForwardSlashes hands back the result and also changes its argument; a caller may rely
        // on either, so both are compared.
        EXPECT_EQ(U8(path), c.forward);
    }
}

// Two forms count as absolute: a leading separator of either kind, and one character, a colon and
// a separator. "1:/" shows that the character need not be a letter, and "C:" that the separator is
// required.
TEST(PathHelpers, IsAbsolutePathTable) {
    struct Case {
        std::string path;
        bool absolute;
    };
    const Case cases[] = {
        {"C:\\x", true},
        {"C:/x", true},
        {"1:/", true},
        {"C:", false},
        {"x:", false},
        {"maps/a", false},
        {"", false},
        {"\\\\srv\\s", true},
        {"//srv", true},
        // A leading separator makes a Linux path absolute.
        {"/a", true},
        {"/srv/maps", true},
        {"\\a", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAbsolutePath(W(c.path)), c.absolute) << c.path;
    }
}

TEST(PathHelpers, MakeAbsolutePathTable) {
    struct Case {
        std::string path, base;
        bool toBackslash;
        bool ok;
        std::string result;
    };
    // For "a/b" on "C:\data" a separator is put between the two, then one kind is used throughout,
    // the base's part included: "C:/data/a/b" or, with toBackslash, "C:\data\a\b". A base that
    // ends in a separator gets no second one.
    const Case cases[] = {
        {"a/b", "C:\\data", false, true, "C:/data/a/b"},
        {"a/b", "C:\\data", true, true, "C:\\data\\a\\b"},
        {"a\\b", "/srv/maps/", false, true, "/srv/maps/a/b"},
        {"a/b", "/srv/maps", true, true, "\\srv\\maps\\a\\b"},
        {"", "/srv/maps", false, true, "/srv/maps/"},
        // An absolute path is kept, only its separators change.
        {"/a", "C:/d/", false, true, "/a"},
        {"\\opt\\x", "/srv", false, true, "/opt/x"},
        {"D:\\x", "/srv", false, true, "D:/x"},
        // A relative path needs an absolute base.
        {"a/b", "data", false, false, "unchanged"},
        {"a/b", "", false, false, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " on " + c.base);
        // The text set here must survive a refused call, so rows with ok false expect "unchanged"
        // again. In the other rows it shows that the result is replaced and not added to.
        WideString result(u"unchanged");
        EXPECT_EQ(MakeAbsolutePath(W(c.path), W(c.base), result, c.toBackslash), c.ok);
        EXPECT_EQ(U8(result), c.result);
    }
}

TEST(PathHelpers, CreateDirectoriesTable) {
    struct Case {
        std::string path; // below the tree; "" stands for an empty path
        bool ok;
        std::string mustExist;    // below the tree, "" for nothing
        std::string mustNotExist; // below the tree, "" for nothing
    };
    // The order of the rows matters: the second finds the folders that the first has made, and
    // must still answer true.
    const Case cases[] = {
        {"x/y/z", true, "x/y/z", ""},
        {"x/y/z", true, "x/y/z", ""}, // exists already
        {"new/", true, "new", ""},
        {"Existing/inner", true, "existing/inner", "Existing/inner/inner"},
        {"EXISTING/deeper/", true, "existing/deeper", ""}, // found whatever its case
        {"file.txt", false, "", ""},                       // a file of that name
        {"file.txt/y", false, "", "file.txt/y"},
        {"a//b", true, "a/b", ""},
    };
    TempTree tree;
    tree.Folder("existing");
    tree.File("file.txt", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateDirectories(W(tree / c.path)), c.ok);
        if (!c.mustExist.empty()) {
            // std::filesystem compares names exactly on Linux. Asking for "existing/inner" after
            // creating "Existing/inner" therefore shows that the new folder went into the one
            // already there.
            EXPECT_TRUE(std::filesystem::is_directory(tree / c.mustExist));
        }
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(std::filesystem::exists(tree / c.mustNotExist));
        }
    }
    // These calls stand outside the table because its loop puts the tree's path in front of each
    // row. Nothing is left to create in them, and that counts as success.
    EXPECT_TRUE(CreateDirectories(WideString())) << "an empty path";
    EXPECT_TRUE(CreateDirectories(WideString(u"//server"))) << "a server alone";
    EXPECT_TRUE(CreateDirectories(WideString(u"//server/"))) << "a server alone";
}

TEST(PathHelpers, BuildFilePathTable) {
    TempTree tree;
    tree.File("maps/a.lv1", "x");
    const std::string root = tree.Root();
    struct Case {
        std::string path, base, fileName;
        // With mustExist the file is looked up whatever its case: "MAPS" with "A.LV1" finds
        // maps/a.lv1, yet the paths handed back keep the case that was asked for.
        bool mustExist, toBackslash, createFolder;
        bool ok;
        std::string folder, fullPath;
    };
    // An empty file name means that the path's last part is the file: "maps/x.ini" gives the
    // folder "maps/" and the full path "maps/x.ini". A file name that holds a separator of either
    // kind is refused, as is a relative base.
    const Case cases[] = {
        {"maps", root, "a.lv1", false, false, false, true, root + "/maps/", root + "/maps/a.lv1"},
        {"maps", root, "a.lv1", true, false, false, true, root + "/maps/", root + "/maps/a.lv1"},
        {"MAPS", root, "A.LV1", true, false, false, true, root + "/MAPS/", root + "/MAPS/A.LV1"},
        {"maps", root, "b.lv1", true, false, false, false, root + "/maps/", root + "/maps/b.lv1"},
        {"maps\\sub", root, "c.ini", false, true, false, true, Backslashed(root + "/maps/sub/"),
         Backslashed(root + "/maps/sub/c.ini")},
        {"new/deep", root, "f.ini", false, false, true, true, root + "/new/deep/",
         root + "/new/deep/f.ini"},
        {"maps/x.ini", root, "", false, false, false, true, root + "/maps/", root + "/maps/x.ini"},
        {"maps", "relative", "a.lv1", false, false, false, false, "", ""},
        {"maps", root, "sub/f.ini", false, false, false, false, "", ""},
        {"maps", root, "sub\\f.ini", false, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " + " + c.fileName);
        WideString folder, fullPath;
        EXPECT_EQ(BuildFilePath(W(c.path), W(c.base), W(c.fileName), folder, fullPath, c.mustExist,
                                c.toBackslash, c.createFolder),
                  c.ok);
        // The two paths are compared for successful rows alone, so the texts given in a refused
        // row are not looked at.
        if (c.ok) {
            EXPECT_EQ(U8(folder), c.folder);
            EXPECT_EQ(U8(fullPath), c.fullPath);
        }
    }
    // The disk is checked after the loop: "new/deep" had createFolder set. "maps/sub" had not, and
    // its row still succeeds, since without mustExist a path may name a folder that is not there.
    EXPECT_TRUE(std::filesystem::is_directory(tree / "new/deep"));
    EXPECT_FALSE(std::filesystem::exists(tree / "maps/sub")) << "created without the flag";
}

} // namespace
