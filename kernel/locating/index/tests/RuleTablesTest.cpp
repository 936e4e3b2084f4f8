/*
 * Checks how the phoneme and special character rules are read from their files, written to them,
 * and replaced by built-in rows if a file is missing. A table needs a language source and a
 * directory before Load; after that MoveFirst and MoveNext step through the rows and a getter
 * copies the current one. Phoneme rules can be stored twice in a file, as text items and as a
 * binary block in the header extension, and the block has priority. The helpers write such files
 * with chosen contents, including sizes and counts that don't match. Texts that don't fit together
 * still load, but are noted as damage under the file's name.
 */
#include "kernel/locating/index/RuleTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/IndexDataFile.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

using namespace addressindex;

namespace {

// Without DAN the lookup fails for the Danish rules, which are then expected under language 57.
FakeLanguages MapLanguages(bool withDanish) {
    std::map<std::string, int16_t> ids = {{"GER", 7}, {"DUT", 9}, {"ENG", 11}, {"FRE", 13}};
    if (withDanish) {
        ids["DAN"] = 15;
    }
    return FakeLanguages(ids);
}

// A name file as the opening side reads it: record 0 is the empty string.
void WriteNameFile(const std::string& path, const std::vector<std::string>& items,
                   const Bytes& extension = {}) {
    std::vector<std::string> all = {""};
    all.insert(all.end(), items.begin(), items.end());
    LocFileLayout layout;
    layout.recordLength = 1;
    layout.scrambled = true;
    layout.data = Strings(all);
    layout.extension = extension;
    WriteBytesTo(path, LocFileBytes(layout));
}

// The members stand in the order in which PhonemeBlock writes them. The text items use another
// order, with the language last.
struct BlockRow {
    std::string from;
    uint16_t language;
    std::string to;
    int32_t kind;
    std::string id;
};

// Low byte first, so 300 is written as 2C 01. Bits above the sixteenth are dropped.
void PutU16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The phoneme block: u16 size, u16 count, rows {From\0, u16 language, To\0, i32 kind, Id\0}.
Bytes PhonemeBlock(const std::vector<BlockRow>& rows, int statedSize = -1, int statedCount = -1) {
    Bytes block;
    // Holds the place of the size, which isn't known until the rows are written and is filled in
    // at the end.
    PutU16(block, 0);
    PutU16(block, statedCount < 0 ? static_cast<uint32_t>(rows.size()) : statedCount);
    for (const BlockRow& row : rows) {
        PutText(block, row.from);
        PutU16(block, row.language);
        PutText(block, row.to);
        for (int i = 0; i < 4; ++i) {
            // Four bytes, lowest first. The cast to unsigned makes the shift well defined for
            // negative kinds as well.
            block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(row.kind) >> (8 * i)));
        }
        PutText(block, row.id);
    }
    const uint32_t size = statedSize < 0 ? static_cast<uint32_t>(block.size()) : statedSize;
    block[0] = static_cast<uint8_t>(size);
    block[1] = static_cast<uint8_t>(size >> 8);
    return block;
}

// Walks a table from the start until a move returns something other than 0, so an empty or
// unloaded table gives an empty list. The rule variable is reused, and push_back stores a copy of
// it for each row.
std::vector<PhonemeRule> ReadRules(PhonemeTable& table) {
    std::vector<PhonemeRule> rules;
    PhonemeRule rule;
    for (int32_t r = table.MoveFirst(); r == 0; r = table.MoveNext()) {
        EXPECT_EQ(table.GetRule(rule), 0);
        rules.push_back(rule);
    }
    return rules;
}

std::string Text(const Utf8String& s) {
    return s.CStr();
}

} // namespace

// Load(true) builds the table and writes its file, and Load(false) in a second object reads that
// file back. The rules must match field by field and in the same order, since the comparison goes
// by index.
TEST(PhonemeTable, BuiltFileReadsBackFromItsBlockWithEveryRule) {
    TempTree tree;
    const FakeLanguages languages = MapLanguages(true);
    PhonemeTable built;
    built.SetSource(&languages);
    built.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(built.Load(true), 0);
    ASSERT_EQ(built.RowCount(), 135);

    PhonemeTable loaded;
    loaded.SetSource(&languages);
    loaded.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(loaded.Load(false), 0);
    const std::vector<PhonemeRule> a = ReadRules(built);
    const std::vector<PhonemeRule> b = ReadRules(loaded);
    ASSERT_EQ(b.size(), 135U);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(a[i].pattern), Text(b[i].pattern));
        EXPECT_EQ(Text(a[i].replacement), Text(b[i].replacement));
        EXPECT_EQ(Text(a[i].id), Text(b[i].id));
        EXPECT_EQ(a[i].language, b[i].language);
        EXPECT_EQ(a[i].position, b[i].position);
    }
    // The text items of the same file hold the same rows, five strings each.
    StringFile file;
    // The name is given without the .nam ending. The first item read is already the pattern of the
    // first rule, so reading begins behind the empty record 0.
    ASSERT_EQ(file.Open(tree.Root() + "/Phoneme", true, false, 0), 0);
    Utf8String item;
    ASSERT_EQ(file.ReadFirst(item), 0);
    EXPECT_EQ(Text(item), Text(a[0].pattern));
    EXPECT_EQ(file.ReadNext(item), 0);
    EXPECT_EQ(Text(item), Text(a[0].replacement));
}

// The 21 bytes are 4 for the head, 4 for sch with its terminator, 2 for the language, 2 for s with
// its terminator, 4 for the kind and 5 for the id. A change in any width would make existing files
// unreadable.
TEST(PhonemeTable, BlockLayoutIsByteExact) {
    PhonemeRule rule;
    rule.pattern = "sch";
    rule.language = 7;
    rule.replacement = "s";
    rule.position = 4;
    rule.id = "0038";
    const std::vector<uint8_t> expected = {
        21,  0,   1,   0,         // size 21 with the head, one row
        's', 'c', 'h', 0,   7, 0, // From, language 7
        's', 0,   4,   0,   0, 0, // To, kind 4
        '0', '0', '3', '8', 0,    // Id
    };
    EXPECT_EQ(PhonemeTable::LayOutBlock({rule}), expected);
}

// Loading takes the whole rows it can find and leaves the rest, returning 0 in all these cases. A
// file that exists but holds no complete row gives an empty table, not the built-in rules.
TEST(PhonemeTable, FileShapes) {
    TempTree tree;
    const FakeLanguages languages = MapLanguages(true);
    const std::vector<BlockRow> blockRows = {
        {"ph", 7, "f", 4, "0010"}, {"dt", 7, "t", 3, "0011"}, {"aa", 9, "a", 4, "0300"}};
    // Two rows of five items, then y and z, which are too few for a third. The second row has x as
    // its language, which the check at the end relies on.
    const std::vector<std::string> twelve = {"sch", "s", "4",    "0038", "7", "ck",
                                             "k",   "3", "0037", "x",    "y", "z"};
    // The name is also used as a folder name, so names must differ and be valid as directories.
    // One row of blockRows takes 16 bytes: 3 for the pattern, 2 for the language, 2 for the
    // replacement, 4 for the kind, 5 for the id. A stated size of 25 therefore ends inside the
    // second row, and just the first is read. A stated count of 9 stops at the three rows that are
    // there.
    struct Case {
        const char* name;
        std::vector<std::string> items;
        Bytes extension;
        std::vector<std::string> patterns;
    } cases[] = {
        {"text items, the last two ignored", twelve, {}, {"sch", "ck"}},
        {"block wins over text items", twelve, PhonemeBlock(blockRows), {"ph", "dt", "aa"}},
        {"rows past the stated size (one row and a part)",
         {},
         PhonemeBlock(blockRows, 4 + 16 + 5, 3),
         {"ph"}},
        {"count beyond the rows present", {}, PhonemeBlock(blockRows, -1, 9), {"ph", "dt", "aa"}},
        {"fewer than five items", {"a", "b", "1", "0001"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tree / c.name;
        std::filesystem::create_directories(folder);
        WriteNameFile(folder + "/Phoneme.nam", c.items, c.extension);
        PhonemeTable table;
        table.SetSource(&languages);
        table.SetDirectory(folder + "/");
        EXPECT_EQ(table.Load(false), 0);
        std::vector<std::string> patterns;
        for (const PhonemeRule& rule : ReadRules(table)) {
            patterns.push_back(Text(rule.pattern));
        }
        EXPECT_EQ(patterns, c.patterns);
    }
    // The text items' fields: From, To, Kind, Id, Language.
    PhonemeTable table;
    table.SetSource(&languages);
    // Opens the folder that the first case of the loop wrote, found by that case's name. Changing
    // the name there means changing it here.
    table.SetDirectory(tree / "text items, the last two ignored/");
    ASSERT_EQ(table.Load(false), 0);
    const std::vector<PhonemeRule> rules = ReadRules(table);
    ASSERT_EQ(rules.size(), 2U);
    EXPECT_EQ(Text(rules[1].replacement), "k");
    EXPECT_EQ(rules[1].position, 3);
    EXPECT_EQ(Text(rules[1].id), "0037");
    EXPECT_EQ(rules[1].language, 57); // "x" is no number
}

// A missing file isn't an error: Load returns 0 and the table has the built-in 135 rules. Those
// with an unknown language stay in under language 57.
TEST(PhonemeTable, MissingFileFallsBackToTheBuiltInRules) {
    TempTree tree;
    LogCapture log;
    const FakeLanguages noDanish = MapLanguages(false);
    PhonemeTable table;
    table.SetSource(&noDanish);
    table.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(table.Load(false), 0);
    const std::vector<PhonemeRule> rules = ReadRules(table);
    ASSERT_EQ(rules.size(), 135U);
    size_t danish = 0;
    for (const PhonemeRule& rule : rules) {
        // Searching backwards from position 0 can match only there, so this tests whether the id
        // begins with 01, the mark of the Danish rules.
        if (Text(rule.id).rfind("01", 0) == 0) {
            ++danish;
            EXPECT_EQ(rule.language, 57);
        } else {
            EXPECT_NE(rule.language, 57);
        }
    }
    // Without this check the comparison of the log lines below would also pass with no Danish
    // rules at all, as 0 equals 0.
    EXPECT_GT(danish, 0U);
    if (log.Active()) {
        const std::string text = log.Text();
        EXPECT_NE(text.find("Warning: Using outdated hard-coded phoneme table"), std::string::npos);
        size_t lines = 0;
        // Counts the places where the message stands in the log. It is expected once for each
        // Danish rule, not once for the language.
        for (size_t p = text.find("Language DAN not supported"); p != std::string::npos;
             p = text.find("Language DAN not supported", p + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, danish);
    }
    // Loaded once: a second load changes nothing.
    EXPECT_EQ(table.Load(false), 0);
    EXPECT_EQ(table.RowCount(), 135);
}

// Three items make a row here, so seven give two rows and leave the last item over. A language
// that is no number becomes 57, as in the phoneme table.
TEST(SpecialCharacterTable, FileShapesAndFallback) {
    TempTree tree;
    const FakeLanguages languages = MapLanguages(true);
    WriteNameFile(tree / "SpecialCharacter.nam",
                  {"\xC3\xA4", "ae", "7", "\xC3\x9F", "ss", "x", "\xC3\xB6"});
    SpecialCharacterTable table;
    table.SetSource(&languages);
    table.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(table.Load(false), 0);
    ASSERT_EQ(table.RowCount(), 2);
    SpecialCharacterRow row;
    ASSERT_EQ(table.MoveFirst(), 0);
    ASSERT_EQ(table.MoveNext(), 0);
    ASSERT_EQ(table.GetRow(row), 0);
    EXPECT_EQ(Text(row.character), "\xC3\x9F");
    EXPECT_EQ(Text(row.transliteration), "ss");
    EXPECT_EQ(row.language, 57);
    EXPECT_EQ(table.MoveNext(), locerr::EndOfRecords);

    TempTree empty;
    SpecialCharacterTable fallback;
    fallback.SetSource(&languages);
    fallback.SetDirectory(empty.Root() + "/");
    ASSERT_EQ(fallback.Load(false), 0);
    // The fallback of this table is a single row, far less than the 731 rows that Load(true)
    // builds.
    ASSERT_EQ(fallback.RowCount(), 1);
    EXPECT_EQ(fallback.MoveFirst(), 0);
    EXPECT_EQ(fallback.MoveNext(), locerr::EndOfRecords);
    // Still works after MoveNext has reported the end: the failed move leaves the position on the
    // last row.
    ASSERT_EQ(fallback.GetRow(row), 0);
    EXPECT_EQ(Text(row.character), "\xC3\xBC");
    EXPECT_EQ(Text(row.transliteration), "ue");
    EXPECT_EQ(row.language, 3);
}

// A rule table is read as its file gives it, but a file whose texts do not hold together (no
// whole rows, a text where a number belongs, a block that states more rows than it holds: a lost
// terminator merges two texts and shifts every row behind it) is noted as damaged by name, so
// that the database that opens it is refused rather than search with shifted rules.
TEST(RuleTables, TextsThatDoNotHoldTogetherNameTheFile) {
    TempTree tree;
    const FakeLanguages languages = MapLanguages(true);
    const std::vector<BlockRow> blockRows = {{"ph", 7, "f", 4, "0010"}, {"dt", 7, "t", 3, "0011"}};
    // The sound rows come first and expect no message; -7 among them shows that a sign is allowed
    // in a number. A number has to fill its whole text, so 3x and 7s are refused despite their
    // leading digit. Rows are counted from 1 in the messages. The 36 bytes are the head of 4 and
    // two rows of 16. The stated size is checked on both sides: 200 is more than the extension
    // holds, and 2 is less than the head.
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> items;
        Bytes extension;
        const char* damage; // null: sound
    } cases[] = {
        {"phoneme rows", "Phoneme", {"sch", "s", "4", "0038", "7"}, {}, nullptr},
        {"phoneme block", "Phoneme", {}, PhonemeBlock(blockRows), nullptr},
        {"special rows", "SpecialCharacter", {"\xC3\xA4", "ae", "-7"}, {}, nullptr},
        {"phoneme texts short of a row",
         "Phoneme",
         {"sch", "s", "4", "0038", "7", "ck"},
         {},
         "6 texts, no whole rows of 5"},
        {"phoneme kind no number",
         "Phoneme",
         {"sch", "s", "4", "0038", "7", "ck", "k", "3x", "0037", "7"},
         {},
         "row 2 holds \"3x\" where a number belongs"},
        {"block rows past its size",
         "Phoneme",
         {},
         PhonemeBlock(blockRows, -1, 9),
         "the rule block states 9 rows, its 36 bytes hold 2"},
        {"block larger than the header extension",
         "Phoneme",
         {},
         PhonemeBlock(blockRows, 200, -1),
         "the rule block states 200 bytes and cannot be read"},
        {"block shorter than its head",
         "Phoneme",
         {},
         PhonemeBlock(blockRows, 2, -1),
         "the rule block states 2 bytes and cannot be read"},
        {"special texts short of a row",
         "SpecialCharacter",
         {"\xC3\xA4", "ae", "7", "\xC3\x9F"},
         {},
         "4 texts, no whole rows of 3"},
        {"special language no number",
         "SpecialCharacter",
         {"\xC3\xA4", "ae", "7", "\xC3\x9F", "ss", "7s"},
         {},
         "row 2 holds \"7s\" where a number belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tree / c.name;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + c.file + ".nam";
        WriteNameFile(path, c.items, c.extension);
        // The first damage is kept until it is reset, so without this a later case would be
        // compared with the message of an earlier one.
        ResetLocFileDamage();
        // The two tables share no base type here, so the file name decides which class is created
        // and loaded.
        if (std::string(c.file) == "Phoneme") {
            PhonemeTable table;
            table.SetSource(&languages);
            table.SetDirectory(folder + "/");
            EXPECT_EQ(table.Load(false), 0);
        } else {
            SpecialCharacterTable table;
            table.SetSource(&languages);
            table.SetDirectory(folder + "/");
            EXPECT_EQ(table.Load(false), 0);
        }
        // The message begins with the full path including the .nam ending, so it tells which of
        // the two rule files is affected. Sound files must leave the text empty.
        EXPECT_EQ(LocFileFirstDamage(),
                  c.damage == nullptr ? "" : path + ": damaged address index file: " + c.damage);
    }
    ResetLocFileDamage();
}

// The table that builds the file and the one that reads it must agree on 731 rows. If no file had
// been written, the second would fall back to its single built-in row and fail here.
TEST(SpecialCharacterTable, BuiltFileReadsBackEveryRow) {
    TempTree tree;
    const FakeLanguages languages = MapLanguages(true);
    SpecialCharacterTable built;
    built.SetSource(&languages);
    built.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(built.Load(true), 0);
    SpecialCharacterTable loaded;
    loaded.SetSource(&languages);
    loaded.SetDirectory(tree.Root() + "/");
    ASSERT_EQ(loaded.Load(false), 0);
    EXPECT_EQ(loaded.RowCount(), 731);
    EXPECT_EQ(built.RowCount(), 731);
}

// Without a language source Load refuses both ways, reading and building, before any row exists.
// The calls that move or read must then report EndOfRecords, even though nothing was loaded, so a
// loop over such a table simply ends.
TEST(RuleTables, WithoutSourceNothingLoads) {
    PhonemeTable phonemes;
    SpecialCharacterTable specials;
    EXPECT_EQ(phonemes.Load(false), locerr::NotInitialized);
    EXPECT_EQ(specials.Load(true), locerr::NotInitialized);
    EXPECT_EQ(phonemes.MoveFirst(), locerr::EndOfRecords);
    EXPECT_EQ(specials.MoveNext(), locerr::EndOfRecords);
    PhonemeRule rule;
    EXPECT_EQ(phonemes.GetRule(rule), locerr::EndOfRecords);
}
