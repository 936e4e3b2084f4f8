#pragma once
// The contraction-hierarchies data of one map for the router: the ".chData" file with its
// members "MetaInfo" (ChMetaInfo.h), "MapChKx" (the node mapping, ChNodeMapper.h) and
// "SearchGraph" (read by the query program only, which gets the file path and the member's
// offset as two 32-bit locators, low then high).
//
// load: unload first; -3510 without a path; -3506 without a mapping member or when importing
// it throws; the mapper's import codes; -3283 without a query client; -3505 without a search
// graph member; the client's codes. Progress phases: 1 importing the mapping, 2 loading the
// search graph, 3 loaded. An "EdgeLinks" member (ChEdgeLinks.h) is read with the mapping when the
// file has one; one that fails its checks is left out with a warning and routes walk the network
// to join their graph nodes. The router's thread only.

#include "routing/engine/ch/ChEdgeLinks.h"
#include "routing/engine/ch/ChMetaInfo.h"
#include "routing/engine/ch/ChNodeMapper.h"
#include "routing/engine/ch/ChProgress.h"
#include "routing/engine/ch/ChQueryProcessClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kx {

namespace chcode {
inline constexpr int32_t QueryClientMissing = -3283;
inline constexpr int32_t NoSearchGraph = -3505;
inline constexpr int32_t NoMapping = -3506;
inline constexpr int32_t NoDataPath = -3510;
} // namespace chcode

class ChData {
public:
    ChData() = default;
    ChData(const ChData&) = delete;
    ChData& operator=(const ChData&) = delete;
    virtual ~ChData() = default;

    virtual void setDataPath(const std::string& path) = 0;
    virtual const std::string& getDataPath() const = 0;
    virtual int32_t readMetaInfo(ChMetaInfo& info) const = 0;
    virtual void setProgressCallback(ProgressCallback* callback) = 0;
    virtual int32_t load() = 0;
    virtual void unload() = 0;
    virtual bool isLoaded() const = 0;
};

class ChDataImpl final : public ChData {
public:
    ChDataImpl() = default;
    ~ChDataImpl() override;
    ChDataImpl(const ChDataImpl&) = delete;
    ChDataImpl& operator=(const ChDataImpl&) = delete;

    // Keeps the path and its absolute form: a relative path is taken relative to the folder of
    // the host program, and every separator becomes "/".
    void setDataPath(const std::string& path) override;
    const std::string& getDataPath() const override { return m_dataPath; }
    const std::string& getAbsoluteDataPath() const { return m_absolutePath; }
    int32_t readMetaInfo(ChMetaInfo& info) const override;
    void setProgressCallback(ProgressCallback* callback) override { m_progress = callback; }
    int32_t load() override;
    // Not loaded; the client releases the search graph; the mapper goes.
    void unload() override;
    bool isLoaded() const override { return m_loaded; }

    // Borrowed; null until the router sets one.
    void setQueryClient(ChQuery* client) noexcept { m_client = client; }
    // The network the mappers read (borrowed).
    void setNodeSource(const ChNodeSource* source) noexcept { m_source = source; }
    const ChNodeMapper* mapper() const noexcept { return m_mapper.get(); }
    // The links behind the graph's edges; null when the file has none (or none usable).
    const ChEdgeLinks* edgeLinks() const noexcept { return m_edgeLinks.get(); }

private:
    int32_t importMapping(std::istream& member);
    void reportPhase(int32_t phase, int32_t percent) const;
    void dropMapper();
    void readEdgeLinks();

    std::string m_absolutePath;
    std::string m_dataPath;
    bool m_loaded = false;
    std::unique_ptr<ChNodeMapper> m_mapper;
    std::unique_ptr<ChEdgeLinks> m_edgeLinks;
    ChQuery* m_client = nullptr;
    ProgressCallback* m_progress = nullptr;
    const ChNodeSource* m_source = nullptr;
};

} // namespace kx
