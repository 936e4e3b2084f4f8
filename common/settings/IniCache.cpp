/*
 * Answers setting reads from a map of one parsed file, keyed by the upper-cased section, "/" and
 * key. The typed readers all go through Lookup, which calls Load first; Load parses only when the
 * path differs from the one held. Values stay as text in the map and are converted at each read.
 * Load and Lookup must build their map keys alike, or present entries are not found.
 */
#include "common/settings/IniCache.h"

#include "platform/base/WholeFile.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

// The view borrows the string's buffer, so text must outlive it and stay unchanged meanwhile.
std::u16string_view ViewOf(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string_view()
                                 : std::u16string_view(text.Get(), text.Length());
}

ExtBSTR TextOf(std::u16string_view units) {
    ExtBSTR text(u"");
    text.AppendChars(units.data(), static_cast<int32_t>(units.size()));
    return text;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Only a to z change: names that differ in the case of an accented letter remain different
// entries.
std::u16string UpperAscii(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return upper;
}

// The whole file as bytes, or nothing when it is missing or cannot be read (error: its errno,
// 0 when it is missing).
std::optional<std::string> ReadFile(const ExtBSTR& path, int& error) {
    platform::base::WholeFile file =
        platform::base::ReadWholeFile(platform::fs::NativePath(ViewOf(path)));
    error = file.status == platform::base::WholeFile::Status::Failed ? file.error : 0;
    if (file.status != platform::base::WholeFile::Status::Read) {
        return std::nullopt;
    }
    return std::move(file.bytes);
}

} // namespace

bool IniCache::Load(const ExtBSTR& path) {
    m_loadError = 0;
    // The length test keeps an empty path from matching the empty m_path of a new or cleared cache
    // and passing for a loaded file.
    if (path.Length() > 0 && path == m_path) {
        return true;
    }
    if (path.Length() == 0) {
        return false;
    }
    const std::optional<std::string> bytes = ReadFile(path, m_loadError);
    if (!bytes) {
        return false;
    }
    // Reached only with the bytes in hand. Path and entries are replaced together, so that m_path
    // names the file the entries came from.
    m_path = path;
    m_entries.clear();
    const std::u16string text = platform::fs::AnsiFileTextToUtf16(*bytes);
    std::u16string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        std::u16string_view line(text.data() + start, end - start);
        // For a last line without a line feed this goes one past the end and stops the loop: "a=1"
        // gives end 3 and start 4.
        start = end + 1;
        // Must come before the trim, which stops at any unit but a space: "a=1 \r" would keep its
        // blank and the "\r".
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1); // a "\r\n" line end
        }
        line = TrimBlanks(line);
        // The empty test comes first because line[0] needs a unit to read.
        if (line.empty() || line[0] == u'#' || line[0] == u';' || line[0] == u'/') {
            continue;
        }
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            section = close == std::u16string_view::npos ? std::u16string()
                                                         : UpperAscii(line.substr(1, close - 1));
            continue;
        }
        const size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
            continue;
        }
        // Under "[Map]" the line "Name = 5" has equals at 5, so "MAP/Name " is trimmed and
        // upper-cased to "MAP/NAME" and the value is "5". Lookup trims nothing, so keys are passed
        // to it without outer blanks.
        const std::u16string entry = section + u'/' + std::u16string(line.substr(0, equals));
        m_entries.try_emplace(UpperAscii(TrimBlanks(entry)),
                              TextOf(TrimBlanks(line.substr(equals + 1))));
    }
    return true;
}

bool IniCache::Lookup(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                      ExtBSTR& value) {
    if (!Load(path)) {
        return false;
    }
    const std::u16string entry =
        UpperAscii(std::u16string(ViewOf(section)) + u'/' + std::u16string(ViewOf(key)));
    const auto found = m_entries.find(entry);
    if (found == m_entries.end()) {
        return false;
    }
    value = found->second;
    return true;
}

int32_t IniCache::ReadInt(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                          int32_t defaultValue) {
    ExtBSTR value;
    return Lookup(path, section, key, value) ? value.ToLong() : defaultValue;
}

double IniCache::ReadDouble(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                            double defaultValue) {
    ExtBSTR value;
    return Lookup(path, section, key, value) ? value.ToDouble() : defaultValue;
}

bool IniCache::ReadBool(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                        bool defaultValue) {
    ExtBSTR value;
    if (!Lookup(path, section, key, value)) {
        return defaultValue;
    }
    // The value was trimmed when it was parsed, so "Flag = true " compares equal here.
    const std::u16string upper = UpperAscii(ViewOf(value));
    return upper == u"1" || upper == u"TRUE";
}

bool IniCache::ReadString(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                          ExtBSTR& value) {
    // A local receives the value, so the caller's string is touched only on success.
    ExtBSTR found;
    if (!Lookup(path, section, key, found)) {
        return false;
    }
    found.Trim();
    value = found;
    return true;
}

// The path must go with the entries: if it stayed, Load would take the file as held and every key
// would look absent.
void IniCache::Clear() {
    m_entries.clear();
    m_path = ExtBSTR();
}
