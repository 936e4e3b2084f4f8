#include "geocoder/TableValues.h"

#include "geocoder/GeoText.h"
#include "geocoder/GeocoderReport.h"

#include <vector>

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;

bool IsTextType(int32_t type) {
    return type == 8 || type == 129 || type == 130 || (type >= 200 && type <= 203);
}

bool IsWrittenAsText(int32_t type) {
    return type == 2 || type == 3 || type == 4 || type == 5 || type == 14 ||
           (type >= 16 && type <= 21) || type == 72 || type == 131 || type == 128 || type == 204;
}

std::u16string Trimmed(const std::u16string& text) {
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

std::u16string Quoted(const std::u16string& name, char16_t open, char16_t close) {
    std::u16string quoted(1, open);
    for (const char16_t c : name) {
        quoted += c;
        if (c == close) {
            quoted += close;
        }
    }
    quoted += close;
    return quoted;
}

} // namespace

PreparedValue PrepareValue(const CColumnInfo& column, const std::u16string& text) {
    if (IsTextType(column.dataType)) {
        if (column.maxLength > 0 && text.size() > static_cast<size_t>(column.maxLength)) {
            LogGeocoderText(kTraceLevel,
                            ToExt(u"data '" + text + u"' to long in field '" + column.name +
                                  u"', max length = " + ToU16(ExtBSTR(column.maxLength))));
            return {ValueKind::Text, text.substr(0, static_cast<size_t>(column.maxLength))};
        }
        return {ValueKind::Text, text};
    }
    if (IsWrittenAsText(column.dataType)) {
        return {ValueKind::AsWritten, text};
    }
    return {ValueKind::Empty, {}};
}

std::u16string ExpandTemplate(const std::u16string& pattern, const ResultItem& result) {
    // Each unit of the text knows whether it came from a result's value. A value is written as
    // it is: a "%" in it (a name such as "100% Bio") opens no placeholder. Were values scanned
    // again, a value holding a placeholder would be expanded in its turn, and one holding its
    // own placeholder after other text ("x%6%" for column 6) would grow for ever.
    std::u16string text = pattern;
    std::vector<bool> fromValue(text.size(), false);
    const auto nextMark = [&](size_t from) {
        for (size_t i = from; i < text.size(); ++i) {
            if (text[i] == u'%' && !fromValue[i]) {
                return i;
            }
        }
        return std::u16string::npos;
    };
    for (;;) {
        const size_t open = nextMark(0);
        if (open == std::u16string::npos) {
            return text;
        }
        const size_t close = nextMark(open + 1);
        const std::u16string field = Trimmed(text.substr(
            open + 1, close == std::u16string::npos ? std::u16string::npos : close - open - 1));
        if (field.empty()) {
            return text;
        }
        ExtBSTR value;
        result.ColumnText(ToExt(field).ToLong(), value);
        const std::u16string replacement = ToU16(value);
        const std::u16string placeholder = u"%" + field + u"%";
        std::u16string next;
        std::vector<bool> nextFromValue;
        size_t from = 0;
        for (size_t at = text.find(placeholder); at != std::u16string::npos;
             at = text.find(placeholder, at + 1)) {
            if (at < from || fromValue[at] || fromValue[at + placeholder.size() - 1]) {
                continue;
            }
            next.append(text, from, at - from);
            nextFromValue.insert(nextFromValue.end(),
                                 fromValue.begin() + static_cast<ptrdiff_t>(from),
                                 fromValue.begin() + static_cast<ptrdiff_t>(at));
            next += replacement;
            nextFromValue.insert(nextFromValue.end(), replacement.size(), true);
            from = at + placeholder.size();
        }
        // A "%" outside a placeholder ("100% %6%") gives a field that is nowhere a placeholder:
        // the rest stays as written. Every round that replaces turns at least two of the
        // template's own "%" into value text, so the expansion ends.
        if (from == 0) {
            return text;
        }
        next.append(text, from, std::u16string::npos);
        nextFromValue.insert(nextFromValue.end(), fromValue.begin() + static_cast<ptrdiff_t>(from),
                             fromValue.end());
        text = std::move(next);
        fromValue = std::move(nextFromValue);
    }
}

std::u16string QuoteBracketed(const std::u16string& name) {
    return Quoted(name, u'[', u']');
}

std::u16string QuoteDoubleQuoted(const std::u16string& name) {
    return Quoted(name, u'"', u'"');
}

void CountFound(const ResultItem& result, ExactCounters& counters) {
    if ((result.m_lSearchFlags & GCF_HNREXACT) != 0) {
        ++counters.houseNumber;
    } else if ((result.m_lSearchFlags & GCF_STREETIGNORED) != 0) {
        ++counters.town;
    } else if (result.m_strStreet.Length() > 0) {
        ++counters.street;
    } else {
        ++counters.town;
    }
}

} // namespace geocoder
