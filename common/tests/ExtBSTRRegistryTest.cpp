/*
 * Checks how ExtBSTR, holding a registry path as its text, reads string values and opens keys. The
 * fixture points the registry at a scratch folder through an environment variable and fills it
 * with the registry functions before each test. The tests then read the values back by path and
 * value name, and compare them as UTF-8 text in which a null string has a mark of its own.
 */
#include "common/bstr/ExtBSTR.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A null string is shown as "<null>" so that a failed read differs from a value that is empty. The
// length is passed on, so the text does not end at an embedded zero.
std::string Show(const ExtBSTR& text) {
    if (text.Get() == nullptr) {
        return "<null>";
    }
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

// A registry of its own in a temporary folder, filled through the registry functions:
//   HKEY_LOCAL_MACHINE\SOFTWARE\Nord&Vale\Cartavion\5.00.000
//     RootDirectory  (default value "/srv/maps")
//     GDI16          (default value as REG_DWORD 1)
//     (values) Path = "%HOME%\maps" as REG_EXPAND_SZ, Raw = "ab" without its terminator,
//              Long = 4095 units, TooLong = 4096 units, Name = "main"; default "kernel"
class ExtBSTRRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.c_str(), 1);

        // The variable has to be set before this first registry call, or the keys would be created
        // elsewhere. Missing keys along the path are created as well.
        HKEY product = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000");
        SetString(product, nullptr, REG_SZ, u"kernel");
        SetString(product, u"Name", REG_SZ, u"main");
        SetString(product, u"Path", REG_EXPAND_SZ, u"%HOME%\\maps");
        const char16_t raw[] = u"ab";
        // The size is given in bytes: 4 covers 'a' and 'b' and leaves out the terminator of the
        // array.
        RegSetValueExW(product, u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 4);
        SetString(product, u"Long", REG_SZ, std::u16string(4095, u'x').c_str());
        SetString(product, u"TooLong", REG_SZ, std::u16string(4096, u'x').c_str());

        HKEY root = Create(product, u"RootDirectory");
        SetString(root, nullptr, REG_SZ, u"/srv/maps");
        RegCloseKey(root);
        HKEY gdi = Create(product, u"GDI16");
        const DWORD one = 1;
        RegSetValueExW(gdi, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof(one));
        RegCloseKey(gdi);
        RegCloseKey(product);
    }

    void TearDown() override { ::unsetenv("CARTAVION_REGISTRY_DIR"); }

    // Returns an open key that the caller must close, or null after a failure. EXPECT is used
    // because ASSERT needs a function that returns void.
    static HKEY Create(HKEY parent, const char16_t* name) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }

    // A null name writes the default value of the key. The size counts bytes with the terminator:
    // "main" is stored as (4 + 1) * 2 = 10 bytes.
    static void SetString(HKEY key, const char16_t* name, DWORD type, const char16_t* text) {
        const std::u16string value(text);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
    }

    // Each test has its own fixture object, so it gets a new folder and sees no value written by
    // another test.
    ScratchFolder m_scratch{"extbstr-registry"};
    std::string m_folder;
};

constexpr const char16_t* kProduct =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000";

} // namespace

TEST_F(ExtBSTRRegistry, ReadsTerminatedStringValues) {
    const std::u16string product(kProduct);
    // The root must be spelled out in full, though in either case, and must be followed by a
    // subkey. A failure of any kind, from an unknown root to a value of the wrong type, gives a
    // null string.
    const struct {
        std::u16string key;
        const char16_t* value;
        const char* expected;
    } cases[] = {
        {product + u"\\RootDirectory", nullptr, "/srv/maps"}, // default value, null name
        {product + u"\\RootDirectory", u"", "/srv/maps"},     // default value, empty name
        {u"hkey_local_machine\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000", u"Name", "main"},
        {product, nullptr, "kernel"},                                           //
        {product, u"Path", "%HOME%\\maps"},                                     // not expanded
        {product + u"\\GDI16", nullptr, "<null>"},                              // not a string
        {product, u"Raw", "<null>"},                                            // no terminator
        {product, u"Missing", "<null>"},                                        //
        {product + u"\\Missing", nullptr, "<null>"},                            //
        {u"HKEY_NOWHERE\\SOFTWARE", nullptr, "<null>"},                         // unknown root
        {u"HKEY_LOCAL_MACHINE", nullptr, "<null>"},                             // a root alone
        {u"HKLM\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000", u"Name", "<null>"}, // abbreviated
        {product, u"TooLong", "<null>"},                                        // beyond 4095 units
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(ExtBSTR(c.key.c_str())) + " : " + Show(ExtBSTR(c.value)));
        const ExtBSTR key(c.key.c_str());
        EXPECT_EQ(Show(key.ReadRegistryValue(ExtBSTR(c.value))), c.expected);
    }
    // The longest text that is read; with the 4096 units of TooLong above, this pins the limit
    // from both sides.
    EXPECT_EQ(ExtBSTR(kProduct).ReadRegistryValue(ExtBSTR(u"Long")).Length(), 4095);
}

TEST_F(ExtBSTRRegistry, OpensKeysForWriting) {
    HKEY key = nullptr;
    // A root name alone is refused here just as it is for reading.
    EXPECT_FALSE(ExtBSTR(u"HKEY_LOCAL_MACHINE").OpenRegistryKey(key, true));

    ASSERT_TRUE(ExtBSTR(kProduct).OpenRegistryKey(key, false));
    const char16_t value[] = u"written";
    EXPECT_EQ(
        RegSetValueExW(key, u"New", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value)),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Show(ExtBSTR(kProduct).ReadRegistryValue(ExtBSTR(u"New"))), "written");

    // A key that does not open stops the walk; the handle holds the last key opened.
    key = nullptr;
    EXPECT_FALSE(
        ExtBSTR(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nowhere\\Deeper").OpenRegistryKey(key, true));
    ASSERT_NE(key, nullptr);
    HKEY probe = nullptr;
    // Opening a child of SOFTWARE relative to the handle shows which key the walk had reached.
    EXPECT_EQ(RegOpenKeyExW(key, u"Nord&Vale", 0, KEY_QUERY_VALUE, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
    RegCloseKey(key);
}
