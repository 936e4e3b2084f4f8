#include "common/module/ModuleGlobals.h"

#include "common/version/LibraryVersionRegistry.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fs/TextCodec.h"
#include "platform/registry/Registry.h"
#include "testing/ModuleStartup.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kVersionKey = u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000";

std::string Show(const ExtBSTR& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

// The system's form of a native folder: "/" turned into "\".
std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

ExtPath PathOf(const fs::path& path) {
    return ExtPath(platform::fs::Utf8ToUtf16(path.string()).c_str());
}

// A temporary folder with its own registry and common program files folder:
//   <tmp>/registry/            the registry files (CARTAVION_REGISTRY_DIR)
//   <tmp>/bin/host             the host program's file name (not created)
//   <tmp>/common/              CARTAVION_COMMON_PROGRAM_FILES
// and the version key HKEY_LOCAL_MACHINE\SOFTWARE\Nord&Vale\Cartavion\5.00.000, filled by
// each test through SetKeyDefault / SetVersionValue.
class ModuleGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        fs::create_directories(m_folder / "registry");
        fs::create_directories(m_folder / "common");
        ::setenv("CARTAVION_REGISTRY_DIR", (m_folder / "registry").c_str(), 1);
        ::setenv("CARTAVION_COMMON_PROGRAM_FILES", (m_folder / "common").c_str(), 1);
        ::unsetenv("CARTAVION_SCREEN_DPI");
    }

    void TearDown() override {
        ReleaseGlobalInterfaceTable();
        ::unsetenv("CARTAVION_REGISTRY_DIR");
        ::unsetenv("CARTAVION_COMMON_PROGRAM_FILES");
        ::unsetenv("CARTAVION_SCREEN_DPI");
    }

    static HKEY Create(HKEY parent, const char16_t* name) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }

    static void SetString(HKEY key, const char16_t* name, const std::u16string& value) {
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
    }

    void ClearRegistry() {
        fs::remove_all(m_folder / "registry");
        fs::create_directories(m_folder / "registry");
    }

    // The default value of the sub-key `name` of the version key.
    static void SetKeyDefault(const char16_t* name, const std::u16string& value) {
        HKEY version = Create(HKEY_LOCAL_MACHINE, kVersionKey);
        HKEY key = Create(version, name);
        SetString(key, nullptr, value);
        RegCloseKey(key);
        RegCloseKey(version);
    }

    // A value named `name` directly in the version key.
    static void SetVersionValue(const char16_t* name, const std::u16string& value) {
        HKEY version = Create(HKEY_LOCAL_MACHINE, kVersionKey);
        SetString(version, name, value);
        RegCloseKey(version);
    }

    // Runs the start-up for a module file in `moduleFolder` (created) under the temporary
    // folder.
    void StartIn(const std::string& moduleFolder) {
        fs::create_directories(m_folder / moduleFolder);
        modulestartup::StartFrom(PathOf(m_folder / "bin" / "host"),
                                 PathOf(m_folder / moduleFolder / "libkernel.so"));
    }

    std::string Native(const std::string& relative) const {
        return Backslashed((m_folder / relative).string());
    }

    ScratchFolder m_scratch{"module-globals"};
    fs::path m_folder;
};

TEST_F(ModuleGlobalsTest, ModuleFolderStaysOnlyBesideMarkerOrInCartaviFolder) {
    struct Case {
        const char* folder;
        bool marker;       // the marker file lies in the folder
        bool markerFolder; // a folder named like the marker file lies there
        const char* expected;
    };
    const Case cases[] = {
        {"plugins/lib", true, false, "plugins/lib/"},
        {"plugins/_cartavi", false, false, "plugins/_cartavi/"},
        {"plugins/_CARTAVI", false, false, "plugins/_CARTAVI/"},
        {"plugins/lib", false, false, "common/cartavi"},
        {"plugins/lib", false, true, "common/cartavi"},
        {"plugins/cartavi", false, false, "common/cartavi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.marker ? " with marker" : "") +
                     (c.markerFolder ? " with marker folder" : ""));
        fs::remove_all(m_folder / "plugins");
        fs::create_directories(m_folder / c.folder);
        if (c.marker) {
            std::ofstream(m_folder / c.folder / "QOR.Logistics.Cartavion.manifest") << "";
        }
        if (c.markerFolder) {
            fs::create_directories(m_folder / c.folder / "QOR.Logistics.Cartavion.manifest");
        }
        StartIn(c.folder);
        EXPECT_EQ(Show(ModuleGlobals::ModuleDirectory()), Native(c.expected));
        EXPECT_EQ(Show(ExtPath::GetModuleDirectory()), Native(c.expected));
    }
}

TEST_F(ModuleGlobalsTest, ProcessFolderKeepsItsSeparator) {
    StartIn("lib");
    EXPECT_EQ(Show(ModuleGlobals::ProcessDirectory()), Native("bin/"));
    EXPECT_EQ(Show(ExtPath::GetProcessDirectory()), Native("bin/"));
}

TEST_F(ModuleGlobalsTest, RootFolderFromRegistryKeyElseProcessFolder) {
    StartIn("lib");
    EXPECT_EQ(Show(ModuleGlobals::RootDirectory()), Native("bin"));

    // A value of that name in the version key itself is not the key's default value.
    SetVersionValue(u"RootDirectory", u"D:/Other");
    StartIn("lib");
    EXPECT_EQ(Show(ModuleGlobals::RootDirectory()), Native("bin"));

    SetKeyDefault(u"RootDirectory", u"D:/Maps/");
    StartIn("lib");
    EXPECT_EQ(Show(ModuleGlobals::RootDirectory()), "D:\\Maps");
    EXPECT_EQ(Show(ExtPath::GetRootDirectory()), "D:\\Maps");
}

TEST_F(ModuleGlobalsTest, Gdi16SwitchIsANonZeroLeadingNumber) {
    struct Case {
        std::optional<std::u16string> text; // nullopt: no key
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, false}, {u"2", true}, {u" 7x", true},
        {u"0", false},         {u"", false}, {u"abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? platform::fs::Utf16ToUtf8(*c.text) : "<missing>");
        ClearRegistry();
        if (c.text) {
            SetKeyDefault(u"GDI16", *c.text);
        }
        SetVersionValue(u"GDI16", u"1"); // never seen: not the key's default value
        StartIn("lib");
        EXPECT_TRUE(ModuleGlobals::IsNT());
        EXPECT_EQ(ModuleGlobals::UseGDI16(), c.expected);
    }
}

TEST_F(ModuleGlobalsTest, PopupMenuPropertyEntryIsOnUnlessTextDiffersFromOne) {
    struct Case {
        std::optional<std::u16string> text;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, true}, {u"", true},      {u"1", true},
        {u"0", false},        {u"true", false}, {u" 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? platform::fs::Utf16ToUtf8(*c.text) : "<missing>");
        ClearRegistry();
        if (c.text) {
            SetKeyDefault(u"UsePopupMenuPropertyEntry", *c.text);
        }
        StartIn("lib");
        EXPECT_EQ(ModuleGlobals::UsePopupMenuPropertyEntry(), c.expected);
    }
}

TEST_F(ModuleGlobalsTest, ScreenResolutionFromSettingElse96) {
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 96}, {"120", 120}, {"abc", 96}, {"-5", 96}, {"144dpi", 96}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text == nullptr ? "<unset>" : text);
        if (text == nullptr) {
            ::unsetenv("CARTAVION_SCREEN_DPI");
        } else {
            ::setenv("CARTAVION_SCREEN_DPI", text, 1);
        }
        StartIn("lib");
        EXPECT_EQ(ModuleGlobals::ScreenResolution(), expected);
    }
}

TEST_F(ModuleGlobalsTest, GlobalInterfaceTableLivesUntilReleased) {
    StartIn("lib");
    IGlobalInterfaceTable* table = ModuleGlobals::GlobalInterfaceTable();
    ASSERT_NE(table, nullptr);
    DWORD cookie = 0;
    EXPECT_EQ(table->RegisterInterfaceInGlobal(table, IID_IGlobalInterfaceTable, &cookie), S_OK);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);

    ReleaseGlobalInterfaceTable();
    EXPECT_EQ(ModuleGlobals::GlobalInterfaceTable(), nullptr);
    ReleaseGlobalInterfaceTable(); // nothing left to release

    com::FailGlobalInterfaceTableCreation(true);
    StartIn("lib");
    com::FailGlobalInterfaceTableCreation(false);
    EXPECT_EQ(ModuleGlobals::GlobalInterfaceTable(), nullptr);
}

TEST_F(ModuleGlobalsTest, LibraryVersionsRegisteredOnceAndDroppedAtRelease) {
    StartIn("lib");
    StartIn("lib");
    LibraryVersionRegistry* registry = LibraryVersionRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->Count(), 2);
    EXPECT_STREQ(registry->Name(0), "XmlLib");
    EXPECT_STREQ(registry->Name(1), "GeoLib");
    ReleaseGlobalInterfaceTable();
    EXPECT_EQ(LibraryVersionRegistry::Instance(), nullptr);
}

TEST_F(ModuleGlobalsTest, ExistingFileIgnoresFolders) {
    fs::create_directories(m_folder / "data" / "only-folder");
    std::ofstream(m_folder / "data" / "map.ini") << "[Map]\n";
    const ExtPath data = PathOf(m_folder / "data");
    const std::pair<const char16_t*, bool> cases[] = {
        {u"map.ini", true},      {u"MAP.INI", true},      {u"*", true},
        {u"only-folder", false}, {u"missing.ini", false}, {u"only*", false},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(platform::fs::Utf16ToUtf8(name));
        ExtPath path(data);
        path.Append(ExtPath(name));
        EXPECT_EQ(IsExistingFile(path), expected);
    }
    EXPECT_FALSE(IsExistingFile(ExtBSTR()));
    EXPECT_FALSE(IsExistingFile(ExtBSTR(u"")));
}

TEST(ModuleGlobals, PlatformVersionAndContextFlag) {
    EXPECT_STREQ(PlatformVersion(), "5.0.85.4");
    PlatformContext context;
    PlatformContext::Set(1);
    PlatformContext::Get(context);
    EXPECT_EQ(context.m_multiThreaded, 1);
    PlatformContext::Set(0);
    PlatformContext::Get(context);
    EXPECT_EQ(context.m_multiThreaded, 0);
}

} // namespace
