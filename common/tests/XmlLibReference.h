#pragma once
// Holds one reference on the XML platform for the lifetime of the object, so that parsers
// declared after it are destroyed while the platform still runs.

#include "common/xml/XmlLib.h"

struct XmlLibReference {
    XmlLibReference() : started(XmlLib::Initialize()) {}
    ~XmlLibReference() { XmlLib::Terminate(); }
    XmlLibReference(const XmlLibReference&) = delete;
    XmlLibReference& operator=(const XmlLibReference&) = delete;

    bool started;
};
