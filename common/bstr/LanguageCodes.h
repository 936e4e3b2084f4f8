#pragma once
// Three-letter codes of the platform's language identifiers, as the address search and the map
// data access name the user interface language.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>

// The code of the identifier's primary language (bits 0 to 9), with the sublanguage (bits 10
// to 15) deciding three exceptions: Arabic of Egypt "EGY", German of Luxembourg "LTZ" and
// Serbian in Latin script "SCC". "DFT" for every language without a code.
ExtBSTR LanguageIdToCode(uint16_t languageId);
