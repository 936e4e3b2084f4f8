#include "routing/engine/ch/ChNodeMapper.h"

#include "routing/engine/ch/ChArchive.h"

#include <algorithm>
#include <fstream>

namespace kx {
namespace {

// Reads little-endian values while checking every count against the bytes left.
class MemberReader {
public:
    explicit MemberReader(std::istream& stream) : m_stream(stream) {
        const std::streampos here = stream.tellg();
        if (here < 0) {
            m_failed = true;
            return;
        }
        stream.seekg(0, std::ios::end);
        const std::streampos end = stream.tellg();
        stream.seekg(here);
        m_left = end >= here ? static_cast<uint64_t>(end - here) : 0;
    }

    bool Failed() const noexcept { return m_failed; }

    template <typename T>
    T Value() {
        T value{};
        if (!Take(sizeof value)) {
            return value;
        }
        uint8_t bytes[sizeof(T)] = {};
        m_stream.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        if (!m_stream) {
            m_failed = true;
            return value;
        }
        uint64_t wide = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            wide |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        return static_cast<T>(wide);
    }

    // A counted list; nothing is allocated for a count that the bytes left cannot hold.
    std::vector<uint32_t> List() {
        const uint32_t count = Value<uint32_t>();
        if (m_failed || static_cast<uint64_t>(count) * 4 > m_left) {
            m_failed = true;
            return {};
        }
        std::vector<uint32_t> values(count);
        for (uint32_t& v : values) {
            v = Value<uint32_t>();
        }
        return values;
    }

private:
    bool Take(uint64_t bytes) {
        if (m_failed || bytes > m_left) {
            m_failed = true;
            return false;
        }
        m_left -= bytes;
        return true;
    }

    std::istream& m_stream;
    uint64_t m_left = 0;
    bool m_failed = false;
};

template <typename T>
void Put(std::ostream& out, T value) {
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void PutList(std::ostream& out, const std::vector<uint32_t>& values) {
    Put<uint32_t>(out, static_cast<uint32_t>(values.size()));
    for (const uint32_t v : values) {
        Put<uint32_t>(out, v);
    }
}

// The position of the last entry not greater than `value`; -1 when every entry is greater.
int64_t LastNotGreater(const std::vector<uint32_t>& sorted, uint32_t value) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), value);
    return static_cast<int64_t>(above - sorted.begin()) - 1;
}

} // namespace

void ChNodeMapper::ReportProgress(int32_t phase, int32_t percent) const {
    if (m_progress != nullptr) {
        m_progress->phase = phase;
        m_progress->percent = percent;
        bool cancel = false;
        m_progress->Notify(cancel);
    }
}

int32_t ChNodeMapper::ImportMappingsFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw CResourceException(path, __FILE__, __LINE__);
    }
    return ImportMappings(file);
}

void CompressedMapper::Clear() {
    m_countries.clear();
    m_countryFirst.clear();
    m_countryCodes.clear();
    m_total = 0;
    m_counter = 0;
    m_currentCountry = kNoCountry;
}

int32_t CompressedMapper::GetNodeClass(const ChKxNode& node) const {
    ChNodeFacts facts;
    if (m_source == nullptr || !m_source->ReadNode(node, facts)) {
        return -1;
    }
    if ((facts.flags & ChNodeSource::kExtraData) != 0 || !m_contractDegreeTwoNodes) {
        return 1;
    }
    return (facts.linkCount % 256) > 2 ? 1 : 0;
}

int32_t CompressedMapper::KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const {
    chNodes.clear();
    if (GetNodeClass(node) != 1) {
        return chcode::NoChNode;
    }
    const auto country = m_countries.find(node.country);
    if (country == m_countries.end()) {
        return chcode::NoChNode;
    }
    const int64_t tile = LastNotGreater(country->second.tilesId, node.tile);
    if (tile < 0) {
        return chcode::NoChNode;
    }
    chNodes.push_back(country->second.tilesFirstChNodeIdx[static_cast<size_t>(tile)] + node.index);
    return 0;
}

int32_t CompressedMapper::ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const {
    node = ChKxNode{};
    linkIndex = 0;
    if (chNode >= m_total) {
        return chcode::MappingInvalidInput;
    }
    const int64_t position = LastNotGreater(m_countryFirst, chNode);
    if (position < 0) {
        return chcode::MappingInvalidInput;
    }
    const uint16_t code = m_countryCodes[static_cast<size_t>(position)];
    const auto country = m_countries.find(code);
    if (country == m_countries.end() || country->second.tilesId.empty()) {
        return chcode::MappingInvalidInput;
    }
    const CountryTiles& tiles = country->second;
    int64_t tile = LastNotGreater(tiles.tilesFirstChNodeIdx, chNode);
    tile = std::max<int64_t>(tile, 0);
    node.country = code;
    node.tile = tiles.tilesId[static_cast<size_t>(tile)];
    node.index = static_cast<uint16_t>(chNode - tiles.tilesFirstChNodeIdx[static_cast<size_t>(tile)]);
    return 0;
}

void CompressedMapper::ExportMappings(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        throw CResourceException(path, __FILE__, __LINE__);
    }
    Put<uint16_t>(out, static_cast<uint16_t>(m_countryCodes.size()));
    for (size_t i = 0; i < m_countryCodes.size(); ++i) {
        const uint16_t code = m_countryCodes[i];
        Put<uint16_t>(out, code);
        Put<uint32_t>(out, m_countryFirst[i]);
        const auto country = m_countries.find(code);
        static const CountryTiles kNone;
        const CountryTiles& tiles = country == m_countries.end() ? kNone : country->second;
        PutList(out, tiles.tilesId);
        PutList(out, tiles.tilesFirstChNodeIdx);
    }
    Put<uint32_t>(out, m_total);
}

int32_t CompressedMapper::ImportMappings(std::istream& stream) {
    Clear();
    ReportProgress(1, 0);
    MemberReader reader(stream);
    const uint16_t countries = reader.Value<uint16_t>();
    for (uint16_t i = 0; i < countries && !reader.Failed(); ++i) {
        const uint16_t code = reader.Value<uint16_t>();
        const uint32_t first = reader.Value<uint32_t>();
        CountryTiles tiles;
        tiles.tilesId = reader.List();
        tiles.tilesFirstChNodeIdx = reader.List();
        if (reader.Failed() || tiles.tilesId.size() != tiles.tilesFirstChNodeIdx.size()) {
            Clear();
            return chcode::MappingInternal;
        }
        m_countryCodes.push_back(code);
        m_countryFirst.push_back(first);
        m_countries[code] = std::move(tiles);
        ReportProgress(1, static_cast<int32_t>(i) * 100 / countries);
    }
    m_total = reader.Value<uint32_t>();
    if (reader.Failed()) {
        Clear();
        return chcode::MappingInternal;
    }
    ReportProgress(1, 100);
    return 0;
}

int32_t CompressedMapper::GetMemoryUsageMB() const {
    uint64_t tiles = 0;
    for (const auto& [code, country] : m_countries) {
        tiles += country.tilesId.size();
    }
    return static_cast<int32_t>(((tiles + m_countries.size()) * 8) >> 20);
}

void CompressedMapper::AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) {
    if (country != m_currentCountry || m_countryCodes.empty()) {
        m_countryCodes.push_back(country);
        m_countryFirst.push_back(m_counter);
        m_currentCountry = country;
    }
    CountryTiles& tiles = m_countries[country];
    tiles.tilesId.push_back(tile);
    tiles.tilesFirstChNodeIdx.push_back(m_counter);
    m_counter += nodeCount;
    m_total = m_counter;
}

} // namespace kx
