/*
 * Keeps one map of id to text per module behind a single mutex, filled by registration and read by
 * LoadStringW. Texts are copied in, so the caller's entries may go away after registering. Lookups
 * either copy text out under the lock or hand out a pointer into the map, which stays usable only
 * while that module's table stays registered.
 */
#include "platform/window/StringTable.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace platform::window {
namespace {

struct Tables {
    std::mutex lock;
    std::map<HMODULE, std::map<UINT, std::u16string>> modules; // guarded by lock
};

Tables& AllTables() {
    static Tables tables;
    return tables;
}

} // namespace

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count) {
    std::map<UINT, std::u16string> table;
    for (size_t i = 0; entries != nullptr && i < count; ++i) {
        // A repeated id keeps its last text, and a null text is stored as an empty string.
        table[entries[i].id] = entries[i].text != nullptr ? entries[i].text : u"";
    }
    // The table is built before the lock is taken, so readers wait only for the swap.
    Tables& tables = AllTables();
    const std::lock_guard<std::mutex> guard(tables.lock);
    tables.modules[module] = std::move(table);
}

void UnregisterStringTable(HMODULE module) {
    Tables& tables = AllTables();
    const std::lock_guard<std::mutex> guard(tables.lock);
    tables.modules.erase(module);
}

} // namespace platform::window

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax < 0) {
        return 0;
    }
    platform::window::Tables& tables = platform::window::AllTables();
    const std::lock_guard<std::mutex> guard(tables.lock);
    const std::u16string* text = nullptr;
    if (const auto table = tables.modules.find(module); table != tables.modules.end()) {
        if (const auto found = table->second.find(id); found != table->second.end()) {
            text = &found->second;
        }
    }
    if (bufferMax == 0) {
        if (text == nullptr) {
            return 0;
        }
        *reinterpret_cast<const char16_t**>(buffer) = text->c_str();
        return static_cast<int>(text->size());
    }
    // One unit is kept for the terminator: bufferMax 4 with "hello" copies "hel" and returns 3.
    const size_t units =
        text == nullptr ? 0 : std::min(text->size(), static_cast<size_t>(bufferMax) - 1);
    if (units > 0) {
        std::copy_n(text->data(), units, buffer);
    }
    buffer[units] = 0;
    return static_cast<int>(units);
}
