// A map's "AM.INI" composed into its connection text and layer entries. The input is read as
// lines "section|key|value", the layer count as the input states it: however large, the reader
// stops at its limit, so every run stays short.
#include "addressmonitor/presenter/LayerPath.h"
#include "fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> ini;
    std::u16string line;
    const auto store = [&ini](const std::u16string& entry) {
        const size_t first = entry.find(u'|');
        const size_t second = first == std::u16string::npos ? first : entry.find(u'|', first + 1);
        if (second == std::u16string::npos) {
            return;
        }
        ini[{entry.substr(0, first), entry.substr(first + 1, second - first - 1)}] =
            entry.substr(second + 1);
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            store(line);
            line.clear();
        } else {
            line.push_back(static_cast<char16_t>(data[i]));
        }
    }
    store(line);
    const auto configuration = addressmonitor::ReadAMIniConfiguration(
        [&ini](std::u16string_view section, std::u16string_view key) {
            const auto it = ini.find({std::u16string(section), std::u16string(key)});
            return it == ini.end() ? std::u16string() : it->second;
        });
    // The connection text ends in ";", or in "|" after an alternative without any of the
    // reconnection and read-only items.
    if (configuration &&
        (configuration->connection.empty() ||
         (configuration->connection.back() != u';' && configuration->connection.back() != u'|') ||
         configuration->layers.size() > static_cast<size_t>(addressmonitor::kMaxAMIniLayers))) {
        __builtin_trap();
    }
    return 0;
}

// Lines "section|key|value": an alternative connection with an item, one without any (its text
// ends in "|"), and the first layers of a count beyond the limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "ConnectBehaviour|Connection1|S\nConnectBehaviour|Connection2|T;\n"
        "ConnectBehaviour|NumberReconnect|3\nLayers|Layers|3\nLayers|Layer1|Kunden\n"
        "Layers|Layer2|Lager\nKunden|ImageFolder|2\nImageFolders|ImageFolder2|C:\\poi",
        "ConnectBehaviour|Connection1|S\nConnectBehaviour|Connection2|T;\n"
        "ConnectBehaviour|TimeOutReconn|20\nImageFolders|ImageFolder2|C:\\poi",
        "ConnectBehaviour|Connection1|S;\nConnectBehaviour|TimeOutReconnect|20\n"
        "ConnectBehaviour|ForceReadOnly|true\nLayers|Layers|2147483647",
    });
    return 0;
}
