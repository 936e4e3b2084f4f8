#include "addressmonitor/presenter/LayerPath.h"

#include "mapeditor/connection/ConnectionText.h"

#include <algorithm>

namespace addressmonitor {
namespace {

constexpr std::u16string_view kJetConnectionHead = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr std::u16string_view kTablePrefix = u"MAL_";
constexpr std::u16string_view kTableSuffix = u"__IDX";

// The position of the ";" that ends the item at `at`, or the text's end.
size_t ItemEnd(std::u16string_view text, size_t at) {
    const size_t end = text.find(u';', at);
    return end == std::u16string_view::npos ? text.size() : end;
}

// Takes the item key=value (and the ";" after it) out of text; its value trimmed and
// upper-cased, or none when text holds no such key.
std::optional<std::u16string> TakeItem(std::u16string& text, std::u16string_view key) {
    const std::u16string upper = UpperCased(text);
    const size_t at = upper.find(key);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    const size_t end = ItemEnd(upper, at);
    std::u16string value =
        TrimmedBlanks(std::u16string_view(upper).substr(at + key.size(), end - at - key.size()));
    text.erase(at, std::min(end + 1, text.size()) - at);
    return value;
}

// Turns "/" into "\", trims blanks.
std::u16string BackslashPath(std::u16string_view path) {
    std::u16string out = TrimmedBlanks(path);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    return out;
}

// The digits at the start of a value as a number (0 without any), as an ini count reads.
int64_t LeadingNumber(std::u16string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
    }
    return negative ? -value : value;
}

std::u16string EndedWithSemicolon(std::u16string text) {
    if (text.empty() || text.back() != u';') {
        text += u';';
    }
    return text;
}

} // namespace

bool IsServerLayerPath(std::u16string_view text) {
    return text.substr(0, kServerPrefix.size()) == kServerPrefix;
}

std::u16string ModelConnectionString(std::u16string_view parameters) {
    if (IsServerLayerPath(parameters)) {
        return std::u16string(parameters.substr(kServerPrefix.size()));
    }
    return std::u16string(kJetConnectionHead) + std::u16string(parameters);
}

std::u16string LayerSelection(std::u16string_view connection, std::u16string_view layer) {
    std::u16string text(connection);
    text += u";";
    text += kLayersKey;
    text += layer;
    return text;
}

std::u16string ServerLayerPath(std::u16string_view database, std::u16string_view name) {
    std::u16string text(kServerPrefix);
    text += EndedWithSemicolon(std::u16string(database));
    text += kLayersKey;
    text += name;
    return text;
}

ExtraPathParts SplitExtraPath(std::u16string_view extraPath) {
    ExtraPathParts parts;
    std::u16string path = TrimmedBlanks(extraPath);
    {
        const std::u16string upper = UpperCased(path);
        const size_t at = upper.find(kMapPathKey);
        if (at != std::u16string::npos) {
            const size_t end = ItemEnd(upper, at);
            parts.mapPath = upper.substr(at + kMapPathKey.size(), end - at - kMapPathKey.size());
            path.erase(at, std::min(end + 1, path.size()) - at);
        }
    }
    parts.server = IsServerLayerPath(path);
    if (!parts.server) {
        if (!path.empty() && path.back() == u';') {
            path.pop_back();
        }
        // A ".ADR" folder names the ".MDB" file of the same name inside it.
        std::u16string folder = BackslashPath(path);
        if (!folder.empty() && folder.back() == u'\\') {
            folder.pop_back();
        }
        const size_t slash = folder.rfind(u'\\');
        std::u16string name = slash == std::u16string::npos ? folder : folder.substr(slash + 1);
        const size_t dot = name.rfind(u'.');
        if (dot != std::u16string::npos &&
            UpperCased(std::u16string_view(name).substr(dot)) == u".ADR") {
            name.resize(dot);
            path = folder + u"\\" + name + u".MDB";
        }
        parts.path = path;
        return parts;
    }
    path = EndedWithSemicolon(std::move(path));
    if (auto layers = TakeItem(path, kLayersKey)) {
        parts.layers = *layers;
        parts.chosen = *layers;
        parts.hasLayers = true;
    }
    if (auto layer = TakeItem(path, kLayerNameKey)) {
        parts.chosen = *layer;
        parts.hasLayerName = true;
    }
    const std::u16string upper = UpperCased(path);
    const size_t image = upper.find(kImagePathKey);
    if (image != std::u16string::npos) {
        parts.image = upper.substr(image, ItemEnd(upper, image) - image) + u";";
        path.resize(image);
    }
    parts.path = path;
    return parts;
}

std::vector<std::u16string> SplitLayerNames(std::u16string_view list) {
    std::vector<std::u16string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(u',', start);
        names.push_back(TrimmedBlanks(list.substr(start, comma == std::u16string_view::npos
                                                             ? std::u16string_view::npos
                                                             : comma - start)));
        if (comma == std::u16string_view::npos) {
            return names;
        }
        start = comma + 1;
    }
}

std::optional<std::u16string> GeoIndexOfTable(std::u16string_view table) {
    const std::u16string upper = UpperCased(TrimmedBlanks(table));
    const size_t suffix = upper.find(kTableSuffix, kTablePrefix.size());
    if (upper.compare(0, kTablePrefix.size(), kTablePrefix) != 0 ||
        suffix == std::u16string::npos) {
        return std::nullopt;
    }
    return upper.substr(kTablePrefix.size(), suffix - kTablePrefix.size());
}

std::optional<AMIniConfiguration> ReadAMIniConfiguration(const IniLookup& lookup) {
    AMIniConfiguration configuration;
    std::u16string connection = lookup(u"ConnectBehaviour", u"Connection1");
    if (connection.empty()) {
        return std::nullopt;
    }
    connection = EndedWithSemicolon(std::move(connection));
    const std::u16string alternative = lookup(u"ConnectBehaviour", u"Connection2");
    if (!alternative.empty()) {
        connection = EndedWithSemicolon(alternative) + u"|" + connection + u"|";
    }
    const std::u16string attempts = lookup(u"ConnectBehaviour", u"NumberReconnect");
    if (!attempts.empty()) {
        connection += u"NumReconn=" + attempts + u";";
    }
    const std::u16string timeOut = lookup(u"ConnectBehaviour", u"TimeOutReconnect");
    if (!timeOut.empty()) {
        connection += u"TimeOutReconn=" + timeOut + u";";
    }
    if (UpperCased(lookup(u"ConnectBehaviour", u"ForceReadOnly")) == u"TRUE") {
        connection += u"ForceReadOnly=true;";
    }
    configuration.connection = std::move(connection);
    configuration.statedLayers = LeadingNumber(lookup(u"Layers", u"Layers"));
    const int64_t count = std::min(configuration.statedLayers, kMaxAMIniLayers);
    for (int64_t n = 1; n <= count; ++n) {
        std::u16string entry =
            lookup(u"Layers", u"Layer" + std::u16string(DecimalText(static_cast<int32_t>(n))));
        if (entry.empty()) {
            // A layer without a name stays empty: it has no section of its own, and the
            // folder key its empty image folder id would read belongs to no layer.
            configuration.layers.emplace_back();
            continue;
        }
        const std::u16string id = lookup(entry, u"ImageFolder");
        const std::u16string folder = lookup(u"ImageFolders", u"ImageFolder" + id);
        if (!folder.empty()) {
            entry += u";" + std::u16string(kImagePathKey) + folder + u";";
        }
        configuration.layers.push_back(std::move(entry));
    }
    return configuration;
}

} // namespace addressmonitor
