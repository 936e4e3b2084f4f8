/*
 * Keeps raster records in blocks and finds them again through one in-memory rectangle tree per
 * category. Insert descends to the smallest node holding the record, then appends to its block,
 * chains another block or splits the leaf and tries again. GeoTree owns the nodes and walks them
 * through their parent pointers; GeoTableCursor uses that walk to hand out blocks, and CopyTo uses
 * a cursor to copy a table block by block. Inserts change the trees in memory, and Close writes
 * them, so a table that was created becomes readable by Open only after Close has stored the tree
 * chain.
 */
#include "rasterviewer/storage/GeoTable.h"

#include "common/log/LogClient.h"
#include "rasterviewer/storage/GeoTreeIO.h"
#include "rasterviewer/storage/LittleEndian.h"

#include <algorithm>

namespace rasterviewer {

namespace {

constexpr char kVersion[] = "Version";
constexpr char kBinaryTree[] = "binaryTree";
constexpr char kCategories[] = "Categories";
constexpr char kTotalRect[] = "TotalRect";
// A split in InsertOnce holds four block references at once (the full block, rest, low and high),
// as many as there are slots here.
constexpr int32_t kCacheSlots = 4;
// Ordered left, top, right, bottom like every GeoRect, with top as the larger y.
constexpr GeoRect kEverything{-2147483647, 2147483647, 2147483647, -2147483647};

// The position Insert answers: handle * 65536 + offset, kept to 31 bits. Past handle 32767 the
// product leaves the int32 range, and a wrapped value would be negative, the answer for a
// refused record; callers use only the sign.
int32_t RecordPosition(int32_t handle, int32_t offset) {
    // Handle 3 with offset 40 gives 196648. Handle 32768 with offset 40 gives just 40, so
    // positions are unique only up to handle 32767.
    return static_cast<int32_t>((int64_t{handle} * 65536 + offset) & 0x7FFFFFFF);
}

} // namespace

bool RectIsEmpty(const GeoRect& r) noexcept {
    // Both bounds belong to the rectangle, so left == right is one unit wide and not empty.
    return r.left > r.right || r.bottom > r.top;
}

GeoRect RectIntersect(const GeoRect& a, const GeoRect& b) noexcept {
    // Disjoint inputs give a reversed rectangle, which RectIsEmpty recognises: x ranges 0..10 and
    // 20..30 yield left 20 and right 10.
    return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool RectMeets(const GeoRect& a, const GeoRect& b) noexcept {
    return !RectIsEmpty(RectIntersect(a, b));
}

bool RectInside(const GeoRect& a, const GeoRect& b) noexcept {
    return a.left >= b.left && a.top <= b.top && a.right <= b.right && a.bottom >= b.bottom;
}

bool RectWiderThanTall(const GeoRect& r) noexcept {
    // The differences are taken in 64 bits because the extent of a large rectangle exceeds int32.
    // A square counts as not wide and is therefore split in y.
    return static_cast<int64_t>(r.right) - r.left > static_cast<int64_t>(r.top) - r.bottom;
}

// ---- GeoTree ---------------------------------------------------------------------------------

void GeoTree::Clear() {
    std::vector<std::unique_ptr<GeoTreeNode>> pending;
    if (m_root) {
        pending.push_back(std::move(m_root));
    }
    while (!pending.empty()) {
        std::unique_ptr<GeoTreeNode> node = std::move(pending.back());
        pending.pop_back();
        // Both children are moved out before node is destroyed at the end of the pass, so a node
        // never takes a subtree down with it and the stack depth stays constant.
        if (node->left) {
            pending.push_back(std::move(node->left));
        }
        if (node->right) {
            pending.push_back(std::move(node->right));
        }
    }
}

void GeoTree::Attach(std::unique_ptr<GeoTreeNode> root) {
    Clear();
    m_root = std::move(root);
}

// Deletes all existing nodes, so node pointers obtained earlier, such as a cursor's position, are
// no longer valid.
void GeoTree::SetRoot(const GeoRect& rect, int32_t handle) {
    Clear();
    m_root = std::make_unique<GeoTreeNode>();
    m_root->rect = rect;
    m_root->handle = handle;
}

bool GeoTree::IsEmpty() const noexcept {
    // Testing left alone is enough because SplitNode creates children in pairs. A split root
    // without a block of its own has handle -1 but is not empty.
    return !m_root || (!m_root->left && m_root->handle == -1);
}

// Descends while one child contains rect completely. A rectangle lying across the split line fits
// neither child, so the inner node is returned. Given a node's own rectangle, the search ends at
// that very node, since its children are smaller; SetHandle and SplitNode depend on this.
GeoTreeNode* GeoTree::FindNode(const GeoRect& rect) const {
    GeoTreeNode* node = m_root.get();
    if (node == nullptr || !RectInside(rect, node->rect)) {
        return nullptr;
    }
    for (;;) {
        if (node->left && RectInside(rect, node->left->rect)) {
            node = node->left.get();
        } else if (node->right && RectInside(rect, node->right->rect)) {
            node = node->right.get();
        } else {
            return node;
        }
    }
}

// On success rect is overwritten with the rectangle of the node found; on failure it keeps the
// caller's value. The handle can be -1 for an inner node that has no block yet.
bool GeoTree::FindLeaf(GeoRect& rect, bool& isInner, int32_t& handle) const {
    isInner = false;
    handle = -1;
    GeoTreeNode* node = FindNode(rect);
    if (node == nullptr) {
        return false;
    }
    handle = node->handle;
    rect = node->rect;
    isInner = static_cast<bool>(node->left);
    return true;
}

// Expects the rectangle of the node itself; a smaller one may reach a descendant. Does nothing
// when the root does not contain rect.
void GeoTree::SetHandle(const GeoRect& rect, int32_t handle) {
    if (GeoTreeNode* node = FindNode(rect)) {
        node->handle = handle;
    }
}

// Turns the leaf with exactly this rectangle into an inner node. The handle replaces the leaf's
// old one and is -1 when no record lies across the split line.
void GeoTree::SplitNode(const GeoRect& rect, int32_t handle, const GeoRect& lowRect,
                        int32_t lowHandle, const GeoRect& highRect, int32_t highHandle) {
    GeoTreeNode* node = FindNode(rect);
    if (node == nullptr) {
        return;
    }
    node->handle = handle;
    node->left = std::make_unique<GeoTreeNode>();
    node->left->rect = lowRect;
    node->left->handle = lowHandle;
    // NextNode and NodeCount climb through parent instead of keeping a stack, so a child without
    // it would end the walk early.
    node->left->parent = node;
    node->right = std::make_unique<GeoTreeNode>();
    node->right->rect = highRect;
    node->right->handle = highHandle;
    node->right->parent = node;
}

namespace {

// Finds the node where a post-order walk of this subtree starts, or null if the subtree does not
// meet the query.
GeoTreeNode* Descend(GeoTreeNode* start, const GeoRect& query) {
    if (start == nullptr || !RectMeets(start->rect, query)) {
        return nullptr;
    }
    GeoTreeNode* node = start;
    for (;;) {
        if (node->left && RectMeets(node->left->rect, query)) {
            node = node->left.get();
        } else if (node->right) {
            node = node->right.get();
        } else {
            return node;
        }
    }
}

} // namespace

// Moves from one node to the next with nothing but the node pointer as state. After a left child
// comes the start of its sibling's subtree, or the parent if the sibling misses the query; after a
// right child comes the parent. Handles may change between calls, but the node must stay alive.
bool GeoTree::NextNode(GeoTreeNode*& node, const GeoRect& query) const {
    for (;;) {
        if (node == nullptr) {
            node = Descend(m_root.get(), query);
        } else if (node->parent == nullptr) {
            node = nullptr;
        } else if (node == node->parent->left.get()) {
            GeoTreeNode* d = Descend(node->parent->right.get(), query);
            node = d != nullptr ? d : node->parent;
        } else {
            node = node->parent;
        }
        if (node == nullptr) {
            return false;
        }
        // Inner nodes without a block are passed over here.
        if (node->handle != -1) {
            return true;
        }
    }
}

int64_t GeoTree::NodeCount() const {
    int64_t count = 0;
    const GeoTreeNode* node = m_root.get();
    while (node != nullptr) {
        ++count;
        if (node->left) {
            node = node->left.get();
            continue;
        }
        // Climbs out of every subtree whose right side is finished; the next node is then the
        // right sibling of the left child reached, or none at the root.
        while (node->parent != nullptr && node == node->parent->right.get()) {
            node = node->parent;
        }
        node = node->parent != nullptr ? node->parent->right.get() : nullptr;
    }
    return count;
}

// ---- GeoTable --------------------------------------------------------------------------------

GeoTable::GeoTable() = default;

// Does not call Close, so the owner must do that for tree changes to be written.
GeoTable::~GeoTable() = default;

bool GeoTable::IsOpen() {
    return m_cache && m_cache->IsOpen();
}

bool GeoTable::IsReadOnly() {
    // Without a cache the table counts as read-only, which makes writers refuse.
    return !m_cache || m_cache->IsReadOnly();
}

int32_t GeoTable::GetMaxBlockSize() const noexcept {
    return m_cache ? m_cache->GetMaxBlockSize() : 0;
}

int32_t GeoTable::GetRootValue(const std::string& name, uint8_t* buffer, int32_t length) {
    return m_cache ? m_cache->GetRootValue(name, buffer, length) : -1;
}

bool GeoTable::SetRootValue(const std::string& name, const uint8_t* value, int32_t length) {
    return m_cache && m_cache->SetRootValue(name, value, length);
}

bool GeoTable::GetCategories(uint8_t& lowest, uint8_t& highest) const {
    lowest = m_lowest;
    highest = m_highest;
    // False for the reversed range 255..0 that Close stores for a table without records.
    return m_highest >= m_lowest;
}

bool GeoTable::SetCategories(uint8_t lowest, uint8_t highest) {
    // The member changes even if storing the root value fails; SetTotalRect and SetVersion behave
    // the same way.
    m_lowest = lowest;
    m_highest = highest;
    const std::array<uint8_t, 2> value{lowest, highest};
    return SetRootValue(kCategories, value.data(), 2);
}

bool GeoTable::SetTotalRect(const GeoRect& rect) {
    m_totalRect = rect;
    std::array<uint8_t, 16> value{};
    // The order left, top, right, bottom in little-endian form is the one Open reads back.
    WriteLE32(value.data(), rect.left);
    WriteLE32(value.data() + 4, rect.top);
    WriteLE32(value.data() + 8, rect.right);
    WriteLE32(value.data() + 12, rect.bottom);
    return SetRootValue(kTotalRect, value.data(), 16);
}

bool GeoTable::SetVersion(GeoTableVersion version) {
    m_version = version;
    // Low byte first: version 1,2 is stored as 1, 0, 2, 0.
    const std::array<uint8_t, 4> value{
        static_cast<uint8_t>(version.first), static_cast<uint8_t>(version.first >> 8),
        static_cast<uint8_t>(version.second), static_cast<uint8_t>(version.second >> 8)};
    return SetRootValue(kVersion, value.data(), 4);
}

// A rectangle one unit wide or high is accepted. The cache object is kept after Close, so the same
// table can be created or opened again.
bool GeoTable::Create(const std::string& name, const GeoRect& rect, int32_t maxBlockSize,
                      GeoTableVersion version) {
    if (!IsVersionSupported(version) || IsOpen() || rect.right < rect.left ||
        rect.top < rect.bottom) {
        return false;
    }
    m_fileName = name.substr(0, 255);
    m_mode = 1;
    if (!m_cache) {
        m_cache = NewBlockCache();
    }
    if (!m_cache || !m_cache->Create(m_fileName, maxBlockSize, kCacheSlots)) {
        return false;
    }
    for (GeoTree& tree : m_trees) {
        // Every category starts with a root that covers the whole area but has no block;
        // InsertOnce allocates one with the first record.
        tree.SetRoot(rect, -1);
    }
    m_bounds = rect;
    SetTotalRect(rect);
    SetVersion(version);
    // The full range lets cursors visit every category while the table is being filled. Close
    // narrows it to the categories in use.
    SetCategories(0, 255);
    return true;
}

bool GeoTable::Open(const std::string& name, int32_t mode) {
    if (IsOpen()) {
        return false;
    }
    LogFormat(kLogChannel, loglevel::Trace, "GeoTable::Open('%s')", name.c_str());
    m_fileName = name.substr(0, 255);
    m_mode = mode;
    if (!m_cache) {
        m_cache = NewBlockCache();
    }
    if (!m_cache || !m_cache->Open(m_fileName, 0, mode)) {
        return false;
    }
    std::array<uint8_t, 16> value{};
    // A missing version value leaves 0,0, which is the version the base class supports.
    m_version = {};
    if (GetRootValue(kVersion, value.data(), 4) == 4) {
        m_version = {static_cast<uint16_t>(value[0] | (value[1] << 8)),
                     static_cast<uint16_t>(value[2] | (value[3] << 8))};
    }
    if (!IsVersionSupported(m_version)) {
        RvLog(loglevel::Error,
              "Die Tabelle %s hat Version '%hu,%hu' und kann deshalb nicht gelesen werden\n",
              m_fileName.c_str(), m_version.first, m_version.second);
        m_cache->Close();
        return false;
    }
    if (GetRootValue(kBinaryTree, value.data(), 4) != 4) {
        RvLog(loglevel::Error, "Die Tabelle %s hat keine Bäume\n", m_fileName.c_str());
        m_cache->Close();
        return false;
    }
    const int32_t chain = ReadLE32(value.data());
    try {
        BlockChainReader reader(*m_cache, chain);
        GeoTreeIO io;
        io.LoadTrees(reader, kCategoryCount, m_trees.data());
    } catch (const BlockRefError&) {
        RvLog(loglevel::Error, "Die Bäume der Tabelle %s können nicht gelesen werden\n",
              m_fileName.c_str());
    }
    // Create gives all trees the same root rectangle, so the first one stands for the table.
    m_bounds = m_trees[0].RootRect();
    if (GetRootValue(kCategories, value.data(), 2) == 2) {
        m_lowest = value[0];
        m_highest = value[1];
    } else {
        // Without a stored range all categories are searched, which costs time but misses nothing.
        m_lowest = 0;
        m_highest = 255;
    }
    if (GetRootValue(kTotalRect, value.data(), 16) == 16) {
        m_totalRect = {ReadLE32(value.data()), ReadLE32(value.data() + 4),
                       ReadLE32(value.data() + 8), ReadLE32(value.data() + 12)};
    } else {
        m_totalRect = m_bounds;
    }
    return true;
}

// Root values and trees go through the cache and must be written before it closes. A read-only
// table skips the writing. If the cache cannot close, 0 replaces any earlier result.
int GeoTable::Close() {
    if (!IsOpen()) {
        return 0;
    }
    int result = 1;
    if (!IsReadOnly()) {
        std::array<uint8_t, 4> value{};
        int32_t chain = -1;
        // An existing tree chain is written over from its first block; only a new chain needs its
        // first handle recorded as a root value.
        if (GetRootValue(kBinaryTree, value.data(), 4) == 4) {
            chain = ReadLE32(value.data());
        }
        // The start values are reversed so that the first used category sets both. Trees 3 and 7
        // in use give 3..7; no tree in use leaves 255..0.
        int lowest = 255;
        int highest = 0;
        for (int c = 0; c < kCategoryCount; ++c) {
            if (!m_trees[c].IsEmpty()) {
                lowest = std::min(lowest, c);
                highest = std::max(highest, c);
            }
        }
        SetCategories(static_cast<uint8_t>(lowest), static_cast<uint8_t>(highest));
        try {
            BlockChainWriter writer(*m_cache, chain, true);
            if (chain == -1) {
                WriteLE32(value.data(), writer.FirstHandle());
                SetRootValue(kBinaryTree, value.data(), 4);
            }
            GeoTreeIO io;
            if (!io.WriteTrees(writer, kCategoryCount, m_trees.data())) {
                result = -1;
            }
        } catch (const BlockRefError&) {
            result = -1;
        }
    }
    if (!m_cache->Close()) {
        return 0;
    }
    return result;
}

// The block is not marked dirty here; the caller does that.
std::unique_ptr<LeafBlockRef> GeoTable::NewLeafBlock(const GeoRect& rect) {
    auto block = GetBlock(-1);
    block->Header()->rect = rect;
    return block;
}

// Handle -1 allocates a new block instead of loading one. InsertOnce relies on this when an inner
// node has no block yet.
std::unique_ptr<LeafBlockRef> GeoTable::GetBlock(int32_t handle) {
    if (!m_cache) {
        throw BlockRefError("the table has no block cache");
    }
    if (handle == -1) {
        return AllocBlock(*m_cache, 0);
    }
    return std::make_unique<LeafBlockRef>(*m_cache, handle);
}

std::unique_ptr<LeafBlockRef> GeoTable::AllocBlock(BlockCache& cache, int32_t units) {
    BlockBuffer* buffer = nullptr;
    const int32_t handle = cache.AllocBlock(&buffer, bkLeaf, units);
    if (handle < 0) {
        throw BlockRefError("Konnte keinen Speicher für neuen Block allozieren");
    }
    // Load before the allocation's own pin goes: a temporary slot would go with it.
    auto block = std::make_unique<LeafBlockRef>(cache, handle);
    cache.ReleaseBlock(handle);
    return block;
}

// Copies the records and leaves the full block unchanged. A record inside neither half goes to
// rest.
bool GeoTable::Redistribute(LeafBlockRef& full, LeafBlockRef& rest, LeafBlockRef& low,
                            LeafBlockRef& high) {
    RasterRecord record;
    int32_t offset = kLeafHeaderSize;
    // Bounded by the capacity so that a damaged used count cannot lead the loop past the block.
    const int32_t used = std::min(full.Header()->used, full.Capacity());
    while (offset < used) {
        const int32_t size = record.Deserialize(full.Data() + offset, used - offset, 0);
        // A size of zero or less would keep the offset from advancing, so it ends the loop as
        // damage.
        if (size <= 0) {
            return false;
        }
        offset += size;
        const GeoRect r = record.GetRect();
        LeafBlockRef& target =
            RectInside(r, low.GetRect()) ? low : (RectInside(r, high.GetRect()) ? high : rest);
        if (target.AppendRecord(record) < 0) {
            return false;
        }
    }
    return true;
}

// Repeats InsertOnce as long as it answers with a split instead of a stored record. More than one
// round is needed when all records of the full block fall into the same half as the new one.
int32_t GeoTable::Insert(const RasterRecord& record) {
    // A record whose corners come in the other order (a list that names the lower corner
    // first, or the right one) is stored with its rectangle ordered, left <= right and
    // bottom <= top. The tree places a record by containment and a search keeps a record by
    // its rectangle meeting the query; both hold only for an ordered rectangle, so a record
    // stored as given would sit in a node its area does not fit and be missed by every
    // search that does not take its whole block. The stored form is unchanged: any reader
    // reads the ordered rectangle as before, and the view draws it the right way up.
    const GeoRect& given = record.GetRect();
    // Filled only when the corners need reordering; otherwise the caller's record is stored
    // without a copy.
    RasterRecord ordered;
    const RasterRecord* stored = &record;
    if (given.left > given.right || given.bottom > given.top) {
        ordered = record;
        ordered.SetRect({std::min(given.left, given.right), std::max(given.top, given.bottom),
                         std::max(given.left, given.right), std::min(given.top, given.bottom)});
        stored = &ordered;
    }
    // Each split moves the record's leaf one level down; 64 levels exhaust 32-bit halves.
    for (int depth = 0; depth < 130; ++depth) {
        bool again = false;
        int32_t result = -1;
        try {
            result = InsertOnce(*stored, again);
        } catch (const BlockRefError&) {
            return -1;
        }
        if (!again) {
            return result;
        }
    }
    return -1;
}

// Makes one attempt. With again set, a leaf was split, the record is not stored yet and the result
// of -1 does not mean refusal.
int32_t GeoTable::InsertOnce(const RasterRecord& record, bool& again) {
    again = false;
    if (!IsOpen() || IsReadOnly()) {
        return -1;
    }
    const int32_t cat = record.GetCategory();
    GeoRect r = record.GetRect();
    // Insert has ordered the rectangle's corners.
    if (!RectInside(r, m_bounds) || record.GetSize() > GetMaxBlockSize() - 64) {
        return -1;
    }
    GeoTree& tree = m_trees[cat];
    if (!tree.Root()) {
        return -1;
    }
    if (tree.IsEmpty()) {
        // The block is allocated before the root is replaced, so a failed allocation leaves the
        // tree as it was.
        auto b = NewLeafBlock(m_bounds);
        b->SetDirty();
        tree.SetRoot(m_bounds, b->Handle());
    }
    bool isInner = false;
    int32_t h = -1;
    // From here on r is the rectangle of the node found, no longer that of the record.
    if (!tree.FindLeaf(r, isInner, h)) {
        return -1;
    }
    auto b = GetBlock(h);
    // Room is measured against the block's own size: a compacted block is smaller than the
    // maximum block size.
    const int32_t limit = b->Capacity();
    // The comparison is strict: with a capacity of 4096 and 4000 used, a record of 96 does not fit
    // any more. The used count includes the block header.
    if (record.GetSize() + b->Header()->used < limit) {
        // GetBlock has just allocated this block for an inner node that had none. Without the
        // handle in the tree, no search would reach the record.
        if (isInner && h == -1) {
            b->SetDirty();
            b->Header()->rect = r;
            tree.SetHandle(r, b->Handle());
        }
        const int32_t offset = b->AppendRecord(record);
        b->SetDirty();
        return offset < 0 ? -1 : RecordPosition(b->Handle(), offset);
    }
    // A split never uses -1, the leaf marker of the stored tree. The range -1 .. 0 can be
    // halved only there: moving the split to 0 would give one half the whole range and the
    // other none, so the insert would split the same full block again and again. Such a
    // leaf is treated like a one-unit line and chains a new block in front.
    const bool wideLeaf = RectWiderThanTall(r);
    const bool onlyAtMinusOne =
        (wideLeaf ? r.left : r.bottom) == -1 && (wideLeaf ? r.right : r.top) == 0;
    // Records in an inner node lie across its split line and cannot move down, so another split
    // would not help them.
    if (isInner || r.right == r.left || r.top == r.bottom || onlyAtMinusOne) {
        auto c = GetBlock(-1);
        c->SetDirty();
        // The new block becomes the node's first one and points to the old one. Later inserts load
        // only the first block and find the free space there without following the chain.
        tree.SetHandle(r, c->Handle());
        c->Header()->next = b->Handle();
        c->Header()->rect = b->GetRect();
        const int32_t offset = c->AppendRecord(record);
        c->SetDirty();
        return offset < 0 ? -1 : RecordPosition(c->Handle(), offset);
    }
    auto rest = GetBlock(-1);
    auto low = GetBlock(-1);
    auto high = GetBlock(-1);
    // SplitNode looks up the node by this rectangle, so the one in the block header must equal the
    // node's own.
    const GeoRect R = b->GetRect();
    rest->Header()->rect = R;
    GeoRect lowRect = R;
    GeoRect highRect = R;
    const bool wide = RectWiderThanTall(R);
    const int32_t lower = wide ? R.left : R.bottom;
    const int32_t upper = wide ? R.right : R.top;
    // Halving in 64 bits avoids overflow: for -2000000000..2000000000 the difference alone exceeds
    // int32, while the midpoint is 0.
    auto m = static_cast<int32_t>(lower + (static_cast<int64_t>(upper) - lower) / 2);
    if (m == -1) {
        LogText(kLogChannel, loglevel::Trace, "Split bei -1 wurde verhindert");
        // For -3..1 the midpoint is -1 and moves to -2, giving the halves -3..-2 and -1..1.
        if (lower <= -2) {
            m = -2;
        } else if (upper >= 0) {
            m = 0;
        }
    }
    if (wide) {
        // The halves share no coordinate: 0..100 splits into 0..50 and 51..100. A record from 50
        // to 51 fits neither and stays with the parent in rest.
        lowRect.right = m;
        highRect.left = m + 1;
    } else {
        lowRect.top = m;
        highRect.bottom = m + 1;
    }
    low->Header()->rect = lowRect;
    high->Header()->rect = highRect;
    // Runs before the tree is changed, so after a damaged record the leaf still names its old
    // block with all records.
    if (!Redistribute(*b, *rest, *low, *high)) {
        return -1;
    }
    low->SetDirty();
    high->SetDirty();
    if (rest->GetCount() > 0) {
        rest->SetDirty();
        tree.SplitNode(R, rest->Handle(), lowRect, low->Handle(), highRect, high->Handle());
    } else {
        // No record lies across the split line, so the inner node gets -1 and the empty block is
        // given back.
        rest->Free();
        tree.SplitNode(R, -1, lowRect, low->Handle(), highRect, high->Handle());
    }
    // The old block is freed only now that its records are in the new blocks and the tree no
    // longer names it.
    b->Free();
    again = true;
    return -1;
}

// Blocks are copied first and trees written afterwards, because each node must first receive the
// handle of its copied block. The target is closed after a failure too, and if that fails, -1
// replaces the earlier code.
int GeoTable::CopyTo(const std::string& newName) {
    if (!IsOpen() || !m_cache->FlushAll()) {
        return 0;
    }
    std::unique_ptr<BlockCache> target = NewBlockCache();
    if (!target->Create(newName, GetMaxBlockSize(), kCacheSlots)) {
        return 0;
    }
    target->CopyRootValues(*m_cache);
    int result = 1;
    try {
        for (int32_t c = 0; c < kCategoryCount; ++c) {
            GeoTableCursor cursor;
            cursor.Init(c, c, {this}, kEverything);
            std::unique_ptr<LeafBlockRef> waiting;
            std::unique_ptr<LeafBlockRef> block;
            while (cursor.NextBlock(block)) {
                // Rounds up and leaves at least one byte free: a used count of exactly two units
                // gives three, one byte less gives two.
                const int32_t units = (block->Header()->used + kUnitBytes) / kUnitBytes;
                auto n = AllocBlock(*target, units);
                // A copied block still carries the source's next handle, so it waits until its
                // successor has a handle in the target. A chain 7 -> 9 copied to blocks 1 and 2
                // first reads 1 -> 9 and is corrected to 1 -> 2 here.
                if (waiting) {
                    waiting->Header()->next = n->Handle();
                    waiting->SetDirty();
                    waiting.reset();
                }
                n->CopyFrom(*block);
                // Takes effect only for the first block of a node; for chained blocks the cursor
                // refuses, and the link above connects them.
                cursor.SetNodeHandle(n->Handle());
                if (n->Header()->next != -1) {
                    waiting = std::move(n);
                }
                // Released before the next NextBlock call, which loads the new block before it
                // replaces the pointer and would otherwise hold both.
                block.reset();
            }
            if (cursor.Failed()) {
                result = -4;
                break;
            }
        }
        if (result == 1) {
            BlockChainWriter writer(*target, -1);
            std::array<uint8_t, 4> value{};
            WriteLE32(value.data(), writer.FirstHandle());
            GeoTreeIO io;
            if (!io.WriteTrees(writer, kCategoryCount, m_trees.data())) {
                result = -3;
            }
            // Must follow CopyRootValues, so that the target names its own tree chain and not the
            // source's.
            target->SetRootValue(kBinaryTree, value.data(), 4);
        }
    } catch (const BlockRefError&) {
        result = -2;
    }
    if (!target->Close()) {
        return -1;
    }
    return result;
}

// ---- GeoTableCursor ----------------------------------------------------------------------------

void GeoTableCursor::Init(int32_t lowest, int32_t highest, const std::vector<GeoTable*>& tables,
                          const GeoRect& query) {
    m_lowest = lowest;
    m_highest = highest;
    m_tables = tables;
    m_query = query;
    Reset();
}

bool GeoTableCursor::Reset() {
    m_end = false;
    m_failed = false;
    m_tableIndex = -1;
    m_nextChain = -1;
    // A null node makes SetNodeHandle refuse until NextBlock has delivered a block.
    m_node = nullptr;
    if (!NextTable()) {
        m_end = true;
        return false;
    }
    return true;
}

GeoTable* GeoTableCursor::CurrentTable() const noexcept {
    return m_tableIndex >= 0 && static_cast<size_t>(m_tableIndex) < m_tables.size()
               ? m_tables[m_tableIndex]
               : nullptr;
}

// Moves to the next table that shares both a category and some area with the query, and starts at
// its first common category. A table with 3..7 and a query for 5..20 give 5..7; the stored range
// 255..0 of an empty table is always skipped.
bool GeoTableCursor::NextTable() {
    while (static_cast<size_t>(++m_tableIndex) < m_tables.size()) {
        GeoTable* table = m_tables[m_tableIndex];
        uint8_t tableLowest = 0;
        uint8_t tableHighest = 0;
        table->GetCategories(tableLowest, tableHighest);
        const int32_t lowest = std::max<int32_t>(tableLowest, m_lowest);
        const int32_t highest = std::min<int32_t>(tableHighest, m_highest);
        if (lowest > highest || !RectMeets(table->GetBounds(), m_query)) {
            continue;
        }
        m_category = lowest;
        m_tableHighest = highest;
        m_node = nullptr;
        return true;
    }
    return false;
}

// Finishes the current node's chain before moving on in the tree, then takes the next category and
// after that the next table. Once it has failed or reached the end, it returns false until Reset.
bool GeoTableCursor::NextBlock(std::unique_ptr<LeafBlockRef>& block) {
    if (m_end) {
        return false;
    }
    try {
        if (m_nextChain != -1) {
            // Every handle of the current chain is remembered. A damaged chain 4 -> 9 -> 4 would
            // otherwise never end; here the second 4 stops the walk as a failure.
            if (!m_chainSeen.insert(m_nextChain).second) {
                RvLog(loglevel::Error, "GeoTableCursor: block chain returns to block %d\n",
                      m_nextChain);
                m_end = m_failed = true;
                return false;
            }
            block = CurrentTable()->GetBlock(m_nextChain);
            m_fromNode = false;
            // Read at once, so the walk does not depend on what the caller later does with the
            // block.
            m_nextChain = block->Header()->next;
            return true;
        }
        for (;;) {
            if (m_category > m_tableHighest) {
                if (!NextTable()) {
                    m_end = true;
                    return false;
                }
                continue;
            }
            GeoTable* table = CurrentTable();
            if (!table->Tree(m_category).NextNode(m_node, m_query)) {
                // This tree is finished; the null node makes the next category start from its
                // root.
                ++m_category;
                m_node = nullptr;
                continue;
            }
            block = table->GetBlock(m_node->handle);
            m_fromNode = true;
            // The set covers one chain only and starts with the node's own block, so a link back
            // to the first block is noticed too.
            m_chainSeen.clear();
            m_chainSeen.insert(m_node->handle);
            m_nextChain = block->Header()->next;
            return true;
        }
    } catch (const BlockRefError&) {
        m_end = m_failed = true;
        return false;
    }
}

bool GeoTableCursor::SetNodeHandle(int32_t handle) {
    // After a chained block m_node still points to the node that owns the chain; writing then
    // would replace the handle of its first block.
    if (!m_fromNode || m_node == nullptr) {
        return false;
    }
    m_node->handle = handle;
    return true;
}

} // namespace rasterviewer
