#include "routing/toll/CostFactorFiles.h"
#include "routing/toll/Currency.h"
#include "routing/toll/TxtFileAccess.h"

#include "common/log/LogClient.h"
#include "common/log/LogLoader.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace toll {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// The language ids of the two languages the fixtures use.
const int32_t kEnglish = LanguageIdOf("ENG");
const int32_t kGerman = LanguageIdOf("GER");

TEST(TxtFileAccess, BuildsFullAndTemporaryPaths) {
    const struct {
        const char* folder;
        const char* full;
    } cases[] = {{"C:/data", "C:/data/Currencies.ini"},
                 {"C:/data/", "C:/data/Currencies.ini"},
                 {"", "Currencies.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        CTxtFileAccess access(c.folder, "Currencies.ini");
        EXPECT_EQ(access.FullPath(), c.full);
        EXPECT_EQ(access.TmpPath(), std::string(c.full) + ".tmp");
    }
}

TEST(TxtFileAccess, ReadsBehindTheByteOrderMark) {
    TempTree tree;
    tree.File("a.ini", "\xEF\xBB\xBFxyz");
    tree.File("b.ini", "xyz");
    for (const char* name : {"a.ini", "b.ini"}) {
        SCOPED_TRACE(name);
        CTxtFileAccess access(tree.Root(), name);
        TollError status;
        ASSERT_TRUE(access.OpenFile(status, CTxtFileAccess::kModeRead, false));
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, access.Stream()), 3u);
        EXPECT_STREQ(text, "xyz");
    }
}

TEST(TxtFileAccess, AdoptsALoneTemporaryFile) {
    TempTree tree;
    tree.File("Currencies.ini.tmp", "left over");
    CTxtFileAccess access(tree.Root(), "Currencies.ini");
    TollError status;
    ASSERT_TRUE(access.OpenFile(status, CTxtFileAccess::kModeRead, true));
    EXPECT_TRUE(access.CloseFile());
    EXPECT_FALSE(Exists(tree / "Currencies.ini.tmp"));
    EXPECT_EQ(ReadAll(tree / "Currencies.ini"), "left over");
}

TEST(TxtFileAccess, ReportsWrongModeAndMissingFile) {
    TempTree tree;
    CTxtFileAccess access(tree.Root(), "none.ini");
    TollError status;
    EXPECT_FALSE(access.OpenFile(status, 2, false));
    EXPECT_EQ(status.code, -7007);
    EXPECT_EQ(status.message, "Wrong file open mode. ");
    EXPECT_EQ(status.location, "At CTxtFileAccess::OpenFile. ");

    status.Reset();
    EXPECT_FALSE(access.OpenFile(status, CTxtFileAccess::kModeRead, false));
    EXPECT_EQ(status.code, -7011);
    EXPECT_EQ(status.message, "Cannot open file: \"" + (tree / "none.ini") + "\". ");
}

TEST(TxtFileAccess, RenameReplacesAnExistingFile) {
    TempTree tree;
    tree.File("f.bin", "old");
    tree.File("f.bin.tmp", "new");
    CTxtFileAccess access(tree.Root(), "f.bin");
    TollError status;
    EXPECT_TRUE(access.Tmp2Original(status));
    EXPECT_EQ(ReadAll(tree / "f.bin"), "new");
    EXPECT_FALSE(access.Tmp2Original(status)); // nothing left to rename
    EXPECT_EQ(status.code, -7012);
    EXPECT_EQ(status.location, "At CTxtFileAccess::Tmp2Original. ");
}

// A currency file in a temporary folder and a currency service on it.
class CurrencyFixture : public ::testing::Test {
protected:
    void Write(const std::string& content) { m_tree.File("Currencies.ini", content); }
    CCurrency& Service() {
        SCIOptions options;
        options.m_CommonPath = m_tree.Root();
        options.m_Language = kEnglish;
        m_currency.SetOptions(options);
        return m_currency;
    }

    TempTree m_tree;
    TollError m_status;
    CCurrency m_currency{m_status};
};

TEST_F(CurrencyFixture, ReadsLinesWithAndWithoutMark) {
    for (const char* mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(std::string("mark length ") + std::to_string(std::strlen(mark)));
        Write(std::string(mark) + "26;CZK;25.5;ENG;Czech koruna;GER;Tschechische Krone\n"
                                  "1;EUR;1;ENG;Euro\n");
        TollError status;
        CCurrencyFileAccess access(m_tree.Root(), "Currencies.ini", status);
        ASSERT_TRUE(status.Ok()) << status.message;
        ASSERT_EQ(access.Count(), 2);
        CurrencyRecord record;
        ASSERT_TRUE(access.GetCurrencyFactorByTableIndex(0, record, status));
        EXPECT_EQ(record.id, 26);
        EXPECT_EQ(record.code, "CZK");
        EXPECT_FLOAT_EQ(record.factor, 25.5f);
        EXPECT_EQ(record.names.Text(kEnglish), "Czech koruna");
        EXPECT_EQ(record.names.Text(kGerman), "Tschechische Krone");
    }
}

TEST_F(CurrencyFixture, ATwoFieldLineEndsTheReadingAndIndexesAreChecked) {
    Write("1;EUR;1\n2;XX\n3;CHF;1.1\n");
    TollError status;
    CCurrencyFileAccess access(m_tree.Root(), "Currencies.ini", status);
    EXPECT_EQ(access.Count(), 1);
    CurrencyRecord record;
    EXPECT_FALSE(access.GetCurrencyFactorByTableIndex(1, record, status));
    EXPECT_EQ(status.code, -7013);
    EXPECT_EQ(status.message, "Currency factor table is smaller than the given index. ");
    EXPECT_EQ(record.code, "");
}

TEST_F(CurrencyFixture, UnreadableFieldsAndAnEmptyLine) {
    // A number that does not parse is 0, an unknown language code is the undefined language, a
    // code without a name is dropped, and an empty line ends the reading.
    Write("x;ABC;y;QQQ;Some name;ENG\n\n8;DEF;2\n");
    TollError status;
    CCurrencyFileAccess access(m_tree.Root(), "Currencies.ini", status);
    ASSERT_TRUE(status.Ok()) << status.message;
    ASSERT_EQ(access.Count(), 1);
    CurrencyRecord record;
    ASSERT_TRUE(access.GetCurrencyFactorByTableIndex(0, record, status));
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.code, "ABC");
    EXPECT_EQ(record.factor, 0.0f);
    ASSERT_EQ(record.names.Count(), 1u);
    EXPECT_EQ(record.names.Text(57), "Some name");
}

TEST_F(CurrencyFixture, LookupsByCodeAndFactorChangesByIdentifier) {
    Write("26;CZK;25.5\n26;CZ2;30\n");
    CurrencyInfo info;
    EXPECT_EQ(Service().GetCurrencyByCode("czk", info), 0); // exact comparison
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(Service().GetCurrencyByCode("CZ2", info), 0);
    EXPECT_FLOAT_EQ(info.factor, 30.0f);
    // A lookup that finds none hands back an empty record, not the one found before.
    EXPECT_EQ(Service().GetCurrencyByCode("USD", info), 0);
    EXPECT_EQ(info.code, "");
    EXPECT_EQ(Service().GetCurrencyById(26, info), 0);
    EXPECT_EQ(Service().GetCurrencyById(99, info), 0);
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.factor, 0.0f);
    EXPECT_EQ(Service().SetCurrencyFactor(99, 2.0f), 0); // no record, no change
    EXPECT_TRUE(Service().ReleaseFileAccess());
    EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"), "26;CZK;25.5\n26;CZ2;30\n");
    EXPECT_EQ(Service().SetCurrencyFactor(26, 2.0f), 0); // the first with the identifier
    EXPECT_TRUE(Service().ReleaseFileAccess());
    EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"), "26;CZK;2;\n26;CZ2;30;\n");
}

TEST_F(CurrencyFixture, AZeroAmountStillNeedsTheCurrencyFile) {
    int32_t amount = 0;
    EXPECT_NE(Service().CurrencyToEur(3, amount), 0);
    EXPECT_EQ(amount, 0);
    EXPECT_NE(m_status.location.find("At CCurrency::CurrencyToEur. "), std::string::npos)
        << m_status.location;
    EXPECT_NE(Service().EurToCurrency(3, amount), 0);
}

TEST_F(CurrencyFixture, ListsNamesInTheOptionsLanguageAndTakesTheLastDuplicate) {
    Write("26;CZK;25.5;ENG;Czech koruna;GER;Tschechische Krone\n26;CZ2;30;ENG;Second\n");
    std::vector<CurrencyInfo> list;
    ASSERT_EQ(Service().getAllCurrencyFactors(list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Czech koruna");
    CurrencyInfo info;
    EXPECT_EQ(Service().GetCurrencyById(26, info), 0);
    EXPECT_EQ(info.code, "CZ2");
    float factor = 0;
    EXPECT_EQ(Service().GetCurrencyFactor(26, factor), 0);
    EXPECT_FLOAT_EQ(factor, 30.0f);
}

TEST_F(CurrencyFixture, ConvertsAmounts) {
    Write("3;THR;3\n4;BIG;1000\n5;GBP;0.7\n6;DEM;1.95583\n7;SML;0.00001\n");
    const struct {
        int32_t id;
        bool toEur;
        int32_t amount;
        int32_t expected;
    } cases[] = {
        {3, true, 1000, 333},
        {3, false, 333, 999},
        {3, true, -1000, -333},
        {3, false, -333, -999},         // the sign is kept
        {4, false, 3000000, INT32_MAX}, // clamped to the int32 range
        {4, false, -3000000, INT32_MIN},
        {3, true, 0, 0},
        // The factor is the decimal number of the file, not its nearest float: 10.00 EUR at
        // 0.7 are 7.00, and 1000.00 EUR at 1.95583 are 1955.83 and back.
        {5, false, 1000, 700},
        {5, true, 700, 1000},
        {6, false, 100000, 195583},
        {6, true, 195583, 100000},
        {7, true, 1, 100000},
        {7, false, 100000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        int32_t amount = c.amount;
        const int32_t code =
            c.toEur ? Service().CurrencyToEur(c.id, amount) : Service().EurToCurrency(c.id, amount);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(amount, c.expected);
    }
}

TEST_F(CurrencyFixture, UnknownCurrencyGivesZeroAndItsError) {
    Write("3;THR;3\n");
    int32_t amount = 1000;
    EXPECT_EQ(Service().CurrencyToEur(99, amount), static_cast<int16_t>(-7013));
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(m_status.message, "Currency not found and/or returned currency factor = 0. ");
    EXPECT_EQ(m_status.location, "At CCurrency::GetCurrencyFactor. At CCurrency::CurrencyToEur. ");
}

TEST_F(CurrencyFixture, SavesOnlyAChangedListThroughTheTemporaryFile) {
    const std::string original = "26;CZK;25.5;ENG;Czech koruna;GER;Tschechische Krone\n1;EUR;1\n";
    Write(original);
    {
        TollError status;
        CCurrencyFileAccess access(m_tree.Root(), "Currencies.ini", status);
        EXPECT_TRUE(access.SaveModifiedCurrencies(status));
        EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"), original); // unchanged: not written

        ASSERT_TRUE(access.SetCurrencyFactorByTableIndex(0, 26.25f, status));
        EXPECT_FALSE(access.SetCurrencyFactorByTableIndex(2, 1.0f, status));
        EXPECT_EQ(status.code, -7013);
        status.Reset();
        ASSERT_TRUE(access.SaveModifiedCurrencies(status)) << status.message;
        EXPECT_FALSE(access.IsModified());
    }
    EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"),
              "26;CZK;26.25;ENG;Czech koruna;GER;Tschechische Krone;\n1;EUR;1;\n");
    EXPECT_FALSE(Exists(m_tree / "Currencies.ini.tmp"));
    TollError status;
    CCurrencyFileAccess reread(m_tree.Root(), "Currencies.ini", status);
    CurrencyRecord record;
    ASSERT_TRUE(reread.GetCurrencyFactorByTableIndex(0, record, status));
    EXPECT_FLOAT_EQ(record.factor, 26.25f);
    EXPECT_EQ(record.names.Count(), 2u);
}

// Saving one changed factor rewrites every line: the others keep every digit they were read
// with, not the six that a shortest "%g" would leave them.
TEST_F(CurrencyFixture, SavingKeepsTheDigitsOfTheOtherFactors) {
    Write("26;CZK;25.5\n7;XYZ;0.9876543\n8;BIG;1234567\n9;SML;0.00001\n");
    ASSERT_EQ(Service().SetCurrencyFactor(26, 26.0f), 0);
    EXPECT_TRUE(Service().ReleaseFileAccess());
    EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"),
              "26;CZK;26;\n7;XYZ;0.9876543;\n8;BIG;1234567;\n9;SML;1e-05;\n");
}

TEST_F(CurrencyFixture, AChangedFactorIsSavedEvenAfterAFailedLookup) {
    Write("26;CZK;25.5\n");
    ASSERT_EQ(Service().SetCurrencyFactor(26, 30.0f), 0);
    int32_t amount = 1000;
    EXPECT_EQ(Service().CurrencyToEur(99, amount), static_cast<int16_t>(-7013));
    EXPECT_TRUE(Service().ReleaseFileAccess());
    EXPECT_EQ(ReadAll(m_tree / "Currencies.ini"), "26;CZK;30;\n");
    EXPECT_EQ(m_status.code, -7013); // the lookup's own error stays
}

TEST_F(CurrencyFixture, SavingAnEmptyListFails) {
    // A changed list whose file was emptied before a second reading.
    Write("1;EUR;1\n");
    TollError status;
    CCurrencyFileAccess access(m_tree.Root(), "Currencies.ini", status);
    ASSERT_TRUE(access.SetCurrencyFactorByTableIndex(0, 2.0f, status));
    Write("");
    ASSERT_TRUE(access.Initialize(status));
    EXPECT_FALSE(access.SaveModifiedCurrencies(status));
    EXPECT_EQ(status.code, -7004);
    EXPECT_EQ(status.message, "Currency list in memory is empty. ");
    EXPECT_EQ(status.location, "At CCurrencyFileAccess::SaveModifiedCurrencies. ");
}

TEST(CostFactorFile, ReadsWholeRecordsOnly) {
    TempTree tree;
    TollError status;
    CModifiedCostFactorFileAccess none(tree.Root(), "ModifiedCostFactors.bin", status);
    EXPECT_TRUE(status.Ok());
    EXPECT_TRUE(none.Records().empty());

    // Two records typed from the layout, then 6 bytes of a third.
    tree.File("ModifiedCostFactors.bin",
              Bytes({0x31, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0xC0, 0x3F, 0x2B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00,
                     0x00, 0x00, 0x20, 0x40, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
    CModifiedCostFactorFileAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
    ASSERT_TRUE(status.Ok());
    ASSERT_EQ(access.Records().size(), 2u);
    EXPECT_EQ(access.Records()[0].country, 49);
    EXPECT_EQ(access.Records()[0].classId, 3);
    EXPECT_EQ(access.Records()[0].specialFactorId, 0);
    EXPECT_FLOAT_EQ(access.Records()[0].factor, 1.5f);
    EXPECT_EQ(access.Records()[1].country, 43);
    EXPECT_EQ(access.Records()[1].classId, -1);
    EXPECT_EQ(access.Records()[1].specialFactorId, 5);
    EXPECT_FLOAT_EQ(access.Records()[1].factor, 2.5f);
}

// Only a file that is not there is an empty list. A file that is there but cannot be opened
// must fail: taken for an empty list, the next save would replace the user's factors.
TEST(CostFactorFile, AFileThatCannotBeOpenedIsNoEmptyList) {
    TempTree tree;
    // A link to itself: present, yet no open succeeds (the tests run with every permission).
    std::filesystem::create_symlink("ModifiedCostFactors.bin", tree / "ModifiedCostFactors.bin");
    TollError status;
    CModifiedCostFactorFileAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
    EXPECT_EQ(status.code, -7011);
    EXPECT_EQ(status.location,
              "At CTxtFileAccess::OpenFile. At CModifiedCostFactorFileAccess::Initialize. ");
    EXPECT_TRUE(std::filesystem::is_symlink(tree / "ModifiedCostFactors.bin"));
}

TEST(CostFactorFile, ChangesSavesAndDeletes) {
    TempTree tree;
    TollError status;
    {
        CModifiedCostFactorFileAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
        access.SetCostFactor(49, 3, 0, 1.25f);
        access.SetCostFactor(49, 3, 0, 1.75f);
        ASSERT_EQ(access.Records().size(), 1u);
        ASSERT_TRUE(access.SaveModifiedCostFactors(status)) << status.message;
    }
    EXPECT_EQ(ReadAll(tree / "ModifiedCostFactors.bin"),
              Bytes({0x31, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F}));
    CModifiedCostFactorFileAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
    float factor = 9.0f;
    access.GetCostFactor(49, 3, 0, factor);
    EXPECT_FLOAT_EQ(factor, 1.75f);
    access.GetCostFactor(49, 4, 0, factor);
    EXPECT_FLOAT_EQ(factor, 1.75f); // not found: unchanged
    access.SetCostFactor(0, 0, -1, 0.0f);
    EXPECT_TRUE(access.Records().empty());
    ASSERT_TRUE(access.SaveModifiedCostFactors(status));
    EXPECT_FALSE(Exists(tree / "ModifiedCostFactors.bin"));
}

// Writes only the first few bytes, as a full disk does.
class ShortWriteAccess : public CModifiedCostFactorFileAccess {
public:
    using CModifiedCostFactorFileAccess::CModifiedCostFactorFileAccess;

protected:
    size_t WriteBytes(const uint8_t* bytes, size_t count) override {
        return CModifiedCostFactorFileAccess::WriteBytes(bytes, count / 2);
    }
};

TEST(CostFactorFile, AShortWriteKeepsTheLastGoodFile) {
    TempTree tree;
    const std::string good =
        Bytes({0x31, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F});
    tree.File("ModifiedCostFactors.bin", good);
    TollError status;
    ShortWriteAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
    access.SetCostFactor(49, 3, 0, 2.0f);
    EXPECT_FALSE(access.SaveModifiedCostFactors(status));
    EXPECT_EQ(status.code, -7004);
    EXPECT_EQ(status.message, "Cannot write data to save file. ");
    EXPECT_TRUE(access.IsModified());
    EXPECT_EQ(ReadAll(tree / "ModifiedCostFactors.bin"), good);
}

// Writes the first record whole, then nothing more, as a disk that fills up does.
class FullAfterOneRecordAccess : public CModifiedCostFactorFileAccess {
public:
    using CModifiedCostFactorFileAccess::CModifiedCostFactorFileAccess;

protected:
    size_t WriteBytes(const uint8_t* bytes, size_t count) override {
        return m_written++ == 0 ? CModifiedCostFactorFileAccess::WriteBytes(bytes, count) : 0;
    }

private:
    int m_written = 0;
};

// A save that failed, or was overtaken by a reset, must not come back on the next start.
TEST(CostFactorFile, NoFailedOrResetSaveComesBackOnTheNextStart) {
    const std::string good =
        Bytes({0x31, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F});
    {
        TempTree tree; // no file yet: the first save fails half-way
        TollError status;
        FullAfterOneRecordAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
        access.SetCostFactor(49, 3, 0, 2.0f);
        access.SetCostFactor(49, 4, 0, 3.0f);
        EXPECT_FALSE(access.SaveModifiedCostFactors(status));
        TollError reading;
        CModifiedCostFactorFileAccess next(tree.Root(), "ModifiedCostFactors.bin", reading);
        EXPECT_TRUE(reading.Ok());
        EXPECT_TRUE(next.Records().empty());
        EXPECT_FALSE(Exists(tree / "ModifiedCostFactors.bin"));
    }
    {
        TempTree tree; // a save that stopped before its rename left a temporary file
        tree.File("ModifiedCostFactors.bin", good);
        tree.File("ModifiedCostFactors.bin.tmp", good);
        TollError status;
        CModifiedCostFactorFileAccess access(tree.Root(), "ModifiedCostFactors.bin", status);
        access.SetCostFactor(0, 0, -1, 0.0f);
        ASSERT_TRUE(access.SaveModifiedCostFactors(status));
        CModifiedCostFactorFileAccess next(tree.Root(), "ModifiedCostFactors.bin", status);
        EXPECT_TRUE(status.Ok());
        EXPECT_TRUE(next.Records().empty());
    }
}

TEST(TypesFile, ReadsListsByKeyword) {
    TempTree tree;
    tree.File("CountryInfos.ini", "TVSt;12;ENG;Truck;GER;Lastwagen\n"
                                  "XYZ;1;ENG;x\n"
                                  "NDTt;4;ENG\n"
                                  "TSYt;7;ENG;Vignette\n"
                                  "\n"
                                  "TSTt;9;ENG;never read\n");
    TollError status;
    CTypesFileAccess access(tree.Root(), "CountryInfos.ini", status);
    ASSERT_TRUE(status.Ok());
    const auto& trucks = access.List("TVSt");
    ASSERT_EQ(trucks.size(), 1u);
    EXPECT_EQ(trucks[0].id, 12);
    EXPECT_EQ(trucks[0].name.Text(kEnglish), "Truck");
    EXPECT_EQ(trucks[0].name.Text(kGerman), "Lastwagen");
    EXPECT_EQ(&access.ListByNameType(2), &trucks);
    ASSERT_EQ(access.List("NDTt").size(), 1u);
    EXPECT_EQ(access.List("NDTt")[0].name.Count(), 0u); // a code without its name
    EXPECT_EQ(access.ListByNameType(5).size(), 1u);
    EXPECT_TRUE(access.List("TSTt").empty()); // after the empty line
    EXPECT_TRUE(access.List("XYZ").empty());
}

} // namespace
} // namespace toll

namespace toll {
namespace {

// The logging library beside the test program writes what reaches it to a file.
TEST(CurrencyFileLog, ReadingTracesToItsChannel) {
    ASSERT_NE(LogLoader::Instance(), nullptr);
    ASSERT_TRUE(LogLoader::Instance()->Loaded());
    TempTree tree;
    tree.File("jotlog.ini", "file = toll.log\nlevel = 300\n");
    ASSERT_EQ(LogSetIniFile((tree / "jotlog.ini").c_str()), 1);
    tree.File("Currencies.ini", "26;CZK;25.5;ENG;Czech koruna\n");
    TollError status;
    CCurrencyFileAccess access(tree.Root(), "Currencies.ini", status);
    ASSERT_TRUE(status.Ok());
    tree.File("off.ini", "enabled = 0\n");
    LogSetIniFile((tree / "off.ini").c_str());

    std::ifstream log(tree / "toll.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(lines[0], " CountryInfoLib 300 COUNTRY INFO LIB TRACE BEGIN "
                                   "(CCurrencyFileAccess::Initialize)"))
        << lines[0];
    EXPECT_TRUE(
        endsWith(lines[1], " CountryInfoLib 300   \"26;CZK;25.5\" --> 26 \"CZK\" 25.500000"))
        << lines[1];
}

} // namespace
} // namespace toll

namespace toll {
namespace {

TEST_F(CurrencyFixture, AMissingFileReportsEachLevelFromTheInnermost) {
    std::vector<CurrencyInfo> list;
    EXPECT_EQ(Service().getAllCurrencyFactors(list), static_cast<int16_t>(-7011));
    EXPECT_EQ(m_status.message, "Cannot open file: \"" + (m_tree / "Currencies.ini") + "\". ");
    EXPECT_EQ(m_status.location, "At CTxtFileAccess::OpenFile. At CCurrencyFileAccess::Initialize. "
                                 "At CCurrency::getAllCurrencyFactors. ");
    EXPECT_TRUE(list.empty());
}

// The records the toll calculation fills start with the values the route lister relies on.
TEST(TollRecords, NewRecordsHoldTheirEmptyValues) {
    const TollCostEntry entry;
    EXPECT_EQ(entry.fromId, -1);
    EXPECT_EQ(entry.toId, -1);
    EXPECT_EQ(entry.sectionId, -1);
    EXPECT_EQ(entry.providerId, 0xFFFF);
    EXPECT_EQ(entry.vehicleClassId, 0xFFFF);
    EXPECT_EQ(entry.specialFactorId, 0xFFFF);
    EXPECT_EQ(entry.entryRouteListIndex, -1);
    EXPECT_EQ(entry.exitRouteListIndex, -1);
    EXPECT_EQ(entry.legIndex, -1);
    EXPECT_EQ(entry.vehicleTariffId, -1);
    EXPECT_EQ(entry.type, 2147483647);
    EXPECT_EQ(entry.furtherFlag, 1);
    EXPECT_EQ(entry.connectedFlag, 0);
    const CountryTollResult country;
    EXPECT_EQ(country.countryCode, 0xFFFF);
    EXPECT_EQ(country.byTypeFlag, 1);
    EXPECT_EQ(country.hasTollSections, 0);
    EXPECT_EQ(country.nationalCostMarker, 0);
}

} // namespace
} // namespace toll
