#include "routing/engine/search/RouterCursors.h"

#include "common/log/LogClient.h"
#include "common/text/AnsiString.h"
#include "kernel/network/TileAdjacency.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace rtg {

namespace {

// Logs a damaged tile of the set the first time it is met while the set stays open. The set is
// named by the identity of its decoded tiles, which no other set of the process shares and
// which changes whenever the set is closed or opened again (on the same files or on others).
void LogDamagedOnce(const RtgMapData* map, uint16_t countryIndex, uint32_t tile) {
    uint64_t set = 0;
    if (map != nullptr) {
        map->NoteDamagedTile(countryIndex); // the calculation that met it fails
        set = map->Adjacency().Identity();
    }
    static std::mutex lock;
    static std::set<std::tuple<uint64_t, uint16_t, uint32_t>> logged;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!logged.insert({set, countryIndex, tile}).second) {
            return;
        }
    }
    LogText("Router", loglevel::Error,
            AnsiString::FormatNew("Damaged routing tile %u in country %u: the tile is skipped.",
                                  tile, static_cast<unsigned>(countryIndex))
                .CStr());
}

} // namespace

void RouterTileCursor::Attach() {
    m_bLoaded = false;
    m_Record = NetworkTileRecord();
    if (!m_Records.IsValid() || m_Records.Record() == nullptr) {
        return;
    }
    if (m_Record.Attach(m_Records.Record(), m_Records.RecordEnd()) != 0) {
        LogDamagedOnce(MapData(), m_Records.CountryIndex(), m_Records.Accessor().TileNumber());
        return;
    }
    m_bLoaded = true;
}

void RouterTileCursor::RefuseDamagedRecord() {
    if (IsLoaded()) {
        LogDamagedOnce(MapData(), CountryIndex(), TileNumber());
    }
    if (m_pShared != nullptr) {
        // The cursor alone gives the record up; the pool reads the tile again next time.
        AssignOwn(*m_pShared);
        SetShared(nullptr);
        if (TileRecordPool* pool = ActivePool(); pool != nullptr) {
            pool->Forget(
                TileRecordPool::Key(m_Records.CountryIndex(), m_Records.Accessor().TileNumber()));
        }
    }
    m_bLoaded = false;
    m_Record = NetworkTileRecord();
}

const RtgTileAccessor& RouterTileCursor::Accessor() const {
    if (m_pShared == nullptr) {
        return m_Records.Accessor();
    }
    return m_pShared->copy != nullptr ? m_pShared->copy->records.Accessor()
                                      : m_pShared->adjacency->Accessor();
}

void RouterTileCursor::AssignOwn(const SharedTileRecord& shared) {
    if (shared.copy != nullptr) {
        m_Records.Assign(shared.copy->records);
    } else {
        m_Records.PlaceAt(shared.adjacency->Accessor(), shared.country);
        m_Records.LoadRecordData();
    }
}

void RouterTileCursor::HoldOrRelease(const SharedTileRecord* record) {
    // A cursor stands only on records of its context's pool.
    TileRecordPool& pool = *m_pContext->pool;
    if (m_pShared == nullptr) {
        pool.Hold();
    } else if (record == nullptr) {
        // The pool's records outlive this cursor's use of them, so letting go comes last.
        m_pShared = nullptr;
        pool.Release();
        return;
    }
    m_pShared = record;
}

namespace {

// Sets the pool's record on the tile's block: its view and bytes are the block's.
void TakeBlock(SharedTileRecord& shared, const TileAdjacency& block) {
    shared.size = static_cast<uint32_t>(block.Record().End() - block.Record().Begin());
    shared.adjacency = &block;
    shared.kept = block.View();
    shared.loaded = true;
}

} // namespace

const SharedTileRecord* RouterTileCursor::TakeDecoded(TileRecordPool& pool, uint64_t key,
                                                      const TileAdjacency& decoded) {
    // Asked for now, the node and link tables that the cursor reads next arrive with the
    // block's header instead of after it.
    const auto* bytes = reinterpret_cast<const char*>(decoded.Bytes());
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    if (!pool.UseCountry(decoded.Accessor(), static_cast<uint16_t>(key >> 32))) {
        return nullptr;
    }
    // A tile that a search met before: its record and its place in the tile set come from the
    // block, not from the file.
    if constexpr (platform::base::kChecks) {
        if (const TileAdjacencyStore* store = m_pContext->blocks; store != nullptr) {
            pool.Reads(*store);
        }
    }
    SharedTileRecord* shared = pool.Make();
    TakeBlock(*shared, decoded);
    const SharedTileRecord* kept = pool.Keep(key, shared);
    SetShared(kept);
    return kept;
}

template <typename Read>
const SharedTileRecord* RouterTileCursor::ReadPooled(TileRecordPool& pool, Read read) {
    SharedTileRecord* shared = pool.Make();
    RtgRecordCursor& records = pool.Reader();
    read(records);
    if (records.IsValid() && records.Record() != nullptr) {
        const uint8_t* begin = records.Record();
        const uint8_t* end = records.RecordEnd();
        // The first search to meet the tile makes its block for every later one. The pool's
        // reader leaves the record's attach to this read (TileRecordPool::Reader), which tells
        // the file of a record that does not attach.
        NetworkTileRecord view;
        const int32_t attached = view.Attach(begin, end);
        if (attached != 0) {
            NoteDamagedRecord(records.Accessor(), attached);
        }
        TileAdjacencyStore* blocks = m_pContext->blocks;
        const TileAdjacency* made =
            blocks != nullptr && attached == 0
                ? blocks->Offer(records.CountryIndex(), records.Accessor().TileNumber(),
                                records.Accessor(), view)
                : nullptr;
        if (made != nullptr) {
            pool.Reads(*blocks);
            TakeBlock(*shared, *made);
        }
        if (made == nullptr || !pool.UseCountry(made->Accessor(), made->CountryIndex())) {
            // The record keeps where the tile was read, and its country's data in use.
            TileRecordCopy* file = pool.MakeCopy(shared);
            file->records.PlaceAt(records.Accessor(), records.CountryIndex());
            if (made == nullptr) {
                // The copy lets the file cache's buffer go at once: kept records pin no cache
                // pages.
                const auto size = static_cast<size_t>(end - begin);
                uint8_t* copy = pool.CopyStorage(size);
                std::copy_n(begin, size, copy);
                shared->size = static_cast<uint32_t>(size);
                shared->loaded = file->record.Attach(copy, copy + size) == 0;
            }
        }
        records.ReleaseRecord();
    }
    if (!shared->loaded) {
        // A tile that is missing or damaged is not kept: the cursor stands on it on its own,
        // which logs a damaged record once.
        pool.Unmake(shared);
        read(m_Records);
        SetShared(nullptr);
        Attach();
        return nullptr;
    }
    const SharedTileRecord* kept = pool.Keep(
        TileRecordPool::Key(records.CountryIndex(), records.Accessor().TileNumber()), shared);
    SetShared(kept);
    return kept;
}

void RouterTileCursor::MoveTo(uint32_t tile, uint16_t countryIndex) {
    // A cursor that stands on the tile keeps its record: locking it again costs a mapping.
    if (IsLoaded() && CountryIndex() == countryIndex && TileNumber() == tile) {
        return;
    }
    if (TileRecordPool* pool = ActivePool(); pool != nullptr) {
        // The pool remembers the store's region of each of its own, so a tile it does not
        // hold yet is found in the store without the store's table. A full pool takes no
        // more records and makes no more regions: it is only looked in.
        const uint64_t key = TileRecordPool::Key(countryIndex, tile);
        const bool full = pool->Full();
        const TileAdjacency* decoded = nullptr;
        if (const SharedTileRecord* found =
                full ? pool->Find(key) : pool->FindOrDecoded(key, m_pContext->blocks, decoded);
            found != nullptr) {
            SetShared(found);
            return;
        }
        if (!full) {
            if (decoded != nullptr && TakeDecoded(*pool, key, *decoded) != nullptr) {
                return;
            }
            ReadPooled(*pool, [&](RtgRecordCursor& records) {
                records.MoveTo(m_pContext->map, tile, countryIndex);
            });
            return;
        }
    }
    SetShared(nullptr);
    m_Records.MoveTo(MapData(), tile, countryIndex);
    Attach();
}

void RouterTileCursor::MoveTo(uint32_t tile, uint16_t countryIndex, const SharedTileRecord* before,
                              uint64_t scope) {
    // A record of the current scope lives until the scope ends; one of another may be gone, so
    // it is not looked at.
    if (before != nullptr) {
        if (const TileRecordPool* pool = ActivePool();
            pool != nullptr && scope == pool->ScopeSerial() &&
            before->scope == static_cast<uint32_t>(scope) && !before->forgotten &&
            before->country == countryIndex && before->tile == tile) {
            SetShared(before);
            return;
        }
    }
    MoveTo(tile, countryIndex);
}

namespace {

// The tile a step code leads to from a tile (column << 16 | row), up or down.
uint32_t SteppedTile(uint32_t tile, uint8_t code, bool up) {
    const int32_t dx = code == 1 || code == 2 ? 1 : 0;
    const int32_t dy = code == 2 || code == 3 ? 1 : 0;
    const int32_t sign = up ? 1 : -1;
    const auto column = static_cast<uint16_t>(static_cast<int32_t>(tile >> 16) + sign * dx);
    const auto row = static_cast<uint16_t>(static_cast<int32_t>(tile & 0xFFFF) + sign * dy);
    return static_cast<uint32_t>(column) << 16 | row;
}

void Step(RtgRecordCursor& records, const RtgRecordCursor& from, uint8_t code, bool forward) {
    if (code == 0) {
        records.Assign(from);
    } else if (forward) {
        records.AssignAndStepUp(from, code);
    } else {
        records.AssignAndStepDown(from, code);
    }
}

// Remembers that the step (forward or backward, code 1 to 3) leads from one record of the
// pool to another, and the opposite step back.
void RememberStep(const SharedTileRecord& from, bool forward, uint8_t code,
                  const SharedTileRecord& to) {
    if (from.scope != to.scope) {
        return;
    }
    from.steps[forward ? 0 : 1][code - 1] = &to;
    to.steps[forward ? 1 : 0][code - 1] = &from;
}

} // namespace

const RtgRecordCursor& RouterTileCursor::StepOrigin(const RouterTileCursor& other,
                                                    std::optional<RtgRecordCursor>& placed) {
    const SharedTileRecord* shared = other.m_pShared;
    if (shared == nullptr) {
        return other.m_Records;
    }
    if (shared->copy != nullptr) {
        return shared->copy->records;
    }
    // A record on a block alone: the step starts where the block was read.
    placed.emplace();
    placed->PlaceAt(shared->adjacency->Accessor(), shared->country);
    return *placed;
}

void RouterTileCursor::StepSlowly(const RouterTileCursor& other, uint8_t code, bool forward) {
    const SharedTileRecord* from = other.m_pShared;
    if (from != nullptr && code == 0) {
        SetShared(from);
        return;
    }
    // AssignAndStep looked for a step remembered by `from` already.
    const bool remember = from != nullptr && code >= 1 && code <= 3;
    const bool known = other.IsLoaded() && code <= 3;
    const uint32_t tile = known ? SteppedTile(other.TileNumber(), code, forward) : 0;
    if (known && IsLoaded() && CountryIndex() == other.CountryIndex() && TileNumber() == tile) {
        if (remember && m_pShared != nullptr) {
            RememberStep(*from, forward, code, *m_pShared);
        }
        return;
    }
    if (TileRecordPool* pool = ActivePool(); pool != nullptr) {
        const SharedTileRecord* found = nullptr;
        if (known) {
            const uint64_t key = TileRecordPool::Key(other.CountryIndex(), tile);
            const TileAdjacency* decoded = nullptr;
            found = pool->FindOrDecoded(key, m_pContext->blocks, decoded);
            if (found == nullptr && decoded != nullptr && !pool->Full()) {
                found = TakeDecoded(*pool, key, *decoded);
            }
        }
        if (found == nullptr && !pool->Full()) {
            // The other cursor's record stays the pool's while this one reads: other may be
            // this. Where the step starts is looked up only when the tile is read from the file.
            std::optional<RtgRecordCursor> placed;
            found = ReadPooled(*pool, [&](RtgRecordCursor& into) {
                if (const SharedTileRecord* origin = other.m_pShared;
                    origin != nullptr && origin->copy == nullptr && code != 0) {
                    // A record on a block alone: the reader steps from where the block was read,
                    // without a cursor of its own placed there first.
                    into.PlaceAtAndStep(origin->adjacency->Accessor(), origin->country, code,
                                        forward);
                    return;
                }
                Step(into, placed ? *placed : StepOrigin(other, placed), code, forward);
            });
            if (found == nullptr) {
                return;
            }
        }
        if (found != nullptr) {
            if (remember) {
                RememberStep(*from, forward, code, *found);
            }
            SetShared(found);
            return;
        }
    }
    if (m_pShared != nullptr) {
        // Leaving the pool's record: the own record starts from the tile it stood on.
        AssignOwn(*m_pShared);
        SetShared(nullptr);
    }
    std::optional<RtgRecordCursor> placed;
    Step(m_Records, StepOrigin(other, placed), code, forward);
    Attach();
}

uint8_t TileOffsetCode(uint32_t a, uint32_t b) {
    const auto dx =
        static_cast<int16_t>(static_cast<uint16_t>(a >> 16) - static_cast<uint16_t>(b >> 16));
    const auto dy =
        static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF) - static_cast<uint16_t>(b & 0xFFFF));
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || dx * dy == -1) {
        return kNoTileOffset;
    }
    if (dx == 0) {
        return dy == 0 ? 0 : 3;
    }
    return dy == 0 ? 1 : 2;
}

bool RouterLinkCursor::PlaceOnRecordLink(uint16_t link) {
    m_bValid = false;
    m_bLengthKnown = false;
    m_nLink = link;
    if (!m_Tile.IsLoaded()) {
        return false;
    }
    // A link of a loaded pool record's block was placed inline.
    const int32_t result = m_Tile.Record().Link(link, m_Link);
    if (result != 0) {
        m_Tile.RefuseDamagedRecord();
        return false;
    }
    m_bValid = true;
    return true;
}

uint16_t RouterLinkCursor::ReadLength() {
    uint16_t length = 0;
    if (m_bValid && m_Tile.Record().LinkLength(m_nLink, length) != 0) {
        m_Tile.RefuseDamagedRecord();
        m_bValid = false;
        return 0;
    }
    // A link's length is asked for several times while it is priced: the record is read once.
    m_nLength = length;
    m_bLengthKnown = m_bValid;
    return length;
}

namespace {

// Stands the tile cursor on the tile of an id {country code, tile number, ...} of the
// context's map data; false when the country is not there.
bool MoveToId(RouterTileCursor& tile, const SearchContext* context, const CUniqueID& id) {
    const uint16_t country =
        context != nullptr ? context->CountryIndex(id.code) : RtgMapData::kNoCountry;
    if (country == RtgMapData::kNoCountry) {
        return false;
    }
    tile.MoveTo(*context, id.number, country);
    return true;
}

} // namespace

RouterLinkCursor::RouterLinkCursor(const SearchContext& context, const CUniqueID& segment)
    : m_Tile(context) {
    // A derived cursor's SetLink is not called from here; it positions with MoveToSegment.
    if (MoveToId(m_Tile, &context, segment)) {
        RouterLinkCursor::SetLink(segment.index);
    }
}

bool RouterLinkCursor::MoveToSegment(const CUniqueID& segment) {
    return MoveToId(m_Tile, m_Tile.Context(), segment) && SetLink(segment.index);
}

CUniqueID RouterLinkCursor::SegmentKey() const {
    return CUniqueID(m_Tile.CountryCode(), m_Tile.TileNumber(), m_nLink);
}

RouterNodeCursor::RouterNodeCursor(const SearchContext& context, const CUniqueID& node)
    : m_Tile(context) {
    if (MoveToId(m_Tile, &context, node)) {
        SetNode(node.index);
    }
}

void RouterNodeCursor::Invalidate() {
    m_bValid = false;
    m_nFlags = 0;
    m_Links = NodeLinkList();
    m_Teleporters = NodeExtraData();
    m_Ferries = NodeExtraData();
}

bool RouterNodeCursor::ReadNode(uint16_t node) {
    Invalidate();
    m_nNode = node;
    if (node == kNoNode || !m_Tile.IsLoaded()) {
        return false;
    }
    const NetworkTileRecord& record = m_Tile.Record();
    if (const TileAdjacency* adjacency = m_Tile.Adjacency(); adjacency != nullptr) {
        if (node >= adjacency->NodeCount()) {
            return false;
        }
        m_nFlags = adjacency->NodeFlags(node);
        m_Links = adjacency->LinkList(node);
        // Teleporter runs point into the record; the decoding found them readable.
        if ((m_nFlags & netrecord::kNodeTeleporters) != 0 &&
            (record.FindNodeTeleporters(node, netrecord::tagFreeTeleporter, m_Teleporters) != 0 ||
             record.FindNodeTeleporters(node, netrecord::tagChargedTeleporter, m_Ferries) != 0)) {
            Invalidate();
            m_Tile.RefuseDamagedRecord();
            return false;
        }
        m_bValid = true;
        return true;
    }
    if (node >= record.NodeCount()) {
        return false;
    }
    if (record.Node(node, m_nFlags) != 0 || record.LinkList(node, m_Links) != 0 ||
        record.FindNodeTeleporters(node, netrecord::tagFreeTeleporter, m_Teleporters) != 0 ||
        record.FindNodeTeleporters(node, netrecord::tagChargedTeleporter, m_Ferries) != 0) {
        Invalidate();
        m_Tile.RefuseDamagedRecord();
        return false;
    }
    m_bValid = true;
    return true;
}

bool RouterNodeCursor::FindLinkTo(const RouterNodeCursor& b, RouterLinkCursor& out) {
    if (!m_bValid) {
        return false;
    }
    for (uint8_t k = 0; k < m_Links.count; ++k) {
        bool along = false;
        if (!LinkAt(k, out, along)) {
            continue;
        }
        RouterNodeCursor other;
        other.ToFirstNode(out);
        if (other.IsSameNode(*this)) {
            other.ToSecondNode(out);
        }
        if (other.IsSameNode(b)) {
            return true;
        }
    }
    return false;
}

ConnectionCursor::ConnectionCursor(const SearchContext& context, bool ferry, const CUniqueID& id)
    : m_Tile(context), m_bFerry(ferry) {
    if (MoveToId(m_Tile, &context, id)) {
        SetRecord(id.index);
    }
}

const uint8_t* ConnectionCursor::RecordAt(uint16_t position, uint16_t& count) const {
    count = 0;
    NetBlock block;
    const uint8_t tag = m_bFerry ? netrecord::tagChargedTeleporter : netrecord::tagFreeTeleporter;
    const size_t size =
        m_bFerry ? netrecord::kChargedTeleporterSize : netrecord::kFreeTeleporterSize;
    if (!m_Tile.IsLoaded() || m_Tile.Record().FindBlock(tag, block) != 0 || !block ||
        block.end - block.begin < 2) {
        return nullptr;
    }
    count = static_cast<uint16_t>((block.begin[0] | block.begin[1] << 8) & 0xFFF);
    const auto available = static_cast<size_t>(block.end - block.begin - 2) / size;
    if (count > available) {
        count = 0;
        return nullptr;
    }
    return position < count ? block.begin + 2 + size * position : nullptr;
}

bool ConnectionCursor::SetRecord(uint16_t position) {
    m_bValid = false;
    m_pStored = nullptr;
    m_nPosition = position;
    uint16_t count = 0;
    const uint8_t* entry = RecordAt(position, count);
    if (entry == nullptr) {
        return false;
    }
    SetEffectiveRecord(entry);
    m_pStored = entry;
    m_bValid = true;
    return true;
}

void ConnectionCursor::SetEffectiveRecord(const uint8_t* entry) {
    m_Record = NetTeleporter::Decode(entry, m_bFerry);
    m_nTypeByte = m_bFerry ? entry[17] : 0;
}

CUniqueID ConnectionCursor::SegmentKey() const {
    return CUniqueID(m_Tile.CountryCode(), m_Tile.TileNumber(), m_nPosition);
}

bool ConnectionCursor::FindCounterpart(ConnectionCursor& target) const {
    const SearchContext* context = m_Tile.Context();
    if (!m_bValid || context == nullptr || context->map == nullptr || target.m_bFerry != m_bFerry) {
        return false;
    }
    const uint16_t country = context->CountryIndex(m_Record.countryB);
    if (country == RtgMapData::kNoCountry) {
        return false;
    }
    target.m_Tile.MoveTo(*context, m_Record.tileB, country);
    uint16_t count = 0;
    target.RecordAt(0, count);
    for (uint16_t k = 0; k < count; ++k) {
        uint16_t unused = 0;
        const uint8_t* entry = target.RecordAt(k, unused);
        const NetTeleporter other = NetTeleporter::Decode(entry, m_bFerry);
        if (other.endA == m_Record.endB && other.endB == m_Record.endA &&
            other.tileB == m_Tile.TileNumber()) {
            return other.startNode != RouterNodeCursor::kNoNode && target.SetRecord(k);
        }
    }
    return false;
}

} // namespace rtg
