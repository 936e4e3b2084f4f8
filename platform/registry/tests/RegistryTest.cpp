/*
 * Runs the registry calls against real files in a scratch folder and checks their return codes,
 * the data they hand back and the text they leave on disk. The fixture points
 * CARTAVION_REGISTRY_DIR at that folder before each test body; its helpers create or open keys and
 * note the handles, which are closed after the body. The tests of the file text build or parse a
 * tree directly, without handles. One test forks to let two processes write the same key, and one
 * without the fixture covers the folder used when the variable is unset.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"

#include "platform/base/Utf.h"
#include "platform/fs/NativePath.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets its own registry folder; open handles are closed at the end.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable has to be set before the test's first registry call, because FileText and
        // the file checks look in this same folder.
        m_folder = m_scratch.Path();
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    // Every close is expected to succeed, even for a handle whose key the test has deleted. A test
    // must therefore not close a handle that is in m_open.
    void TearDown() override {
        for (HKEY key : m_open) {
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        }
        ::unsetenv("CARTAVION_REGISTRY_DIR");
    }

    HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        // GoogleTest's ASSERT macros need a function that returns void, so a failure is only
        // recorded here and the test runs on with whatever key holds.
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr,
                                  &key, &disposition),
                  ERROR_SUCCESS);
        m_open.push_back(key);
        return key;
    }
    LONG Open(HKEY root, const char16_t* path, HKEY& key, REGSAM sam = KEY_READ) {
        const LONG rc = RegOpenKeyExW(root, path, 0, sam, &key);
        // The code is returned unchecked, so a test can expect a failure; only a handle that was
        // really opened is noted for closing.
        if (rc == ERROR_SUCCESS) {
            m_open.push_back(key);
        }
        return rc;
    }
    static LONG SetString(HKEY key, const char16_t* name, const std::u16string& text,
                          DWORD type = REG_SZ) {
        // The size is in bytes and counts the terminating null: "abc" is stored as (3 + 1) * 2 = 8
        // bytes.
        return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * 2));
    }
    // Any failure gives "<missing>", so an absent value and a handle without the query right look
    // alike to the caller. The text ends at the first null, and a value above 512 bytes does not
    // fit the buffer.
    static std::u16string GetString(HKEY key, const char16_t* name) {
        char16_t buffer[256] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS) {
            return u"<missing>";
        }
        return std::u16string(buffer);
    }
    // Reads the raw bytes, so that a comparison covers line ends too. A file that cannot be opened
    // gives an empty string.
    std::string FileText(const char* root) const {
        std::ifstream in(m_folder + "/" + root + ".reg", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchFolder m_scratch{"registrytest"};
    std::string m_folder;
    // Handles that TearDown still has to close.
    std::vector<HKEY> m_open;
};

TEST_F(RegistryTest, EveryPredefinedRootHoldsItsOwnTree) {
    const HKEY roots[] = {HKEY_CLASSES_ROOT,   HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,   HKEY_USERS,
                          HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,     HKEY_PERFORMANCE_DATA};
    int index = 0;
    for (HKEY root : roots) {
        // The seven roots get the letters A to G. All are written before any is read, so if two
        // roots shared a tree, the earlier one would show the later one's letter.
        const std::u16string text(1, static_cast<char16_t>(u'A' + index++));
        HKEY key = Create(root, u"Shared\\Key");
        ASSERT_EQ(SetString(key, nullptr, text), ERROR_SUCCESS);
    }
    index = 0;
    for (HKEY root : roots) {
        HKEY key = nullptr;
        ASSERT_EQ(Open(root, u"Shared\\Key", key), ERROR_SUCCESS);
        // The value was set with a null name and is read with an empty one; both mean the key's
        // default value.
        EXPECT_EQ(GetString(key, u""), std::u16string(1, static_cast<char16_t>(u'A' + index++)));
    }
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/HKEY_DYN_DATA.reg"));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCaseAndKeepTheirSpelling) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000");
    ASSERT_EQ(SetString(key, u"RootDirectory", u"/maps"), ERROR_SUCCESS);
    HKEY again = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\NORD&VALE\\cartavion\\5.00.000", again),
              ERROR_SUCCESS);
    EXPECT_EQ(GetString(again, u"ROOTDIRECTORY"), u"/maps");
    // A set under another spelling must replace the value and keep the first spelling, which the
    // enumeration below shows.
    ASSERT_EQ(SetString(key, u"rootdirectory", u"/other"), ERROR_SUCCESS);
    HKEY software = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software", software), ERROR_SUCCESS);
    char16_t name[64];
    // The length goes in as the buffer's room in characters and comes out as the name's length
    // without its null, so it is set again before the next call.
    DWORD length = 64;
    ASSERT_EQ(RegEnumKeyExW(software, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"Nord&Vale");
    length = 64;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"RootDirectory");
    EXPECT_EQ(GetString(key, u"RootDirectory"), u"/other");
}

TEST_F(RegistryTest, ValuesOfEachTypeComeBackAsWritten) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Types");
    const DWORD number = 0x12345678;
    const BYTE binary[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(SetString(key, u"Text", u"abc"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Expand", u"%HOME%\\maps", REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Binary", 0, REG_BINARY, binary, 4), ERROR_SUCCESS);
    // No data with size 0 is a valid value: it is stored and later read back with size 0, not
    // reported as missing.
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // The bytes are as they lie in memory on a little-endian machine: 0x12345678 begins with 0x78,
    // and each character of "abc" is followed by a zero byte.
    const Case cases[] = {
        {u"Text", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {u"Expand", REG_EXPAND_SZ, {}}, // checked as text below
        {u"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {u"Binary", REG_BINARY, {0, 1, 2, 0xFF}},
        {u"Empty", REG_BINARY, {}},
    };
    for (const Case& c : cases) {
        DWORD type = 0;
        BYTE data[64];
        // The query overwrites size with the value's length, so each pass starts again from the
        // whole buffer.
        DWORD size = sizeof data;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        if (c.type != REG_EXPAND_SZ) {
            EXPECT_EQ(std::vector<BYTE>(data, data + size), c.bytes);
        }
    }
    EXPECT_EQ(GetString(key, u"Expand"), u"%HOME%\\maps"); // no expansion
}

TEST_F(RegistryTest, BufferTooSmallReportsTheSizeNeeded) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Sizes");
    ASSERT_EQ(SetString(key, nullptr, u"0123456789"), ERROR_SUCCESS);
    DWORD size = 0;
    // Without a buffer the call succeeds and reports only the size: ten characters and the null
    // make 11 * 2 = 22 bytes.
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);
    BYTE small[10];
    // The call before left 22 in size; it must state the real room of 10 bytes for the buffer to
    // count as too small.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 22u);
    // A buffer whose size is not given is refused outright.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, small, nullptr),
              ERROR_INVALID_PARAMETER);
    char16_t name[3];
    DWORD length = 3;
    // An empty path gives a handle to the root itself, through which its direct sub-keys are
    // listed.
    HKEY parent = Create(HKEY_CURRENT_USER, u"");
    Create(HKEY_CURRENT_USER, u"LongName");
    // Neither "LongName" nor "Sizes" fits into three characters, so the result does not depend on
    // which of them comes first.
    EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // The root has two sub-keys, so index 5 lies past the end, and that is reported rather than
    // the short buffer.
    EXPECT_EQ(RegEnumKeyExW(parent, 5, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, MissingKeysValuesAndBadHandles) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"No\\Such\\Key", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    HKEY real = Create(HKEY_LOCAL_MACHINE, u"Real");
    EXPECT_EQ(GetString(real, u"Absent"), u"<missing>");
    EXPECT_EQ(RegDeleteValueW(real, u"Absent"), ERROR_FILE_NOT_FOUND);
    // This value was never handed out by a registry call; closing it and writing through it must
    // both fail cleanly.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x7777})), ERROR_INVALID_HANDLE);
    EXPECT_EQ(
        RegSetValueExW(reinterpret_cast<HKEY>(uintptr_t{0x7777}), nullptr, 0, REG_SZ, nullptr, 0),
        ERROR_INVALID_HANDLE);
    // The path holds two backslashes in a row, thus an empty key name between them, which the file
    // form could not hold either.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // One character more than the 255 that Windows allows in a key name.
    const std::u16string tooLong(256, u'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, HandlesKeepTheirAccessRights) {
    Create(HKEY_LOCAL_MACHINE, u"Guarded");
    HKEY reader = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Guarded", reader, KEY_READ), ERROR_SUCCESS);
    // The rights belong to the handle, not to the key: this one may read, so setting, deleting and
    // creating through it are all refused.
    EXPECT_EQ(SetString(reader, u"x", u"y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExW(reader, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr),
              ERROR_ACCESS_DENIED);
    HKEY writer = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Guarded", writer, KEY_SET_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(SetString(writer, u"x", u"y"), ERROR_SUCCESS);
    // The value exists, as the next check shows through the other handle; "<missing>" here stands
    // for the refused query.
    EXPECT_EQ(GetString(writer, u"x"), u"<missing>"); // no query right
    EXPECT_EQ(GetString(reader, u"x"), u"y");
}

TEST_F(RegistryTest, DeletingKeys) {
    // Despite its name, the variable holds a handle to Child, the last key of the path; Parent is
    // made on the way.
    HKEY parent = Create(HKEY_CLASSES_ROOT, u"Parent\\Child");
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent"), ERROR_ACCESS_DENIED); // has a child
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"parent\\child"), ERROR_SUCCESS);
    // The handle outlives its key, but a write through it reports the deletion and must not bring
    // the key back.
    EXPECT_EQ(SetString(parent, u"v", u"w"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED); // a root
    // The same call was refused above and succeeds now that the child is gone.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"Parent", key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, FileHoldsTheTreeInItsTextForm) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\A b");
    const DWORD number = 1;
    // The number 1 is stored little-endian, hence 01000000 in the file.
    RegSetValueExW(key, u"GDI16", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    SetString(key, nullptr, u"x");
    // The name holds three characters that need an escape: "%" becomes %25, "@" becomes %40 and
    // "\" becomes %5c. With no data, the line ends in "-".
    RegSetValueExW(key, u"50%@\\", 0, REG_NONE, nullptr, 0);
    // Parents come before their children, and the root's line has an empty path after the blank.
    // The values stand in the order they were set, not sorted.
    EXPECT_EQ(FileText("HKEY_LOCAL_MACHINE"), "cartavion-registry 1\n"
                                              "key \n"
                                              "key SOFTWARE\n"
                                              "key SOFTWARE\\A%20b\n"
                                              "value GDI16 4 01000000\n"
                                              "value @ 1 78000000\n"
                                              "value 50%25%40%5c 0 -\n");
    // No temporary file stays behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        files += entry.path().extension() == ".reg" ? 1 : 0;
        // Catches a name that goes on after the extension, such as one ending in ".reg.tmp".
        EXPECT_EQ(entry.path().string().find(".reg."), std::string::npos);
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeenAndNoneIsLost) {
    // Made before the fork, so both processes go on with a handle to the same key.
    HKEY key = Create(HKEY_CURRENT_USER, u"Shared");
    constexpr int kEach = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The prefix keeps the names apart: the child writes c00 to c39 and the parent p00 to p39, so
    // no set replaces another's value.
    const char16_t prefix = child == 0 ? u'c' : u'p';
    bool ok = true;
    for (int i = 0; i < kEach; ++i) {
        const std::u16string name = std::u16string(1, prefix) +
                                    static_cast<char16_t>(u'0' + i / 10) +
                                    static_cast<char16_t>(u'0' + i % 10);
        // The call stands before "&& ok", so that the remaining values are still written after a
        // failure.
        ok = SetString(key, name.c_str(), u"v") == ERROR_SUCCESS && ok;
    }
    // The child leaves by _exit, which runs no destructors and no further test code; the fixture
    // and its folder remain the parent's to clean up.
    if (child == 0) {
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Counting starts only once the child has ended, when all its writes are done.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    DWORD count = 0;
    char16_t name[16];
    for (;; ++count) {
        DWORD length = 16;
        if (RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
    }
    // If either process had written back a tree it read before the other's change, values would be
    // lost and the count would fall below 80.
    EXPECT_EQ(count, 2u * kEach);
}

// Keys nest as deep as the file form holds and no deeper: a deeper key is refused when it is
// made, so the root's file stays one that the next process reads.
TEST_F(RegistryTest, KeysNestNoDeeperThanTheFileHolds) {
    // Joins depth names "k" by backslashes, so pathOf(3) is k\k\k.
    auto pathOf = [](size_t depth) {
        std::u16string path = u"k";
        for (size_t i = 1; i < depth; ++i) {
            path += u"\\k";
        }
        return path;
    };
    HKEY deepest = Create(HKEY_CURRENT_USER, pathOf(registry::kMaxKeyDepth).c_str());
    ASSERT_EQ(SetString(deepest, u"v", u"kept"), ERROR_SUCCESS);
    struct Case {
        const char* name;
        HKEY parent;
        std::u16string path;
    };
    // The depth counts from the root, however the key is reached: the first two cases ask for
    // depth 513, the last for 513 on the way to 514.
    const Case cases[] = {
        {"from the root in one call", HKEY_CURRENT_USER, pathOf(registry::kMaxKeyDepth + 1)},
        {"below the deepest key", deepest, u"one"},
        {"several below an existing key", deepest, u"one\\two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(c.parent, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(key, nullptr);
        // Should a key be made against the expectation, its handle is still closed by TearDown.
        if (key != nullptr) {
            m_open.push_back(key);
        }
    }
    // Read after the refused calls, the file must still parse with its deepest key at the limit.
    registry::RegKey parsed;
    EXPECT_TRUE(registry::ParseRegistryText(FileText("HKEY_CURRENT_USER"), parsed));
    EXPECT_EQ(GetString(deepest, u"v"), u"kept");
}

TEST_F(RegistryTest, DamagedFileIsReportedAndLeftAlone) {
    // Only the last line is bad, as "g" is no hexadecimal digit. The key Good stands before it,
    // yet it must not be served from a damaged file.
    const std::string damaged = "cartavion-registry 1\nkey Good\nvalue x 1 0g\n";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // first registry call.
    std::ofstream(m_folder + "/HKEY_LOCAL_MACHINE.reg") << damaged;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good", 0, KEY_READ, &key),
              ERROR_REGISTRY_CORRUPT);
    // Creating would have to write the file; it must fail instead of replacing the damaged text
    // with a new tree.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(FileText("HKEY_LOCAL_MACHINE"), damaged);
    // The other roots are unaffected.
    Create(HKEY_CURRENT_USER, u"Fine");
}

TEST(RegistryLocation, DefaultsToTheUserConfigurationFolder) {
    const ScratchFolder scratch("xdg");
    const std::string& xdg = scratch.Path();
    ::unsetenv("CARTAVION_REGISTRY_DIR");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the setenv below may invalidate the pointer from getenv. Afterwards
    // old only tells whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Here", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // There is no fixture here to close the handle.
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(xdg + "/cartavion/registry/HKEY_CURRENT_USER.reg"));
    // An unset variable is unset again rather than left as an empty one.
    if (old != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(RegistryText, RoundTripsNamesOfEveryKind) {
    registry::RegKey root;
    auto sub = std::make_unique<registry::RegKey>();
    sub->name = u"K\u00e9y \U0001F600\xD800"; // accent, astral character, lone surrogate
    // An empty name is the default value, written as a bare "@"; the next value is really called
    // "@" and must be escaped to stay distinct from it.
    sub->values.push_back({u"", 1, {1, 2}});
    sub->values.push_back({u"@", 3, {}});
    // std::move only casts here; the pointer is taken inside emplace, after FoldName has read the
    // name, so the order of the arguments does not matter.
    root.subkeys.emplace(registry::FoldName(sub->name), std::move(sub));
    const std::string text = registry::WriteRegistryText(root);
    registry::RegKey parsed;
    ASSERT_TRUE(registry::ParseRegistryText(text, parsed));
    EXPECT_EQ(registry::WriteRegistryText(parsed), text);
    // Asked with a capital accented letter, so the parser must have stored the key under its
    // folded name.
    const registry::RegKey* key = parsed.Find(u"K\u00c9Y \U0001F600\xD800");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), 2u);
    EXPECT_EQ(key->values[1].name, u"@");
}

TEST(RegistryText, RejectsDamagedTexts) {
    // From the third text on, the header is valid, so it is the defect in the later lines that
    // causes the refusal.
    const char* texts[] = {
        "",
        "cartavion-registry 2\n",
        "cartavion-registry 1\nvalue x 1 00\n",       // value before any key
        "cartavion-registry 1\nkey a\nvalue x 1 0\n", // odd hex
        "cartavion-registry 1\nkey a\\\\b\n",         // empty key name
        "cartavion-registry 1\nkey a%2\n",            // cut escape
        "cartavion-registry 1\nkey a%C3\n",           // cut UTF-8
        "cartavion-registry 1\nkey a\nvalue x y 00\n",
        "cartavion-registry 1\nkey a\nthing\n",
    };
    for (const char* text : texts) {
        // A fresh root for each text, as the parser requires an empty one. Several texts hold a
        // good key line before the bad one, and that key must not remain.
        registry::RegKey root;
        EXPECT_FALSE(registry::ParseRegistryText(text, root)) << text;
        EXPECT_TRUE(root.subkeys.empty());
    }
}

} // namespace

namespace {

// Registry keys and file names fold by one rule: a name that finds a key finds the file of the
// same spelling, and a name that misses one misses the other.
TEST_F(RegistryTest, KeysAndFileNamesFoldAlike) {
    struct Case {
        const char16_t* stored;
        const char16_t* asked;
        bool found;
        const char* what;
    };
    const Case cases[] = {
        {u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", true, "final sigma"},
        {u"\u03BF\u03B4\u03BF\u03C3", u"\u039F\u0394\u039F\u03C2", true, "sigma, final sigma"},
        {u"\u00C4RA", u"\u00E4ra", true, "Latin-1"},
        {u"\u0130ZM\u0130R", u"izmir", false, "capital I with dot is not i"},
        {u"\u0131rmak", u"IRMAK", false, "dotless i is not I"},
        {u"\u0131rmak", u"\u0131RMAK", true, "dotless i matches itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string key = std::u16string(u"SOFTWARE\\Fold\\") + c.stored;
        // The keys of earlier cases stay below Fold, so a name that should miss must miss those as
        // well.
        Create(HKEY_CURRENT_USER, key.c_str());
        HKEY found = nullptr;
        const std::u16string asked = std::u16string(u"SOFTWARE\\Fold\\") + c.asked;
        EXPECT_EQ(Open(HKEY_CURRENT_USER, asked.c_str(), found) == ERROR_SUCCESS, c.found);

        const std::string stored = m_folder + "/" + platform::base::Utf16ToUtf8(c.stored);
        std::ofstream(stored) << "x";
        const std::string native =
            platform::fs::NativePath(m_folder + "/" + platform::base::Utf16ToUtf8(c.asked));
        // The path comes back in the stored spelling exactly when the name matches the file on
        // disk.
        EXPECT_EQ(native == stored, c.found) << native;
        // Removed so that the next case's lookup finds only its own file.
        std::filesystem::remove(stored);
    }
}

} // namespace
