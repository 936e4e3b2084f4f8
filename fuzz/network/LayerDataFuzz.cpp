// Dynamic layer data from arbitrary bytes: a segment layer whose grid, cell map, items and
// file section (the cell table) come from the input, queried exactly, by radius and by tile;
// a segment mapping whose tile index, block and segment entries are slices of the input; and a
// COMPLEX time domain whose postfix tokens are input bytes. Reads stay inside the tables (ASan
// checks them) and every result is 0 or one of the documented codes.

#include "fuzz/FuzzSeeds.h"
#include "kernel/network/LayerAccess.h"
#include "kernel/network/LayerError.h"
#include "kernel/network/LayerRules.h"
#include "kernel/network/TimeDomain.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Hands out the input front to back. The three checks share one reader, so each starts where the
// one before stopped, and adding or removing a read shifts the meaning of all later bytes, those
// of the seeds included.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // An exhausted input gives zeros instead of failing, so even an empty input runs every check
    // to its end.
    uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
    // Two bytes make 0 to 65535 before the remainder, so the result is never negative; callers
    // subtract to get negative values. The range must be above zero.
    int32_t Int(int32_t range) { return static_cast<int32_t>(Byte() | (Byte() << 8)) % range; }
    // Unlike Byte, this does not pad: asked for 200 bytes with 30 left, it returns 30, so tables
    // can be shorter than their drawn length.
    std::vector<uint8_t> Bytes(size_t count) {
        std::vector<uint8_t> bytes;
        while (count-- > 0 && m_offset < m_size) {
            bytes.push_back(m_data[m_offset++]);
        }
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// A code outside the list counts as a finding and aborts. Each call names its own list, so a code
// that is fine for one query still fails another.
void Expect(int32_t code, std::initializer_list<int32_t> allowed) {
    if (code == 0) {
        return;
    }
    for (const int32_t a : allowed) {
        if (code == a) {
            return;
        }
    }
    std::abort();
}

void CheckStore(Input& in) {
    using namespace layer;
    auto store = std::make_shared<LayerDataStore>();
    SegmentLayer segments;
    segments.layerNumber = in.Byte() % 3;
    segments.flags = in.Byte() & 0x07;
    // The sides are drawn independently, from -100 to 399 or 0 to 499, so the grid may be empty or
    // turned inside out.
    segments.grid = {in.Int(500) - 100, in.Int(500), in.Int(500), in.Int(500) - 100};
    // Zero is a possible cell size, which a division by it has to survive.
    segments.cellWidth = in.Byte() % 80;
    segments.cellHeight = in.Byte() % 80;
    segments.columns = in.Byte() % 9;
    segments.rows = in.Byte() % 9;
    // Drawn apart from columns and rows: an 8 by 8 grid needs 64 cells, while the map may hold
    // anything from 0 to 79.
    const size_t cells = in.Byte() % 80;
    for (size_t i = 0; i < cells; ++i) {
        segments.occupied.push_back((in.Byte() & 1) != 0);
        segments.cellRows.push_back(static_cast<int8_t>(in.Byte()));
    }
    segments.tableRows = in.Byte() % 20;
    // 0xFF means no table and takes one byte; any other value is dropped and a second byte gives
    // an offset of 0 to 63.
    segments.tableOffset = in.Byte() == 0xFF ? SegmentLayer::kNoTable : in.Byte() % 64;
    segments.itemCount = in.Byte() % 40;
    // The number of items really present, independent of the itemCount claimed just above, which
    // may be larger.
    const size_t items = in.Byte() % 40;
    for (size_t i = 0; i < items; ++i) {
        segments.items.push_back({in.Int(200) - 50, in.Int(200) - 50, in.Int(200) - 50,
                                  in.Int(200) - 50, in.Byte(), static_cast<int8_t>(in.Byte())});
    }
    store->countries.resize(2);
    store->countries[1].push_back(segments);
    // The braces are evaluated once, so two bytes are read and the three descriptors are equal.
    store->descriptors.resize(3, {static_cast<uint8_t>(in.Byte() & 3), in.Byte() % 3});
    store->tables.resize(3);
    for (LayerTables& tables : store->tables) {
        for (int i = in.Byte() % 6; i > 0; --i) {
            // A table gets at most five rows, while the numbers in its features reach 11 and those
            // in its groups 7, so they can lie past the last row.
            tables.features.push_back({static_cast<uint16_t>(in.Byte() % 5),
                                       static_cast<uint32_t>(in.Byte() % 12),
                                       static_cast<uint32_t>(in.Byte() % 3)});
            tables.groups.push_back(
                {static_cast<uint8_t>(in.Byte() % 4), static_cast<uint32_t>(in.Byte() % 8)});
            tables.values.push_back({static_cast<int16_t>(in.Byte()), in.Byte(), 0});
        }
    }
    store->timeDomains.push_back({in.Byte(), {{in.Byte(), 0x12345678, in.Byte(), 3}}, {1}});
    store->baseOffset = in.Byte() % 8;
    store->file = std::make_shared<MemoryLayerSection>(in.Bytes(in.Byte()));
    const LayerAccess access(store);

    for (int round = 0; round < 4; ++round) {
        // Points run from -100 to 499 on both axes and so can fall outside the grid.
        const LayerPoint a{in.Int(600) - 100, in.Int(600) - 100};
        const LayerPoint b{in.Int(600) - 100, in.Int(600) - 100};
        // Code 2 is beyond the two countries of the store, and country 0 has no layers; just
        // country 1 holds the segment layer.
        const auto code = static_cast<uint16_t>(in.Byte() % 3);
        const LayerSearchResult* result = nullptr;
        const std::initializer_list<int32_t> codes = {
            layererr::NoCountryData, layererr::NothingFound, layererr::ObjectOutOfRange,
            layererr::BadLayerData};
        Expect(access.FindObjectBySegment(code, a, in.Byte(), b, in.Byte(), result), codes);
        Expect(access.FindObjectsNearSegment(code, a, b, result, in.Int(300)), codes);
        // Both ends at the origin make a segment of no length, a case that random points would
        // seldom hit.
        Expect(access.FindObjectsNearSegment(code, LayerPoint{}, LayerPoint{}, result, 3), codes);
        // The upper and lower 16 bits each hold 0 to 3, for instance 2 and 1 as 0x00020001.
        Expect(access.IsTileCovered(code, static_cast<uint32_t>(in.Int(4) << 16 | in.Int(4))),
               {layererr::NoValue});
        // Descriptor 3 is one past the last, and the second number runs from -2 to 9, so both
        // sides of its range are tried.
        Expect(access.GetObjectAttributes(in.Byte() % 4, in.Int(12) - 2, result), codes);
    }
}

void CheckMapping(Input& in) {
    layer::LayerSegmentMapping mapping;
    layer::LayerSegmentMapping::Country& country = mapping.countries[1];
    // The three tables have unrelated lengths, up to 255, 39 and 255 bytes, so an entry of one can
    // point past the end of another.
    country.tileIndex = in.Bytes(in.Byte());
    country.block = in.Bytes(in.Byte() % 40);
    country.segments = in.Bytes(in.Byte());
    for (int round = 0; round < 8; ++round) {
        int32_t forward = 0;
        int32_t backward = 0;
        // Country 0 is asked for as well, though only country 1 was filled.
        Expect(mapping.Lookup(in.Byte() % 2, in.Byte() % 8, in.Byte() % 16, forward, backward),
               {layererr::NotApplicable});
    }
}

void CheckDomain(Input& in) {
    layer::TimeDomain domain;
    domain.kind = in.Byte() % 12;
    for (int i = in.Byte() % 7; i > 0; --i) {
        layer::TimeDomainTerm term;
        term.year = in.Byte();
        // Most fields can go beyond the calendar and the clock: month 15, week 63, hour 31, minute
        // 63.
        term.month = in.Byte() % 16;
        term.week = in.Byte() % 64;
        term.day = in.Byte() % 32;
        term.occurrence = in.Byte() % 8;
        term.dayKind = in.Byte() % 6;
        term.hour = in.Byte() % 32;
        term.minute = in.Byte() % 64;
        term.second = in.Byte() % 64;
        term.hasDuration = in.Byte() & 1;
        term.duration = static_cast<uint32_t>(in.Int(30000)) * 7;
        domain.terms.push_back(term);
    }
    // Up to 15 tokens, from -128 to 127, are drawn without regard to the number of terms, so an
    // expression may name or need terms that do not exist.
    for (int i = in.Byte() % 16; i > 0; --i) {
        domain.tokens.push_back(static_cast<int8_t>(in.Byte()));
    }
    layer::ReferenceTime reference;
    // A fixed time instead of the clock keeps a result independent of the day of the run, so that
    // a finding can be repeated.
    if (reference.Set(1797492600) == 0) {
        Expect(reference.Evaluate(domain, static_cast<uint32_t>(in.Int(30000)), in.Byte() & 1),
               {layererr::NoValue, layererr::NoTerms, layererr::TooFewTerms, layererr::BadTime});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    CheckStore(in);
    CheckMapping(in);
    CheckDomain(in);
    return 0;
}

// Bytes of every value in the order the checks read them (the layer, the mapping and the
// time domain take what follows one another).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string rising(200, '\0');
    // This seed ends early: its byte 14 asks for 22 cells and its byte 62 for 38 items of ten
    // bytes, but only 57 bytes remain. Everything after the sixth item is read as zeros.
    std::string stepped(120, '\0');
    for (size_t i = 0; i < rising.size(); ++i) {
        rising[i] = static_cast<char>(i * 7 + 3);
    }
    for (size_t i = 0; i < stepped.size(); ++i) {
        stepped[i] = static_cast<char>(i % 3 == 0 ? 0xFF : i * 13);
    }
    fuzzseeds::Write({rising, stepped});
    return 0;
}
