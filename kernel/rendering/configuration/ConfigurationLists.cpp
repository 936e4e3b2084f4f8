#include "kernel/rendering/configuration/ConfigurationLists.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace configlists {

std::vector<std::string_view> AllItems(std::string_view text) {
    std::vector<std::string_view> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

std::vector<std::string_view> LeadingItems(std::string_view text) {
    std::vector<std::string_view> items;
    for (std::string_view item : AllItems(text)) {
        if (item.empty()) {
            break;
        }
        items.push_back(item);
    }
    return items;
}

double ToDouble(std::string_view item) {
    const std::string copy(item);
    return std::strtod(copy.c_str(), nullptr);
}

int32_t ToInt(std::string_view item) {
    const std::string copy(item);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

std::vector<double> LeadingDoubles(const AnsiString& text) {
    std::vector<double> values;
    for (std::string_view item : LeadingItems(std::string_view(text.CStr(), text.Length()))) {
        values.push_back(ToDouble(item));
    }
    return values;
}

std::vector<int32_t> LeadingInts(const AnsiString& text) {
    std::vector<int32_t> values;
    for (std::string_view item : LeadingItems(std::string_view(text.CStr(), text.Length()))) {
        values.push_back(ToInt(item));
    }
    return values;
}

std::string MarkerLines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += "; ";
        text += line;
        text += "\n";
    }
    return text;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace configlists
