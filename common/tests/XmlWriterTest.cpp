/*
 * Writes small documents and compares the exact text taken from the writer's buffer, then has the
 * parser read one back. The constructor's flag decides on the XML declaration, and SetIndent on
 * line breaks and tabs. Elements nest by paired StartElement and EndElement calls, and attributes
 * have to follow their StartElement before any content does. Only the read-back test needs the XML
 * platform.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/tests/XmlLibReference.h"
#include "common/text/Utf8String.h"
#include "common/xml/XmlNode.h"
#include "common/xml/XmlParser.h"
#include "common/xml/XmlWriter.h"

namespace {

std::string Take(XmlWriter& writer) {
    Utf8String text;
    writer.GetBuffer().TakeUtf8(text);
    return text.CStr();
}

// The profile shape: a root with one empty child.
std::string Profile(bool indent) {
    XmlWriter writer(true);
    writer.SetIndent(indent);
    EXPECT_TRUE(writer.StartElement("LocatingEngineParameters"));
    EXPECT_TRUE(writer.StartElement("SearchParameters"));
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.EndElement());
    return Take(writer);
}

TEST(XmlWriter, WritesTheExactIndentedText) {
    // A line break goes before a tag, never after the last one, so the text ends with the closing
    // tag. An element without content closes itself on its own line.
    EXPECT_EQ(Profile(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<LocatingEngineParameters>\r\n"
                             "\t<SearchParameters/>\r\n"
                             "</LocatingEngineParameters>");
    EXPECT_EQ(Profile(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<LocatingEngineParameters><SearchParameters/>"
                              "</LocatingEngineParameters>");

    XmlWriter writer(false);
    writer.SetIndent(true);
    writer.StartElement("a");
    writer.StartElement("b");
    writer.WriteAttribute("k", "1");
    writer.StartElement("c");
    writer.EndElement();
    writer.EndElement();
    writer.StartElement("d");
    writer.WriteAttribute("x", "y");
    writer.EndElement();
    writer.EndElement();
    // Without a declaration the text still begins with a line break, because the break belongs to
    // the start tag that follows it. The depth sets the tabs: none for a, one for b and d, two for
    // c.
    EXPECT_EQ(Take(writer), "\r\n<a>\r\n"
                            "\t<b k=\"1\">\r\n"
                            "\t\t<c/>\r\n"
                            "\t</b>\r\n"
                            "\t<d x=\"y\"/>\r\n"
                            "</a>");
}

TEST(XmlWriter, EscapesTheFiveSpecialCharactersInNamesAndValues) {
    XmlWriter writer(false);
    writer.StartElement("e<>");
    // Constants are Latin-1; the value is UTF-8 already.
    writer.WriteAttribute("n&", Utf8String::FromUtf8("a&b'c\"d<e>f Stra\xC3\x9F"
                                                     "e"));
    writer.EndElement();
    // The literals are split after 9F because a hex escape takes in all hex digits that follow,
    // and the letter e is one. The two bytes of the sharp s pass through unescaped.
    EXPECT_EQ(Take(writer), "<e&lt;&gt; n&amp;=\"a&amp;b&apos;c&quot;d&lt;e&gt;f Stra\xC3\x9F"
                            "e\"/>");
}

TEST(XmlWriter, RefusesMisuseAndWritesNothing) {
    XmlWriter writer(false);
    EXPECT_FALSE(writer.EndElement());
    EXPECT_FALSE(writer.WriteAttribute("k", "v"));
    writer.StartElement("a");
    writer.StartElement("b");
    writer.EndElement();
    // The child b has already closed the start tag of a, so there is no place left for an
    // attribute.
    EXPECT_FALSE(writer.WriteAttribute("late", "v")); // after content
    writer.EndElement();
    EXPECT_FALSE(writer.EndElement());
    // None of the refused calls left anything in the buffer.
    EXPECT_EQ(Take(writer), "<a><b/></a>");
}

// What the writer writes, the parser reads back with the same names and values.
TEST(XmlWriter, ParserReadsBackWhatItWrote) {
    XmlLibReference library;
    ASSERT_TRUE(library.started);
    // Holds the five escaped characters, a two-byte character and the three-byte euro sign, which
    // Latin-1 lacks; a detour through Latin-1 would lose it.
    const Utf8String value = Utf8String::FromUtf8("<&'\"> M\xC3\xBCnster \xE2\x82\xAC");
    XmlWriter writer(true);
    writer.SetIndent(true);
    writer.StartElement("Root");
    writer.StartElement("Item");
    writer.WriteAttribute("text", value);
    writer.EndElement();
    writer.EndElement();

    XmlParser parser;
    // The temporary string lives until the end of the full expression, so the pointer stays good
    // for the whole parse.
    ASSERT_TRUE(parser.ParseText(Take(writer).c_str()));
    XmlNode root;
    XmlNode item;
    ASSERT_TRUE(parser.GetRootElement(root));
    ASSERT_TRUE(root.FindChild("Item", item));
    Utf8String read;
    ASSERT_TRUE(item.GetAttribute("text", read));
    EXPECT_STREQ(read.CStr(), value.CStr());
}

} // namespace
