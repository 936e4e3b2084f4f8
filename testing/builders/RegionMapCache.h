#pragma once
// The generated region (testing/builders/RegionMap.h) for the benchmarks that measure on it, seed
// 1: the country size unless CARTAVION_REGION_SIZE is "small" (a quick run of the same benchmarks).
// Written on first use into a cache folder given by the program (one per build folder and size) and
// reused by every later run: the folder holds, beside the map, the list of the routing nodes as the
// builder placed them ("region-nodes.txt", written last, so that a folder without it is written
// again). Programs that start together take turns through a lock on "<folder>.lock". Without a
// cache folder the region goes into a scratch folder that goes with the program. Header only; one
// thread.

#include "testing/ScratchFolder.h"
#include "testing/builders/RegionMap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace mapfixture {

inline RegionSize CachedRegionSize() {
    const char* size = std::getenv("CARTAVION_REGION_SIZE");
    return size != nullptr && std::strcmp(size, "small") == 0 ? RegionSize::Small
                                                              : RegionSize::Country;
}

class CachedRegion {
public:
    // cacheRoot empty: a scratch folder; else the region of the size lives in
    // cacheRoot + "-" + the size's name.
    explicit CachedRegion(const std::string& cacheRoot = {},
                          RegionSize regionSize = CachedRegionSize())
        : size(regionSize) {
        const auto begin = std::chrono::steady_clock::now();
        if (cacheRoot.empty()) {
            m_scratch.emplace("region");
            m_folder = m_scratch->Path();
            written = WriteRegionMap(m_folder, kSeed, size);
        } else {
            m_folder = cacheRoot + "-" + SizeName();
            const Lock lock(m_folder + ".lock");
            if (!ReadNodes()) {
                std::filesystem::remove_all(m_folder);
                written = WriteRegionMap(m_folder, kSeed, size);
                WriteNodes();
            } else {
                written.region = GenerateRegion(kSeed, size);
                reused = true;
            }
        }
        writeSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        for (const SketchNode& node : written.region.sketch.nodes) {
            nodesByKey.emplace(SketchNodeKey(node), &node);
        }
    }
    CachedRegion(const CachedRegion&) = delete;
    CachedRegion& operator=(const CachedRegion&) = delete;

    RegionSize size;
    // The time the region took to be written (or generated again beside its cached files).
    double writeSeconds = 0.0;
    bool reused = false;
    // The region, and of the built map the countries' codes and nodes.
    WrittenRegion written;
    // The sketch's nodes by key.
    std::unordered_map<uint32_t, const SketchNode*> nodesByKey;

    const std::string& Folder() const { return m_folder; }
    // The folder with a closing slash, as the map readers take it.
    std::string Root() const { return m_folder + "/"; }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }
    const Region& Map() const { return written.region; }
    const char* SizeName() const { return size == RegionSize::Small ? "small" : "country"; }
    // A line for the program's log: the size, the folder, and written or reused.
    std::string Describe() const {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", writeSeconds);
        return std::string("region (") + SizeName() + ") in " + m_folder +
               (reused ? ": reused" : std::string(": written in ") + seconds + " s");
    }
    // The grid position of the sketch node with the key.
    std::pair<int32_t, int32_t> Grid(uint32_t key) const {
        return GridPosition(written.region.sketch, *nodesByKey.at(key), kRegionMapOptions);
    }

private:
    static constexpr uint32_t kSeed = 1;
    static constexpr const char* kNodesFile = "region-nodes.txt";

    class Lock {
    public:
        explicit Lock(const std::string& path)
            : m_fd(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
            if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
                throw std::runtime_error("cannot lock " + path);
            }
        }
        ~Lock() { ::close(m_fd); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int m_fd;
    };

    // "region SEED SIZE COUNTRIES", then per country "country CODE NODES" and a line
    // "TILE INDEX X Y" per node, then "end".
    void WriteNodes() const {
        const std::string path = File(kNodesFile);
        {
            std::ofstream out(path + ".part");
            out << "region " << kSeed << ' ' << SizeName() << ' ' << written.map.countries.size()
                << '\n';
            for (const BuiltCountry& country : written.map.countries) {
                out << "country " << country.code << ' ' << country.nodes.size() << '\n';
                for (const BuiltNode& node : country.nodes) {
                    out << node.tile << ' ' << node.index << ' ' << node.x << ' ' << node.y << '\n';
                }
            }
            out << "end\n";
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + path);
            }
        }
        std::filesystem::rename(path + ".part", path);
    }

    bool ReadNodes() {
        std::ifstream in(File(kNodesFile));
        std::string word;
        uint32_t seed = 0;
        std::string sizeName;
        size_t countries = 0;
        if (!(in >> word >> seed >> sizeName >> countries) || word != "region" || seed != kSeed ||
            sizeName != SizeName()) {
            return false;
        }
        BuiltMap map;
        for (size_t c = 0; c < countries; ++c) {
            BuiltCountry country;
            size_t nodes = 0;
            if (!(in >> word >> country.code >> nodes) || word != "country") {
                return false;
            }
            country.nodes.resize(nodes);
            for (BuiltNode& node : country.nodes) {
                if (!(in >> node.tile >> node.index >> node.x >> node.y)) {
                    return false;
                }
            }
            map.countries.push_back(std::move(country));
        }
        if (!(in >> word) || word != "end") {
            return false;
        }
        written.map = std::move(map);
        return true;
    }

    std::optional<ScratchFolder> m_scratch;
    std::string m_folder;
};

// The program's region, made on the first call in the cache folder of the first call. Made
// before the objects that read it, so that it goes after them.
inline CachedRegion& TheCachedRegion(const std::string& cacheRoot = {}) {
    static CachedRegion region(cacheRoot);
    return region;
}

} // namespace mapfixture
