/*
 * Splits a connection string into key and value pairs, picks an engine from them, and masks or
 * removes passwords in the text. One scanner serves all three jobs, so the parser and the two
 * password functions agree on where a value starts and ends. It works on one part at a time and
 * stops at a bar outside quotes. The constructor keeps the first part only, while the password
 * functions step over each bar and scan on to the end.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/com/Bstr.h"

#include <array>

namespace ado {
namespace {

// Holds no blank, quote or separator, so masking a masked text finds the same extent and changes
// nothing.
constexpr std::u16string_view kMask = u"***";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The result is a view into the same characters, which Scan relies on when it turns the trimmed
// value back into a position.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (com::FoldCase(a[i]) != com::FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The size test comes first because the subtraction would wrap round for a text shorter than the
// suffix.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// One pair with the positions of its value in the text, so masking can replace it in place.
struct ScannedItem {
    ConnectionItem item;
    size_t keyBegin = 0;   // where the pair starts, leading blanks included
    size_t valueBegin = 0; // the value as written, quotes included
    size_t valueEnd = 0;
};

// Walks the text from i; stops at the end or at a "|" outside quotes, where i is left.
std::vector<ScannedItem> Scan(std::u16string_view text, size_t& i) {
    std::vector<ScannedItem> items;
    const size_t n = text.size();
    while (i < n) {
        // Key: up to "=", ";" or "|".
        const size_t keyBegin = i;
        while (i < n && text[i] != u'=' && text[i] != u';' && text[i] != u'|') {
            ++i;
        }
        const std::u16string_view key = Trim(text.substr(keyBegin, i - keyBegin));
        // A last piece without "=" is dropped. At a bar, i stays on it for the caller to step
        // over.
        if (i >= n || text[i] == u'|') {
            break;
        }
        if (text[i] == u';') {
            ++i; // a part without "=" carries nothing
            continue;
        }
        ++i; // "="
        while (i < n && IsBlank(text[i])) {
            ++i;
        }
        ScannedItem scanned;
        scanned.item.key = std::u16string(key);
        scanned.keyBegin = keyBegin;
        scanned.valueBegin = i;
        bool stop = false;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const char16_t quote = text[i++];
            std::u16string value;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one quote character: "a""b" gives a"b. The other
                    // kind of quote needs no doubling.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value.push_back(quote);
                        i += 2;
                        continue;
                    }
                    // Steps past the closing quote. A value that is never closed runs to the end
                    // of the text, separators and bars included.
                    ++i;
                    break;
                }
                value.push_back(text[i++]);
            }
            scanned.item.value = std::move(value);
            // Whatever stands between the closing quote and the next separator is ignored;
            // masking covers it too, so a masked text stays as it is when masked again.
            while (i < n && text[i] != u';' && text[i] != u'|') {
                ++i;
            }
            scanned.valueEnd = i;
        } else {
            const size_t begin = i;
            while (i < n && text[i] != u';' && text[i] != u'|') {
                ++i;
            }
            const std::u16string_view raw = text.substr(begin, i - begin);
            const std::u16string_view value = Trim(raw);
            // The end of the trimmed value, so blanks before the separator stay outside it. In
            // "PWD=ab ;" the value begins at 4 and is 2 long, which gives 6, while the raw part
            // ends at 7.
            scanned.valueEnd =
                begin + static_cast<size_t>(value.data() - raw.data()) + value.size();
            scanned.item.value = std::u16string(value);
        }
        if (i < n && text[i] == u'|') {
            // Noted before the step over ";" below, which would otherwise skip the bar and run two
            // parts together.
            stop = true;
        }
        // A pair with an empty key, as in "=x;", is read to its end but not kept.
        if (!key.empty()) {
            items.push_back(std::move(scanned));
        }
        if (stop) {
            break;
        }
        if (i < n) {
            ++i; // ";"
        }
    }
    return items;
}

// The whole key must match apart from letter case; Scan has already trimmed the blanks around it.
bool IsPasswordKey(std::u16string_view key) {
    static constexpr std::array<std::u16string_view, 4> kKeys{
        u"Password", u"PWD", u"Jet OLEDB:Database Password", u"Jet OLEDB:New Database Password"};
    for (const auto candidate : kKeys) {
        if (EqualNoCase(key, candidate)) {
            return true;
        }
    }
    return false;
}

} // namespace

ConnectionString::ConnectionString(std::u16string_view text) {
    size_t position = 0;
    for (auto& scanned : Scan(text, position)) {
        m_items.push_back(std::move(scanned.item));
    }
}

std::optional<std::u16string> ConnectionString::Find(std::u16string_view key) const {
    // When a key occurs twice, the first one counts.
    for (const auto& item : m_items) {
        if (EqualNoCase(item.key, key)) {
            return item.value;
        }
    }
    return std::nullopt;
}

ProviderChoice ChooseProvider(const ConnectionString& items) {
    const std::u16string provider = items.Find(u"Provider").value_or(std::u16string());
    const std::u16string source = items.Find(u"Data Source").value_or(std::u16string());
    // This test runs before the SQLOLEDB one, so a Data Source ending in ".GDB" selects the file
    // engine whatever the provider says.
    if (provider.empty() || StartsWithNoCase(provider, u"Microsoft.Jet.OLEDB") ||
        StartsWithNoCase(provider, u"IBOLE.Provider") || EndsWithNoCase(source, u".GDB")) {
        return {BackendKind::kSqlite, provider};
    }
    // The dot admits versioned names such as "SQLOLEDB.1" but not a longer word that merely starts
    // the same.
    if (EqualNoCase(provider, u"SQLOLEDB") || StartsWithNoCase(provider, u"SQLOLEDB.")) {
        return {BackendKind::kPostgreSql, provider};
    }
    return {BackendKind::kNone, provider};
}

std::u16string MaskConnectionPasswords(std::u16string_view text) {
    // Every part between bars is masked: the alternatives carry passwords too.
    std::u16string result;
    // Everything before this position is already in the result. For "PWD=ab;X=1" the value spans 4
    // to 6: "PWD=" and the mask are appended, copied becomes 6, and the last append adds ";X=1".
    size_t copied = 0;
    size_t position = 0;
    while (position <= text.size()) {
        for (const auto& scanned : Scan(text, position)) {
            // An empty value has nothing to hide and stays as written. A quoted empty one spans
            // its two quotes and is masked.
            if (!IsPasswordKey(scanned.item.key) || scanned.valueEnd <= scanned.valueBegin) {
                continue;
            }
            result.append(text.substr(copied, scanned.valueBegin - copied));
            result.append(kMask);
            copied = scanned.valueEnd;
        }
        // Scan leaves position on a bar or at the end, so this step is also what ends the loop.
        ++position; // past the bar, or past the end
    }
    result.append(text.substr(copied));
    return result;
}

std::u16string RemoveConnectionPasswords(std::u16string_view text) {
    std::u16string result;
    size_t copied = 0;
    size_t position = 0;
    while (position <= text.size()) {
        for (const auto& scanned : Scan(text, position)) {
            // Unlike masking, a password key with an empty value goes too.
            if (!IsPasswordKey(scanned.item.key)) {
                continue;
            }
            // Copies up to the start of the pair. In "A=1;PWD=x;B=2" the pair spans 4 to 9 and its
            // ";" is skipped, which leaves "A=1;B=2".
            result.append(text.substr(copied, scanned.keyBegin - copied));
            copied = scanned.valueEnd;
            // The pair goes with its separator.
            if (copied < text.size() && text[copied] == u';') {
                // Only a ";" is taken along. A bar stays, so the parts remain apart: "PWD=a|X=1"
                // becomes "|X=1".
                ++copied;
            }
        }
        ++position; // past the bar, or past the end
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace ado
