/*
 * Builds XML text by appending to one buffer, steered by a stack of open element names and a flag
 * for a start tag that is not closed yet. Starting an element leaves its tag open so that
 * attributes can follow; the next start or end then decides whether it closes with ">" or "/>".
 * End tags take their name from the stack, so elements end in the reverse order of their start.
 * Names and attribute values go through the same escaping.
 */
#include "common/xml/XmlWriter.h"

#include <cstring>

namespace {

const char* EntityOf(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

} // namespace

XmlWriter::XmlWriter(bool writeDeclaration) {
    if (writeDeclaration) {
        m_output.Append(R"(<?xml version="1.0" encoding="UTF-8"?>)", 0);
    }
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::NewLine(size_t depth) {
    m_output.Append("\r\n", 2);
    for (size_t i = 0; i < depth; ++i) {
        m_output.Append("\t", 1);
    }
}

bool XmlWriter::StartElement(const Utf8String& name) {
    if (m_startTagOpen) {
        m_output.Append(">", 1);
    }
    m_elements.push_back(name);
    if (m_indent) {
        // The name is already on the stack, so a child of the root sees size 2 and gets one tab.
        NewLine(m_elements.size() - 1);
    }
    m_output.Append("<", 1);
    EscapeText(name);
    m_startTagOpen = true;
    return true;
}

bool XmlWriter::WriteAttribute(const Utf8String& name, const Utf8String& value) {
    if (!m_startTagOpen) {
        return false;
    }
    m_output.Append(" ", 1);
    EscapeText(name);
    m_output.Append("=\"", 2);
    EscapeText(value);
    m_output.Append("\"", 1);
    return true;
}

bool XmlWriter::EndElement() {
    if (m_elements.empty()) {
        return false;
    }
    const Utf8String name = m_elements.back();
    m_elements.pop_back();
    if (m_startTagOpen) {
        m_output.Append("/>", 2);
        m_startTagOpen = false;
        return true;
    }
    // A cleared flag here means a child was ended in between. The name is already popped, so the
    // depth equals that of the start tag.
    if (m_indent) {
        NewLine(m_elements.size());
    }
    m_output.Append("</", 2);
    EscapeText(name);
    m_output.Append(">", 1);
    return true;
}

void XmlWriter::EscapeText(const Utf8String& text) {
    // The special characters are ASCII, which never occurs inside a multi-byte UTF-8
    // sequence, so a byte scan splits the text only between characters.
    const char* run = text.CStr();
    // strcspn also stops at the terminator, which ends the loop. For "a<b" the loop appends "a"
    // and the entity and leaves run at "b".
    for (const char* p = run + std::strcspn(run, "&'\"<>"); *p != 0;
         p += 1 + std::strcspn(p + 1, "&'\"<>")) {
        if (p != run) {
            m_output.ChunkedBuffer::Append(run, static_cast<uint32_t>(p - run));
        }
        m_output.Append(EntityOf(*p), 0);
        run = p + 1;
    }
    m_output.Append(run, 0); // the rest, nothing when it is empty
}
