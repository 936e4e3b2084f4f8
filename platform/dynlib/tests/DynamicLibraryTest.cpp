#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextCodec.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using platform::dynlib::CandidateFiles;
using platform::dynlib::Library;

namespace {

std::string BinFolder() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName());
}

std::string NameOf(HMODULE module) {
    auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "TestLibraryName"));
    return name ? name() : std::string("<none>");
}

TEST(DynamicLibrary, ModuleNamesMapToSharedObjectFiles) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"gridmar.dll", "/opt/app/libgridmar.so", "/opt/app/gridmar.so"},
        {"tourvy13.DLL", "/opt/app/libtourvy13.so", "/opt/app/tourvy13.so"},
        {"bin\\jotlog.dll", "/opt/app/bin\\libjotlog.so", "/opt/app/bin\\jotlog.so"},
        {"..\\bin\\jotlog.dll", "/opt/app/..\\bin\\libjotlog.so", "/opt/app/..\\bin\\jotlog.so"},
        {"jotlib.netcore.dll", "/opt/app/libjotlib.netcore.so", "/opt/app/jotlib.netcore.so"},
        {"/srv/x/a.dll", "/srv/x/liba.so", "/srv/x/a.so"},
        {"\\srv\\x\\A.dll", "\\srv\\x\\libA.so", "\\srv\\x\\A.so"},
        {"bare", "/opt/app/libbare.so", "/opt/app/bare.so"},
        {"libz.so.1", "/opt/app/libz.so.1", ""},
        {"folder\\", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CandidateFiles(c.name, "/opt/app/", 0), c.first);
        EXPECT_EQ(CandidateFiles(c.name, "/opt/app", 1), c.second);
        EXPECT_EQ(CandidateFiles(c.name, "/opt/app", 2), "");
    }
}

TEST(DynamicLibrary, LoadsFromTheCallersFolderUnderBothFileNames) {
    const std::pair<const char16_t*, std::string> cases[] = {
        {u"dyntest.dll", "dyntest"},             // libdyntest.so
        {u"PlainModule.DLL", "plainmodule"},     // plainmodule.so, found case-insensitively
        {u"dynsub\\submodule.dll", "submodule"}, // bin/DynSub/libsubmodule.so
        {u"../bin/dyntest", "dyntest"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(expected);
        Library library(LoadLibraryW(name));
        ASSERT_TRUE(library.Loaded());
        EXPECT_EQ(NameOf(library.Handle()), expected);
        auto add = library.Proc<int (*)(int, int)>("TestLibraryAdd");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(2, 3), 5);
    }
    EXPECT_EQ(LoadLibraryW(u"missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(DynamicLibrary, LoadsFromAnAbsoluteFolderButNeverFromTheCurrentOne) {
    TempTree tree;
    std::filesystem::copy_file(BinFolder() + "libdyntest.so", tree / "libcopied.so");
    std::filesystem::copy_file(BinFolder() + "libdyntest.so", tree / "libcwdonly.so");

    std::string backslashed = tree.Root();
    for (char& c : backslashed) {
        c = c == '/' ? '\\' : c;
    }
    const std::u16string absolute = platform::fs::Utf8ToUtf16(backslashed + "\\COPIED.dll");
    Library copied(LoadLibraryW(absolute.c_str()));
    ASSERT_TRUE(copied.Loaded());
    char16_t file[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(copied.Handle(), file, MAX_PATH), 0u);
    EXPECT_EQ(platform::fs::Utf16ToUtf8(file),
              std::filesystem::canonical(tree / "libcopied.so").string());

    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    const HMODULE fromCurrent = LoadLibraryW(u"cwdonly.dll");
    const HMODULE fromDot = LoadLibraryA(".\\cwdonly.dll");
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(fromCurrent, nullptr);
    EXPECT_EQ(fromDot, nullptr);
}

TEST(DynamicLibrary, CountsReferencesAndRefusesStaleHandles) {
    HMODULE first = LoadLibraryW(u"dyntest.dll");
    HMODULE second = LoadLibraryA("dyntest.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_NE(GetProcAddress(first, "TestLibraryAdd"), nullptr) << "one reference is left";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(first, "TestLibraryAdd"), nullptr);
    int local = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "TestLibraryAdd"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "TestLibraryAdd"), nullptr);
}

TEST(DynamicLibrary, BindsByOrdinalThroughTheExportedTable) {
    Library library(LoadLibraryW(u"dyntest.dll"));
    ASSERT_TRUE(library.Loaded());
    auto seven = library.Proc<int (*)()>(3);
    auto twice =
        reinterpret_cast<int (*)(int)>(GetProcAddress(library.Handle(), MAKEINTRESOURCEA(6)));
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(seven(), 7);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(library.Proc<int (*)()>(5), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(library.Proc<int (*)()>("Seven"), nullptr) << "ordinal-only functions have no name";

    // A library without an ordinal table answers no ordinal.
    Library platform(LoadLibraryW(u"platform.dll"));
    ASSERT_TRUE(platform.Loaded());
    EXPECT_EQ(platform.Proc<int (*)()>(1), nullptr);
}

TEST(DynamicLibrary, ModuleFileNameFollowsTheBufferRules) {
    const std::u16string process = platform::fs::Utf8ToUtf16(platform::fs::ProcessFileName());
    char16_t buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), process.size());
    EXPECT_EQ(std::u16string(buffer), process);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), process.substr(0, 3));
}

} // namespace
