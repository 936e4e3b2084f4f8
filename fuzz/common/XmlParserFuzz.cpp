// Random bytes as an XML text and as the content of a root element (so that random input
// reaches the element walk more often): parsed with and without validation, then every
// element and its attributes are read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text/Utf8String.h"
#include "common/xml/XmlLib.h"
#include "common/xml/XmlNode.h"
#include "common/xml/XmlParser.h"
#include "fuzz/FuzzSeeds.h"

namespace {

void Walk(const XmlNode& node, int depth, int& budget) {
    Utf8String name;
    Utf8String value;
    int32_t number = 0;
    bool flag = false;
    bool valid = false;
    node.GetName(name);
    node.GetAttribute("name", value);
    node.GetIntAttribute("value", number, &valid);
    node.GetBoolAttribute("enabled", flag, &valid);
    XmlNode found;
    node.FindChild(name, found);
    XmlNode child;
    for (bool more = node.FirstChild(child); more && --budget > 0;
         more = child.NextSibling(child)) {
        if (depth < 64) {
            Walk(child, depth + 1, budget);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = XmlLib::Initialize();
    if (!started) {
        __builtin_trap();
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string wrapped = "<r name=\"n\" value=\"-3\" enabled=\"true\">" + input + "</r>";
    for (const std::string& text : {input, wrapped}) {
        for (bool validate : {false, true}) {
            XmlParser parser;
            parser.SetValidate(validate);
            const bool parsed = parser.ParseText(text.c_str());
            if (!parsed && !text.empty() && text[0] != 0 && parser.GetErrors().empty()) {
                __builtin_trap(); // a failed parse always says why
            }
            XmlNode root;
            if (parser.GetRootElement(root)) {
                int budget = 10000;
                Walk(root, 0, budget);
            }
        }
    }
    return 0;
}

// A document, and element content for the root the target wraps around the input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config name=\"a\">"
        "<layer name=\"roads\" value=\"12\" enabled=\"false\"/><layer name=\"b\">text</layer>"
        "<!-- note --><![CDATA[x < y]]></config>",
        "<item name=\"\xC3\xA4\" value=\"0x10\" enabled=\"1\"><item/></item>&amp;&#x41;",
    });
    return 0;
}
