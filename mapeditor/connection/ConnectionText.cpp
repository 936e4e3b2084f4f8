/*
 * Takes layer and connection strings apart, puts them back together and formats text for them,
 * holding no state of its own. Searches that ignore letter case run on an upper-cased copy, and
 * the positions found there are applied to the original text. The pool's key and the string a
 * connection opens both come from ConnectionStringOf; AlignedLayerString later joins the opened
 * string to the layer keys again.
 */
#include "mapeditor/connection/ConnectionText.h"

#include <algorithm>
#include <array>
#include <cwctype>

std::u16string UpperCased(std::u16string_view text) {
    std::u16string result(text);
    for (auto& c : result) {
        // Surrogates stay as they are; every other unit is a character of its own.
        if (c < 0xD800 || c > 0xDFFF) {
            // One unit in gives one unit out, so the result keeps the length of the input and an
            // index into it also fits the original.
            c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    return result;
}

std::u16string TrimmedBlanks(std::u16string_view text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    // A non-blank exists by now, so last is at least first: "  ab " gives 2 and 3, hence a length
    // of 2.
    const auto last = text.find_last_not_of(u' ');
    return std::u16string(text.substr(first, last - first + 1));
}

std::u16string ConnectionStringOf(std::u16string_view layerString) {
    static constexpr std::array<std::u16string_view, 3> kLayerKeys{u"LAYERNAME=", u"LAYERS=",
                                                                   u"IMAGEPATH="};
    std::u16string text(layerString);
    // Each cut shortens the text the next key is sought in, so the earliest key wins whatever the
    // array's order: "SQL:P=X;LAYERS=a;LAYERNAME=b" shrinks to "SQL:P=X;LAYERS=a;", then to
    // "SQL:P=X;".
    for (const auto key : kLayerKeys) {
        const auto at = UpperCased(text).find(key);
        if (at != std::u16string::npos) {
            text.resize(at);
        }
    }
    // The server prefix goes in any letter case: a "sql:" kept would hand the provider a
    // connection string that cannot open.
    if (text.size() >= 4 && UpperCased(std::u16string_view(text).substr(0, 4)) == u"SQL:") {
        text.erase(0, 4);
    }
    return text;
}

std::u16string AlignedLayerString(const std::u16string& layerString, const std::u16string& opened) {
    const auto upper = UpperCased(layerString);
    std::u16string head;
    std::u16string tail;
    if (const auto at = upper.find(u";LAYERNAME="); at != std::u16string::npos) {
        head = layerString.substr(0, at);
        // The tail starts past the semicolon, because a string cut by ConnectionStringOf still
        // ends with its own.
        tail = layerString.substr(at + 1);
    }
    if (const auto at = UpperCased(head).find(u";IMAGEPATH="); at != std::u16string::npos) {
        head.resize(at);
    }
    return opened != head ? opened + tail : layerString;
}

EProviderKind ProviderKindOf(std::u16string_view text) {
    const auto holds = [text](std::u16string_view word) {
        return text.find(word) != std::u16string_view::npos;
    };
    if (holds(u"SQLOLEDB") || holds(u"MSDASQL")) {
        return pkSQLSERVER;
    }
    if (holds(u"MSDAORA") || holds(u"OraOLEDB")) {
        return pkORACLE;
    }
    return pkJET;
}

int32_t QueryTimeoutOf(std::u16string_view connectionText) {
    static constexpr std::u16string_view kKey = u"QUERYTIMEOUT=";
    static constexpr size_t kMostDigits = 9;
    const auto upper = UpperCased(connectionText);
    for (size_t at = upper.find(kKey); at != std::u16string::npos; at = upper.find(kKey, at + 1)) {
        const auto before = upper.find_last_not_of(u' ', at == 0 ? 0 : at - 1);
        // Blanks before the key are skipped, so "A=1; QUERYTIMEOUT=5" counts, while
        // "MYQUERYTIMEOUT=5" does not.
        if (at != 0 && before != std::u16string::npos && upper[before] != u';') {
            continue; // the end of another key's name or value
        }
        const size_t start = at + kKey.size();
        // Without a closing semicolon find gives npos, the largest size_t, and min turns it into
        // the text's end.
        const size_t end = std::min(upper.find(u';', start), upper.size());
        const auto value = TrimmedBlanks(std::u16string_view(upper).substr(start, end - start));
        // Nine digits stay below the int32_t maximum, so the sum below cannot overflow. A bad
        // value ends the search; no later key is tried.
        if (value.empty() || value.size() > kMostDigits ||
            value.find_first_not_of(u"0123456789") != std::u16string::npos) {
            return kDefaultQueryTimeout;
        }
        int32_t seconds = 0;
        for (const char16_t digit : value) {
            seconds = seconds * 10 + (digit - u'0');
        }
        return seconds;
    }
    return kDefaultQueryTimeout;
}

std::u16string QueryTimeLimitText(int32_t seconds) {
    return u"The query ran longer than its time limit of " + DecimalText(seconds) +
           u" seconds and was ended (the layer's connection key QUERYTIMEOUT sets the limit)";
}

std::u16string DecimalText(int32_t value) {
    const auto text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void ReplaceEvery(std::u16string& text, std::u16string_view pattern, std::u16string_view with) {
    if (pattern.empty()) {
        return;
    }
    // Searching resumes behind the inserted text, so a replacement that contains the pattern, such
    // as ' by '', ends. An empty pattern would match forever.
    for (size_t at = text.find(pattern); at != std::u16string::npos;
         at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
}

std::u16string QuotedConnectionValue(std::u16string_view value) {
    std::u16string quoted = u"\"";
    for (const char16_t c : value) {
        quoted += c;
        if (c == u'"') {
            quoted += u'"';
        }
    }
    return quoted + u"\"";
}
