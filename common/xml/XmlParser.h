#pragma once

#include <memory>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"

class XmlNode;

// Parses an XML text held in memory into a document and collects every problem the parser
// reports, warnings included, as one line "Error at line N, column M: <message>". The
// encoding comes from the text's declaration (UTF-8 by default).
//
// Nothing outside the text is read: an external DTD or entity that a document names is
// reported as a problem instead of being opened, schema location hints are ignored, and
// entity expansion is limited (10000 expansions). A document with a document type
// declaration is validated against the declarations it carries itself; with SetValidate,
// namespaces are processed and schema validation is on as well.
//
// The XML platform must run (XmlLib::Initialize); otherwise Parse fails with a message.
// Failures: Parse returns false for an empty text, for a text with any reported problem (a
// document built so far may still give a root) and when the platform is not running. Only
// the allocator throws (std::bad_alloc).
// Ownership: the parser owns its document; each Parse discards the previous one, and so does
// the stop of the platform, so nodes taken from it must not be used afterwards. The library's
// parser behind it is kept for the next Parse and, when the parser goes, for the next parser.
// Threads: a parser and its nodes belong to one thread at a time.
class XmlParser {
public:
    XmlParser();
    virtual ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Off by default; applies to the next Parse.
    void SetValidate(bool validate) noexcept { m_validate = validate; }

    // An empty text returns false at once and keeps the previous document.
    bool Parse(const AnsiString& text);
    bool ParseText(const char* text);

    // The document element; false when nothing was parsed or there is none.
    bool GetRootElement(XmlNode& root) const;

    // The messages of the last Parse that reported any.
    const std::vector<Utf8String>& GetErrors() const noexcept { return m_errors; }

private:
    struct Impl;

    AnsiString m_text; // the bytes parsed last; the parser's memory input does not own them
    std::unique_ptr<Impl> m_impl;
    bool m_validate = false;
    std::vector<Utf8String> m_errors;
};
