#pragma once
// Used only by the XML library's own sources: it pulls in the parser's headers.

#include <vector>

#include <xercesc/dom/DOMErrorHandler.hpp>

#include "common/text/Utf8String.h"

// Collects every problem the parser reports, of any severity, as one line
// "Error at line N, column M: <message>", and lets the parser go on where it can.
class XmlErrorHandler : public xercesc::DOMErrorHandler {
public:
    XmlErrorHandler() = default;
    ~XmlErrorHandler() override;
    XmlErrorHandler(const XmlErrorHandler&) = delete;
    XmlErrorHandler& operator=(const XmlErrorHandler&) = delete;

    bool handleError(const xercesc::DOMError& error) override;

    const std::vector<Utf8String>& GetMessages() const noexcept { return m_messages; }
    void Clear() noexcept { m_messages.clear(); }

private:
    std::vector<Utf8String> m_messages;
};
