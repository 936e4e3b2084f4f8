#include "common/settings/MultiLanguageText.h"

#include "common/settings/IniCache.h"
#include "common/settings/PropertyStore.h"
#include "platform/com/ComObject.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Show(const ExtBSTR& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

MultiLanguageText Table(std::initializer_list<std::pair<LANGID, const char16_t*>> entries) {
    MultiLanguageText table;
    for (const auto& [language, text] : entries) {
        ExtBSTR value(text);
        table.SetText(language, value, true);
    }
    return table;
}

// The table as "id:text" pairs, texts as stored.
std::vector<std::string> Entries(const MultiLanguageText& table) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < table.Count(); ++i) {
        entries.push_back(std::to_string(table.Language(i)) + ":" + Show(table.StoredText(i)));
    }
    return entries;
}

TEST(MultiLanguageText, GetTextFallsBackByLanguage) {
    struct Case {
        MultiLanguageText table;
        LANGID wanted;
        const char* expected;
    };
    const Case cases[] = {
        {Table({{9, u"Map"}, {1031, u"Karte"}}), 1031, "Karte"},
        {Table({{9, u"Map"}, {1031, u"Karte"}}), 2055, "Karte"}, // German (Switzerland)
        {Table({{9, u"Map"}, {1031, u"Karte"}}), 1036, "Map"},   // French: the first entry
        {Table({{9, u"Map"}, {1031, u"Karte"}}), 9, "Map"},
        {Table({{1031, u"A"}, {7, u"B"}}), 3079, "B"}, // the neutral entry beats the specific
        {Table({{1031, u"A"}, {7, u"B"}}), 1031, "A"},
        {Table({{7, u"B"}, {1031, u"A"}}), 3079, "B"},
        {Table({{1031, u"A"}, {2055, u"C"}}), 3079, "A"}, // the first of the same language
        {Table({{9, u"Map"}, {1031, u"A"}, {2055, u"C"}}), 2055, "C"},
        {Table({{1036, u"Carte"}}), 1031, "Carte"},
        {Table({{1036, u"Carte"}, {1040, u"Mappa"}}), 1031, "Carte"},
        {Table({}), 1031, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(Entries(c.table)) + " for " +
                     std::to_string(c.wanted));
        EXPECT_EQ(Show(c.table.GetText(c.wanted)), c.expected);
    }
}

TEST(MultiLanguageText, SetTextReplacesRemovesAndMarks) {
    MultiLanguageText table;
    ExtBSTR text(u"  Map  ");
    table.SetText(9, text, true);
    EXPECT_EQ(Show(text), "Map"); // the caller's text is trimmed
    ExtBSTR empty(u"  ");
    table.SetText(1031, empty, true); // absent: appended even when empty
    ExtBSTR hidden(u"Karte");
    table.SetText(1031, hidden, false); // present: replaced, marked as not to be saved
    EXPECT_EQ(Entries(table), (std::vector<std::string>{"9:Map", "1031:__NoSave__Karte"}));
    EXPECT_EQ(Show(table.GetText(1031)), "Karte");
    table.SetText(9, empty, true); // present and empty: removed
    EXPECT_EQ(Entries(table), (std::vector<std::string>{"1031:__NoSave__Karte"}));
}

class MultiLanguageTextFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        m_file = ExtPath(platform::fs::Utf8ToUtf16((m_folder / "map.ini").string()).c_str());
    }

    void Write(const std::string& text) const {
        std::ofstream(m_folder / "map.ini", std::ios::binary) << text;
    }
    std::string Content() const {
        std::ifstream file(m_folder / "map.ini", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    ScratchFolder m_scratch{"multi-language"};
    fs::path m_folder;
    ExtPath m_file;
};

TEST_F(MultiLanguageTextFiles, LoadsTheKeySeries) {
    struct Case {
        const char* file;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"[Map]\nVisibleName=Map\nVisibleName1=1031 | "
         "Karte\nVisibleName2=\nVisibleName3=12|Carte\n",
         {"9:Map", "1031:Karte"}},
        {"[Map]\nVisibleName=Map\nVisibleName1= 7.1|Karte\n", {"9:Map", "1031:Karte"}},
        {"[Map]\nVisibleName=Map\nVisibleName1=no separator\n", {"9:Map", "0:"}},
        // A sub-language beyond its 6 bits wraps into the identifier's 16 bits as any other.
        {"[Map]\nVisibleName=Map\nVisibleName1=7.3000000|Karte\n", {"9:Map", "7:Karte"}},
        {"[Map]\nVisibleName1=1031 | Karte\n",
         {"9:Default", "1031:Karte"}}, // the plain key's default
        {"[Map]\nVisibleName=\nVisibleName1=1031 | Karte\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        MultiLanguageText profile;
        profile.Load(m_file, ExtBSTR(u"Map"), ExtBSTR(u"VisibleName"), ExtBSTR(u"Default"));
        EXPECT_EQ(Entries(profile), c.entries);
        IniCache cache;
        MultiLanguageText cached;
        cached.LoadFromCache(cache, m_file, ExtBSTR(u"Map"), ExtBSTR(u"VisibleName"),
                             ExtBSTR(u"Default"));
        EXPECT_EQ(Entries(cached), c.entries);
    }
}

TEST_F(MultiLanguageTextFiles, SavesTheEntriesThatMayBeSaved) {
    MultiLanguageText table = Table({{9, u"Map"}, {1031, u"Karte"}});
    ExtBSTR hidden(u"Carte");
    table.SetText(1036, hidden, false);
    ExtBSTR italian(u"Mappa");
    table.SetText(1040, italian, true);
    table.Save(m_file, ExtBSTR(u"Map"), ExtBSTR(u"VisibleName"));
    EXPECT_EQ(Content(), "[Map]\r\n"
                         "VisibleName=Map\r\n"
                         "VisibleName1=1031 | Karte\r\n"
                         "VisibleName2=1040 | Mappa\r\n"
                         "VisibleName3=\r\n");

    // Nothing to save: only the end of the series is written; the plain key stays.
    MultiLanguageText nothing;
    ExtBSTR marked(u"x");
    nothing.SetText(9, marked, false);
    nothing.Save(m_file, ExtBSTR(u"Map"), ExtBSTR(u"VisibleName"));
    EXPECT_EQ(Content(), "[Map]\r\n"
                         "VisibleName=Map\r\n"
                         "VisibleName1=1031 | Karte\r\n"
                         "VisibleName2=1040 | Mappa\r\n"
                         "VisibleName3=\r\n"
                         "VisibleName0=\r\n");
}

// An owner that saves and loads one multi-language text.
class CLabel : public PropertyStore {
public:
    CLabel() : PropertyStore(nullptr) {}
    MultiLanguageText text;

protected:
    void SaveProperties() override { text.SaveToStore(*this, ExtBSTR(u"Name")); }
    void LoadProperties() override {
        text.LoadFromStore(*this, ExtBSTR(u"Name"), ExtBSTR(u"Unnamed"));
    }
    void GetSectionName(ExtBSTR& name) override { name = ExtBSTR(u"Label"); }
    void GetDefaultFilePath(ExtBSTR& path) override { path = ExtBSTR(); }
};

TEST(MultiLanguageText, StoreRoundTripUsesTheBareSeparator) {
    ComPtr<CLabel> label = MakeComObject<CLabel>();
    label->text = Table({{9, u"Map"}, {3079, u"Karte"}});
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(static_cast<IPersistPropertyBag&>(*label).Save(bag.Get(), TRUE, TRUE), S_OK);
    VARIANT second;
    VariantInit(&second);
    ASSERT_EQ(bag->Read(u"Name1", &second, nullptr), S_OK);
    ASSERT_EQ(second.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(second.bstrVal), u"3079|Karte");
    VariantClear(&second);

    label->text.Clear();
    ASSERT_EQ(static_cast<IPersistPropertyBag&>(*label).Load(bag.Get(), nullptr), S_OK);
    EXPECT_EQ(Entries(label->text), (std::vector<std::string>{"9:Map", "3079:Karte"}));

    ComPtr<IPropertyBag> empty;
    ASSERT_EQ(CreatePropertyBag(empty.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(static_cast<IPersistPropertyBag&>(*label).Load(empty.Get(), nullptr), S_OK);
    EXPECT_EQ(Entries(label->text), (std::vector<std::string>{"9:Unnamed"}));
}

} // namespace
