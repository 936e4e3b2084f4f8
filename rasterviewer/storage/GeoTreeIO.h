#pragma once
// The stored form of a table's 256 category trees: a chain of chain blocks (kind 2) of the
// maximum block size whose data areas carry the root rectangle (16 bytes) and then each tree
// in pre-order as 8-byte nodes {handle or -1, split coordinate or -1 for no children}. A
// whole tree lies in one block: the writer moves to the next block unless the tree fits.
//
// A chain from a file is outside input: the reader stops at a block it has seen, and node
// reads stay inside each block's used bytes. Construction of a stream on a closed cache, or
// on a block that cannot be had, throws BlockRefError. One thread at a time.

#include "rasterviewer/storage/BlockCache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>

namespace rasterviewer {

class GeoTree;

class BlockChainWriter {
public:
    // handle -1 starts a new chain. On an existing chain the writer appends behind what each
    // block holds, unless rewrite is set: then each block it reaches is written from its
    // start, so a table closed again replaces its trees instead of hiding new ones behind
    // the old.
    BlockChainWriter(BlockCache& cache, int32_t handle, bool rewrite = false);
    ~BlockChainWriter();
    BlockChainWriter(const BlockChainWriter&) = delete;
    BlockChainWriter& operator=(const BlockChainWriter&) = delete;

    int32_t FirstHandle() const noexcept { return m_first; }
    // Bytes left in the current block.
    int64_t Room() const noexcept { return m_end - m_write; }
    bool NextBlock();
    void Put(int32_t value);
    void WriteBack();

private:
    std::unique_ptr<ChainBlockRef> CreateBlock(int32_t handle);
    void SetArea();

    BlockCache& m_cache; // borrowed
    std::unique_ptr<ChainBlockRef> m_block;
    int32_t m_first;
    bool m_rewrite;
    int32_t m_end = 0;
    int32_t m_write = 0;
};

class BlockChainReader {
public:
    BlockChainReader(BlockCache& cache, int32_t handle);
    BlockChainReader(const BlockChainReader&) = delete;
    BlockChainReader& operator=(const BlockChainReader&) = delete;

    int64_t Available() const noexcept { return m_limit - m_read; }
    // False at the chain's end, at a block seen before or one that cannot be loaded.
    bool NextBlock();
    int32_t Get();

private:
    void SetArea();

    BlockCache& m_cache; // borrowed
    std::unique_ptr<ChainBlockRef> m_block;
    int32_t m_limit = 0;
    int32_t m_read = 0;
    std::set<int32_t> m_seen;
};

class GeoTreeIO {
public:
    virtual ~GeoTreeIO() = default;
    // False when a tree did not fit into a block (a one-node tree takes its place).
    virtual bool WriteTrees(BlockChainWriter& writer, int32_t count, GeoTree* trees);
    // False when the chain ended before the last tree; loaded trees stay loaded.
    virtual bool LoadTrees(BlockChainReader& reader, int32_t count, GeoTree* trees);

private:
    static void WriteTree(BlockChainWriter& writer, const GeoTree& tree);
    static bool LoadTree(BlockChainReader& reader, GeoTree& tree, const GeoRect& rootRect);
};

} // namespace rasterviewer
