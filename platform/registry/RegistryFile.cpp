#include "platform/registry/RegistryFile.h"

#include "platform/base/CaseFold.h"
#include "platform/base/Utf.h"

#include <charconv>

namespace registry {

namespace {

constexpr std::string_view kHeader = "cartavion-registry 1";
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kMaxName = 16383;

bool NeedsEscape(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '%' || c == '@' || c == '\\';
}

void AppendEscapedByte(std::string& out, unsigned char c) {
    if (NeedsEscape(c) && c < 0x80) {
        out += '%';
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    } else {
        out += static_cast<char>(c);
    }
}

// A name as escaped UTF-8 (a lone surrogate keeps its own three bytes, so any name survives
// the round trip).
void AppendName(std::string& out, std::u16string_view name) {
    for (const char c : platform::base::Utf16ToUtf8(name)) {
        AppendEscapedByte(out, static_cast<unsigned char>(c));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes an escaped UTF-8 name; false for bad escapes or bad UTF-8.
bool DecodeName(std::string_view text, std::u16string& name) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return false;
            }
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c <= 0x20 || c == 0x7F || c == '@' || c == '\\') {
            return false;
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return platform::base::TryUtf8ToUtf16(bytes, name) && name.size() <= kMaxName;
}

void WriteKey(std::string& out, const RegKey& key, const std::string& path) {
    out += "key ";
    out += path;
    out += '\n';
    for (const RegValue& value : key.values) {
        out += "value ";
        if (value.name.empty()) {
            out += '@';
        } else {
            AppendName(out, value.name);
        }
        out += ' ';
        out += std::to_string(value.type);
        out += ' ';
        if (value.data.empty()) {
            out += '-';
        }
        for (uint8_t b : value.data) {
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0xF];
        }
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subkeys) {
        std::string subPath = path;
        if (!subPath.empty()) {
            subPath += '\\';
        }
        AppendName(subPath, sub->name);
        WriteKey(out, *sub, subPath);
    }
}

// Splits off the next blank-separated field.
std::string_view NextField(std::string_view& line) {
    const size_t blank = line.find(' ');
    std::string_view field = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return field;
}

bool ParseKeyLine(std::string_view path, RegKey& root, RegKey*& current) {
    current = &root;
    if (path.empty()) {
        return true;
    }
    size_t depth = 0;
    while (true) {
        const size_t sep = path.find('\\');
        std::u16string name;
        if (!DecodeName(path.substr(0, sep), name) || name.empty() || name.size() > 255 ||
            ++depth > kMaxKeyDepth) {
            return false;
        }
        std::unique_ptr<RegKey>& slot = current->subkeys[FoldName(name)];
        if (!slot) {
            slot = std::make_unique<RegKey>();
            slot->name = name;
        }
        current = slot.get();
        if (sep == std::string_view::npos) {
            return true;
        }
        path = path.substr(sep + 1);
    }
}

bool ParseValueLine(std::string_view line, RegKey& key) {
    const std::string_view nameField = NextField(line);
    const std::string_view typeField = NextField(line);
    const std::string_view dataField = line;
    if (nameField.empty() || typeField.empty() || dataField.empty() ||
        dataField.find(' ') != std::string_view::npos) {
        return false;
    }
    RegValue value;
    if (nameField != "@" && (!DecodeName(nameField, value.name) || value.name.empty())) {
        return false;
    }
    auto [end, ec] =
        std::from_chars(typeField.data(), typeField.data() + typeField.size(), value.type);
    if (ec != std::errc() || end != typeField.data() + typeField.size()) {
        return false;
    }
    if (dataField != "-") {
        if (dataField.size() % 2 != 0) {
            return false;
        }
        value.data.reserve(dataField.size() / 2);
        for (size_t i = 0; i < dataField.size(); i += 2) {
            const int hi = HexValue(dataField[i]);
            const int lo = HexValue(dataField[i + 1]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
    }
    if (RegValue* existing = key.FindValue(value.name)) {
        *existing = std::move(value);
    } else {
        key.values.push_back(std::move(value));
    }
    return true;
}

} // namespace

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        c = platform::base::FoldCase(c);
    }
    return folded;
}

RegKey* RegKey::Find(std::u16string_view keyName) const {
    const auto it = subkeys.find(FoldName(keyName));
    return it == subkeys.end() ? nullptr : it->second.get();
}

RegValue* RegKey::FindValue(std::u16string_view valueName) {
    for (RegValue& value : values) {
        if (value.name.size() == valueName.size() && FoldName(value.name) == FoldName(valueName)) {
            return &value;
        }
    }
    return nullptr;
}

std::string WriteRegistryText(const RegKey& root) {
    std::string out(kHeader);
    out += '\n';
    WriteKey(out, root, std::string());
    return out;
}

bool ParseRegistryText(std::string_view text, RegKey& root) {
    auto fail = [&root] {
        root.subkeys.clear();
        root.values.clear();
        return false;
    };
    size_t lineStart = 0;
    bool first = true;
    RegKey* current = nullptr;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (first) {
            if (line != kHeader) {
                return fail();
            }
            first = false;
            continue;
        }
        const std::string_view kind = NextField(line);
        if (kind == "key") {
            if (!ParseKeyLine(line, root, current)) {
                return fail();
            }
        } else if (kind == "value") {
            if (current == nullptr || !ParseValueLine(line, *current)) {
                return fail();
            }
        } else {
            return fail();
        }
    }
    if (first) {
        return fail();
    }
    return true;
}

} // namespace registry
