#pragma once
// Used only by the XML library's own sources: it pulls in the parser's headers.
//
// Library parsers kept between XmlParser objects, so that a parse does not set up and tear
// down the library's parser each time. A parser is handed to one XmlParser at a time; every
// parser of a start, idle or handed out, is released by the Terminate that stops the
// platform, before it stops, and its holder only forgets it afterwards.
// Threads: any thread may call these functions.

#include <cstdint>

#include <xercesc/dom/DOMLSParser.hpp>

namespace XmlLib {

// The current start of the platform: a number that differs for every start, 0 while the
// platform does not run. A library parser belongs to the start it was made in.
uint64_t CurrentStart();
// An idle parser of the current start or else a new one; null when the platform does not
// run. `start` receives CurrentStart().
xercesc::DOMLSParser* TakeParser(uint64_t& start);
// Takes back a parser made or taken in `start`, whose documents are already released: it is
// kept idle when the platform still runs from that start and released when enough are idle.
// A parser of an earlier start was released when that start ended.
void GiveBackParser(xercesc::DOMLSParser* parser, uint64_t start);

} // namespace XmlLib
