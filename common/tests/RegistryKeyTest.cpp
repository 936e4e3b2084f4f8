#include "common/os/RegistryKey.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A registry of its own in a temporary folder with one key of values:
//   HKEY_CURRENT_USER\Control Panel\Desktop
//     FontSmoothing = "2", Raw = "ab" without its terminator, Number = REG_DWORD 1,
//     Odd = three bytes of REG_SZ, Path = "%HOME%" as REG_EXPAND_SZ
class RegistryKeyQuery : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.c_str(), 1);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
        Set(u"FontSmoothing", REG_SZ, u"2", 4);
        Set(u"Raw", REG_SZ, u"ab", 4);
        const DWORD one = 1;
        RegSetValueExW(m_key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
        Set(u"Odd", REG_SZ, u"x", 3);
        Set(u"Path", REG_EXPAND_SZ, u"%HOME%", 14);
    }
    void TearDown() override {
        RegCloseKey(m_key);
        ::unsetenv("CARTAVION_REGISTRY_DIR");
    }
    void Set(const char16_t* name, DWORD type, const char16_t* text, DWORD bytes) {
        RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE*>(text), bytes);
    }
    ScratchFolder m_scratch{"registrykey"};
    std::string m_folder;
    HKEY m_key = nullptr;
};

TEST_F(RegistryKeyQuery, ReadsStringValuesAndRefusesOthers) {
    struct Case {
        const char16_t* name;
        DWORD size;
        LONG result;
        std::u16string text;
    };
    const Case cases[] = {
        {u"FontSmoothing", 8, ERROR_SUCCESS, u"2"},
        {u"fontsmoothing", 2, ERROR_SUCCESS, u"2"},
        {u"Path", 16, ERROR_SUCCESS, u"%HOME%"},
        {u"FontSmoothing", 1, ERROR_MORE_DATA, u""},
        {u"Raw", 8, ERROR_INVALID_DATA, u""},
        {u"Number", 8, ERROR_INVALID_DATA, u""},
        {u"Odd", 8, ERROR_INVALID_DATA, u""},
        {u"Missing", 8, ERROR_FILE_NOT_FOUND, u""},
        {u"FontSmoothing", 0, ERROR_INVALID_PARAMETER, u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        char16_t buffer[16] = {u'?', 0};
        EXPECT_EQ(RegistryKey::QueryString(m_key, c.name, buffer, c.size), c.result);
        EXPECT_EQ(std::u16string(buffer), c.text);
    }
    EXPECT_EQ(RegistryKey::QueryString(m_key, u"FontSmoothing", nullptr, 8),
              ERROR_INVALID_PARAMETER);
}

} // namespace
