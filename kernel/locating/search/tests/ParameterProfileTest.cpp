/*
 * Loads parameter profiles from text, from files and from the built-in set, and writes them back.
 * A profile has a section of typed parameter entries and a section with the sorting order, and
 * loading applies the two independently, so an error in one does not undo the other. The tests
 * build texts with the helper below, load them into a parameter set and an order, and compare the
 * values and the result code. A text that does not parse leaves both untouched, whereas one that
 * parses first switches the town search off.
 */
#include "kernel/locating/search/ParameterProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/SortingOrder.h"
#include "testing/LocatingTestSupport.h"

namespace {

// The result of a text that does not parse or has a faulty section; what was applied up to then
// stays applied.
constexpr int32_t kProfileError = -4019;
// The file could not be opened at all, for reading or for writing; failures after the open have
// codes of their own.
constexpr int32_t kOpenFailed = -4203;

// A profile document from its parts: parameter entries {name, value, type} (a null value or
// type leaves the attribute out), and the sort section as raw element text (null: none).
struct ProfileBuilder {
    struct Entry {
        const char* name;
        const char* value;
        const char* type;
    };
    // Any name will do, since loading does not look at it; one of the cases below uses "Other".
    const char* root = "LocatingEngineParameters";
    bool parameterSection = true;
    std::vector<Entry> entries;
    const char* sortSection = nullptr;

    // Names and values go into the text as they are, without escaping. A test that wants a special
    // character in a value must write it as XML, such as "&amp;", and an entry's name must be a
    // valid element name.
    std::string Text() const {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + std::string(root) + ">";
        if (parameterSection) {
            text += "<SearchParameters>";
            for (const Entry& e : entries) {
                text += "<" + std::string(e.name);
                if (e.value != nullptr) {
                    text += " Value=\"" + std::string(e.value) + "\"";
                }
                if (e.type != nullptr) {
                    text += " Type=\"" + std::string(e.type) + "\"";
                }
                text += "/>";
            }
            text += "</SearchParameters>";
        }
        if (sortSection != nullptr) {
            text += sortSection;
        }
        return text + "</" + root + ">";
    }
};

// Field1 stands before Field0 and an unknown element follows, so a correct load must go by the
// number in the name, not by the position, and must pass over the rest.
const char* const kTwoFields = "<SortingOrder SortFieldsNumber=\"2\">"
                               "<Field1 FieldName=\"City\" Ascending=\"true\"/>"
                               "<Field0 FieldName=\"Score.TotalScore\" Ascending=\"false\"/>"
                               "<Extra/></SortingOrder>";

// Pairs of standard types can be compared with == and are printed readably by the test library
// when they differ.
std::vector<std::pair<std::string, bool>> Fields(const CSortingOrder& order) {
    std::vector<SortFieldDescription> fields;
    order.GetSortFields(fields);
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& f : fields) {
        out.emplace_back(f.name.CStr(), f.ascending);
    }
    return out;
}

int32_t Load(CLocatingParameters& parameters, CSortingOrder& order, const std::string& text) {
    return LoadProfileText(parameters, order, AnsiString(text.c_str()));
}

// The test library makes a new fixture for each test, so both members start in their default state
// every time.
class ParameterProfileTest : public ::testing::Test {
protected:
    CLocatingParameters m_parameters;
    CSortingOrder m_order;
};

TEST_F(ParameterProfileTest, ValueFormsAndDroppedNames) {
    ProfileBuilder profile;
    // The forms a value may take: only "1" and "true" in lower case are true, so "True" reads as
    // false. A long may be hexadecimal (0x1F is 31), is cut at the decimal point (2.9 gives 2) and
    // is 0 if it has no digits. The last entry names a long parameter but says "bool", so the
    // parameter keeps its 0.
    profile.entries = {{"Town.Active", "1", "bool"},
                       {"Search.Binary", "True", "bool"},
                       {"Search.Fuzzy", "true", "bool"},
                       {"Search.Phonetic", "1", "bool"},
                       {"Engine.MaxResults", "0x1F", "long"},
                       {"Score.MinFieldScore", "2.9", "long"},
                       {"Weight.Threshold", "abc", "long"},
                       {"HNr.Offset", "-12", "long"},
                       {"Result.Language", "&#164;&amp;", "string"},
                       {"Town.ExactPostcode", "1", "bool"},
                       {"Engine.StreetSearchTimeout", "5", "bool"}};
    profile.sortSection = kTwoFields;
    // Neither an odd value nor a name or type that does not fit makes the load fail; such entries
    // just have no effect or read as 0 or false.
    ASSERT_EQ(Load(m_parameters, m_order, profile.Text()), 0);
    // Starting from true shows that "True" really yields false and that the variable was not
    // merely left alone.
    bool flag = true;
    m_parameters.GetBool("Search.Binary", flag);
    EXPECT_FALSE(flag);
    m_parameters.GetBool("Search.Fuzzy", flag);
    EXPECT_TRUE(flag);
    m_parameters.GetBool("Search.Phonetic", flag);
    EXPECT_TRUE(flag);
    m_parameters.GetBool("Town.Active", flag);
    EXPECT_TRUE(flag);
    const std::pair<const char*, int32_t> longs[] = {{"Engine.MaxResults", 31},
                                                     {"Score.MinFieldScore", 2},
                                                     {"Weight.Threshold", 0},
                                                     {"HNr.Offset", -12},
                                                     {"Engine.StreetSearchTimeout", 0}};
    for (const auto& [key, expected] : longs) {
        SCOPED_TRACE(key);
        // The start value -1 differs from all expected values, so a call that writes nothing is
        // noticed.
        int32_t value = -1;
        m_parameters.GetLong(key, value);
        EXPECT_EQ(value, expected);
    }
    Utf8String text;
    m_parameters.GetString("Result.Language", text);
    // The reference &#164; is the character U+00A4, two bytes in UTF-8, and &amp; is a single
    // ampersand.
    EXPECT_STREQ(text.CStr(), "\xC2\xA4&");
    // Field0 comes first although the text lists it second.
    EXPECT_EQ(Fields(m_order), (std::vector<std::pair<std::string, bool>>{
                                   {"Score.TotalScore", false}, {"City", true}}));
}

TEST_F(ParameterProfileTest, WrittenProfileLoadsBackEveryValue) {
    TempTree tree;
    CLocatingParameters source;
    std::vector<ParameterInfo> list;
    source.Enumerate(list);
    int32_t n = 0;
    // Every parameter is moved off its default, so one that is lost on the way shows up as a
    // difference. Bools are flipped and longs get values that differ from each other: the first
    // entry would get 7 - 300 = -293. Strings hold the characters XML must escape, with the name
    // behind them to tell them apart.
    for (const ParameterInfo& info : list) {
        ++n;
        if (info.type == ptBOOL) {
            bool value = false;
            source.GetBool(info.name, value);
            source.SetBool(info.name, !value);
        } else if (info.type == ptLONG) {
            source.SetLong(info.name, n * 7 - 300);
        } else {
            source.SetString(info.name, Utf8String("<&'\"> ") + info.name);
        }
    }
    // The literal is split because a hexadecimal escape takes in all hex digits that follow:
    // without the break the "e" would become part of \x9F. The value covers characters of two and
    // of three UTF-8 bytes.
    source.SetString("AddressFormat", Utf8String::FromUtf8("Stra\xC3\x9F"
                                                           "e \xE2\x82\xAC"));
    CSortingOrder order;
    ASSERT_EQ(order.SetSortFields({{"HouseNr", true}, {"Score.FinalPenalty", false}}), 0);
    const std::string path = tree / "written.xml";
    ASSERT_EQ(WriteProfile(source, order, WideString(path.c_str())), 0);

    // Read into the fixture's untouched set, so that all values compared below must have come
    // through the file.
    ASSERT_EQ(ReadProfile(m_parameters, m_order, WideString(path.c_str())), 0);
    for (const ParameterInfo& info : list) {
        SCOPED_TRACE(info.name.CStr());
        if (info.type == ptBOOL) {
            bool a = false;
            bool b = false;
            source.GetBool(info.name, a);
            m_parameters.GetBool(info.name, b);
            EXPECT_EQ(a, b);
        } else if (info.type == ptLONG) {
            int32_t a = 0;
            int32_t b = 0;
            source.GetLong(info.name, a);
            m_parameters.GetLong(info.name, b);
            EXPECT_EQ(a, b);
        } else {
            Utf8String a;
            Utf8String b;
            source.GetString(info.name, a);
            m_parameters.GetString(info.name, b);
            EXPECT_STREQ(a.CStr(), b.CStr());
        }
    }
    EXPECT_EQ(Fields(m_order), Fields(order));
}

TEST_F(ParameterProfileTest, WrittenTextHasTheDocumentLayout) {
    ASSERT_EQ(m_order.SetSortFields({{"City", true}, {"Score.TotalScore", false}}), 0);
    int32_t sortResult = -1;
    // The text is copied into a std::string at once, since the returned temporary and the pointer
    // into it end with this statement.
    const std::string text = ProfileText(m_parameters, m_order, sortResult).CStr();
    EXPECT_EQ(sortResult, 0);
    // The whole text is too long to spell out, so the head and the tail are compared exactly and
    // two lines from the middle are looked up. Indentation and CR LF line ends count as part of
    // the layout.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<LocatingEngineParameters>\r\n"
        "\t<SearchParameters>\r\n"
        "\t\t<CheckArtificialTownCharacterization Value=\"0\" Type=\"bool\"/>\r\n"
        "\t\t<City.OmitCity2 Value=\"0\" Type=\"bool\"/>\r\n";
    const std::string tail = "\t\t<Town.SingleFieldSeparators Value=\"\" Type=\"string\"/>\r\n"
                             "\t</SearchParameters>\r\n"
                             "\t<SortingOrder SortFieldsNumber=\"2\">\r\n"
                             "\t\t<Field0 FieldName=\"City\" Ascending=\"true\"/>\r\n"
                             "\t\t<Field1 FieldName=\"Score.TotalScore\" Ascending=\"false\"/>\r\n"
                             "\t</SortingOrder>\r\n"
                             "</LocatingEngineParameters>";
    EXPECT_EQ(text.substr(0, head.size()), head);
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("\r\n\t\t<Engine.AddressSearch.Enable Value=\"1\" Type=\"bool\"/>\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n\t\t<Penalty.StateMismatch Value=\"-1\" Type=\"long\"/>\r\n"),
              std::string::npos);
    // Counting starts at 1 because the last line has no line end.
    size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    // Three lines open the document and its parameter section, 155 hold one parameter each, one
    // closes the section, one opens the sort section, two hold its fields, and two close the sort
    // section and the root: 164 in all. A new parameter changes the 155.
    EXPECT_EQ(lines, 3u + 155u + 1u + 1u + 2u + 2u);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(ParameterProfileTest, EveryBuiltInProfileLoads) {
    ASSERT_EQ(BuiltInProfiles().size(), 6u);
    for (const BuiltInProfile& profile : BuiltInProfiles()) {
        SCOPED_TRACE(profile.name);
        // The first LF must stand right behind the first CR. A text with no line end fails too,
        // because npos + 1 wraps round to 0.
        EXPECT_EQ(profile.text.find("\n"), profile.text.find("\r\n") + 1) << "CR LF line ends";
        CLocatingParameters parameters;
        CSortingOrder order;
        EXPECT_EQ(Load(parameters, order, std::string(profile.text)), 0);
        EXPECT_EQ(order.Count(), 15);
        bool active = false;
        parameters.GetBool("Town.Active", active);
        EXPECT_TRUE(active);
    }
    // The full profiles, then an overlay, as a host loads them.
    for (int32_t id : {443, 464, 453}) {
        ASSERT_NE(FindBuiltInProfile(id), nullptr);
        EXPECT_EQ(Load(m_parameters, m_order, std::string(FindBuiltInProfile(id)->text)), 0);
    }
    // An unknown id gives null, so a caller must check the pointer before using the text.
    EXPECT_EQ(FindBuiltInProfile(1), nullptr);
    int32_t value = 0;
    m_parameters.GetLong("Engine.MaxResults", value);
    EXPECT_EQ(value, 2000);
    m_parameters.GetLong("AsteriskMode", value);
    EXPECT_EQ(value, 3);
    Utf8String text;
    m_parameters.GetString("Intersections.Separators", text);
    // Each separator is followed by the character U+00A4, which ends it; blanks around a word such
    // as "ecke" belong to the separator.
    EXPECT_STREQ(text.CStr(), "/\xC2\xA4\\\xC2\xA4 at \xC2\xA4 @ \xC2\xA4 ecke \xC2\xA4");
    m_parameters.GetString("Preprocessor.WordSeparators", text);
    EXPECT_STREQ(text.CStr(), " ;-_,.()/\\[]:{}=?!$%&+~#|<>'\"");
    bool flag = false;
    m_parameters.GetBool("Postcode.Prefer", flag);
    EXPECT_TRUE(flag);
    std::vector<SortFieldDescription> fields;
    m_order.GetSortFields(fields);
    // Index 11 exists because each built-in profile brings 15 sort fields, as checked above.
    EXPECT_STREQ(fields[11].name.CStr(), "DetailLevel");
    EXPECT_FALSE(fields[11].ascending);
}

TEST_F(ParameterProfileTest, BaseProfileWithoutTheTwoEngineSwitchesLoadsAlike) {
    std::string text(FindBuiltInProfile(464)->text);
    // Both entries carry the value a new parameter set already has, which is why leaving them out
    // makes no difference.
    for (const char* entry : {"\t\t<Engine.AddressSearch.Enable Value=\"1\" Type=\"bool\"/>\r\n",
                              "\t\t<Engine.CombinedTransportSearch.Enable Value=\"0\" "
                              "Type=\"bool\"/>\r\n"}) {
        const size_t at = text.find(entry);
        // The entry is looked up with its tabs and line end, so erasing it takes out the whole
        // line. The check must come first, since erasing at npos would throw.
        ASSERT_NE(at, std::string::npos) << entry;
        text.erase(at, std::string(entry).size());
    }
    CLocatingParameters shorter;
    CSortingOrder order;
    ASSERT_EQ(Load(shorter, order, text), 0);
    ASSERT_EQ(Load(m_parameters, m_order, std::string(FindBuiltInProfile(464)->text)), 0);
    int32_t sortResult = 0;
    // Comparing the written texts covers every parameter and the sorting order in one step.
    EXPECT_STREQ(ProfileText(shorter, order, sortResult).CStr(),
                 ProfileText(m_parameters, m_order, sortResult).CStr());
}

TEST_F(ParameterProfileTest, MalformedSectionsAndTheirResults) {
    struct Case {
        const char* what;
        ProfileBuilder profile;
        int32_t expected;
        bool parametersApplied; // "Engine.MaxResults" 77 was applied
        bool orderReplaced;     // the order became the two fields of kTwoFields
    };
    // Sets up a profile from its parts; the root and the parameter section are given only by the
    // cases that vary them.
    auto with = [](std::vector<ProfileBuilder::Entry> entries, const char* sort,
                   const char* root = "LocatingEngineParameters", bool section = true) {
        ProfileBuilder p;
        p.entries = std::move(entries);
        p.sortSection = sort;
        p.root = root;
        p.parameterSection = section;
        return p;
    };
    // Shows how far a load got: the value is 77 if this entry was applied and 0 if not.
    const ProfileBuilder::Entry set77 = {"Engine.MaxResults", "77", "long"};
    // Parameters are applied in document order up to the first faulty entry, so 77 arrives when it
    // stands before the fault and not when it stands behind it. The sort section is read either
    // way, but is taken whole or not at all: a missing count, field, name or direction leaves the
    // old order. A sort field that is not in the catalogue also leaves the old order, yet the
    // result is 0.
    const Case cases[] = {
        {"complete", with({set77}, kTwoFields), 0, true, true},
        {"another root", with({set77}, kTwoFields, "Other"), 0, true, true},
        {"no sort section", with({set77}, nullptr), kProfileError, true, false},
        {"no parameter section", with({}, kTwoFields, "Root", false), kProfileError, false, true},
        {"empty parameter section", with({}, kTwoFields), kProfileError, false, true},
        {"entry without type", with({set77, {"Weight.Threshold", "1", nullptr}}, kTwoFields),
         kProfileError, true, true},
        {"entry before one without type",
         with({{"Weight.Threshold", "1", nullptr}, set77}, kTwoFields), kProfileError, false, true},
        {"unknown type", with({set77, {"Weight.Threshold", "1", "int"}}, kTwoFields), kProfileError,
         true, true},
        {"no value", with({set77, {"Weight.Threshold", nullptr, "long"}}, kTwoFields),
         kProfileError, true, true},
        {"no count",
         with({set77},
              "<SortingOrder><Field0 FieldName=\"City\" Ascending=\"true\"/></SortingOrder>"),
         kProfileError, true, false},
        {"negative count", with({set77}, "<SortingOrder SortFieldsNumber=\"-1\"/>"), kProfileError,
         true, false},
        {"huge count",
         with({set77}, "<SortingOrder SortFieldsNumber=\"2147483647\"><Field0 FieldName=\"City\" "
                       "Ascending=\"true\"/></SortingOrder>"),
         kProfileError, true, false},
        {"missing field",
         with({set77}, "<SortingOrder SortFieldsNumber=\"2\"><Field0 FieldName=\"City\" "
                       "Ascending=\"true\"/></SortingOrder>"),
         kProfileError, true, false},
        {"field without name",
         with({set77},
              "<SortingOrder SortFieldsNumber=\"1\"><Field0 Ascending=\"true\"/></SortingOrder>"),
         kProfileError, true, false},
        {"field without direction",
         with({set77},
              "<SortingOrder SortFieldsNumber=\"1\"><Field0 FieldName=\"City\"/></SortingOrder>"),
         kProfileError, true, false},
        {"field not in the catalogue",
         with({set77}, "<SortingOrder SortFieldsNumber=\"1\"><Field0 FieldName=\"Address\" "
                       "Ascending=\"true\"/></SortingOrder>"),
         0, true, false},
    };
    // A text loaded a second time, read from what its first load kept, does the same.
    for (const int load : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(load);
            CLocatingParameters parameters;
            parameters.SetBool("Town.Active", true);
            CSortingOrder order;
            // One field to begin with, so afterwards a count of 1 means that the order was kept
            // and 2 that it was replaced.
            ASSERT_EQ(order.SetSortFields({{"Street", true}}), 0);
            EXPECT_EQ(Load(parameters, order, c.profile.Text()), c.expected);
            int32_t maxResults = 0;
            parameters.GetLong("Engine.MaxResults", maxResults);
            EXPECT_EQ(maxResults, c.parametersApplied ? 77 : 0);
            bool active = true;
            parameters.GetBool("Town.Active", active);
            // None of the cases has an entry for this parameter, so the true set above can only be
            // cleared by the load itself, also when that load fails.
            EXPECT_FALSE(active) << "every load switches the town search off first";
            EXPECT_EQ(order.Count(), c.orderReplaced ? 2 : 1);
        }
    }

    ProfileBuilder empty;
    // A count of 0 is valid and empties the order, unlike a missing or negative count, which
    // leaves it as it was.
    empty.sortSection = "<SortingOrder SortFieldsNumber=\"0\"/>";
    empty.entries = {{"Town.Active", "1", "bool"}};
    ASSERT_EQ(m_order.SetSortFields({{"Street", true}}), 0);
    EXPECT_EQ(Load(m_parameters, m_order, empty.Text()), 0);
    EXPECT_EQ(m_order.Count(), 0);
}

TEST_F(ParameterProfileTest, AnEntryOfAnUnknownTypeIsLoggedAtEveryLoad) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    ProfileBuilder profile;
    profile.entries = {{"Weight.Threshold", "1", "int"}};
    profile.sortSection = kTwoFields;
    const std::string line = "Invalid parameter type or value";
    // The log keeps the lines of both loads, so one line is expected after the first and two after
    // the second. The second load must report the entry too, although it works from what the first
    // one kept.
    for (const size_t load : {1U, 2U}) {
        EXPECT_EQ(Load(m_parameters, m_order, profile.Text()), kProfileError);
        const std::string text = log.Text();
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, load);
    }
}

TEST_F(ParameterProfileTest, TextsThatDoNotParseChangeNothing) {
    m_parameters.SetBool("Town.Active", true);
    // An empty text, an unclosed element, plain words and a declaration without a root element:
    // none is a complete XML document.
    for (const char* text : {"", "<unclosed>", "no xml at all", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Load(m_parameters, m_order, text), kProfileError);
        bool active = false;
        m_parameters.GetBool("Town.Active", active);
        // Still true, although a load switches this off first: the text is parsed before anything
        // in the parameters is touched.
        EXPECT_TRUE(active);
    }
}

TEST_F(ParameterProfileTest, FilesThatCannotBeOpened) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    TempTree tree;
    // Writing does not create missing folders, so the open fails.
    const std::string missingFolder = tree / "no/such/folder/profile.xml";
    EXPECT_EQ(WriteProfile(m_parameters, m_order, WideString(missingFolder.c_str())), kOpenFailed);
    const std::string missingFile = tree / "missing.xml";
    EXPECT_EQ(ReadProfile(m_parameters, m_order, WideString(missingFile.c_str())), kOpenFailed);
    EXPECT_TRUE(
        log.Contains("Error writing profile " + missingFolder + " (probably the file is locked)"));
    EXPECT_TRUE(log.Contains("ZudoradaZev 20 Error opening profile " + missingFile +
                             " (probably the file does not exists)"));
}

// A profile that cannot be written or read whole is reported, not taken for a complete one:
// the target "profile.xml" is a folder here, so the finished text cannot replace it, and
// reading it fails after the open.
TEST_F(ParameterProfileTest, WritesAndReadsThatFailOnTheWayAreReported) {
    TempTree tree;
    tree.Folder("profile.xml");
    // The file inside keeps the folder from being empty, so it could not be removed as an empty
    // folder to make room for the profile.
    tree.File("profile.xml/keep", "x");
    const std::string path = tree / "profile.xml";
    // Here the text was written and only putting it in place failed, hence a code other than that
    // of a failed open.
    EXPECT_EQ(WriteProfile(m_parameters, m_order, WideString(path.c_str())), -4202);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << "the previous entry stays";
    // The text is first written under this name beside the target, and it must be removed again
    // when the last step fails.
    EXPECT_FALSE(std::filesystem::exists(path + ".partial")) << "nothing is left behind";
    m_parameters.SetBool("Town.Active", true);
    // The folder can be opened but not read, which has its own code too; the parameters must not
    // have been touched by then.
    EXPECT_EQ(ReadProfile(m_parameters, m_order, WideString(path.c_str())), -4204);
    bool active = false;
    m_parameters.GetBool("Town.Active", active);
    EXPECT_TRUE(active) << "nothing was loaded";
}

TEST_F(ParameterProfileTest, ReplacesAnExistingProfileWhole) {
    TempTree tree;
    // The old content is not XML, so if any of it were left in the file, the read below would
    // fail.
    tree.File("p.xml", std::string(5000, 'x'));
    const std::string path = tree / "p.xml";
    m_parameters.SetLong("Engine.MaxResults", 123);
    ASSERT_EQ(WriteProfile(m_parameters, m_order, WideString(path.c_str())), 0);
    // Loaded into a new set, so the 123 can only come from the file.
    CLocatingParameters loaded;
    CSortingOrder order;
    EXPECT_EQ(ReadProfile(loaded, order, WideString(path.c_str())), 0);
    int32_t value = 0;
    loaded.GetLong("Engine.MaxResults", value);
    EXPECT_EQ(value, 123);
}

} // namespace
