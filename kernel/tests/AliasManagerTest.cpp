// The alias manager: its pattern rules on texts, its files read from disk and its list of
// files, with the errors it reports.

#include "kernel/tools/AliasManager.h"
#include "kernel/tests/KernelTestSupport.h"

#include <string>

namespace {

using kerneltest::TakeThreadError;
using kerneltest::TempFolder;

constexpr HRESULT kInvalidIndex = static_cast<HRESULT>(0x80070585);

// A BSTR owned by the test.
class Text {
public:
    explicit Text(const std::u16string& text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR* Address() { return &m_text; }
    operator BSTR() const { return m_text; }
    std::u16string Str() const { return m_text != nullptr ? m_text : u""; }

private:
    BSTR m_text;
};

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class AliasManagerTest : public ::testing::Test {
protected:
    // Appends a file of the given lines.
    void AddFile(const std::string& name, const std::string& bytes) {
        Text path(Wide(m_folder.Write(name, bytes)));
        ASSERT_EQ(m_manager->InsertFile(-1, path), S_OK);
    }
    std::u16string Apply(const std::u16string& text) {
        Text t(text);
        EXPECT_EQ(m_manager->Apply(t.Address()), S_OK);
        return t.Str();
    }
    LONG Count() {
        LONG count = -1;
        EXPECT_EQ(m_manager->get_CountFiles(&count), S_OK);
        return count;
    }
    std::u16string FileAt(LONG position) {
        BSTR name = nullptr;
        EXPECT_EQ(m_manager->GetFile(position, &name), S_OK);
        std::u16string result = name != nullptr ? name : u"";
        SysFreeString(name);
        return result;
    }

    TempFolder m_folder;
    ComPtr<kernel::CAliasManager> m_manager = MakeComObject<kernel::CAliasManager>();
};

TEST_F(AliasManagerTest, PatternTable) {
    const struct {
        const char* pair;
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {"Str=Strasse", u"HauptStr", u"HauptStr"},
        {"Str=Strasse", u"Haupt-Str 5", u"Haupt-Strasse 5"},
        {"Str=Strasse", u"haupt-str", u"haupt-str"},
        {"Str=Strasse", u"Str/Weg+Str", u"Strasse/Weg+Strasse"},
        {"*str=strasse", u"Hauptstr 5", u"Hauptstrasse 5"},
        {"str*=strasse", u"str5", u"strasse5"},
        {"<St=Sankt", u"St Peter", u"Sankt Peter"},
        {"<St=Sankt", u"Am St Peter", u"Am St Peter"},
        {"GmbH>=", u"Meier GmbH", u"Meier "},
        {"GmbH>=", u"GmbH Meier", u"GmbH Meier"},
        {"=x", u"a b", u"a b"},
        {"abc=", u"x abc y", u"x  y"},
        {"abc=", u"Xabc abc", u"Xabc "},
        {"  St  =  Sankt  = ignored", u"St Ulrich", u"Sankt Ulrich"},
        {";Str=Strasse", u"Haupt-Str", u"Haupt-Str"},
        {"Str Strasse", u"Haupt-Str", u"Haupt-Str"},
        // Each occurrence is judged on the text as rewritten so far: the second x follows the
        // separator the first became, or the start once the first is gone.
        {"x*=-", u"xx", u"--"},
        {"x*=", u"xxx", u""},
        {"x=-", u"xx", u"xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        m_manager = MakeComObject<kernel::CAliasManager>();
        AddFile("one.txt", std::string(c.pair) + "\n");
        EXPECT_EQ(Apply(c.text), c.result);
    }
}

// A long text of many short occurrences (the shape a fuzzed alias file found slow) comes back
// rewritten whole.
TEST_F(AliasManagerTest, ALongTextOfManyOccurrencesIsRewrittenWhole) {
    AddFile("one.txt", "/=/ab/\n");
    std::u16string text;
    std::u16string expected;
    for (int i = 0; i < 40000; ++i) {
        text += u"/";
        expected += u"/ab/";
    }
    EXPECT_EQ(Apply(text), expected);
}

// Within a file every pair is tested on the text as the file found it; a later file sees
// what the earlier ones made.
TEST_F(AliasManagerTest, FilesApplyInOrderAndPairsOnTheFilesSnapshot) {
    AddFile("one.txt", "A=B\r\nB=C\r\n");
    EXPECT_EQ(Apply(u"A"), u"B");
    m_manager = MakeComObject<kernel::CAliasManager>();
    AddFile("first.txt", "A=B\n");
    AddFile("second.txt", "B=C\n");
    EXPECT_EQ(Apply(u"A"), u"C");
}

TEST_F(AliasManagerTest, InsertsAtAPositionOrAppends) {
    AddFile("a.txt", "a=1\n");
    Text b(Wide(m_folder.Write("b.txt", "")));
    Text c(Wide(m_folder.Write("c.txt", "")));
    EXPECT_EQ(m_manager->InsertFile(0, b), S_OK);
    EXPECT_EQ(m_manager->InsertFile(-1, c), S_OK);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(FileAt(0), Wide(m_folder.Path("b.txt")));
    EXPECT_EQ(FileAt(1), Wide(m_folder.Path("a.txt")));
    EXPECT_EQ(FileAt(2), Wide(m_folder.Path("c.txt")));
    EXPECT_EQ(m_manager->RemoveFile(1), S_OK);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Apply(u"a"), u"a");
}

TEST_F(AliasManagerTest, InvalidPositionsFailWithErrorInfoAndLeaveTheList) {
    AddFile("a.txt", "a=1\n");
    Text b(Wide(m_folder.Write("b.txt", "")));
    BSTR name = nullptr;
    const struct {
        const char* call;
        std::function<HRESULT()> run;
    } cases[] = {
        {"InsertFile at count", [&] { return m_manager->InsertFile(1, b); }},
        {"InsertFile at -2", [&] { return m_manager->InsertFile(-2, b); }},
        {"GetFile at count", [&] { return m_manager->GetFile(1, &name); }},
        {"GetFile at -1", [&] { return m_manager->GetFile(-1, &name); }},
        {"RemoveFile at count", [&] { return m_manager->RemoveFile(1); }},
        {"RemoveFile at -1", [&] { return m_manager->RemoveFile(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.run(), kInvalidIndex);
        const kerneltest::ThreadError error = TakeThreadError();
        EXPECT_EQ(error.iid, IID_IAliasManager);
        EXPECT_EQ(error.description, u"Invalid index.");
        EXPECT_EQ(Count(), 1);
    }
    EXPECT_EQ(name, nullptr);
}

TEST_F(AliasManagerTest, AnUnreadableFileFailsWithThePlatformErrorAndLeavesTheList) {
    const struct {
        const char* name;
        std::string path;
        HRESULT code;
    } cases[] = {
        {"missing", m_folder.Path("missing.txt"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"a folder", m_folder.Root(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"empty name", "", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text path(Wide(c.path));
        EXPECT_EQ(m_manager->InsertFile(-1, path), c.code);
        const kerneltest::ThreadError error = TakeThreadError();
        EXPECT_EQ(error.iid, IID_IAliasManager);
        EXPECT_FALSE(error.description.empty());
        EXPECT_EQ(Count(), 0);
    }
}

// A line of any length is read whole, and the lines after it still count. (A line of more
// than 511 characters used to be cut there and to end the reading of its file, while the
// insertion reported success: the long pair and every later one were lost.)
TEST_F(AliasManagerTest, LongLinesAreReadWhole) {
    const std::string longWord(600, 'L');
    AddFile("long.txt", longWord + "=long\nShort=S\n");
    EXPECT_EQ(Apply(Wide(longWord) + u" Short"), u"long S");
}

TEST_F(AliasManagerTest, ReadsWindowsPathsAndCodePage1252Lines) {
    // "Straße" in code page 1252: the line is not UTF-8.
    AddFile("latin.txt", "Stra\xDF"
                         "e=Str\n");
    EXPECT_EQ(Apply(u"Haupt Stra\u00DFe"), u"Haupt Str");
    Text windowsPath(Wide(m_folder.Root() + "\\latin.txt"));
    EXPECT_EQ(m_manager->InsertFile(-1, windowsPath), S_OK);
}

TEST_F(AliasManagerTest, AnswersErrorInfoSupportForItsInterfaceOnly) {
    EXPECT_EQ(m_manager->InterfaceSupportsErrorInfo(IID_IAliasManager), S_OK);
    EXPECT_EQ(m_manager->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
}

} // namespace
