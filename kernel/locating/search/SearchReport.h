#pragma once
// The search report: everything that determined and came out of the last search as one plain
// text, appended to the caller's string (nothing is cleared): the engine version, the open
// databases, the input address as fields and in the address database's one-line form, the
// search parameters, the statistics report of the search, the result parameters and every
// result with all its fields. Only reads.

#include <cstdint>

#include "common/text/Utf8String.h"

class CAddressDatabaseList;
class CTypedFieldSet;
class CResultSet;

struct SearchReportSources {
    CAddressDatabaseList* Databases = nullptr; // null: no database part beyond its heading
    const CTypedFieldSet* InputAddress = nullptr;
    const CTypedFieldSet* Parameters = nullptr;
    Utf8String Statistics;
    CResultSet* Results = nullptr;
};

// Appends the report to text; always 0. Errors of the database list are logged by the list.
int32_t WriteSearchReport(const SearchReportSources& sources, Utf8String& text);
