#pragma once
// The spatial table of a raster database: per category (0 to 255) a binary tree of
// rectangles whose nodes name leaf blocks of the block cache; a leaf's block holds the
// records inside the leaf's rectangle, an inner node's block those inside the node but inside
// neither child. A full leaf splits in its longer axis (x when wider than tall) at
// lower + (upper - lower) / 2, never at -1; a full block that cannot split (an inner node, a
// line-shaped node) gets a new block chained in front of it.
//
// Root values: "Version" (two uint16), "binaryTree" (first handle of the tree chain),
// "Categories" (lowest and highest byte in use), "TotalRect" (16 bytes). The trees live in
// memory while open and are written at Close of a read-write table or by CopyTo.
//
// Failures are results (false, 0, -1 and the negative codes listed); nothing throws out of
// the table. A table and its cursors are used by one thread at a time.

#include "common/coord/GeoRect.h"
#include "rasterviewer/storage/BlockCache.h"
#include "rasterviewer/storage/RasterRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rasterviewer {

inline constexpr int32_t kCategoryCount = 256;

// Rectangle helpers; rectangles contain both bounds.
bool RectIsEmpty(const GeoRect& r) noexcept;
GeoRect RectIntersect(const GeoRect& a, const GeoRect& b) noexcept;
bool RectMeets(const GeoRect& a, const GeoRect& b) noexcept;
// a lies inside b.
bool RectInside(const GeoRect& a, const GeoRect& b) noexcept;
bool RectWiderThanTall(const GeoRect& r) noexcept;

struct GeoTableVersion {
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator==(const GeoTableVersion&) const = default;
};

struct GeoTreeNode {
    std::unique_ptr<GeoTreeNode> left;
    std::unique_ptr<GeoTreeNode> right;
    GeoTreeNode* parent = nullptr;
    int32_t handle = -1;
    GeoRect rect;
};

class GeoTree {
public:
    GeoTree() = default;
    ~GeoTree() { Clear(); }
    GeoTree(const GeoTree&) = delete;
    GeoTree& operator=(const GeoTree&) = delete;

    void SetRoot(const GeoRect& rect, int32_t handle);
    void Attach(std::unique_ptr<GeoTreeNode> root);
    // Deletes every node without recursion: a tree from a damaged file may be deep.
    void Clear();
    GeoTreeNode* Root() const noexcept { return m_root.get(); }
    GeoRect RootRect() const noexcept { return m_root ? m_root->rect : GeoRect{}; }
    // No root, or a root without children and without block.
    bool IsEmpty() const noexcept;
    // The deepest node whose rectangle contains rect; false when the root does not.
    GeoTreeNode* FindNode(const GeoRect& rect) const;
    bool FindLeaf(GeoRect& rect, bool& isInner, int32_t& handle) const;
    void SetHandle(const GeoRect& rect, int32_t handle);
    void SplitNode(const GeoRect& rect, int32_t handle, const GeoRect& lowRect, int32_t lowHandle,
                   const GeoRect& highRect, int32_t highHandle);
    // Post-order walk over the nodes that have a block and meet the query; node null starts.
    bool NextNode(GeoTreeNode*& node, const GeoRect& query) const;
    int64_t NodeCount() const;
    int64_t StoredSize() const { return 8 * NodeCount(); }

private:
    std::unique_ptr<GeoTreeNode> m_root;
};

class GeoTable {
public:
    GeoTable();
    virtual ~GeoTable();
    GeoTable(const GeoTable&) = delete;
    GeoTable& operator=(const GeoTable&) = delete;

    // Fails for an unsupported version, an open table, or a reversed rectangle.
    bool Create(const std::string& name, const GeoRect& rect, int32_t maxBlockSize,
                GeoTableVersion version);
    // mode 0 read-only. Fails for another version or a file without "binaryTree".
    bool Open(const std::string& name, int32_t mode);
    // 1 on success; 0 when not open or the cache cannot close; -1 when a tree did not fit.
    int Close();
    // The compacted copy into a new file: 1; 0 the file cannot be created; -1 it cannot be
    // closed; -2/-3 the trees cannot be written; -4 a block cannot be copied.
    int CopyTo(const std::string& newName);
    // The record's position (handle * 65536 + offset), -1 when refused.
    int32_t Insert(const RasterRecord& record);

    bool IsOpen();
    bool IsReadOnly();
    bool GetCategories(uint8_t& lowest, uint8_t& highest) const;
    bool SetCategories(uint8_t lowest, uint8_t highest);
    bool SetTotalRect(const GeoRect& rect);
    GeoRect GetTotalRect() const noexcept { return m_totalRect; }
    GeoRect GetBounds() const noexcept { return m_bounds; }
    bool SetVersion(GeoTableVersion version);
    GeoTableVersion GetVersion() const noexcept { return m_version; }
    int32_t GetRootValue(const std::string& name, uint8_t* buffer, int32_t length);
    bool SetRootValue(const std::string& name, const uint8_t* value, int32_t length);
    const std::string& GetFileName() const noexcept { return m_fileName; }
    int32_t GetMaxBlockSize() const noexcept;
    virtual bool IsVersionSupported(GeoTableVersion version) const {
        return version == GeoTableVersion{};
    }

    // Block references; they throw BlockRefError when the block cannot be had.
    std::unique_ptr<LeafBlockRef> NewLeafBlock(const GeoRect& rect);
    std::unique_ptr<LeafBlockRef> GetBlock(int32_t handle);
    static std::unique_ptr<LeafBlockRef> AllocBlock(BlockCache& cache, int32_t units);

    GeoTree& Tree(int32_t category) { return m_trees[category & 0xFF]; }
    BlockCache* Cache() noexcept { return m_cache.get(); }

protected:
    virtual std::unique_ptr<BlockCache> NewBlockCache() {
        return std::make_unique<LeafBlockCache>();
    }

private:
    // Moves the records of full into rest, low or high by containment; false on a damaged
    // record.
    static bool Redistribute(LeafBlockRef& full, LeafBlockRef& rest, LeafBlockRef& low,
                             LeafBlockRef& high);
    int32_t InsertOnce(const RasterRecord& record, bool& again);

    std::array<GeoTree, kCategoryCount> m_trees;
    GeoRect m_bounds;
    GeoRect m_totalRect;
    uint8_t m_lowest = 0;
    uint8_t m_highest = 0;
    std::string m_fileName;
    std::unique_ptr<BlockCache> m_cache;
    GeoTableVersion m_version;
    int32_t m_mode = 0;
};

// Walks the blocks of the tables' trees that meet a query rectangle, categories ascending,
// nodes in post-order, each node's chain after its block. The tables must stay open.
class GeoTableCursor {
public:
    void Init(int32_t lowest, int32_t highest, const std::vector<GeoTable*>& tables,
              const GeoRect& query);
    bool Reset();
    // The next block (the caller owns it); false at the end or when a block cannot be loaded
    // (Failed() then tells).
    bool NextBlock(std::unique_ptr<LeafBlockRef>& block);
    bool IsAtEnd() const noexcept { return m_end; }
    bool Failed() const noexcept { return m_failed; }
    int CurrentCategory() const noexcept { return m_category; }
    GeoTable* CurrentTable() const noexcept;
    bool HasChainNext() const noexcept { return m_nextChain != -1; }
    bool SetNodeHandle(int32_t handle);

private:
    bool NextTable();

    int32_t m_lowest = 0;
    int32_t m_highest = -1;
    std::vector<GeoTable*> m_tables; // borrowed
    int32_t m_tableIndex = -1;
    int32_t m_tableHighest = -1;
    int32_t m_category = 0;
    GeoTreeNode* m_node = nullptr;
    bool m_fromNode = false;
    bool m_end = true;
    bool m_failed = false;
    GeoRect m_query;
    int32_t m_nextChain = -1;
    std::set<int32_t> m_chainSeen;
};

} // namespace rasterviewer
