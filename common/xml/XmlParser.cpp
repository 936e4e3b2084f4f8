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
#include "common/xml/XmlParserPool.h"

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
    ~Impl() {
        ForgetIfStale();
        GiveBack();
    }

    // A parser whose platform has stopped was released with it, and its document too.
    void ForgetIfStale() {
        if (parser != nullptr && start != XmlLib::CurrentStart()) {
            parser = nullptr;
            document = nullptr;
        }
    }

    // Releases the document and hands the library parser back, leaving it nothing of ours.
    void GiveBack() {
        if (parser != nullptr) {
            parser->resetDocumentPool();
            xml::DOMConfiguration* config = parser->getDomConfig();
            config->setParameter(xml::XMLUni::fgDOMErrorHandler,
                                 static_cast<xml::DOMErrorHandler*>(nullptr));
            config->setParameter(xml::XMLUni::fgXercesSecurityManager,
                                 static_cast<xml::SecurityManager*>(nullptr));
            XmlLib::GiveBackParser(parser, start);
            parser = nullptr;
        }
        document = nullptr;
    }

    xml::DOMLSParser* parser = nullptr; // owns the document; from the pool or made here
    uint64_t start = 0;                 // the platform start the parser belongs to
    xml::DOMDocument* document = nullptr;
    XmlErrorHandler handler;
    xml::SecurityManager security;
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
    const uint64_t start = XmlLib::CurrentStart();
    if (start == 0) {
        m_errors.assign(1, Utf8String("Error at line 0, column 0: the XML library is not started"));
        return false;
    }
    Impl& impl = *m_impl;
    impl.ForgetIfStale();
    if (impl.parser != nullptr) {
        // The same library parser goes on; only the previous document goes.
        impl.parser->resetDocumentPool();
        impl.document = nullptr;
    } else {
        impl.parser = XmlLib::TakeParser(impl.start);
        if (impl.parser == nullptr) {
            m_errors.assign(
                1, Utf8String("Error at line 0, column 0: the XML library is not started"));
            return false;
        }
    }
    m_text = text;

    // A library parser keeps what it was set to, so every setting is made for every parse,
    // and a parser used before behaves as a new one.
    impl.handler.Clear();
    impl.security.setEntityExpansionLimit(kEntityExpansionLimit);
    xml::DOMConfiguration* config = impl.parser->getDomConfig();
    config->setParameter(xml::XMLUni::fgDOMNamespaces, m_validate);
    config->setParameter(xml::XMLUni::fgXercesSchema, m_validate);
    config->setParameter(xml::XMLUni::fgXercesHandleMultipleImports, true);
    config->setParameter(xml::XMLUni::fgXercesSchemaFullChecking, m_validate);
    config->setParameter(xml::XMLUni::fgDOMValidateIfSchema, true);
    config->setParameter(xml::XMLUni::fgDOMErrorHandler,
                         static_cast<xml::DOMErrorHandler*>(&impl.handler));
    // Nothing outside the text is read: schema hints are ignored, and an external DTD or
    // entity that a document names is reported as a problem instead of being opened.
    config->setParameter(xml::XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(xml::XMLUni::fgXercesLoadSchema, false);
    config->setParameter(xml::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(xml::XMLUni::fgXercesSecurityManager, &impl.security);

    static const XMLCh kSystemId[] = {xml::chLatin_X, xml::chLatin_M, xml::chLatin_L, xml::chNull};
    auto source = std::make_unique<xml::MemBufInputSource>(
        reinterpret_cast<const XMLByte*>(m_text.CStr()), static_cast<XMLSize_t>(m_text.Length()),
        kSystemId, false);
    // The document keeps nothing of its input, which goes once the parse is over.
    const auto input = std::make_unique<xml::Wrapper4InputSource>(source.release(), true);

    Utf8String failure;
    try {
        impl.document = impl.parser->parse(input.get());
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

    const std::vector<Utf8String>& messages = impl.handler.GetMessages();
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
    // The document of a platform that has stopped went with it.
    if (impl.parser == nullptr || impl.document == nullptr ||
        impl.start != XmlLib::CurrentStart() || impl.document->getFirstChild() == nullptr) {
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
