#pragma once
// Connection strings: "key=value" pairs separated by ";". Keys ignore letter case; a value may
// stand in single or double quotes, with the quote doubled inside; blanks around keys and
// values are trimmed; a pair without "=" and keys nobody asks for are ignored. A "|" outside a
// quoted value ends the string: the components hand over "string|alternative|attempts|..."
// and the part before the first bar is the one to open.
//
// Pure functions of their arguments; any thread may call them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

struct ConnectionItem {
    std::u16string key;   // as written, trimmed
    std::u16string value; // unquoted and trimmed
};

class ConnectionString {
public:
    explicit ConnectionString(std::u16string_view text);

    // The value of the first item whose key equals key without regard to letter case.
    std::optional<std::u16string> Find(std::u16string_view key) const;
    const std::vector<ConnectionItem>& Items() const noexcept { return m_items; }

private:
    std::vector<ConnectionItem> m_items;
};

// Which backend serves a connection string.
enum class BackendKind {
    kSqlite,     // Jet, the embedded provider, or no provider at all
    kPostgreSql, // SQL Server strings (served once the server backend is built)
    kNone,       // a provider this platform does not offer
};

struct ProviderChoice {
    BackendKind kind;
    std::u16string provider; // the provider as written ("" when there is no Provider key)
};

ProviderChoice ChooseProvider(const ConnectionString& items);

// The text with the values of every password key ("Password", "PWD", "Jet OLEDB:Database
// Password", "Jet OLEDB:New Database Password", any letter case) replaced by "***"; the rest
// of the text stands as given. For traces, error texts and ConnectionString.
std::u16string MaskConnectionPasswords(std::u16string_view text);

// The text without the pairs of those password keys (each with its ";"); the rest stands as
// given. For connection strings that are stored where others may read them.
std::u16string RemoveConnectionPasswords(std::u16string_view text);

} // namespace ado

// The same masking in the names the components use.
inline std::u16string MaskConnectionPasswords(std::u16string_view text) {
    return ado::MaskConnectionPasswords(text);
}
