/*
 * Feeds short documents to the parser and checks the result, the error messages and the tree that
 * can be read afterwards. The fixture holds one platform reference and one parser for each test;
 * the tests outside it start and stop the platform themselves, because that timing is part of what
 * they check. ParseWith turns a parse into an Outcome, so that a parser with a past can be
 * compared with a new one by a single equality. A failed parse begins a new list of messages while
 * a successful one keeps the old list.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "common/tests/TextFileReaderTempFolder.h"
#include "common/tests/XmlLibReference.h"
#include "common/xml/XmlLib.h"
#include "common/xml/XmlNode.h"
#include "common/xml/XmlParser.h"

namespace {

// 200 references to an entity of 200 references each: 40,000 expansions, beyond the limit.
std::string EntityBomb() {
    // The text itself stays near 1,250 characters. Only expanding it makes it large, as each of
    // the 200 references to b brings in 200 references to a.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"";
    for (int i = 0; i < 200; ++i) {
        bomb += "&a;";
    }
    bomb += "\">]><r>";
    for (int i = 0; i < 200; ++i) {
        bomb += "&b;";
    }
    return bomb + "</r>";
}

class XmlParserTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no fixture test goes on without
    // the platform.
    void SetUp() override { ASSERT_TRUE(m_library.started); }

    std::string Errors() const {
        std::string all;
        for (const Utf8String& line : m_parser.GetErrors()) {
            all += std::string(line.CStr()) + "\n";
        }
        return all;
    }
    // The root of a text that must parse.
    XmlNode Root(const char* text) {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a node.
        EXPECT_TRUE(m_parser.ParseText(text)) << Errors();
        XmlNode root;
        EXPECT_TRUE(m_parser.GetRootElement(root));
        return root;
    }

public:
    // Public and static because ParseWith, a free function, calls it too. The placeholder cannot
    // be mistaken for a real name, since an element name cannot contain angle brackets.
    static std::string Name(const XmlNode& node) {
        Utf8String name;
        return node.GetName(name) ? name.CStr() : "<none>";
    }

protected:
    XmlLibReference m_library; // outlives the parser
    XmlParser m_parser;
};

TEST_F(XmlParserTest, BrokenTextReportsLineAndColumn) {
    EXPECT_FALSE(m_parser.ParseText("<a>\n  <b></a>"));
    ASSERT_EQ(m_parser.GetErrors().size(), 1u) << Errors();
    EXPECT_EQ(Errors().rfind("Error at line 2, column 8: ", 0), 0u) << Errors();
}

TEST_F(XmlParserTest, EmptyTextFailsAndKeepsThePreviousDocument) {
    // The returned node is not needed here, only the document that the two refused texts must
    // leave in place.
    Root("<kept/>");
    EXPECT_FALSE(m_parser.ParseText(""));
    EXPECT_FALSE(m_parser.ParseText(nullptr));
    XmlNode root;
    ASSERT_TRUE(m_parser.GetRootElement(root));
    EXPECT_EQ(Name(root), "kept");

    XmlParser fresh;
    EXPECT_FALSE(fresh.GetRootElement(root));
}

TEST_F(XmlParserTest, NodesCarryTheDeclaredEncodingAndTextComesOutAsUtf8) {
    XmlNode root = Root("<r a=\"M\xC3\xBCnster\"/>");
    EXPECT_STREQ(root.GetEncoding().CStr(), "UTF-8");
    Utf8String value;
    ASSERT_TRUE(root.GetAttribute("a", value));
    EXPECT_STREQ(value.CStr(), "M\xC3\xBCnster");

    // The same name in Latin-1 has the single byte FC where UTF-8 has C3 BC. The nodes go on
    // reporting the declared encoding, while the value read below is UTF-8 in both cases.
    root = Root("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"M\xFCnster\"><c/></r>");
    XmlNode child;
    ASSERT_TRUE(root.FirstChild(child));
    EXPECT_STREQ(child.GetEncoding().CStr(), "ISO-8859-1");
    ASSERT_TRUE(root.GetAttribute("a", value));
    EXPECT_STREQ(value.CStr(), "M\xC3\xBCnster");
}

TEST_F(XmlParserTest, WalksElementChildrenOnly) {
    XmlNode root = Root("<r>text<!-- c --><?pi x?><First/>more<Second/><first/></r>");
    std::string names;
    XmlNode child;
    // The same node is both the start and the target of the step, so NextSibling has to cope with
    // its result overwriting the node it is called on. The text, the comment and the processing
    // instruction between the elements must not show up as steps.
    for (bool more = root.FirstChild(child); more; more = child.NextSibling(child)) {
        names += Name(child) + ";";
    }
    EXPECT_EQ(names, "First;Second;first;");

    XmlNode found;
    ASSERT_TRUE(root.FindChild("first", found));
    EXPECT_EQ(Name(found), "first"); // not "First": names compare exactly
    EXPECT_FALSE(root.FindChild("second", found));
    XmlNode leaf;
    EXPECT_FALSE(found.FirstChild(leaf));

    // A node that was never filled in refers to no element, and its accessors must answer false
    // instead of failing.
    XmlNode empty;
    Utf8String text;
    EXPECT_FALSE(empty.GetName(text));
    EXPECT_FALSE(empty.FirstChild(leaf));
    EXPECT_FALSE(empty.GetAttribute("a", text));
}

TEST_F(XmlParserTest, TypedAttributes) {
    XmlNode root = Root("<r letters=\"abc\" minus=\"-7\" plus=\"+3\" hex=\"0x1F\" empty=\"\" "
                        "caps=\"TRUE\" zero=\"0\" one=\"1\" yes=\"true\" no=\"false\" "
                        "refs=\"&amp;&#x41;&lt;\"/>");
    struct IntCase {
        const char* name;
        int32_t value;
        bool isNumber;
    };
    for (const IntCase& c :
         {IntCase{"letters", 0, false}, IntCase{"minus", -7, true}, IntCase{"plus", 3, true},
          IntCase{"hex", 31, true}, IntCase{"empty", 0, false}}) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values that no case expects, 99 and the opposite flag, so a call
        // that leaves one of them unwritten fails the test.
        int32_t value = 99;
        bool isNumber = !c.isNumber;
        // The return value only says that the attribute exists. Whether its text is a number is
        // told by the flag: "abc" gives true, the value 0 and a false flag, while "0x1F" gives 16
        // + 15 = 31.
        ASSERT_TRUE(root.GetIntAttribute(c.name, value, &isNumber));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(isNumber, c.isNumber);
    }
    struct BoolCase {
        const char* name;
        bool value;
        bool isValid;
    };
    // The words are compared exactly, so "TRUE" is no valid value and reads as false, although
    // "true" is valid.
    for (const BoolCase& c : {BoolCase{"caps", false, false}, BoolCase{"zero", false, true},
                              BoolCase{"one", true, true}, BoolCase{"yes", true, true},
                              BoolCase{"no", false, true}, BoolCase{"letters", false, false}}) {
        SCOPED_TRACE(c.name);
        bool value = !c.value;
        bool isValid = !c.isValid;
        ASSERT_TRUE(root.GetBoolAttribute(c.name, value, &isValid));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(isValid, c.isValid);
    }
    int32_t number = 5;
    bool flag = true;
    // A null flag pointer is allowed when the caller does not care about validity.
    EXPECT_FALSE(root.GetIntAttribute("absent", number, nullptr));
    EXPECT_FALSE(root.GetBoolAttribute("absent", flag, nullptr));
    EXPECT_FALSE(root.GetBoolAttribute("Yes", flag, nullptr)); // attribute names are exact
    Utf8String refs;
    ASSERT_TRUE(root.GetAttribute("refs", refs));
    EXPECT_STREQ(refs.CStr(), "&A<");
}

TEST_F(XmlParserTest, EveryReportedProblemFailsTheParse) {
    // A document that declares its grammar is validated against it: the undeclared attribute
    // is only a validity error, yet the parse fails and the root is still there.
    EXPECT_FALSE(m_parser.ParseText("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r odd=\"1\"/>"));
    EXPECT_EQ(m_parser.GetErrors().size(), 1u) << Errors();
    XmlNode root;
    EXPECT_TRUE(m_parser.GetRootElement(root));
    // A later successful parse keeps the messages of the failed one.
    Root("<fine/>");
    EXPECT_EQ(m_parser.GetErrors().size(), 1u);
}

TEST_F(XmlParserTest, NestedEntitiesStopAtTheExpansionLimit) {
    const std::string bomb = EntityBomb();
    EXPECT_FALSE(m_parser.ParseText(bomb.c_str()));
    // Only the figure of the limit is looked for, not the wording around it.
    EXPECT_NE(Errors().find("10000"), std::string::npos) << Errors();
}

// Watches a folder for any file being opened or read.
class OpenWatch {
public:
    // Non-blocking, because Touched reads until nothing is left; on a blocking descriptor its last
    // read would wait forever for another event.
    explicit OpenWatch(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool valid() const { return m_fd >= 0; }
    // True when anything in the folder was opened or read since the last call.
    bool Touched() const {
        // The kernel fills the buffer with inotify_event records, hence the alignment. The
        // contents are not looked at, since one event of either kind is enough. Reading until the
        // queue is empty lets the next call start afresh.
        alignas(inotify_event) char events[4096];
        bool touched = false;
        while (read(m_fd, events, sizeof events) > 0) {
            touched = true;
        }
        return touched;
    }

private:
    int m_fd;
};

TEST_F(XmlParserTest, NeverOpensWhatADocumentNames) {
    TempFolder folder;
    const std::string dtd = folder.Path("outside.dtd");
    const std::string xsd = folder.Path("schema.xsd");
    // Each file would leave a trace named "leaked" if it were read: the DTD and the schema as a
    // default attribute of the root, the text file as a child element. The checks below look for
    // both traces.
    folder.Write("outside.dtd", "<!ELEMENT r ANY><!ATTLIST r leaked CDATA \"dtd\">");
    folder.Write("secret.txt", "<leaked/>");
    folder.Write("schema.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                               "<xs:element name=\"r\"><xs:complexType>"
                               "<xs:attribute name=\"leaked\" default=\"xsd\"/>"
                               "</xs:complexType></xs:element></xs:schema>");
    const std::string xsi = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ";
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // References to external DTDs and entities must fail the parse, whereas schema hints are
    // passed over and the document still parses. The same result is expected with and without
    // validation.
    const Case cases[] = {
        {"external DTD", "<!DOCTYPE r SYSTEM \"" + dtd + "\"><r/>", false},
        {"external DTD as URL", "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r/>", false},
        {"external DTD in a relative name", "<!DOCTYPE r SYSTEM \"outside.dtd\"><r/>", false},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><r/>", false},
        {"general entity",
         "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY e SYSTEM \"" + folder.Path("secret.txt") +
             "\">]><r>&e;</r>",
         false},
        {"schema hint", "<r " + xsi + "xsi:noNamespaceSchemaLocation=\"" + xsd + "\"/>", true},
        {"namespace schema hint",
         "<n:r xmlns:n=\"urn:n\" " + xsi + "xsi:schemaLocation=\"urn:n " + xsd + "\"/>", true},
    };
    // Created after the files are written, because writing them opens them and would already count
    // as a touch.
    OpenWatch watch(folder.Path(""));
    ASSERT_TRUE(watch.valid());
    for (const Case& c : cases) {
        for (bool validate : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (validate ? ", validating" : ""));
            m_parser.SetValidate(validate);
            EXPECT_EQ(m_parser.ParseText(c.text.c_str()), c.parses) << Errors();
            EXPECT_FALSE(watch.Touched());
            XmlNode root;
            Utf8String leaked;
            XmlNode child;
            // A failed parse may still leave a partial tree, so the check for traces does not
            // depend on the result of the parse.
            if (m_parser.GetRootElement(root)) {
                EXPECT_FALSE(root.GetAttribute("leaked", leaked));
                EXPECT_FALSE(root.FindChild("leaked", child));
            }
        }
    }
    // The watch does see a file being read.
    std::ifstream(dtd).get();
    EXPECT_TRUE(watch.Touched());
}

// What a parse gives: its result, its messages and what the document holds.
struct Outcome {
    bool parsed = false;
    std::string errors;
    std::string root;
    std::string defaulted; // an attribute only the document's own declarations give
    bool operator==(const Outcome&) const = default;
};

Outcome ParseWith(XmlParser& parser, const std::string& text, bool validate) {
    Outcome outcome;
    parser.SetValidate(validate);
    outcome.parsed = parser.ParseText(text.c_str());
    // A successful parse keeps older messages. Taking them here would make a reused parser differ
    // from a new one although the parse itself came out the same.
    if (!outcome.parsed) {
        for (const Utf8String& line : parser.GetErrors()) {
            outcome.errors += std::string(line.CStr()) + "\n";
        }
    }
    XmlNode root;
    Utf8String value;
    // Also asked after a failure, since a document that is well-formed but not valid still has its
    // root.
    if (parser.GetRootElement(root)) {
        outcome.root = XmlParserTest::Name(root);
        if (root.GetAttribute("d", value)) {
            outcome.defaulted = value.CStr();
        }
    }
    return outcome;
}

// A library parser serves many parses, of one XmlParser and of the ones made after it; each
// parse must come out as it would on a parser of its own, whatever the parse before it set.
TEST(XmlParserReuse, EveryParseComesOutAsOnANewParser) {
    // If a reference were still held here, the ones taken in the loop below would not start the
    // platform anew for each case.
    ASSERT_FALSE(XmlLib::IsStarted());
    const std::string bomb = EntityBomb();
    const std::string declared = "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST r d CDATA \"dtd\">]>";
    struct Case {
        std::string text;
        bool validate;
    };
    // Each case follows one that set the parser otherwise.
    const Case cases[] = {
        {declared + "<r odd=\"1\"/>", true},
        {declared + "<r odd=\"1\"/>", false},
        {"<n:r/>", true}, // an undeclared prefix only matters with namespaces
        {"<n:r/>", false},
        {"<r/>", true},
        {"<!DOCTYPE r SYSTEM \"outside.dtd\"><r/>", false},
        {"<!DOCTYPE r SYSTEM \"outside.dtd\"><r/>", true},
        {declared + "<r/>", false},
        {bomb, false},
        {"<r><c></r>", true},
        {"<r/>", false},
    };
    // Each expected outcome comes from a parser of a platform started for it alone.
    std::vector<Outcome> expected;
    for (const Case& c : cases) {
        // Declared before the parser, so at the end of each round the parser goes first and the
        // platform stops after it.
        XmlLibReference library;
        ASSERT_TRUE(library.started);
        XmlParser fresh;
        expected.push_back(ParseWith(fresh, c.text, c.validate));
    }
    // Cases 0 and 1 share one text and differ only in validation. These checks make sure that the
    // cases really differ in outcome; otherwise the comparison below could pass without showing
    // anything.
    EXPECT_TRUE(expected[0].defaulted == "dtd" && !expected[0].parsed);
    EXPECT_EQ(expected[1].defaulted, "dtd"); // declarations apply without validation too
    EXPECT_TRUE(!expected[2].parsed && expected[3].parsed);
    EXPECT_NE(expected[5].errors.find("outside.dtd"), std::string::npos) << expected[5].errors;
    EXPECT_NE(expected[8].errors.find("10000"), std::string::npos) << expected[8].errors;

    // Held through the whole loop, so that library parsers can pass from one XmlParser to the next
    // with whatever settings earlier cases left on them.
    XmlLibReference library;
    ASSERT_TRUE(library.started);
    XmlParser kept;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // This parser goes through the cases in order. If validation stayed on after case 0, for
        // example, case 1 would report the undeclared attribute as well.
        EXPECT_EQ(ParseWith(kept, cases[i].text, cases[i].validate), expected[i]);
        // A parser made now gets a library parser that served others before.
        XmlParser next;
        EXPECT_EQ(ParseWith(next, cases[i].text, cases[i].validate), expected[i]);
    }
}

// A parser may outlive the platform it parsed in: it parses again once the platform runs
// again, and goes after the platform has stopped.
TEST(XmlParserReuse, ParserOutlivesThePlatform) {
    ASSERT_FALSE(XmlLib::IsStarted());
    // Declared outside the loop, so it lives through two starts and two stops and is destroyed
    // when no platform runs.
    XmlParser parser;
    for (int start = 0; start < 2; ++start) {
        XmlLibReference library;
        ASSERT_TRUE(library.started);
        // The second round validates, so the parser has to work in the new platform with a changed
        // setting too.
        const Outcome outcome = ParseWith(parser, "<r d=\"1\"/>", start == 1);
        EXPECT_TRUE(outcome.parsed) << outcome.errors;
        EXPECT_EQ(outcome.defaulted, "1");
    }
    XmlNode root;
    EXPECT_FALSE(parser.ParseText("<r/>"));
    // The document of the last round went with its platform, so there is no root left to hand out.
    EXPECT_FALSE(parser.GetRootElement(root));
}

} // namespace
