#pragma once
// Test seam of the XML parser platform's start (common/xml/XmlLib.cpp): a replacement for the
// platform's start function, so that a test sees a start fail or take its time. No shipped
// header declares it, and no module exports it (each module keeps the base library as a hidden
// static copy).

namespace XmlLib {

// A start function reports failure by throwing.
using StartFunction = void (*)();
// Replaces the platform's start function (null restores it) and returns the previous
// replacement.
StartFunction SetStartFunction(StartFunction start);

} // namespace XmlLib
