#pragma once

#include <cstdint>

#include "common/text/Utf8String.h"

class XmlParser;

// An element of a document that XmlParser parsed: a light value that may be copied freely
// while its parser lives and has not parsed again. Names and values come out as UTF-8.
// An empty node (default-constructed) answers false to every query.
// Threads: nodes of one document are read by one thread at a time.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(const XmlNode&) = default;
    XmlNode& operator=(const XmlNode&) = default;
    virtual ~XmlNode();

    // The node's name; false without a node.
    bool GetName(Utf8String& name) const;
    // The first child element (text, comments and processing instructions are skipped);
    // false when there is none.
    bool FirstChild(XmlNode& child) const;
    // The next sibling element; false at the end.
    bool NextSibling(XmlNode& sibling) const;
    // The first child element whose name equals name exactly (case-sensitive).
    bool FindChild(const Utf8String& name, XmlNode& child) const;

    // The value of the attribute of that exact name, character references decoded; false
    // when the node has no such attribute.
    bool GetAttribute(const Utf8String& name, Utf8String& value) const;
    // The attribute's text as a number (hexadecimal after "0x", else decimal; 0 for other
    // text); false when it is absent. isNumber, when given, is true exactly when the text
    // starts with "+", "-" or a decimal digit.
    bool GetIntAttribute(const Utf8String& name, int32_t& value, bool* isNumber) const;
    // true exactly for the texts "true" and "1"; false when the attribute is absent. isValid,
    // when given, is true for "true", "1", "false" and "0".
    bool GetBoolAttribute(const Utf8String& name, bool& value, bool* isValid) const;

    // The encoding that the document declared; "UTF-8" when it declared none. The texts
    // above are UTF-8 whatever it says.
    const Utf8String& GetEncoding() const noexcept { return m_encoding; }

private:
    friend class XmlParser;
    // node and document are the parser's DOM node and document, kept opaque here so that
    // users of this header do not compile the parser's headers.
    XmlNode(const void* node, const void* document, const Utf8String& encoding);

    const void* m_node = nullptr;     // borrowed from the parser's document
    const void* m_document = nullptr; // owned by the parser
    Utf8String m_encoding = "UTF-8";
};
