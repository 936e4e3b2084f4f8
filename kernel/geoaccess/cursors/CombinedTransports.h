#pragma once
// The index of the combined transports (ferry and rail links that carry vehicles) of a set of
// ".lv1" files. Each file lists one half record per end of a link (CombinedTransportReader.h);
// Load joins the halves of every link across the files into one record per link and
// direction: the halves (P, Q) and (Q, P) pair, and a half whose ten blocked flags are all set
// gives no record. A half without a partner gives none.
//
// Key text of a record: "V1", the end A location and the end B location in the text form of
// UniqueGeoID ("(level;tile;x;y;n)"), then the record's name text for language 48, with no
// separators. FindNearest parses a key and looks for the records whose ends lie within the
// radius (grid units scaled by the latitude) of the key's two locations: the nearest with the
// key's name, else the nearest; the end position when none is near or the key does not parse.
//
// Built and read on one thread; Load takes each file's access only while reading it.

#include "common/text/WideString.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/cursors/CombinedTransportReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDataAccess;

struct CombinedTransport {
    UniqueGeoID locationA;
    UniqueGeoID nodeA;
    MultiLanguageString nameA;
    UniqueGeoID locationB;
    UniqueGeoID nodeB;
    MultiLanguageString nameB;
    MultiLanguageString name;
    int32_t value = -1;
    uint8_t level = 255;
    int32_t type = 0;
    std::array<uint8_t, SCombinedTransport::kBlockedCount> blocked{};

    WideString ToKeyText() const;
    // The name's text for language 48 (no language).
    std::string NameText() const;
};

class CombinedTransports {
public:
    static constexpr const char* kKeyPrefix = "V1";

    // Rebuilds the index from the files [begin, end); null entries are skipped.
    void Load(CDataAccess* const* begin, CDataAccess* const* end);
    // Rebuilds the index from half records (as Load reads them from the files).
    void Build(std::vector<SCombinedTransport> halves);
    size_t GetCount() const { return m_records.size(); }
    const CombinedTransport& GetAt(size_t index) const { return m_records.at(index); }
    size_t End() const { return m_records.size(); }
    // The position of the found record, or End().
    size_t FindNearest(const WideString& key, int32_t radius) const;

    static bool ParseKeyText(const WideString& key, UniqueGeoID& first, UniqueGeoID& second,
                             std::string& name);

private:
    std::vector<CombinedTransport> m_records;
};
