#pragma once
// A connection that answers keys from a table (handle -> key, language, house-number range),
// and the street index fixture: one town with runs of street keys, written by the address
// index writer.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/locating/index/EntryIndex.h"
#include "testing/writers/AddressIndexWriter.h"

struct FakeKey {
    std::string key;
    uint16_t language = 57;
};

class FakeConnection : public IndexConnection {
public:
    explicit FakeConnection(int32_t levelId = 32, bool* destroyed = nullptr)
        : m_nLevelId(levelId), m_pDestroyed(destroyed) {}
    ~FakeConnection() override {
        if (m_pDestroyed != nullptr) {
            *m_pDestroyed = true;
        }
    }
    FakeConnection(const FakeConnection&) = delete;
    FakeConnection& operator=(const FakeConnection&) = delete;

    int32_t ReadKey(uint32_t handleId, uint8_t, bool, Utf8String& key,
                    uint16_t& language) override {
        const auto found = keys.find(handleId);
        if (found == keys.end()) {
            return locerr::FileRead;
        }
        key = Utf8String::FromUtf8(found->second.key.c_str());
        language = found->second.language;
        return 0;
    }
    int32_t ReadRange(uint32_t handleId, uint8_t, HNrPrimData& range) override {
        const auto found = ranges.find(handleId);
        if (found == ranges.end()) {
            return locerr::FileRead;
        }
        range.HNrStart = found->second.first.c_str();
        range.HNrEnd = found->second.second.first.c_str();
        range.HNrStructure = found->second.second.second;
        return 0;
    }
    int32_t ReadWord(uint32_t offset, bool, Utf8String& text) override {
        const auto found = words.find(offset);
        if (found == words.end()) {
            return locerr::FileRead;
        }
        text = Utf8String::FromUtf8(found->second.c_str());
        return 0;
    }
    int32_t LevelId() const override { return m_nLevelId; }
    void DumpRecord(uint32_t handleId, const char* prefix) override {
        dumped.push_back(std::string(prefix) + std::to_string(handleId));
    }

    std::map<uint32_t, FakeKey> keys;
    std::map<uint32_t, std::string> words; // text offset -> word
    // handle -> (start, (end, structure))
    std::map<uint32_t, std::pair<std::string, std::pair<std::string, int32_t>>> ranges;
    std::vector<std::string> dumped;

private:
    int32_t m_nLevelId;
    bool* m_pDestroyed;
};

// Runs of one town, each with its keys in byte order; handles are run * 10 + 1, ... .
struct KeyRun {
    uint16_t language = 1;
    std::vector<std::string> keys;
    uint16_t entryLanguage = 0; // 0: the run's language
};

// Adds one parent with the runs to the layout and their keys to the connection; returns the
// parent's number. Run r's entries get the handles (r + 1) * 10 + i + 1.
inline uint32_t AddKeyRuns(addressindex::IndexDatabaseLayout& layout, FakeConnection& connection,
                           const std::vector<KeyRun>& runs, uint32_t handleBase = 0) {
    std::vector<std::pair<uint16_t, std::vector<addressindex::IndexDatabaseLayout::Entry>>> lists;
    for (size_t r = 0; r < runs.size(); ++r) {
        std::vector<addressindex::IndexDatabaseLayout::Entry> entries;
        for (size_t i = 0; i < runs[r].keys.size(); ++i) {
            const auto handle = static_cast<uint32_t>(handleBase + (r + 1) * 10 + i + 1);
            entries.push_back({handle, 0});
            connection.keys[handle] = {runs[r].keys[i], runs[r].entryLanguage != 0
                                                            ? runs[r].entryLanguage
                                                            : runs[r].language};
        }
        lists.emplace_back(runs[r].language, entries);
    }
    return layout.AddParent(lists);
}
