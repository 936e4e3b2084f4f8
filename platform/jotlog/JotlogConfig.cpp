/*
 * Turns configuration text into a Configuration and decides from its filters whether a message
 * passes. ParseConfiguration cuts the text into lines and hands each key and value to Apply, which
 * picks the reader for that key; a false from a reader travels back up and ends the parse at that
 * line. The functions keep no state between calls, so settings live only in the caller's
 * Configuration.
 */
#include "platform/jotlog/JotlogConfig.h"

#include <algorithm>
#include <charconv>

namespace jotlog {
namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool ReadSwitch(std::string_view value, bool& out) {
    for (std::string_view on : {"1", "true", "yes", "on"}) {
        if (EqualNoCase(value, on)) {
            out = true;
            return true;
        }
    }
    for (std::string_view off : {"0", "false", "no", "off"}) {
        if (EqualNoCase(value, off)) {
            out = false;
            return true;
        }
    }
    return false;
}

bool ReadLevel(std::string_view value, int32_t& out) {
    const char* end = value.data() + value.size();
    const auto [next, error] = std::from_chars(value.data(), end, out);
    // The whole value must be a number: "20x" stops at the x, so next differs from end and the
    // value is refused, though out already holds 20.
    return error == std::errc() && next == end && !value.empty();
}

std::vector<std::string> ReadChannels(std::string_view value) {
    std::vector<std::string> channels;
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view name = Trim(value.substr(0, comma));
        if (name == "*") {
            // A "*" anywhere drops the names gathered so far: "A, *, B" gives the empty list,
            // which Accepts takes as every channel.
            return {};
        }
        if (!name.empty()) {
            channels.emplace_back(name);
        }
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return channels;
}

bool Apply(std::string_view key, std::string_view value, Configuration& config) {
    if (EqualNoCase(key, "enabled")) {
        return ReadSwitch(value, config.enabled);
    }
    if (EqualNoCase(key, "level")) {
        return ReadLevel(value, config.maxLevel);
    }
    if (EqualNoCase(key, "channels")) {
        config.channels = ReadChannels(value);
        return true;
    }
    if (EqualNoCase(key, "file")) {
        config.file = std::string(value);
        return true;
    }
    if (EqualNoCase(key, "console")) {
        return ReadSwitch(value, config.console);
    }
    return true;
}

} // namespace

bool Configuration::Accepts(std::string_view channel, int32_t level) const {
    if (level > maxLevel) {
        return false;
    }
    return channels.empty() ||
           std::any_of(channels.begin(), channels.end(),
                       [channel](const std::string& name) { return EqualNoCase(name, channel); });
}

bool ParseConfiguration(std::string_view text, Configuration& config, int& badLine) {
    int number = 0;
    while (!text.empty()) {
        // Skipped lines count too, so badLine matches the line number in the file.
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // The text moves on before the checks below, since their continue would otherwise meet the
        // same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') {
            continue;
        }
        // The first "=" splits the line, so a value may itself contain "=".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            badLine = number;
            return false;
        }
        std::string_view value = Trim(line.substr(equals + 1));
        // The size check keeps a lone quote from serving as both ends. Blanks inside the quotes
        // stay, as the value was trimmed before they came off.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (!Apply(Trim(line.substr(0, equals)), value, config)) {
            badLine = number;
            return false;
        }
    }
    return true;
}

std::string FilePathOfDescriptor(std::string_view descriptor) {
    const size_t comma = descriptor.find(',');
    if (comma == std::string_view::npos) {
        return std::string();
    }
    // Commas within the path survive: "0,/tmp/a,b.log,," gives "/tmp/a,b.log".
    std::string_view path = descriptor.substr(comma + 1);
    while (!path.empty() && path.back() == ',') {
        path.remove_suffix(1);
    }
    return std::string(Trim(path));
}

} // namespace jotlog
