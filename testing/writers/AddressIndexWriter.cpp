/*
 * Builds address index files in memory and writes them to a folder. Small helpers append
 * little-endian fields to a byte vector, the record functions combine them into fixed-size
 * records, and LocFileBytes puts the header, version, extension and data around the result.
 * WriteLevel, WriteIndexDatabase and WriteMultiWordIndex turn a layout into a set of files that
 * refer to each other by record number or byte offset. Record 0 is a zero-filled placeholder
 * throughout, so real records count from 1 and 0 can mean "none". PackFolder finally joins
 * finished files into one container.
 */
#include "testing/writers/AddressIndexWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "kernel/locating/index/LocFileFormat.h"

namespace addressindex {
namespace {

// The low byte goes first, whatever the byte order of the machine; Put32 and Put64 keep the same
// order.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
void Put64(Bytes& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the offset at which the text starts, which is the size before the append. Equal texts
// are not shared: each call adds a new copy, and an empty text still adds its NUL and gets an
// offset of its own.
uint32_t AddName(Bytes& names, const std::string& text) {
    const auto offset = static_cast<uint32_t>(names.size());
    names.insert(names.end(), text.begin(), text.end());
    names.push_back(0);
    return offset;
}

} // namespace

// Emits 34 header bytes, then the optional 24-byte version, the extension and the data. The
// layout's fileHeaderSize, identifier and kind are only stored as given, so a test can state a
// wrong header size without moving the bytes that follow.
Bytes LocFileBytes(const LocFileLayout& layout) {
    Bytes out;
    out.insert(out.end(), layout.identifier, layout.identifier + 3);
    const uint8_t kind = layout.kind != 0           ? layout.kind
                         : layout.recordLength == 0 ? uint8_t{'m'}
                         : layout.recordLength == 1 ? uint8_t{'s'}
                                                    : uint8_t{'r'};
    out.push_back(kind);
    Put16(out, layout.fileHeaderSize);
    Put16(out, layout.version ? 24 : 0);
    // The field has 16 bits, so an extension may have at most 65535 bytes; for BlockContainerBytes
    // that is 1638 directory entries of 40 bytes.
    Put16(out, static_cast<uint16_t>(layout.extension.size()));
    Put32(out, static_cast<uint32_t>(layout.data.size()));
    Put32(out, layout.recordLength);
    const uint64_t marker = layout.scrambled ? locfile::kScrambleMarker : 0;
    // The marker fills bytes 18 to 25 and tells a scrambled data area from a plain one; the two
    // zero words after it complete the 34 bytes.
    Put64(out, marker);
    Put32(out, 0);
    Put32(out, 0);
    if (layout.version) {
        const LocVersion& v = *layout.version;
        for (uint32_t value : {v.formatMajor, v.formatMinor, v.formatRevision, v.dataMajor,
                               v.dataMinor, v.dataRevision}) {
            Put32(out, value);
        }
    }
    Append(out, layout.extension);
    // The layout is const, so the scrambling works on a copy. Header, version and extension stay
    // plain.
    Bytes data = layout.data;
    if (layout.scrambled) {
        const uint64_t mask = locfile::ScrambleMask(locfile::kScrambleParameter);
        // A bufferSize of 0 would never advance this loop. Groups start afresh at each buffer,
        // which shows only when the size is no multiple of 8: with 12, groups start at 0, 12 and
        // 24, and bytes 8 to 11 stay plain.
        for (size_t start = 0; start < data.size(); start += layout.bufferSize) {
            const size_t end = std::min(data.size(), start + layout.bufferSize);
            // Only whole groups of 8 bytes are XORed with the mask; a shorter rest stays as it is.
            // Of 20 data bytes, 0 to 15 change and 16 to 19 do not. XOR with the same mask brings
            // the plain bytes back.
            for (size_t group = start; group + 8 <= end; group += 8) {
                for (size_t i = 0; i < 8; ++i) {
                    data[group + i] ^= static_cast<uint8_t>(mask >> (8 * i));
                }
            }
        }
    }
    Append(out, data);
    return out;
}

void WriteBytesTo(const std::string& path, const Bytes& bytes) {
    // Creates the missing parent folders, so the callers can name a folder that does not exist
    // yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

Bytes Strings(const std::vector<std::string>& texts) {
    Bytes out;
    for (const std::string& text : texts) {
        AddName(out, text);
    }
    return out;
}

// The narrow form packs both values into one word, the count in the top byte: first 5 and
// extraCount 2 give 0x02000005, stored as 05 00 00 02. Bits of first above the 24th are dropped,
// so larger numbers need the wide form.
Bytes ConnectorRecordBytes(uint32_t first, uint8_t extraCount, bool wide) {
    Bytes out;
    if (wide) {
        Put32(out, first);
        out.push_back(extraCount);
    } else {
        Put32(out, (first & 0xFFFFFF) | (uint32_t{extraCount} << 24));
    }
    return out;
}

Bytes ListRecordBytes(uint16_t language, uint32_t firstIndex, uint32_t lastIndex, bool wide) {
    Bytes out;
    Put16(out, language);
    if (wide) {
        Put32(out, firstIndex);
        Put32(out, lastIndex);
    } else {
        // Both indexes shrink to 24 bits here. The first is stored low byte first, but the last
        // has its top byte ahead of its low 16 bits: 0x012345 becomes 01 45 23.
        out.push_back(static_cast<uint8_t>(firstIndex));
        out.push_back(static_cast<uint8_t>(firstIndex >> 8));
        out.push_back(static_cast<uint8_t>(firstIndex >> 16));
        out.push_back(static_cast<uint8_t>(lastIndex >> 16));
        Put16(out, static_cast<uint16_t>(lastIndex));
    }
    return out;
}

Bytes LanguageEntryBytes(uint32_t nameOffset, uint16_t language) {
    Bytes out;
    Put32(out, nameOffset);
    Put16(out, language);
    return out;
}

// Gathers the names, language entries and handle records of a level side by side, since a handle
// record holds numbers and offsets into the other two, and writes them once all entries are in.
std::vector<std::string> WriteLevel(const std::string& folder, const LevelLayout& layout) {
    const std::string& level = layout.level;
    const bool hnr = level == "HNr";
    // Each size must equal the bytes that the matching branch below appends, or all records after
    // the first would be misplaced. Region: 4 + 1 + 3 + 8 + 5 * 4 = 36; City: 4 + 1 + 3 + 8 + 4 +
    // 1 = 21, to which City2 adds three words and Town four.
    const uint32_t handleSize = level == "Region"   ? 36
                                : level == "City"   ? 21
                                : level == "City2"  ? 33
                                : level == "Town"   ? 37
                                : level == "Street" ? 24
                                                    : 12;
    Bytes names(1, 0); // offset 0: the empty name
    Bytes phonNames(1, 0);
    Bytes languages(6, 0); // record 0
    Bytes phonLanguages(6, 0);
    Bytes handles(handleSize, 0);
    for (const LevelEntry& entry : layout.entries) {
        // Taken before the entry's names are appended, so it is the record number of its first
        // name. Language entries have 6 bytes and record 0 is already there, which makes the first
        // entry start at 1.
        const auto languageIndex = static_cast<uint32_t>(languages.size() / 6);
        const auto phonemeIndex = static_cast<uint32_t>(phonLanguages.size() / 6);
        for (const LevelName& name : entry.names) {
            Append(languages, LanguageEntryBytes(AddName(names, name.name), name.language));
            // A phonetic record is added for every name, even one without phonetic text, so the
            // phonetic records run parallel to the names and one length serves both.
            if (layout.phonetic) {
                Append(phonLanguages,
                       LanguageEntryBytes(AddName(phonNames, name.phonetic),
                                          name.phoneticLanguage != 0 ? name.phoneticLanguage
                                                                     : name.language));
            }
        }
        // Counts the names beyond the first: three names give 2. The field is one byte, which
        // limits an entry to 256 names.
        const auto length = static_cast<uint8_t>(entry.names.empty() ? 0 : entry.names.size() - 1);
        const uint8_t lengthPhoneme = layout.phonetic ? length : 0;
        Bytes record;
        if (level == "Region") {
            Put32(record, languageIndex);
            record.push_back(length);
            // Three filler bytes put the handle at offset 8 of the record.
            record.insert(record.end(), 3, 0);
            Put64(record, entry.handle);
            for (const std::string& regionName : entry.regionNames) {
                // An empty region name refers to the shared empty text at offset 0 instead of
                // adding another NUL.
                Put32(record, regionName.empty() ? 0 : AddName(names, regionName));
            }
        } else if (level == "City" || level == "City2" || level == "Town") {
            Put32(record, languageIndex);
            record.push_back(length);
            record.insert(record.end(), 3, 0);
            Put64(record, entry.handle);
            Put32(record, layout.phonetic ? phonemeIndex : 0);
            record.push_back(lengthPhoneme);
            if (level == "City2") {
                Put32(record, 0);
                Put32(record, AddName(names, entry.postcode));
                Put32(record, AddName(names, entry.repPostcode));
            } else if (level == "Town") {
                Put32(record, entry.linkedIndex);
                // The postcode text goes into the names even when its offset is withheld, so
                // noPostcodeOffset changes this one field and leaves the name file as it would be
                // otherwise.
                const uint32_t postcode = AddName(names, entry.postcode);
                Put32(record, entry.noPostcodeOffset ? 0 : postcode);
                Put32(record, AddName(names, entry.repPostcode));
                Put32(record, entry.extraValue);
            }
        } else if (level == "Street") {
            // Index and length share a word: index 3 with one further name gives 0x01000003. The
            // index therefore has to stay below 2^24.
            Put32(record, languageIndex | (uint32_t{length} << 24));
            Put64(record, entry.handle);
            Put32(record, uint32_t{lengthPhoneme} << 24);
            Put32(record, 0);
            Put32(record, AddName(names, entry.repPostcode));
        } else {
            // Taken by HNr and by any other level name; 8 + 4 bytes match the 12 that handleSize
            // falls back to.
            Put64(record, entry.handle);
            Put32(record, 0);
        }
        Append(handles, record);
    }
    auto write = [&](const std::string& tag, uint32_t recordLength, bool scrambled,
                     const Bytes& data) {
        LocFileLayout file;
        file.recordLength = recordLength;
        file.scrambled = scrambled;
        file.version = layout.version;
        file.data = data;
        std::string name = level + tag;
        WriteBytesTo(folder + "/" + name, LocFileBytes(file));
        return name;
    };
    std::vector<std::string> written;
    if (!hnr) {
        // The name texts are the scrambled part of a level; the language and handle records are
        // written plain.
        written.push_back(write(".N.nam", 1, true, names));
        written.push_back(write(".SN.lan", 6, false, languages));
    }
    written.push_back(write(".S.hdl", handleSize, false, handles));
    if (layout.phonetic && !hnr) {
        written.push_back(write(".P.nam", 1, true, phonNames));
        written.push_back(write(".SP.lan", 6, false, phonLanguages));
    }
    return written;
}

// The directory becomes the header extension and the members' bytes, joined in the same order,
// become the data area. Each directory entry is a 32-byte name, an offset and a size.
Bytes BlockContainerBytes(const std::vector<std::pair<std::string, Bytes>>& members) {
    Bytes directory;
    // Offsets count from the start of the container, past file header, version header and
    // directory. Two members of 100 and 50 bytes start at 34 + 24 + 80 = 138 and at 238.
    uint32_t offset = 34 + 24 + static_cast<uint32_t>(members.size() * 40);
    for (const auto& [name, bytes] : members) {
        Bytes entry(32, 0);
        // At most 31 characters are copied into the zeroed field, so a NUL always ends the name.
        // Longer names are cut and have to differ within those 31.
        std::memcpy(entry.data(), name.data(), std::min<size_t>(name.size(), 31));
        Append(directory, entry);
        Put32(directory, offset);
        Put32(directory, static_cast<uint32_t>(bytes.size()));
        offset += static_cast<uint32_t>(bytes.size());
    }
    LocFileLayout container;
    // Record length 0 makes LocFileBytes choose the kind 'm'.
    container.recordLength = 0;
    container.extension = directory;
    for (const auto& member : members) {
        Append(container.data, member.second);
    }
    return LocFileBytes(container);
}

void WriteEmptyAddressIndex(const std::string& folder, const std::vector<RelationFiles>& relations,
                            uint32_t dataMinor) {
    for (const char* level : {"Region", "City", "City2", "Street", "HNr", "Town"}) {
        LevelLayout layout;
        layout.level = level;
        layout.phonetic = true;
        WriteLevel(folder, layout);
    }
    WriteIndexDatabase(folder, "RegionType.Region.SN", {});
    for (const RelationFiles& relation : relations) {
        IndexDatabaseLayout layout;
        layout.entryLength = relation.name == "Street.HNr.SN" ? 4 : 5;
        WriteIndexDatabase(folder, relation.name, layout);
        // The order matters: both calls write the relation's ".idx", and the second replaces the
        // first. A multi-word relation ends up with the 11-byte word records there, next to the
        // ".con" and ".lst" of the plain database.
        if (relation.multiWord) {
            WriteMultiWordIndex(folder, relation.name, {});
        }
    }
    LocFileLayout statistics;
    statistics.recordLength = 1;
    // The version is present by default, which this access relies on. Only this file gets
    // dataMinor; the others keep the default version.
    statistics.version->dataMinor = dataMinor;
    WriteBytesTo(folder + "/Statistics.nam", LocFileBytes(statistics));
}

std::string PackFolder(const std::string& folder, const std::vector<std::string>& files,
                       bool removeFiles) {
    std::vector<std::pair<std::string, Bytes>> members;
    members.reserve(files.size());
    for (const std::string& file : files) {
        members.emplace_back(file, ReadFile((std::filesystem::path(folder) / file).string()));
    }
    // The folder needs its last component at the end, without a trailing slash, or the stem comes
    // out empty. Only the last extension goes: "maps/town.db" gives "maps/town.db/town.blk".
    std::string stem = std::filesystem::path(folder).filename().string();
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos) {
        stem.resize(dot);
    }
    std::string path = folder + "/" + stem + ".blk";
    WriteBytesTo(path, BlockContainerBytes(members));
    // Removal comes after the container is written, so the files are still there if WriteBytesTo
    // throws.
    if (removeFiles) {
        for (const std::string& file : files) {
            std::filesystem::remove(std::filesystem::path(folder) / file);
        }
    }
    return path;
}

std::string PackAddressIndex(const std::string& folder) {
    // ".blk" is not in the set, so a container from an earlier run is not packed into the new one.
    // Subfolders are not searched.
    static const std::set<std::string> kIndexExtensions = {".nam", ".lan", ".hdl", ".con",
                                                           ".lst", ".idx", ".mwe"};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (kIndexExtensions.count(entry.path().extension().string()) != 0) {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return PackFolder(folder, files, true);
}

// On an empty layout, runs of 2 and 3 entries give the lists 1 to 2 and 3 to 5, a connector with
// firstList 1 and extraCount 1, and the return value 1. Without runs the connector keeps firstList
// 0, the empty list record.
uint32_t
IndexDatabaseLayout::AddParent(const std::vector<std::pair<uint16_t, std::vector<Entry>>>& runs) {
    Connector connector;
    for (const auto& [language, run] : runs) {
        // The + 1 accounts for record 0, which the writer adds and the vector does not hold. An
        // empty run still gets a list, whose first entry is one above its last.
        const auto first = static_cast<uint32_t>(entries.size() + 1);
        entries.insert(entries.end(), run.begin(), run.end());
        lists.push_back({language, first, static_cast<uint32_t>(entries.size())});
        // List numbers start at 1, so 0 can stand for "not set yet". The later runs are only
        // counted, which works because their lists follow the first one directly.
        if (connector.firstList == 0) {
            connector.firstList = static_cast<uint32_t>(lists.size());
        } else {
            ++connector.extraCount;
        }
    }
    connectors.push_back(connector);
    return static_cast<uint32_t>(connectors.size());
}

std::vector<std::string> WriteIndexDatabase(const std::string& folder, const std::string& name,
                                            const IndexDatabaseLayout& layout) {
    const std::string stem = folder + "/" + name;
    LocFileLayout con;
    con.recordLength = layout.wide ? 5 : 4;
    // Record 0 goes in first in all three files, which makes the numbers given by AddParent match
    // the places in the files.
    con.data = ConnectorRecordBytes(0, 0, layout.wide);
    for (const auto& c : layout.connectors) {
        Append(con.data, ConnectorRecordBytes(c.firstList, c.extraCount, layout.wide));
    }
    LocFileLayout lst;
    lst.recordLength = layout.wide ? 10 : 8;
    lst.data = ListRecordBytes(0, 0, 0, layout.wide);
    for (const auto& l : layout.lists) {
        Append(lst.data, ListRecordBytes(l.language, l.firstEntry, l.lastEntry, layout.wide));
    }
    LocFileLayout idx;
    idx.recordLength = layout.entryLength;
    idx.data = Bytes(layout.entryLength, 0);
    for (const auto& e : layout.entries) {
        for (uint32_t i = 0; i < 4; ++i) {
            idx.data.push_back(static_cast<uint8_t>(e.handle >> (8 * i)));
        }
        // Four-byte entries leave the language offset out; the loop writes 4 or 5 bytes, so
        // entryLength has to be one of these.
        if (layout.entryLength == 5) {
            idx.data.push_back(e.languageOffset);
        }
    }
    std::vector<std::string> paths{stem + ".con", stem + ".lst", stem + ".idx"};
    WriteBytesTo(paths[0], LocFileBytes(con));
    WriteBytesTo(paths[1], LocFileBytes(lst));
    WriteBytesTo(paths[2], LocFileBytes(idx));
    return paths;
}

Bytes WordRecordBytes(uint8_t languageOffset, uint32_t textOffset, uint32_t firstPosting,
                      uint32_t lastPosting) {
    // The braces matter: they make a vector with this one byte, while parentheses would make
    // languageOffset zero bytes.
    Bytes out{languageOffset};
    Put32(out, textOffset);
    out.push_back(static_cast<uint8_t>(firstPosting));
    out.push_back(static_cast<uint8_t>(firstPosting >> 8));
    out.push_back(static_cast<uint8_t>(firstPosting >> 16));
    // The last posting is stored like the narrow list index, top byte first and then the low 16
    // bits: 0x010002 becomes 01 02 00.
    out.push_back(static_cast<uint8_t>(lastPosting >> 16));
    Put16(out, static_cast<uint16_t>(lastPosting));
    return out;
}

uint32_t MultiWordLayout::AddWord(uint32_t textOffset, const std::vector<int32_t>& handles) {
    Word word;
    word.textOffset = textOffset;
    // A word without handles keeps the postings 0 to 0, the empty record. Otherwise the range is
    // counted from 1 and inclusive: after a word with 3 postings, one with 2 gets 4 to 5.
    if (!handles.empty()) {
        word.firstPosting = static_cast<uint32_t>(postings.size() + 1);
        postings.insert(postings.end(), handles.begin(), handles.end());
        word.lastPosting = static_cast<uint32_t>(postings.size());
    }
    words.push_back(word);
    return static_cast<uint32_t>(words.size());
}

std::vector<std::string> WriteMultiWordIndex(const std::string& folder, const std::string& name,
                                             const MultiWordLayout& layout) {
    const std::string stem = folder + "/" + name;
    LocFileLayout idx;
    idx.recordLength = 11;
    idx.data = Bytes(11, 0);
    for (const auto& w : layout.words) {
        Append(idx.data,
               WordRecordBytes(w.languageOffset, w.textOffset, w.firstPosting, w.lastPosting));
    }
    LocFileLayout mwe;
    mwe.recordLength = 4;
    mwe.data = Bytes(4, 0);
    for (const int32_t posting : layout.postings) {
        // The cast keeps the bits of a negative posting, so -1 is stored as FF FF FF FF.
        Put32(mwe.data, static_cast<uint32_t>(posting));
    }
    std::vector<std::string> paths{stem + ".idx", stem + ".mwe"};
    WriteBytesTo(paths[0], LocFileBytes(idx));
    WriteBytesTo(paths[1], LocFileBytes(mwe));
    return paths;
}

} // namespace addressindex
