#pragma once
// Address index fixtures laid out byte by byte from readable descriptions, without the
// system's file classes: LOC files (file header, optional version header, optional header
// extension, data area, scrambled or not), the records of the index and primary data files in
// every record size a stored file may carry, whole address levels (names, language entries,
// handle entries) and the ".blk" block container that packs a folder's files (the system
// never writes containers). Only the scrambling values come from the system's constants
// header, since they are the system's own choice.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace addressindex {

using Bytes = std::vector<uint8_t>;

struct LocVersion {
    uint32_t formatMajor = 1;
    uint32_t formatMinor = 1;
    uint32_t formatRevision = 0;
    uint32_t dataMajor = 1;
    uint32_t dataMinor = 1;
    uint32_t dataRevision = 0;
};

// One LOC file. kind 0 takes the kind from the record length.
struct LocFileLayout {
    uint32_t recordLength = 0;
    bool scrambled = false;
    std::optional<LocVersion> version = LocVersion{};
    Bytes extension;
    Bytes data;
    uint8_t kind = 0;
    uint16_t fileHeaderSize = 34;
    char identifier[3] = {'L', 'O', 'C'};
    // Scrambling groups are counted from the start of each buffer of this size.
    uint32_t bufferSize = 0x100000;
};

Bytes LocFileBytes(const LocFileLayout& layout);
void WriteBytesTo(const std::string& path, const Bytes& bytes);

// Data areas.
Bytes Strings(const std::vector<std::string>& texts); // each text and its NUL
Bytes ConnectorRecordBytes(uint32_t first, uint8_t extraCount, bool wide = false);
Bytes ListRecordBytes(uint16_t language, uint32_t firstIndex, uint32_t lastIndex,
                      bool wide = false);
Bytes LanguageEntryBytes(uint32_t nameOffset, uint16_t language);
void Append(Bytes& to, const Bytes& more);

// One address level entry: its names per language, its map object and, per level, its
// postcode names (City2, Street, Town), region names by type (Region) or linked town and extra
// value (Town).
struct LevelName {
    uint16_t language = 57;
    std::string name;
    std::string phonetic;          // empty: no phonetic name
    uint16_t phoneticLanguage = 0; // 0: the name's language
};
struct LevelEntry {
    uint64_t handle = 0;
    std::vector<LevelName> names;
    std::string postcode;
    std::string repPostcode;
    std::array<std::string, 5> regionNames; // name types 1 to 5
    uint32_t linkedIndex = 0;
    uint32_t extraValue = 0;
    // Town only: store PostcodeOffset 0 instead of the postcode's offset.
    bool noPostcodeOffset = false;
};
struct LevelLayout {
    std::string level; // "Region", "City", "City2", "Street", "HNr", "Town"
    std::vector<LevelEntry> entries;
    bool phonetic = false;
    LocVersion version;
};

// Writes folder + level + ".N.nam", ".SN.lan", ".S.hdl" (and ".P.nam", ".SP.lan" with
// phonetic names) as the opening side reads them; HNr writes only its ".S.hdl".
// Returns the file names written.
std::vector<std::string> WriteLevel(const std::string& folder, const LevelLayout& layout);

// One index database: records 1 ... n of its ".con", ".lst" and ".idx" (record 0 is the empty
// one). entryLength 5 writes {handle, language offset}, 4 the handle alone (house numbers).
struct IndexDatabaseLayout {
    struct Connector {
        uint32_t firstList = 0;
        uint8_t extraCount = 0;
    };
    struct List {
        uint16_t language = 57;
        uint32_t firstEntry = 0;
        uint32_t lastEntry = 0;
    };
    struct Entry {
        uint32_t handle = 0;
        uint8_t languageOffset = 0;
    };
    std::vector<Connector> connectors;
    std::vector<List> lists;
    std::vector<Entry> entries;
    uint32_t entryLength = 5;
    bool wide = false; // ".con" and ".lst" in 5 and 10 bytes

    // Appends a parent whose runs hold the given entries, one list entry per run; the parent's
    // number (its ".con" record).
    uint32_t AddParent(const std::vector<std::pair<uint16_t, std::vector<Entry>>>& runs);
};

// Writes folder + name + ".con", ".lst" and ".idx"; returns the three paths.
std::vector<std::string> WriteIndexDatabase(const std::string& folder, const std::string& name,
                                            const IndexDatabaseLayout& layout);

// One 11-byte word record of a multi-word ".idx": language offset, text offset (u32), first
// posting (24 bits), then byte 8 bits 16-23 and bytes 9-10 bits 0-15 of the last posting.
Bytes WordRecordBytes(uint8_t languageOffset, uint32_t textOffset, uint32_t firstPosting,
                      uint32_t lastPosting);

// A multi-word index: word records 1 ... n and postings 1 ... m.
struct MultiWordLayout {
    struct Word {
        uint8_t languageOffset = 0;
        uint32_t textOffset = 0;
        uint32_t firstPosting = 0;
        uint32_t lastPosting = 0;
    };
    std::vector<Word> words;
    std::vector<int32_t> postings;

    // Appends a word whose postings follow the previous word's; its record number.
    uint32_t AddWord(uint32_t textOffset, const std::vector<int32_t>& handles);
};

// Writes folder + name + ".idx" (11-byte records) and ".mwe"; returns the two paths.
std::vector<std::string> WriteMultiWordIndex(const std::string& folder, const std::string& name,
                                             const MultiWordLayout& layout);

// One relation index of an address database by name, with its multi-word files or without.
struct RelationFiles {
    std::string name;
    bool multiWord = false;
};
// An address index without entries in the folder: the six levels with phonetic names, every
// relation index given (house numbers "Street.HNr.SN" with 4-byte entries) and the region type
// index "RegionType.Region.SN", and "Statistics.nam" with data version 1.dataMinor.
void WriteEmptyAddressIndex(const std::string& folder, const std::vector<RelationFiles>& relations,
                            uint32_t dataMinor = 1);

// A block container of the members given (name, the member's bytes), in that order.
Bytes BlockContainerBytes(const std::vector<std::pair<std::string, Bytes>>& members);
// Packs the named files of a folder into folder/N.blk (N: the folder's last component without
// its extension) and removes them when asked; returns the container's path.
std::string PackFolder(const std::string& folder, const std::vector<std::string>& files,
                       bool removeFiles);

// Packs every index file of the folder (".nam", ".lan", ".hdl", ".con", ".lst", ".idx",
// ".mwe"), in name order, into its container and removes them; the container's path.
std::string PackAddressIndex(const std::string& folder);

} // namespace addressindex
