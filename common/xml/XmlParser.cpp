#include "common/xml/XmlParser.h"

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "common/xml/XmlErrorHandler.h"
#include "common/xml/XmlLib.h"
#include "common/xml/XmlNode.h"

namespace xml = xercesc;

static_assert(std::is_same_v<XMLCh, char16_t>, "the parser's text must be UTF-16 char16_t");

namespace {

// Nested internal entities can expand to far more text than the document holds, and every
// expansion costs the parser a fresh reader; it stops with an error beyond this many.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// A UTF-16 copy of the text for the DOM calls (null for an empty text).
std::unique_ptr<char16_t[]> ToUtf16(const Utf8String& text) {
    return text.ToWide();
}

Utf8String ToUtf8(const XMLCh* text) {
    return text != nullptr ? Utf8String(text) : Utf8String();
}

const xml::DOMNode* NodeOf(const void* node) {
    return static_cast<const xml::DOMNode*>(node);
}

const xml::DOMNode* NextElement(const xml::DOMNode* node) {
    while (node != nullptr && node->getNodeType() != xml::DOMNode::ELEMENT_NODE) {
        node = node->getNextSibling();
    }
    return node;
}

} // namespace

struct XmlParser::Impl {
    ~Impl() { Release(); }

    // The input first, then the parser with its document, then what the parser used.
    void Release() {
        if (input != nullptr) {
            input->release();
            input = nullptr;
        }
        if (parser != nullptr) {
            parser->release();
            parser = nullptr;
        }
        document = nullptr;
        handler.reset();
        security.reset();
    }

    xml::DOMLSParser* parser = nullptr; // owns the document
    xml::DOMLSInput* input = nullptr;
    xml::DOMDocument* document = nullptr;
    std::unique_ptr<XmlErrorHandler> handler;
    std::unique_ptr<xml::SecurityManager> security;
};

XmlParser::XmlParser() : m_impl(std::make_unique<Impl>()) {}

XmlParser::~XmlParser() = default;

bool XmlParser::ParseText(const char* text) {
    return Parse(AnsiString(text));
}

bool XmlParser::Parse(const AnsiString& text) {
    if (text.IsEmpty()) {
        return false;
    }
    if (!XmlLib::IsStarted()) {
        m_errors.assign(1, Utf8String("Error at line 0, column 0: the XML library is not started"));
        return false;
    }
    m_impl->Release();
    m_text = text;

    Impl& impl = *m_impl;
    static const XMLCh kLoadSave[] = {xml::chLatin_L, xml::chLatin_S, xml::chNull};
    xml::DOMImplementation* implementation =
        xml::DOMImplementationRegistry::getDOMImplementation(kLoadSave);
    impl.parser = static_cast<xml::DOMImplementationLS*>(implementation)
                      ->createLSParser(xml::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    impl.handler = std::make_unique<XmlErrorHandler>();
    impl.security = std::make_unique<xml::SecurityManager>();
    impl.security->setEntityExpansionLimit(kEntityExpansionLimit);

    xml::DOMConfiguration* config = impl.parser->getDomConfig();
    config->setParameter(xml::XMLUni::fgDOMNamespaces, m_validate);
    config->setParameter(xml::XMLUni::fgXercesSchema, m_validate);
    config->setParameter(xml::XMLUni::fgXercesHandleMultipleImports, true);
    config->setParameter(xml::XMLUni::fgXercesSchemaFullChecking, m_validate);
    config->setParameter(xml::XMLUni::fgDOMValidateIfSchema, true);
    config->setParameter(xml::XMLUni::fgDOMErrorHandler,
                         static_cast<xml::DOMErrorHandler*>(impl.handler.get()));
    // Nothing outside the text is read: schema hints are ignored, and an external DTD or
    // entity that a document names is reported as a problem instead of being opened.
    config->setParameter(xml::XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(xml::XMLUni::fgXercesLoadSchema, false);
    config->setParameter(xml::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(xml::XMLUni::fgXercesSecurityManager, impl.security.get());

    static const XMLCh kSystemId[] = {xml::chLatin_X, xml::chLatin_M, xml::chLatin_L, xml::chNull};
    auto source = std::make_unique<xml::MemBufInputSource>(
        reinterpret_cast<const XMLByte*>(m_text.CStr()), static_cast<XMLSize_t>(m_text.Length()),
        kSystemId, false);
    impl.input = std::make_unique<xml::Wrapper4InputSource>(source.release(), true).release();

    Utf8String failure;
    try {
        impl.document = impl.parser->parse(impl.input);
    } catch (const xml::OutOfMemoryException&) {
        throw std::bad_alloc();
    } catch (const xml::XMLException& e) {
        failure = ToUtf8(e.getMessage());
    } catch (const xml::DOMException& e) {
        failure = ToUtf8(e.getMessage());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The parser stops at a fatal error by throwing its error code; the handler has the
        // message.
        failure = "the parser stopped";
    }

    const std::vector<Utf8String>& messages = impl.handler->GetMessages();
    if (messages.empty() && failure.IsEmpty()) {
        return true;
    }
    m_errors = messages;
    if (messages.empty()) {
        // A failure that the handler never saw still fails the parse.
        m_errors.push_back(Utf8String("Error at line 0, column 0: ") + failure);
    }
    return false;
}

bool XmlParser::GetRootElement(XmlNode& root) const {
    const Impl& impl = *m_impl;
    if (impl.parser == nullptr || impl.document == nullptr ||
        impl.document->getFirstChild() == nullptr) {
        return false;
    }
    Utf8String encoding = ToUtf8(impl.document->getXmlEncoding());
    if (encoding.IsEmpty()) {
        encoding = "UTF-8";
    }
    const xml::DOMElement* element = impl.document->getDocumentElement();
    if (element == nullptr) {
        return false;
    }
    root = XmlNode(element, impl.document, encoding);
    return true;
}

// XmlNode ----------------------------------------------------------------------------------

XmlNode::XmlNode(const void* node, const void* document, const Utf8String& encoding)
    : m_node(node), m_document(document), m_encoding(encoding) {}

XmlNode::~XmlNode() = default;

bool XmlNode::GetName(Utf8String& name) const {
    if (m_node == nullptr) {
        return false;
    }
    name = ToUtf8(NodeOf(m_node)->getNodeName());
    return true;
}

bool XmlNode::FirstChild(XmlNode& child) const {
    if (m_node == nullptr) {
        return false;
    }
    const xml::DOMNode* found = NextElement(NodeOf(m_node)->getFirstChild());
    if (found == nullptr) {
        return false;
    }
    child = XmlNode(found, m_document, m_encoding);
    return true;
}

bool XmlNode::NextSibling(XmlNode& sibling) const {
    if (m_node == nullptr) {
        return false;
    }
    const xml::DOMNode* found = NextElement(NodeOf(m_node)->getNextSibling());
    if (found == nullptr) {
        return false;
    }
    sibling = XmlNode(found, m_document, m_encoding);
    return true;
}

bool XmlNode::FindChild(const Utf8String& name, XmlNode& child) const {
    XmlNode candidate;
    for (bool more = FirstChild(candidate); more; more = candidate.NextSibling(candidate)) {
        Utf8String candidateName;
        if (candidate.GetName(candidateName) && candidateName == name) {
            child = candidate;
            return true;
        }
    }
    return false;
}

bool XmlNode::GetAttribute(const Utf8String& name, Utf8String& value) const {
    if (m_node == nullptr) {
        return false;
    }
    const xml::DOMNamedNodeMap* attributes = NodeOf(m_node)->getAttributes();
    if (attributes == nullptr) {
        return false;
    }
    const std::unique_ptr<char16_t[]> wideName = ToUtf16(name);
    const xml::DOMNode* attribute =
        attributes->getNamedItem(wideName != nullptr ? wideName.get() : u"");
    if (attribute == nullptr) {
        return false;
    }
    value = ToUtf8(attribute->getNodeValue());
    return true;
}

bool XmlNode::GetIntAttribute(const Utf8String& name, int32_t& value, bool* isNumber) const {
    Utf8String text;
    if (!GetAttribute(name, text)) {
        return false;
    }
    value = text.ToInt(0);
    if (isNumber != nullptr) {
        const char first = *text.CStr();
        *isNumber = first == '+' || first == '-' || (first >= '0' && first <= '9');
    }
    return true;
}

bool XmlNode::GetBoolAttribute(const Utf8String& name, bool& value, bool* isValid) const {
    Utf8String text;
    if (!GetAttribute(name, text)) {
        return false;
    }
    value = text == Utf8String("true") || text == Utf8String("1");
    if (isValid != nullptr) {
        *isValid = value || text == Utf8String("false") || text == Utf8String("0");
    }
    return true;
}
