#include "common/xml/XmlErrorHandler.h"

#include <cstdint>

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLocator.hpp>

XmlErrorHandler::~XmlErrorHandler() = default;

bool XmlErrorHandler::handleError(const xercesc::DOMError& error) {
    int32_t line = 0;
    int32_t column = 0;
    if (const xercesc::DOMLocator* location = error.getLocation(); location != nullptr) {
        line = static_cast<int32_t>(location->getLineNumber());
        column = static_cast<int32_t>(location->getColumnNumber());
    }
    Utf8String message = Utf8String::FormatNew("Error at line %d, column %d: ", line, column);
    if (const XMLCh* text = error.getMessage(); text != nullptr) {
        message.Append(Utf8String(text));
    }
    m_messages.push_back(message);
    return true;
}
