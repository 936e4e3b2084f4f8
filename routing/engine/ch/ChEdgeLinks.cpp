/*
 * Packs the walks behind graph edges into one byte block and looks them up again. The writer
 * appends each walk to a body and keeps one offset per graph node; Finish puts header and index in
 * front and fills in the checksum last. Parse tests length, checksum and index order before
 * handing out an object, and Find relies on that when it turns two neighbouring offsets into a
 * byte range. Both halves rebuild places the same way: a step stores country and tile only where
 * they differ from the place before it, so steps can only be decoded from the walk's origin
 * onwards.
 */
#include "routing/engine/ch/ChEdgeLinks.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace kx {
namespace {

constexpr char kMagic[8] = {'C', 'H', 'E', 'D', 'G', 'L', 'N', 'K'};
// Top bit of an index entry; the low 31 bits stay a valid body offset even when it is set, because
// the entry also marks where the walks of the node before it end.
constexpr uint32_t kNotMade = 0x80000000U;
constexpr uint32_t kOffsetMask = 0x7FFFFFFFU;
constexpr uint32_t kBannedTurnsFlag = 1;

// These bits are stored in the member's bytes, one set per step, and the two "elsewhere" bits also
// decide how long the step is. Changing a value makes existing members decode wrongly unless
// kVersion changes too.
constexpr uint8_t kAlong = 0x01;
constexpr uint8_t kLinkElsewhere = 0x02;
constexpr uint8_t kNodeElsewhere = 0x04;
constexpr uint8_t kLeftHasConnections = 0x08;

// Writes the low byte first by shifting, so the bytes do not depend on the host's byte order:
// 0x1234 in two bytes becomes 0x34, 0x12.
void Put(std::string& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
    }
}

void PutPlace(std::string& out, const ChKxNode& place) {
    Put(out, place.country, 2);
    Put(out, place.tile, 4);
}

// Leaves the index out on purpose: link and node indexes are written with every step, so only
// country and tile decide whether a place must be spelled out.
bool SamePlace(const ChKxNode& a, const ChKxNode& b) {
    return a.country == b.country && a.tile == b.tile;
}

uint32_t Crc(const std::string& bytes, size_t from) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    size_t at = from;
    while (at < bytes.size()) {
        // zlib takes the length as a uInt, which is narrower than size_t on 64-bit hosts; feeding
        // at most 1 GiB at a time keeps the cast from cutting a large length short.
        const size_t chunk = std::min<size_t>(bytes.size() - at, 1U << 30);
        crc = crc32(crc, data + at, static_cast<uInt>(chunk));
        at += chunk;
    }
    return static_cast<uint32_t>(crc);
}

// Reads little-endian values from [at, end); every read checks what is left.
class Reader {
public:
    Reader(const std::string& bytes, size_t at, size_t end)
        : m_data(reinterpret_cast<const uint8_t*>(bytes.data())), m_at(at), m_end(end) {}
    Reader(const char* bytes, size_t at, size_t end)
        : m_data(reinterpret_cast<const uint8_t*>(bytes)), m_at(at), m_end(end) {}

    bool AtEnd() const noexcept { return m_at >= m_end; }
    size_t At() const noexcept { return m_at; }
    bool Get(uint64_t& value, size_t size) noexcept {
        // The subtraction is unsigned, so it holds only while m_at is not beyond m_end. Reads and
        // skips keep that true, and for the ranges Find builds it follows from the ascending index
        // Parse insists on.
        if (m_end - m_at < size) {
            return false;
        }
        value = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // One load where the size is known where this is called.
            std::memcpy(&value, m_data + m_at, size);
        } else {
            for (size_t i = 0; i < size; ++i) {
                value |= uint64_t{m_data[m_at + i]} << (8 * i);
            }
        }
        m_at += size;
        return true;
    }
    bool GetVarint(uint32_t& value) noexcept {
        value = 0;
        // Five groups of seven bits cover 32 bits, so a fifth byte that still has its top bit set
        // is refused. The bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
        for (uint32_t shift = 0; shift < 35; shift += 7) {
            uint64_t byte = 0;
            if (!Get(byte, 1)) {
                return false;
            }
            value |= static_cast<uint32_t>(byte & 0x7FU) << shift;
            if ((byte & 0x80U) == 0) {
                return true;
            }
        }
        return false;
    }
    bool GetPlace(ChKxNode& place) noexcept {
        uint64_t country = 0;
        uint64_t tile = 0;
        if (!Get(country, 2) || !Get(tile, 4)) {
            return false;
        }
        place.country = static_cast<uint16_t>(country);
        place.tile = static_cast<uint32_t>(tile);
        return true;
    }
    bool Skip(size_t size) noexcept {
        if (m_end - m_at < size) {
            return false;
        }
        m_at += size;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_at;
    size_t m_end;
};

} // namespace

// Fills the gap before graphNode with entries that carry the current body size and the not-made
// bit. If node 0 has 40 bytes of walks, node 1 is skipped and node 2 is begun, the index reads 0,
// 40 with the bit, 40: node 0 still ends at 40.
void ChEdgeLinksWriter::MarkUpTo(uint32_t graphNode) {
    while (m_index.size() < graphNode) {
        m_index.push_back(static_cast<uint32_t>(m_body.size()) | kNotMade);
    }
}

void ChEdgeLinksWriter::BeginNode(uint32_t graphNode) {
    MarkUpTo(graphNode);
    // False when the node already has an entry, as after a call out of order; the index then stays
    // as it is. A node begun but given no walks gets an entry without the not-made bit, so Find
    // answers NoneReaches for it and not NotMade.
    if (m_index.size() == graphNode) {
        m_index.push_back(static_cast<uint32_t>(m_body.size()));
    }
}

void ChEdgeLinksWriter::AddWalk(uint8_t position, int32_t cost, const ChKxNode& origin,
                                const std::vector<ChWalkStep>& steps) {
    // A walk of zero steps must not be written: Find takes a count of 0 as unreadable and would
    // then give up all walks of the node.
    if (steps.empty() || m_tooLarge) {
        return;
    }
    m_body.push_back(static_cast<char>(position));
    auto count = static_cast<uint32_t>(steps.size());
    while (count >= 0x80U) {
        m_body.push_back(static_cast<char>((count & 0x7FU) | 0x80U));
        count >>= 7;
    }
    m_body.push_back(static_cast<char>(count));
    Put(m_body, static_cast<uint32_t>(cost), 4);
    ChKxNode left = origin;
    for (const ChWalkStep& step : steps) {
        const ChKxNode& reached = step.along ? step.link.second : step.link.first;
        uint8_t bits = step.along ? kAlong : 0;
        // The link is compared with the node just left and the reached node with the link, in that
        // order; Find undoes the chain the same way. A step within one tile takes 5 bytes, and
        // each change of place adds 6, up to 17.
        if (!SamePlace(step.link.id, left)) {
            bits |= kLinkElsewhere;
        }
        if (!SamePlace(reached, step.link.id)) {
            bits |= kNodeElsewhere;
        }
        if (step.leftHasConnections) {
            bits |= kLeftHasConnections;
        }
        m_body.push_back(static_cast<char>(bits));
        Put(m_body, step.link.id.index, 2);
        if ((bits & kLinkElsewhere) != 0) {
            PutPlace(m_body, step.link.id);
        }
        Put(m_body, reached.index, 2);
        if ((bits & kNodeElsewhere) != 0) {
            PutPlace(m_body, reached);
        }
        left = reached;
    }
    // Offsets have 31 bits, so a body this large could no longer be indexed. The flag is never
    // cleared: later walks are dropped and Finish returns an empty string.
    if (m_body.size() >= kOffsetMask) {
        m_tooLarge = true;
    }
}

std::string ChEdgeLinksWriter::Finish(uint32_t graphNodes) {
    if (m_tooLarge || m_index.size() > graphNodes) {
        return {};
    }
    // Nodes after the last one begun need entries as well, since the reader finds an entry by its
    // position alone.
    MarkUpTo(graphNodes);
    std::string out(kMagic, sizeof kMagic);
    Put(out, ChEdgeLinks::kVersion, 4);
    Put(out, m_bannedTurns ? kBannedTurnsFlag : 0, 4);
    Put(out, graphNodes, 4);
    Put(out, m_body.size(), 4);
    Put(out, 0, 4); // the CRC, below
    Put(out, 0, 4);
    out.reserve(ChEdgeLinks::kHeaderSize + 4 * (size_t{graphNodes} + 1) + m_body.size());
    for (const uint32_t offset : m_index) {
        Put(out, offset, 4);
    }
    Put(out, m_body.size(), 4);
    out += m_body;
    const uint32_t crc = Crc(out, ChEdgeLinks::kHeaderSize);
    // The checksum field sits at byte 24, after 8 bytes of magic and four 4-byte fields. It can be
    // filled in afterwards because the sum starts behind the header and does not cover itself.
    for (size_t i = 0; i < 4; ++i) {
        out[24 + i] = static_cast<char>(static_cast<uint8_t>(crc >> (8 * i)));
    }
    return out;
}

std::unique_ptr<ChEdgeLinks> ChEdgeLinks::Parse(std::string bytes, uint32_t graphNodes,
                                                std::string& why) {
    Reader head(bytes, 0, bytes.size());
    uint64_t version = 0;
    uint64_t flags = 0;
    uint64_t nodes = 0;
    uint64_t body = 0;
    uint64_t crc = 0;
    // The size is tested first, so neither the comparison nor the unchecked header reads below can
    // run past the end.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "not an edge link member";
        return nullptr;
    }
    head.Skip(sizeof kMagic);
    head.Get(version, 4);
    head.Get(flags, 4);
    head.Get(nodes, 4);
    head.Get(body, 4);
    head.Get(crc, 4);
    if (version != kVersion) {
        why = "edge links of version " + std::to_string(version);
        return nullptr;
    }
    if (nodes != graphNodes) {
        why = "edge links of " + std::to_string(nodes) + " graph nodes, the mapping has " +
              std::to_string(graphNodes);
        return nullptr;
    }
    // Computed in 64 bits, so large counts in the header cannot wrap round to a matching length.
    // For 3 nodes and a body of 100 bytes it is 32 + 16 + 100 = 148.
    const uint64_t expected = kHeaderSize + 4 * (nodes + 1) + body;
    if (expected != bytes.size()) {
        why = "edge links of a wrong length";
        return nullptr;
    }
    if (Crc(bytes, kHeaderSize) != crc) {
        why = "edge links that fail their check sum";
        return nullptr;
    }
    auto links = std::unique_ptr<ChEdgeLinks>(new ChEdgeLinks);
    // The bytes have to be in place before the loop below, as IndexAt reads through Bytes(). From
    // here on `bytes` has been moved from.
    links->Keep(std::move(bytes));
    links->m_nodes = graphNodes;
    links->m_bannedTurns = (flags & kBannedTurnsFlag) != 0;
    uint32_t previous = 0;
    for (uint32_t v = 0; v <= graphNodes; ++v) {
        // The not-made bit is masked off, since skipped nodes take part in the ordering too. Equal
        // neighbours are fine and mean a node without walks; the entry behind the last node must
        // equal the body length exactly.
        const uint32_t offset = links->IndexAt(v) & kOffsetMask;
        if (offset < previous || offset > body || (v == graphNodes && offset != body)) {
            why = "edge links with an index out of order";
            return nullptr;
        }
        previous = offset;
    }
    return links;
}

ChEdgeLinks::~ChEdgeLinks() {
    if (m_mapped != nullptr) {
        ::munmap(m_mapped, m_mappedSize);
    }
}

void ChEdgeLinks::Keep(std::string bytes) {
    const size_t size = bytes.size();
    // A route looks up the walks of its path's nodes all over the member, tens of megabytes on
    // a large map: on small pages nearly every look-up is a page walk as well. A mapping of its
    // own has fresh pages, which the kernel may make large as they are first written (memory
    // of the heap has mostly been touched before, and advice does not change pages already
    // there). Where no such mapping can be made, the bytes are read where they are.
    constexpr size_t kLargePage = size_t{2} << 20;
    if (size < kLargePage) {
        m_bytes = std::move(bytes);
        return;
    }
    // Rounded up to whole large pages plus one more, so that the copy still fits after its start
    // is moved up to a large-page boundary. For 5 MiB this gives 6 + 2 = 8 MiB, and the shift is
    // always below 2 MiB.
    const size_t whole = (size + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
    void* mapped =
        ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        m_bytes = std::move(bytes);
        return;
    }
    m_mapped = static_cast<char*>(mapped);
    m_mappedSize = whole;
    // From the first large-page boundary on; advice only.
    const auto address = reinterpret_cast<uintptr_t>(mapped);
    m_mappedOffset = ((address + kLargePage - 1) & ~(kLargePage - 1)) - address;
    (void)::madvise(m_mapped + m_mappedOffset, whole - m_mappedOffset, MADV_HUGEPAGE);
    std::memcpy(m_mapped + m_mappedOffset, bytes.data(), size);
    // Nothing writes the walks again.
    (void)::mprotect(m_mapped, whole, PROT_READ);
}

const char* ChEdgeLinks::Bytes() const noexcept {
    return m_mapped != nullptr ? m_mapped + m_mappedOffset : m_bytes.data();
}

uint32_t ChEdgeLinks::IndexAt(uint32_t graphNode) const noexcept {
    const size_t at = kHeaderSize + 4 * size_t{graphNode};
    uint32_t value = 0;
    std::memcpy(&value, Bytes() + at, 4);
    return value;
}

void ChEdgeLinks::PrefetchIndex(uint32_t graphNode) const noexcept {
    if (graphNode < m_nodes) {
        __builtin_prefetch(Bytes() + kHeaderSize + 4 * size_t{graphNode});
    }
}

void ChEdgeLinks::PrefetchWalks(uint32_t graphNode) const noexcept {
    if (graphNode >= m_nodes) {
        return;
    }
    // Reads the index entry itself, which is why PrefetchIndex should have been called some time
    // before; otherwise this load is the one that waits.
    const uint32_t first = IndexAt(graphNode);
    if ((first & kNotMade) == 0) {
        const char* walks = Bytes() + kHeaderSize + 4 * (size_t{m_nodes} + 1) + first;
        __builtin_prefetch(walks);
        __builtin_prefetch(walks + 64);
    }
}

ChEdgeLinks::Lookup ChEdgeLinks::Find(uint32_t graphNode, const ChKxNode& origin,
                                      const ChKxNode& to, int32_t bound,
                                      std::vector<ChWalkStep>& steps) const {
    steps.clear();
    if (graphNode >= m_nodes) {
        return Lookup::NotMade;
    }
    const uint32_t first = IndexAt(graphNode);
    if ((first & kNotMade) != 0) {
        return Lookup::NotMade;
    }
    const size_t body = kHeaderSize + 4 * (size_t{m_nodes} + 1);
    Reader in(Bytes(), body + first, body + (IndexAt(graphNode + 1) & kOffsetMask));
    // Every walk is read through, so that one that cannot be read back makes the node not
    // made wherever it stands; of a walk only its end is followed, and only while its cost may
    // still beat the best one. The best walk's steps are read a second time, into `steps`.
    int64_t best = int64_t{bound} + 1;
    size_t bestAt = 0;
    uint32_t bestCount = 0;
    while (!in.AtEnd()) {
        uint64_t position = 0;
        uint32_t count = 0;
        uint64_t cost = 0;
        if (!in.Get(position, 1) || !in.GetVarint(count) || count == 0 || !in.Get(cost, 4)) {
            return Lookup::NotMade;
        }
        const size_t stepsAt = in.At();
        const auto signedCost = static_cast<int32_t>(static_cast<uint32_t>(cost));
        if (signedCost >= best) {
            for (uint32_t k = 0; k < count; ++k) {
                uint64_t bits = 0;
                if (!in.Get(bits, 1)) {
                    return Lookup::NotMade;
                }
                // Four bytes are the two indexes that follow the bits, and each place adds two for
                // the country and four for the tile.
                const size_t places =
                    ((bits & kLinkElsewhere) != 0 ? 1 : 0) + ((bits & kNodeElsewhere) != 0 ? 1 : 0);
                if (!in.Skip(4 + 6 * places)) {
                    return Lookup::NotMade;
                }
            }
            continue;
        }
        ChKxNode left = origin;
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t bits = 0;
            uint64_t nodeIndex = 0;
            // Both places are read into `left`: first the link's, then the node's over it. When
            // only the link lies elsewhere, the node keeps the link's place, just as AddWalk
            // compared them.
            if (!in.Get(bits, 1) || !in.Skip(2) ||
                ((bits & kLinkElsewhere) != 0 && !in.GetPlace(left)) || !in.Get(nodeIndex, 2) ||
                ((bits & kNodeElsewhere) != 0 && !in.GetPlace(left))) {
                return Lookup::NotMade;
            }
            left.index = static_cast<uint16_t>(nodeIndex);
        }
        if (left == to) {
            best = signedCost;
            bestAt = stepsAt;
            bestCount = count;
        }
    }
    // Stored counts are at least 1, so 0 can only mean that no walk within the bound ended at
    // `to`.
    if (bestCount == 0) {
        return Lookup::NoneReaches;
    }
    // Read back without fail: the pass above read these very bytes.
    Reader walk(Bytes(), bestAt, in.At());
    steps.reserve(bestCount);
    ChKxNode left = origin;
    for (uint32_t k = 0; k < bestCount; ++k) {
        uint64_t bits = 0;
        uint64_t linkIndex = 0;
        uint64_t nodeIndex = 0;
        ChKxNode link = left;
        walk.Get(bits, 1);
        walk.Get(linkIndex, 2);
        if ((bits & kLinkElsewhere) != 0) {
            walk.GetPlace(link);
        }
        link.index = static_cast<uint16_t>(linkIndex);
        ChKxNode reached = link;
        walk.Get(nodeIndex, 2);
        if ((bits & kNodeElsewhere) != 0) {
            walk.GetPlace(reached);
        }
        reached.index = static_cast<uint16_t>(nodeIndex);
        const bool along = (bits & kAlong) != 0;
        ChWalkStep& step = steps.emplace_back();
        // A link's ends are kept in its own direction, not in that of the walk, so they are
        // swapped when it was driven from second to first.
        step.link = ChNetLink{link, along ? left : reached, along ? reached : left};
        step.along = along;
        step.leftHasConnections = (bits & kLeftHasConnections) != 0;
        left = reached;
    }
    return Lookup::Found;
}

} // namespace kx
