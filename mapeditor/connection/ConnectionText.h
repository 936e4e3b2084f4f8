#pragma once
// The texts of a layer string that the shared database connection needs: the connection string
// part of a layer string and the kind of database it names. Pure functions of their arguments; any
// thread may call them.
//
// A database layer string is "SQL:" + a provider connection string + the layer keys
// ("LAYERNAME=", "LAYERS=", "IMAGEPATH=", "MAPPATH="); a file layer string is a path or a Jet
// connection string.

#include <cstdint>
#include <string>
#include <string_view>

// The database behind a layer.
enum EProviderKind : int32_t {
    pkJET = 0,       // an Access file (served by the embedded engine)
    pkSQLSERVER = 1, // a SQL Server database (served by the server database)
    pkORACLE = 2,    // an Oracle database
};

// The layer string cut before the first of "LAYERNAME=", "LAYERS=", "IMAGEPATH=" (each found in any
// letter case, the separator in front of it kept), without a leading "SQL:" (any letter case).
// Connection keys written after a layer key are cut off with it.
std::u16string ConnectionStringOf(std::u16string_view layerString);

// The layer string in line with the connection string its shared connection opened (an
// alternative may have taken the first place): the part before ";LAYERNAME=" (any letter case),
// without any ";IMAGEPATH=" in it, is replaced by opened; the layer keys from "LAYERNAME=" on
// stay. A layer string without ";LAYERNAME=" becomes opened. Unchanged when opened is that part.
std::u16string AlignedLayerString(const std::u16string& layerString, const std::u16string& opened);

// pkSQLSERVER when the text holds "SQLOLEDB" or "MSDASQL", else pkORACLE when it holds
// "MSDAORA" or "OraOLEDB", else pkJET. The search is case-sensitive.
EProviderKind ProviderKindOf(std::u16string_view text);

// The text in upper case, one character at a time (ASCII and Latin letters).
std::u16string UpperCased(std::u16string_view text);

// The text with blanks (the space only) removed at both ends.
std::u16string TrimmedBlanks(std::u16string_view text);
// A connection string value in double quotes (a quote inside doubled), so that it cannot add
// keywords of its own.
std::u16string QuotedConnectionValue(std::u16string_view value);

// The time limit of one statement of a host's query on a layer, in seconds: the value of the
// layer's connection key "QUERYTIMEOUT=" (any letter case, at the start or after a ";"), 0 for
// no limit. Without the key, or with a value that is not a whole number of seconds (at most
// nine digits, blanks around it allowed), kDefaultQueryTimeout.
inline constexpr int32_t kDefaultQueryTimeout = 60;
int32_t QueryTimeoutOf(std::u16string_view connectionText);
// The error text of a host's query ended at its time limit.
std::u16string QueryTimeLimitText(int32_t seconds);

// The number in decimal ("%d").
std::u16string DecimalText(int32_t value);

// Replaces every occurrence of pattern (exact comparison) from left to right.
void ReplaceEvery(std::u16string& text, std::u16string_view pattern, std::u16string_view with);
