/*
 * Tests an INI document that can be loaded, merged, queried and edited, and that keeps comments
 * and the order of sections and keys. Bytes reach it from a file or from memory, are decoded to
 * code page 1252 and become section and key records; lookups then find these by name without
 * regard to ASCII case. The setters change the same records, subject to flags. A load adds to what
 * the document already holds, so table tests take a fresh document for each row, while others
 * build on the fixture's.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/ini/IniDocument.h"
#include "common/tests/TextFileReaderTempFolder.h"
#include "common/text/AnsiString.h"

namespace {

class IniDocumentTest : public ::testing::Test {
protected:
    // Loads the text from a file, as the components do.
    void LoadFile(const std::string& bytes) {
        // ASSERT_TRUE leaves only this helper when a load fails; the calling test carries on and
        // fails at its own checks.
        ASSERT_TRUE(m_document.Load(m_folder.Write("test.ini", bytes)));
    }
    std::string Get(const char* key, const char* section) const {
        // The marker "<default>" tells an absent or empty value from real text, since GetString
        // returns the default for both.
        return m_document.GetString(key, section, "<default>").CStr();
    }
    std::string Comment(const char* key, const char* section) const {
        const IniDocument::KeyRecord* record = m_document.FindKey(key, section);
        // The fallback text keeps a key without a comment, which gives "", apart from a key that
        // does not exist.
        return record != nullptr ? record->m_comment.CStr() : "<no key>";
    }

    TempFolder m_folder;
    IniDocument m_document;
};

struct ValueCase {
    const char* name;
    // A std::string and not a char pointer, so that a text may hold zero bytes.
    std::string text;
    // Section comes before key in the rows, the reverse of the order in which the lookups take
    // them.
    const char* section;
    const char* key;
    const char* expected; // "<default>" when the key must not be found
};

// Names match by folding the ASCII letters alone. "@" and "`", like "[" and "{", differ in the
// same single bit as "A" and "a", so folding by that bit without checking for a letter would make
// them equal; the rows with runs of these characters catch that. C4 and E4 are the two cases of
// one letter in code page 1252 and still stay different names.
TEST_F(IniDocumentTest, ReadsSectionsKeysAndValues) {
    const ValueCase cases[] = {
        {"key before any section", "a=1\n", "", "a", "1"},
        {"later duplicate wins, any case", "[Main]\nX=1\nx=2\n", "main", "X", "2"},
        {"blanks inside the brackets", "[  Maps  ]\n k = v w \n", "MAPS", "k", "v w"},
        {"repeated section continues", "[S]\na=1\n[T]\n[s]\nb=2\n", "S", "b", "2"},
        {"empty brackets continue the unnamed section", "a=1\n[S]\n[ ]\nb=2\n", "", "b", "2"},
        {"key after a repeated section is not in the one between", "[S]\n[T]\n[s]\nb=2\n", "T", "b",
         "<default>"},
        {"name up to the last bracket", "[A]b]\nk=1\n", "A]b", "k", "1"},
        {"no closing bracket", "[Open\nk=1\n", "Open", "k", "1"},
        {"value split at the first equals", "k = a=b\n", "", "k", "a=b"},
        {"empty value dropped", "[S]\nk=\n", "S", "k", "<default>"},
        {"line without equals dropped", "[S]\nk\n", "S", "k", "<default>"},
        {"empty key dropped", "[S]\n=v\n", "S", "", "<default>"},
        {"comment lines are no keys", "[S]\n;k=1\n#k=2\n", "S", ";k", "<default>"},
        {"tabs and returns trimmed", "\t[S]\t\r\n\tk\t=\tv\t\r\n", "S", "k", "v"},
        {"missing section", "[S]\nk=1\n", "T", "k", "<default>"},
        // Names are compared eight bytes at a time: letters at every place of the eight, the
        // characters next to the letters, and letters with the top bit set (code page 1252).
        {"long names in any case", "[Config.Background.REGION.Width7]\nNumber12=3\n",
         "config.background.region.width7", "NUMBER12", "3"},
        {"neighbours of the letters are kept", "[@[`{AZaz@[`{]\nk=1\n", "@[`{azAZ@[`{", "k", "1"},
        {"no letter for a neighbour", "[@@@@@@@@]\nk=1\n", "````````", "k", "<default>"},
        {"brackets are no letters", "[[[[[[[[[]\nk=1\n", "{{{{{{{{", "k", "<default>"},
        {"top-bit letters are not folded", "[\xC4rger Stra\xDF\xC1]\nk=1\n",
         "\xE4rger stra\xDF\xC1", "k", "<default>"},
        {"top-bit letters match themselves", "[\xC4rger Stra\xDF\xC1]\nk=1\n",
         "\xC4RGER STRA\xDF\xC1", "k", "1"},
        {"value of 200000 bytes", "[S]\nk=" + std::string(200000, 'v') + "\n", "S", "k", nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument document;
        ASSERT_TRUE(document.Load(m_folder.Write("case.ini", c.text)));
        // A null expectation stands for the 200000-byte value, which shows that long values are
        // neither cut nor refused.
        const std::string expected = c.expected != nullptr ? c.expected : std::string(200000, 'v');
        EXPECT_EQ(document.GetString(c.key, c.section, "<default>").CStr(), expected);
    }
}

TEST_F(IniDocumentTest, FileLinesEndAtLineFeedsOnly) {
    using namespace std::string_literals;
    // The "s" suffix keeps the whole literal; as a plain char pointer the text would end at its
    // first zero byte. With it, "k=1\0junk" yields "1", the rest of that line is skipped, and l on
    // the next line is still read.
    const ValueCase cases[] = {
        {"last line without a line feed", "[S]\nk=1", "S", "k", "1"},
        {"a zero byte ends its line only", "[S]\nk=1\0junk\nl=2\n"s, "S", "k", "1"},
        {"the line after a zero byte", "[S]\nk=1\0junk\nl=2\n"s, "S", "l", "2"},
        {"a lone carriage return stays in the line", "[S]\nk=1\rl=2\n", "S", "k", "1\rl=2"},
        {"no key after a lone carriage return", "[S]\nk=1\rl=2\n", "S", "l", "<default>"},
        {"a UTF-16 mark is skipped", "\xFF\xFE[S]\nk=1\n", "S", "k", "1"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument document;
        ASSERT_TRUE(document.Load(m_folder.Write("lines.ini", c.text)));
        EXPECT_EQ(document.GetString(c.key, c.section, "<default>").CStr(),
                  std::string(c.expected));
    }
}

TEST_F(IniDocumentTest, EntriesAreFoundByTextNamesAsByStringNames) {
    LoadFile("[Main]\nKey=1\nempty=\n");
    // Both lookups must return the very same record, not merely equal values.
    EXPECT_EQ(m_document.FindEntry("KEY", "main"), m_document.FindKey("key", "MAIN"));
    // A name counts only up to its first zero byte, so these five characters still find Key.
    EXPECT_NE(m_document.FindEntry(std::string_view("key\0x", 5), "Main"), nullptr);
    EXPECT_EQ(m_document.FindEntry("key", "other"), nullptr);
    // The line "empty=" is dropped on loading, so there is no record to find.
    EXPECT_EQ(m_document.FindEntry("empty", "main"), nullptr);
    int32_t value = 0;
    EXPECT_TRUE(IniDocument::ReadLong(m_document.FindEntry("key", "main"), value, 5));
    EXPECT_EQ(value, 1);
    // A failed FindEntry can be passed straight on: a null entry stores the default, here 5, and
    // returns false.
    EXPECT_FALSE(IniDocument::ReadLong(nullptr, value, 5));
    EXPECT_EQ(value, 5);
}

// Comment lines gather, markers included and joined by "\r\n" with none at the end, until a
// section or a stored key takes them. A comment with nothing after it is lost.
TEST_F(IniDocumentTest, CommentsAttachToTheNextSectionOrStoredKey) {
    LoadFile("# one\n; two\n[S]\n# for k\nk=\n# for l too\nl=2\n# dropped at the end\n");
    const IniDocument::SectionRecord* section = m_document.FindSection("s");
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->m_comment.CStr(), "# one\r\n; two");
    // The dropped line K= passes its comment on to the next stored key.
    EXPECT_EQ(Comment("l", "S"), "# for k\r\n# for l too");
    ASSERT_EQ(section->m_keys.size(), 1u);
}

// Whatever the file's encoding, values come back in code page 1252: C3 BC becomes FC and E2 82 AC
// becomes 80. The last row is not valid UTF-8 and so is taken as code page 1252 already.
TEST_F(IniDocumentTest, DecodesUtf8AndCodePage1252Files) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", "[Stadt]\nName=M\xC3\xBCnster \xE2\x82\xAC\n"},
        {"utf-8 with mark", "\xEF\xBB\xBF[Stadt]\nName=M\xC3\xBCnster \xE2\x82\xAC\n"},
        {"code page 1252", "[Stadt]\nName=M\xFCnster \x80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument document;
        ASSERT_TRUE(document.Load(m_folder.Write("enc.ini", c.bytes)));
        EXPECT_STREQ(document.GetString("Name", "Stadt", "").CStr(), "M\xFCnster \x80");
        // The mark is no part of the first section's name.
        EXPECT_EQ(document.GetSections().size(), 2u);
    }
}

// The return value says whether the key is present, not whether its text made sense: "abc" reports
// true with 0, and "maybe" reports true with the default. Numbers too large for int32_t stop at
// 2147483647, and a comma serves as the decimal point, so "1,5" is 1.5.
TEST_F(IniDocumentTest, GettersConvertPresentValuesAndReportAbsentOnes) {
    LoadFile("[N]\nint=42abc\nneg=-7\nnone=abc\nbig=99999999999\nreal=1,5\n"
             "on=On\noff=OFF\none=1\nzero=0\nyes=YES\nmaybe=maybe\n");
    struct LongCase {
        const char* key;
        bool present;
        int32_t value;
    };
    for (const LongCase& c :
         {LongCase{"int", true, 42}, LongCase{"neg", true, -7}, LongCase{"none", true, 0},
          LongCase{"big", true, 2147483647}, LongCase{"absent", false, 99}}) {
        SCOPED_TRACE(c.key);
        int32_t value = 0;
        EXPECT_EQ(m_document.GetLong(value, c.key, "N", 99), c.present);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(m_document.GetLongValue(c.key, "n", 99), c.value);
    }

    double real = 0;
    EXPECT_TRUE(m_document.GetDouble(real, "real", "N", 9.0));
    EXPECT_DOUBLE_EQ(real, 1.5);
    EXPECT_FALSE(m_document.GetDouble(real, "absent", "N", 9.0));
    EXPECT_DOUBLE_EQ(real, 9.0);

    struct BoolCase {
        const char* key;
        bool defaultValue;
        bool result;
        bool value;
    };
    for (const BoolCase& c :
         {BoolCase{"on", false, true, true}, BoolCase{"off", true, true, false},
          BoolCase{"one", false, true, true}, BoolCase{"zero", true, true, false},
          BoolCase{"yes", false, true, true}, BoolCase{"maybe", true, true, true},
          BoolCase{"maybe", false, true, false}, BoolCase{"absent", true, false, true}}) {
        SCOPED_TRACE(c.key);
        // Starts at the opposite of the default, so a getter that leaves the output unwritten is
        // caught.
        bool value = !c.defaultValue;
        EXPECT_EQ(m_document.GetBool(value, c.key, "N", c.defaultValue), c.result);
        EXPECT_EQ(value, c.value);
    }
}

// By default the setters create what they need. The section is created before the key is checked,
// so a refused key can leave a new, empty section behind and the document marked as modified.
TEST_F(IniDocumentTest, SettersStoreTrimmedTextAndRefuseWhatTheFlagsForbid) {
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_FALSE(m_document.SetString("new", "  ", "", "S")); // a new key needs a value
    EXPECT_TRUE(m_document.IsModified()); // the section was created all the same
    ASSERT_NE(m_document.FindSection("S"), nullptr);

    EXPECT_TRUE(m_document.SetString(" k ", " v ", "; c", "S"));
    EXPECT_EQ(Get("k", "s"), "v");
    EXPECT_EQ(Comment("K", "S"), "; c");
    // An existing key may be emptied; it then reads as absent.
    EXPECT_TRUE(m_document.SetString("K", "", "", "S"));
    EXPECT_EQ(Get("k", "S"), "<default>");
    // An emptied key keeps its record, so FindKey finds it while GetString gives the default.
    // Loading "k=" from a file differs: it stores no record at all.
    ASSERT_NE(m_document.FindKey("k", "S"), nullptr);

    EXPECT_TRUE(m_document.SetDouble("d", 1.5, "", "Typed"));
    EXPECT_TRUE(m_document.SetLong("l", -12, "", "Typed"));
    EXPECT_TRUE(m_document.SetBool("b", true, "", "Typed"));
    // Doubles are stored with six decimals, so 1.5 becomes "1.500000".
    EXPECT_EQ(Get("d", "Typed"), "1.500000");
    EXPECT_EQ(Get("l", "Typed"), "-12");
    EXPECT_EQ(Get("b", "Typed"), "true");

    EXPECT_TRUE(m_document.AddSection(" Fresh ", "; new"));
    // The name is trimmed and compared in any case, so this is the section added above; the call
    // is refused and the first comment stays.
    EXPECT_FALSE(m_document.AddSection("FRESH", "; again"));
    EXPECT_STREQ(m_document.FindSection("fresh")->m_comment.CStr(), "; new");

    // With no flags set, neither sections nor keys can be created, and the refused call for
    // Missing leaves no empty section, unlike the first call in this test.
    m_document.SetFlags(0);
    EXPECT_FALSE(m_document.SetString("k", "v", "", "Missing"));
    EXPECT_FALSE(m_document.SetString("other", "v", "", "S"));
    EXPECT_TRUE(m_document.SetString("l", "7", "", "Typed")); // existing keys still change
    EXPECT_EQ(m_document.FindSection("Missing"), nullptr);

    // A load creates what the file holds whatever the flags, and keeps them afterwards.
    LoadFile("[Missing]\nk=v\n");
    EXPECT_EQ(Get("k", "Missing"), "v");
    EXPECT_EQ(m_document.GetFlags(), 0);
}

// A second load updates in place: y under [a] overwrites the y of [A] where it stands, z goes to
// the end of that section and [C] to the end of the document. The first spelling of a section name
// is kept. The unnamed section comes first, shown as "[]".
TEST_F(IniDocumentTest, LoadingMergesAndKeepsOrder) {
    LoadFile("top=1\n[B]\nx=1\n[A]\ny=1\n");
    LoadFile("[a]\ny=2\nz=3\n[C]\nw=1\n");
    std::string order;
    for (const IniDocument::SectionRecord& section : m_document.GetSections()) {
        order += "[" + std::string(section.m_name.CStr()) + "]";
        for (const IniDocument::KeyRecord& key : section.m_keys) {
            order += std::string(key.m_key.CStr()) + "=" + key.m_value.CStr() + ";";
        }
    }
    EXPECT_EQ(order, "[]top=1;[B]x=1;[A]y=2;z=3;[C]w=1;");
}

TEST_F(IniDocumentTest, MissingFileLeavesTheDocumentAsItWas) {
    LoadFile("k=1\n");
    const WideString missing = WideString::FromUtf8(m_folder.Path("missing.ini").c_str());
    EXPECT_FALSE(m_document.Load(missing));
    EXPECT_EQ(Get("k", ""), "1");
    // The path is taken over even though the load failed, so after a failure GetPath and the
    // content belong to different files.
    EXPECT_EQ(m_document.GetPath().Compare(missing), 0);
    IniDocument fromPath(missing);
    // The one section is the unnamed one, which a document has even when nothing could be loaded.
    EXPECT_EQ(fromPath.GetSections().size(), 1u);
}

TEST_F(IniDocumentTest, ThousandsOfKeysAreFoundAndRepeatedValuesStayApart) {
    // Many sections and keys, values repeated line after line, a later duplicate in another
    // case, then keys added one at a time by SetString.
    std::string text;
    for (int s = 0; s < 20; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 150; ++k) {
            // Even keys hold "true" and odd ones "0", so neighbouring lines differ while every
            // second line repeats the same text.
            text += "Key." + std::to_string(k) + " = " + (k % 2 == 0 ? "true" : "0") + "\n";
        }
    }
    // Differs from Section7 and Key.3 in case only, so it must overwrite that one key among the
    // 3000 and leave Key.3 of Section8 at "0".
    text += "[section7]\nKEY.3 = changed\n";
    LoadFile(text);
    for (int k = 0; k < 200; ++k) {
        ASSERT_TRUE(m_document.SetString(("Added" + std::to_string(k)).c_str(), "v", "", "New"));
    }
    EXPECT_EQ(Get("key.0", "SECTION0"), "true");
    EXPECT_EQ(Get("Key.149", "Section19"), "0");
    EXPECT_EQ(Get("Key.3", "Section7"), "changed");
    EXPECT_EQ(Get("Key.3", "Section8"), "0");
    EXPECT_EQ(Get("added199", "new"), "v");
    EXPECT_EQ(Get("Key.150", "Section0"), "<default>");
    // Index 0 is the unnamed section, so index 1 is Section0.
    EXPECT_EQ(m_document.GetSections()[1].m_keys.size(), 150u);

    // A value changed through its record leaves the lines that had the same text alone.
    IniDocument::KeyRecord* record = m_document.FindKey("Key.0", "Section0");
    ASSERT_NE(record, nullptr);
    // Changes the stored text in place. If equal values shared one buffer without being separated
    // on a write, Key.2 and the other sections would turn to upper case too.
    record->m_value.MakeUpper();
    EXPECT_EQ(Get("Key.0", "Section0"), "TRUE");
    EXPECT_EQ(Get("Key.2", "Section0"), "true");
    EXPECT_EQ(Get("Key.0", "Section1"), "true");
}

// Unlike in a file, a lone carriage return ends a line here: "[S]\rk=1" gives a section and a key.
// The UTF-8 mark is skipped and the text decoded as for files, and blank lines are ignored.
TEST_F(IniDocumentTest, TextInMemoryParsesLikeAFile) {
    m_document.LoadText("\xEF\xBB\xBF[S]\rk=1\r\n# c\nl = M\xC3\xBCnster\n\n");
    EXPECT_EQ(Get("k", "S"), "1");
    EXPECT_EQ(Get("l", "S"), "M\xFCnster");
    EXPECT_EQ(Comment("l", "S"), "# c");
    EXPECT_EQ(m_document.GetSections().size(), 2u);
}

} // namespace
