#include "routing/base/GrowingTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

struct Entry {
    uint32_t key = 7;
    uint16_t a = 0;
    uint16_t b = 0;
    bool operator==(const Entry&) const = default;
};

// The table takes the room a std::vector takes for the same calls (the callers count
// capacity() as the memory they hold), and holds the same records, through reserves of an
// eighth more, appends past the room, resizes up and down, clears and appends of its own
// records, across heap blocks that realloc moves.
TEST(GrowingTable, TakesTheRoomAndHoldsTheRecordsOfAVectorForTheSameCalls) {
    rtg::GrowingTable<Entry> table;
    std::vector<Entry> vector;
    const auto same = [&](const char* step, bool records = true) {
        SCOPED_TRACE(step);
        ASSERT_EQ(table.size(), vector.size());
        ASSERT_EQ(table.capacity(), vector.capacity());
        ASSERT_EQ(table.empty(), vector.empty());
        if (!records) {
            return;
        }
        size_t wrong = 0;
        for (size_t i = 0; i < vector.size(); ++i) {
            wrong += table[i] == vector[i] ? 0 : 1;
        }
        ASSERT_EQ(wrong, 0U);
        ASSERT_EQ(table.end() - table.begin(), static_cast<std::ptrdiff_t>(vector.size()));
    };
    same("empty");
    uint32_t next = 0;
    const auto append = [&](size_t count) {
        for (size_t i = 0; i < count; ++i, ++next) {
            const Entry e{next * 2654435761U, static_cast<uint16_t>(next), 3};
            table.push_back(e);
            vector.push_back(e);
        }
    };
    append(1);
    same("the first append");
    append(100);
    same("appends past the room");
    for (int round = 0; round < 72; ++round) {
        const size_t room = table.capacity() + table.capacity() / 8 + 16;
        table.reserve(room);
        vector.reserve(room);
        same("a reserve of an eighth more", round % 8 == 0);
        append(table.capacity() - table.size());
        same("the room filled", round % 8 == 7);
    }
    ASSERT_GT(table.capacity() * sizeof(Entry), size_t{4} << 20);
    table.reserve(10);
    vector.reserve(10);
    same("a reserve below the size");
    append(1);
    same("an append past the room");
    append(table.capacity() - table.size());
    const Entry own = table[5];
    table.push_back(table[5]); // read before the full table grows away from it
    vector.push_back(own);
    same("an append of its own record to the full table");
    table.push_back(table.back());
    vector.push_back(vector.back());
    same("an append of its last record");
    table.resize(table.size() - 1000);
    vector.resize(vector.size() - 1000);
    same("a resize down");
    table.resize(table.size() + 10, Entry{1, 2, 3});
    vector.resize(vector.size() + 10, Entry{1, 2, 3});
    same("a resize up within the room");
    append(table.capacity() - table.size());
    table.resize(table.size() + 1);
    vector.resize(vector.size() + 1);
    same("a resize one past the full room");
    table.resize(table.capacity() + 5);
    vector.resize(vector.capacity() + 5);
    same("a resize past the room, value-initialised");
    table.resize(3 * table.capacity(), Entry{4, 5, 6});
    vector.resize(3 * vector.capacity(), Entry{4, 5, 6});
    same("a resize past twice the room");
    table.pop_back();
    vector.pop_back();
    same("a pop");
    table.clear();
    vector.clear();
    same("cleared: the room stays");
    append(3);
    same("appends after the clear");
}

// Moves and swaps hand the records and the room over; an assignment of an empty table frees
// them; a room past what a size_t counts in bytes is refused, the table left as it was.
TEST(GrowingTable, HandsItsRecordsOverAndRefusesARoomPastMemory) {
    rtg::GrowingTable<uint32_t> a;
    for (uint32_t i = 0; i < 5000; ++i) {
        a.push_back(i * 3);
    }
    const size_t room = a.capacity();
    rtg::GrowingTable<uint32_t> b(std::move(a));
    // The moved-from table is empty, without room: what a move leaves is part of its contract.
    EXPECT_EQ(a.size(), 0U);     // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.capacity(), 0U); // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(b.size(), 5000U);
    EXPECT_EQ(b.capacity(), room);
    EXPECT_EQ(b[4999], 4999U * 3);
    rtg::GrowingTable<uint32_t> c;
    c.push_back(42);
    c.swap(b);
    ASSERT_EQ(c.size(), 5000U);
    EXPECT_EQ(c[1234], 1234U * 3);
    ASSERT_EQ(b.size(), 1U);
    EXPECT_EQ(b[0], 42U);
    b = std::move(c);
    ASSERT_EQ(b.size(), 5000U);
    EXPECT_EQ(b[17], 17U * 3);
    EXPECT_THROW(b.reserve(SIZE_MAX / 2), std::bad_alloc);
    ASSERT_EQ(b.size(), 5000U);
    EXPECT_EQ(b.capacity(), room);
    EXPECT_EQ(b[4000], 4000U * 3);
    b = {};
    EXPECT_EQ(b.size(), 0U);
    EXPECT_EQ(b.capacity(), 0U);
    b.push_back(9);
    EXPECT_EQ(b[0], 9U);
}

} // namespace
