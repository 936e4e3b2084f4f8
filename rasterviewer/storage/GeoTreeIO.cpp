/*
 * Turns an array of trees into a linked chain of blocks and back, one int32 at a time. The tree
 * code walks nodes in pre-order without recursion, using the parent pointers, while the writer or
 * reader keeps a single current block and a byte position in it. Both directions must make the
 * same choices: the same order, the same split axis per rectangle and the same move to the next
 * block when fewer than 8 bytes remain. A written block's fill level reaches its header only in
 * WriteBack, which NextBlock and the destructor call.
 */
#include "rasterviewer/storage/GeoTreeIO.h"

#include "common/log/LogClient.h"
#include "rasterviewer/storage/GeoTable.h"
#include "rasterviewer/storage/LittleEndian.h"

#include <algorithm>

namespace rasterviewer {

// ---- BlockChainWriter -------------------------------------------------------------------------

BlockChainWriter::BlockChainWriter(BlockCache& cache, int32_t handle, bool rewrite)
    : m_cache(cache), m_first(handle), m_rewrite(rewrite) {
    if (!m_cache.IsOpen()) {
        throw BlockRefError("the block cache is not open");
    }
    m_block = CreateBlock(m_first);
    if (m_first == -1) {
        m_first = m_block->Handle();
    }
    SetArea();
}

BlockChainWriter::~BlockChainWriter() {
    WriteBack();
}

std::unique_ptr<ChainBlockRef> BlockChainWriter::CreateBlock(int32_t handle) {
    auto block = std::make_unique<ChainBlockRef>(m_cache, handle);
    if (handle == -1) {
        block->SetDirty();
    }
    return block;
}

// The stored fill level is clamped between header size and capacity, so a bad value can neither
// overwrite the header nor put the position past the block.
void BlockChainWriter::SetArea() {
    if (!m_block) {
        m_end = m_write = 0;
        return;
    }
    m_end = m_block->Capacity();
    m_write =
        m_rewrite ? kChainHeaderSize : std::clamp(m_block->Header()->used, kChainHeaderSize, m_end);
}

// Ends work on the current block: without this step the header would keep its old fill level and
// readers would miss the new bytes. Later Put calls do nothing, and NextBlock must not follow,
// since it needs a current block.
void BlockChainWriter::WriteBack() {
    if (m_block) {
        m_block->Header()->used = m_write;
        m_block->SetDirty();
        m_block.reset();
    }
}

bool BlockChainWriter::NextBlock() {
    const int32_t next = m_block->Header()->next;
    // The successor is obtained while the old block is still held, because a new block's handle
    // has to go into the old header before WriteBack lets it go. If this throws, the old block
    // stays current with its link unchanged. An existing link is followed, so a rewrite reuses the
    // chain's blocks.
    auto block = CreateBlock(next);
    if (next == -1) {
        m_block->Header()->next = block->Handle();
    }
    WriteBack();
    m_block = std::move(block);
    SetArea();
    return true;
}

// A value that does not fit is dropped silently, so callers check Room first.
void BlockChainWriter::Put(int32_t value) {
    if (m_block && m_end - m_write >= 4) {
        WriteLE32(m_block->Data() + m_write, value);
        m_write += 4;
    }
}

// ---- BlockChainReader -------------------------------------------------------------------------

BlockChainReader::BlockChainReader(BlockCache& cache, int32_t handle) : m_cache(cache) {
    if (!m_cache.IsOpen()) {
        throw BlockRefError("the block cache is not open");
    }
    if (handle != -1) {
        m_seen.insert(handle);
        m_block = std::make_unique<ChainBlockRef>(m_cache, handle);
    }
    SetArea();
}

void BlockChainReader::SetArea() {
    if (!m_block) {
        m_limit = m_read = 0;
        return;
    }
    m_read = kChainHeaderSize;
    m_limit = std::clamp(m_block->Header()->used, kChainHeaderSize, m_block->Capacity());
}

bool BlockChainReader::NextBlock() {
    if (!m_block || m_block->Header()->next == -1) {
        return false;
    }
    // The link is copied out first because the header goes away with the block. From here on a
    // failure leaves no current block and an empty area, so further calls also return false.
    const int32_t next = m_block->Header()->next;
    m_block.reset();
    SetArea();
    if (!m_seen.insert(next).second) {
        RvLog(loglevel::Error, "GeoTreeIO: the tree chain returns to block %d\n", next);
        return false;
    }
    try {
        m_block = std::make_unique<ChainBlockRef>(m_cache, next);
    } catch (const BlockRefError&) {
        return false;
    }
    SetArea();
    return true;
}

// The -1 for "nothing left" looks the same as a stored -1; callers tell them apart by checking
// Available beforehand.
int32_t BlockChainReader::Get() {
    if (!m_block || m_limit - m_read < 4) {
        return -1;
    }
    const int32_t value = ReadLE32(m_block->Data() + m_read);
    m_read += 4;
    return value;
}

// ---- GeoTreeIO --------------------------------------------------------------------------------

bool GeoTreeIO::WriteTrees(BlockChainWriter& writer, int32_t count, GeoTree* trees) {
    bool result = true;
    // Only the first tree's rectangle is stored and LoadTrees gives it to each tree, so the trees
    // must share one root rectangle. The array needs at least one element even when count is 0.
    const GeoRect root = trees[0].RootRect();
    writer.Put(root.left);
    writer.Put(root.top);
    writer.Put(root.right);
    writer.Put(root.bottom);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t size = trees[i].StoredSize();
        // An exact fit counts as no fit: with 40 bytes of room, a tree of 40 bytes moves to the
        // next block.
        if (size >= writer.Room()) {
            writer.NextBlock();
        }
        if (size < writer.Room()) {
            WriteTree(writer, trees[i]);
            continue;
        }
        RvLog(loglevel::Error,
              "Einer der Bäume war zu gross (%ld) und konnte nicht geschrieben werden.",
              static_cast<long>(size));
        RvLog(loglevel::Error,
              "Bitte verwenden Sie eine neuere Datenversion, die auch grössere Bäume unterstützt");
        GeoTree placeholder;
        placeholder.SetRoot(trees[i].RootRect(), -1);
        WriteTree(writer, placeholder);
        result = false;
    }
    return result;
}

void GeoTreeIO::WriteTree(BlockChainWriter& writer, const GeoTree& tree) {
    const GeoTreeNode* node = tree.Root();
    // A tree without a root still takes one node of 8 bytes, for the same reason of order.
    if (node == nullptr) {
        GeoTree placeholder;
        placeholder.SetRoot(GeoRect{}, -1);
        WriteTree(writer, placeholder);
        return;
    }
    while (node != nullptr) {
        if (writer.Room() < 8) {
            writer.NextBlock();
        }
        writer.Put(node->handle);
        // The walk relies on a node having either two children or none. A root spanning 0 to 99
        // across and split at 49 gives {handle, 49}, {handle, -1}, {handle, -1}: 24 bytes.
        if (node->left) {
            writer.Put(RectWiderThanTall(node->rect) ? node->left->rect.right
                                                     : node->left->rect.top);
            node = node->left.get();
            continue;
        }
        writer.Put(-1);
        // Up to the nearest ancestor whose right subtree is still to come.
        while (node->parent != nullptr && node == node->parent->right.get()) {
            node = node->parent;
        }
        node = node->parent != nullptr ? node->parent->right.get() : nullptr;
    }
}

bool GeoTreeIO::LoadTrees(BlockChainReader& reader, int32_t count, GeoTree* trees) {
    if (reader.Available() < 16) {
        RvLog(loglevel::Error, "Es gibt nicht genug Blöcke für die Geo-Trees.");
        RvLog(loglevel::Error, "Es konnten nur %ld Trees geladen werden.", 0L);
        return false;
    }
    GeoRect root;
    root.left = reader.Get();
    root.top = reader.Get();
    root.right = reader.Get();
    root.bottom = reader.Get();
    for (int32_t i = 0; i < count; ++i) {
        if ((reader.Available() <= 0 && !reader.NextBlock()) || !LoadTree(reader, trees[i], root)) {
            RvLog(loglevel::Error, "Es gibt nicht genug Blöcke für die Geo-Trees.");
            RvLog(loglevel::Error, "Es konnten nur %ld Trees geladen werden.",
                  static_cast<long>(i));
            return false;
        }
    }
    return true;
}

// Builds the tree apart and attaches it only when complete, so a failed load leaves the target as
// it was. Each node consumes 8 bytes and the reader refuses repeated blocks, so the loop ends even
// on damaged data.
bool GeoTreeIO::LoadTree(BlockChainReader& reader, GeoTree& tree, const GeoRect& rootRect) {
    auto root = std::make_unique<GeoTreeNode>();
    root->rect = rootRect;
    GeoTreeNode* node = root.get();
    while (node != nullptr) {
        if (reader.Available() < 8 && !reader.NextBlock()) {
            return false;
        }
        node->handle = reader.Get();
        const int32_t value = reader.Get();
        if (value != -1) {
            const GeoRect& r = node->rect;
            auto left = std::make_unique<GeoTreeNode>();
            auto right = std::make_unique<GeoTreeNode>();
            left->rect = right->rect = r;
            // The axis is not stored but follows from the rectangle's shape, as in WriteTree. With
            // a split of 49 the left child ends at 49 and the right one starts at 50; at INT32_MAX
            // the increment is skipped because it would overflow.
            if (RectWiderThanTall(r)) {
                left->rect.right = value;
                right->rect.left = value == INT32_MAX ? value : value + 1;
            } else {
                left->rect.top = value;
                right->rect.bottom = value == INT32_MAX ? value : value + 1;
            }
            left->parent = right->parent = node;
            node->left = std::move(left);
            node->right = std::move(right);
            node = node->left.get();
            continue;
        }
        const GeoRect& r = node->rect;
        // A split at -1 reads like the leaf marker, so a leaf whose midpoint is -1 on either axis
        // is logged and loading goes on. Sums of -2 and -3 both give -1, as the division truncates
        // toward zero.
        if ((static_cast<int64_t>(r.left) + r.right) / 2 == -1 ||
            (static_cast<int64_t>(r.top) + r.bottom) / 2 == -1) {
            RvLog(loglevel::Trace, "Warnung: Möglicherweise gibt es einen Fehler in den Indexen:");
            RvLog(loglevel::Trace, "Rechteck: (%ld,%ld,%ld,%ld), BlockHdl %ld",
                  static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                  static_cast<long>(r.bottom), static_cast<long>(node->handle));
        }
        // Climbs out of finished right subtrees, then steps to the waiting right sibling; reaching
        // the root this way ends the walk.
        while (node->parent != nullptr && node == node->parent->right.get()) {
            node = node->parent;
        }
        node = node->parent != nullptr ? node->parent->right.get() : nullptr;
    }
    tree.Attach(std::move(root));
    return true;
}

} // namespace rasterviewer
