#pragma once

#include <deque>

#include "common/text/ChunkedBuffer.h"
#include "common/text/Utf8String.h"

// Writes UTF-8 XML made of elements and attributes into a text buffer. An element without
// children is written in the short form "<name .../>". With indentation on, every start tag
// and every separate end tag begins a new line ("\r\n") indented by one tab per enclosing
// element. Names and attribute values are written with "&", "'", "\"", "<" and ">" replaced
// by their entities.
//
// Use: construct, write, take the text with GetBuffer().TakeUtf8 (once), destroy.
// Failures: only misuse (an attribute after content, an end without an open element) returns
// false and writes nothing. Only the allocator throws (std::bad_alloc).
// Threads: a writer belongs to one thread.
class XmlWriter {
public:
    // With writeDeclaration the text starts with the XML declaration (no line break after it).
    explicit XmlWriter(bool writeDeclaration);
    virtual ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // Indentation is off by default; set it before writing the first element.
    void SetIndent(bool indent) noexcept { m_indent = indent; }

    // Closes a start tag that is still open and opens the element's start tag. Always true.
    bool StartElement(const Utf8String& name);
    // Adds the attribute to the open start tag; false when no start tag is open.
    bool WriteAttribute(const Utf8String& name, const Utf8String& value);
    // Ends the innermost open element; false when none is open.
    bool EndElement();
    // Appends the text with the five special characters replaced by their entities.
    void EscapeText(const Utf8String& text);

    // The text written so far.
    ChunkedTextBuffer& GetBuffer() noexcept { return m_output; }

private:
    void NewLine(size_t depth);

    ChunkedTextBuffer m_output;
    std::deque<Utf8String> m_elements; // the open elements, outermost first
    bool m_startTagOpen = false;       // the last start tag still lacks its ">"
    bool m_indent = false;
};
