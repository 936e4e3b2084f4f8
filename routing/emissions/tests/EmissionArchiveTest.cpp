#include "routing/emissions/EmissionArchive.h"

#include "common/ini/IniDocument.h"
#include "testing/TempTree.h"
#include "testing/writers/EmissionArchiveWriter.h"

#include "routing/emissions/Blowfish.h"

#include <gtest/gtest.h>

namespace emissions {
namespace {

using fixtures::EncodeEmissionData;
using fixtures::TestEmissionKeys;

const std::string kText = "PKW;Benzin;EURO_4\r\n1.5;2.25;0.125\r\n";

class EmissionArchiveTest : public ::testing::Test {
protected:
    TempTree m_tree;
    fixtures::ScopedEmissionKeys m_keys{m_tree.Root()};
    EmissionArchiveKeys m_testKeys = TestEmissionKeys();
};

TEST_F(EmissionArchiveTest, EntryHeaderIsSignatureAndVersionByte) {
    const auto entry = EncodeEmissionData("", 1, true, m_testKeys);
    EXPECT_EQ(entry, (std::vector<uint8_t>{0xBF, 0xA3, 0xC5, 0x81}));
}

TEST_F(EmissionArchiveTest, BothFormatsRoundTrip) {
    for (uint8_t format : {1, 2}) {
        for (const std::string& text : {kText, std::string("12345678"), std::string("x")}) {
            const std::string path = m_tree / "table.qor";
            ASSERT_TRUE(fixtures::WriteEmissionArchive(path, text, format, m_testKeys));
            std::string read = "old";
            bool flag = true;
            EXPECT_EQ(ReadEmissionArchive(path, read, &flag), 0) << int(format);
            EXPECT_EQ(read, text) << int(format);
            EXPECT_FALSE(flag);
        }
    }
}

TEST_F(EmissionArchiveTest, EntryNameIsFoundWithoutRegardToCase) {
    const std::string path = m_tree / "upper.qor";
    ASSERT_TRUE(fixtures::WriteZip(
        path, {{"other.txt", {1, 2}},
               {"EMISSION.DAT", EncodeEmissionData(kText, 2, false, m_testKeys)}}));
    std::string read;
    EXPECT_EQ(ReadEmissionArchive(path, read), 0);
    EXPECT_EQ(read, kText);
}

TEST_F(EmissionArchiveTest, ReadCodes) {
    const auto entry = EncodeEmissionData(kText, 1, false, m_testKeys);
    struct Case {
        const char* name;
        std::vector<fixtures::ZipEntry> entries;
        int32_t code;
    };
    std::vector<uint8_t> badSignature = entry;
    badSignature[0] = 0xBE;
    std::vector<uint8_t> version3 = entry;
    version3[3] = 0x03;
    const Case cases[] = {
        {"no entry", {{"else.dat", entry}}, -1},
        {"truncated", {{kEmissionDataEntry, entry, static_cast<int64_t>(entry.size() + 5)}}, -2},
        {"one byte more",
         {{kEmissionDataEntry, entry, static_cast<int64_t>(entry.size() - 1)}},
         -2},
        {"bad signature", {{kEmissionDataEntry, badSignature}}, -4},
        {"version 3", {{kEmissionDataEntry, version3}}, -5},
        {"empty entry", {{kEmissionDataEntry, {}}}, -4},
    };
    for (const Case& c : cases) {
        const std::string path = m_tree / "case.qor";
        ASSERT_TRUE(fixtures::WriteZip(path, c.entries)) << c.name;
        std::string read = "old";
        EXPECT_EQ(ReadEmissionArchive(path, read), c.code) << c.name;
        EXPECT_EQ(read, "") << c.name;
    }
    std::string read;
    EXPECT_EQ(ReadEmissionArchive(m_tree / "missing.qor", read), -1);
    m_tree.File("notzip.qor", "plain text, not a zip");
    EXPECT_EQ(ReadEmissionArchive(m_tree / "notzip.qor", read), -1);
    std::vector<uint8_t> buffer{1};
    EXPECT_EQ(ReadArchiveEntry(m_tree / "missing.qor", buffer), -1);
    EXPECT_TRUE(buffer.empty());
}

TEST_F(EmissionArchiveTest, MissingOrMalformedKeySettingGivesMinusThree) {
    const std::string path = m_tree / "table.qor";
    ASSERT_TRUE(fixtures::WriteEmissionArchive(path, kText, 2, m_testKeys));
    std::string read;
    {
        fixtures::ScopedNoEmissionKeys none;
        EXPECT_EQ(ReadEmissionArchive(path, read), -3);
        EmissionArchiveKeys keys;
        std::string missing;
        EXPECT_FALSE(LoadEmissionArchiveKeys(keys, missing));
        EXPECT_EQ(missing, kEmissionKeysVariable);
    }
    const std::pair<const char*, const char*> settings[] = {
        {"[EmissionArchive]\nScrambleTable=5AC3197EB2\n", "EmissionArchive/Key"},
        {"[EmissionArchive]\nKey={3F2504E0-4F89-11D3-9A0C-0305E82C33}\nScrambleTable=5AC3197EB2\n",
         "EmissionArchive/Key"},
        {"[EmissionArchive]\nKey={3F2504E0-4F89-11D3-9A0C-0305E82C3301}\nScrambleTable=5AC3\n",
         "EmissionArchive/ScrambleTable"},
    };
    for (const auto& [text, name] : settings) {
        IniDocument document;
        document.LoadText(text);
        EmissionArchiveKeys keys;
        std::string missing;
        EXPECT_FALSE(ParseEmissionArchiveKeys(document, keys, missing)) << text;
        EXPECT_EQ(missing, name);
        fixtures::ScopedEmissionKeys scoped(m_tree.Root(), text);
        EXPECT_EQ(ReadEmissionArchive(path, read), -3) << text;
    }
}

TEST_F(EmissionArchiveTest, GuidKeyIsItsUpperCaseDigitsAsUtf16) {
    std::array<uint8_t, 64> key{};
    ASSERT_TRUE(KeyFromGuid("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", key));
    EXPECT_EQ(key[0], '3');
    EXPECT_EQ(key[1], 0);
    EXPECT_EQ(key[2], 'F');
    EXPECT_EQ(key[62], '1');
    EXPECT_EQ(key[63], 0);
}

TEST_F(EmissionArchiveTest, FlagIsBitSevenOfFormatOne) {
    const auto entry = EncodeEmissionData(kText, 1, true, m_testKeys);
    EXPECT_EQ(entry[3], 0x81);
    std::string text;
    bool flag = false;
    EXPECT_EQ(DecodeEmissionData(entry.data(), entry.size(), m_testKeys, text, &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, kText);
}

TEST_F(EmissionArchiveTest, EmptyPayloadsAndPartialBlocks) {
    std::string text = "old";
    const uint8_t format1[] = {0xBF, 0xA3, 0xC5, 0x01};
    EXPECT_EQ(DecodeEmissionData(format1, sizeof format1, m_testKeys, text), 0);
    EXPECT_EQ(text, "");
    const uint8_t format2[] = {0xBF, 0xA3, 0xC5, 0x02};
    EXPECT_EQ(DecodeEmissionData(format2, sizeof format2, m_testKeys, text), 0);
    EXPECT_EQ(text, "");
    auto entry = EncodeEmissionData(kText, 2, false, m_testKeys);
    entry.pop_back();
    EXPECT_EQ(DecodeEmissionData(entry.data(), entry.size(), m_testKeys, text), -4);
    EXPECT_EQ(DecodeEmissionData(nullptr, 0, m_testKeys, text), -4);
    const uint8_t shortHeader[] = {0xBF, 0xA3};
    EXPECT_EQ(DecodeEmissionData(shortHeader, sizeof shortHeader, m_testKeys, text), -4);
}

TEST_F(EmissionArchiveTest, DecryptedPayloadWithoutZeroIsTakenToItsEnd) {
    std::vector<uint8_t> payload(16, 'A');
    const Blowfish cipher(m_testKeys.key.data(), m_testKeys.key.size());
    ASSERT_TRUE(cipher.EncryptLittleEndian(payload.data(), payload.size()));
    std::vector<uint8_t> entry{0xBF, 0xA3, 0xC5, 0x02};
    entry.insert(entry.end(), payload.begin(), payload.end());
    std::string text;
    EXPECT_EQ(DecodeEmissionData(entry.data(), entry.size(), m_testKeys, text), 0);
    EXPECT_EQ(text, std::string(16, 'A'));
}

TEST_F(EmissionArchiveTest, FormatOneRestoresFromTheEndBackwards) {
    const std::string plain = "ABCDEFGHIJ";
    auto entry = EncodeEmissionData(plain, 1, false, m_testKeys);
    const size_t changed = 6; // payload byte 6
    entry[4 + changed] ^= 0x20;
    std::string text;
    ASSERT_EQ(DecodeEmissionData(entry.data(), entry.size(), m_testKeys, text), 0);
    ASSERT_EQ(text.size(), plain.size());
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(text[k] != plain[k], k <= changed) << k;
    }
}

} // namespace
} // namespace emissions
