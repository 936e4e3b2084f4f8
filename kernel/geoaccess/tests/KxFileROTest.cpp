/*
 * Checks how KxFileRO parses the 1024-byte head of an archive and answers questions about its
 * members. Each test lays out a head in memory, passes its address to the constructor and then
 * queries the object. Record i holds the start of member i and the next record's offset is its
 * end, so n members need n + 1 records. A head with bad leading fields yields no members, while
 * one whose records run out of the head keeps the members read before that point.
 */
#include "kernel/geoaccess/cache/KxFileRO.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "testing/writers/KxArchiveWriter.h"

namespace {

using fixtures::BuildKxArchive;
using fixtures::BuildKxHead;
using fixtures::KxHead;

// The name is copied into a std::u16string, so the result does not depend on the local WideString
// after the return.
std::u16string NameOf(const KxFileRO& head, uint16_t index) {
    WideString name;
    EXPECT_EQ(head.GetName(index, name), 0);
    return std::u16string(name.CStr());
}

// Starts from 999, a count no head can give, so a call that answers 0 without writing the count is
// noticed.
uint16_t CountOf(const KxFileRO& head) {
    uint16_t count = 999;
    EXPECT_EQ(head.GetCount(count), 0);
    return count;
}

} // namespace

TEST(KxFileRO, ReadsTheHeadAsLaidOut) {
    // Version 4, reserved zeros, head size 1024, count 2, then three records
    // {int64 offset, name, 0}: "de.lv1" at 1024, "DE.gcd" at 1027, the end at 1029.
    std::vector<uint8_t> expected = {
        0x04, 0x00, 0x00, 0x00,                         // version, reserved
        0x00, 0x04, 0x00, 0x00,                         // head size 1024
        0x02, 0x00, 0x00, 0x00,                         // member count 2
        0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // record 0: offset 1024
        'd',  'e',  '.',  'l',  'v',  '1',  0x00,       //   "de.lv1"
        0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // record 1: offset 1027
        'D',  'E',  '.',  'g',  'c',  'd',  0x00,       //   "DE.gcd"
        0x05, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // end marker: offset 1029
        0x00,                                           //   empty name
    };
    // The records above end well before 1024; zeros fill the head so that the first member's bytes
    // start exactly at its offset.
    expected.resize(1024, 0);
    expected.insert(expected.end(), {'a', 'b', 'c', 'x', 'y'});
    EXPECT_EQ(BuildKxArchive({{"de.lv1", "abc"}, {"DE.gcd", "xy"}}), expected);

    KxFileRO head(expected.data());
    EXPECT_EQ(head.ParseResult(), 0);
    ASSERT_EQ(CountOf(head), 2);
    EXPECT_EQ(NameOf(head, 0), u"de.lv1");
    EXPECT_EQ(NameOf(head, 1), u"DE.gcd");
    // Member 1 is "xy": it starts at 1024 + 3 = 1027, and its end 1029 comes from the end marker.
    // GetMemberStart and GetMemberEnd give the same kind of answer for member 0, whose end is the
    // start of member 1.
    int64_t begin = 0;
    int64_t end = 0;
    EXPECT_EQ(head.GetBegin(1, begin), 0);
    EXPECT_EQ(head.GetEnd(1, end), 0);
    EXPECT_EQ(begin, 1027);
    EXPECT_EQ(end, 1029);
    EXPECT_EQ(head.GetMemberStart(0, begin), 0);
    EXPECT_EQ(head.GetMemberEnd(0, end), 0);
    EXPECT_EQ(begin, 1024);
    EXPECT_EQ(end, 1027);
}

TEST(KxFileRO, ADamagedHeadOpensWithoutMembers) {
    // Builds a fresh, well-formed head for each case, one member of 6 bytes (1024 to 1030), so
    // every case carries a single damage.
    const auto valid = [] {
        KxHead head;
        head.records = {{1024, "a.lv1"}, {1030, ""}};
        return head;
    };
    struct Case {
        const char* what;
        void (*damage)(KxHead&);
        int32_t result;
    } cases[] = {
        {"31 members", [](KxHead& h) { h.count = 31; }, geoerr::BadFileFrame},
        {"negative count", [](KxHead& h) { h.count = -1; }, geoerr::BadFileFrame},
        {"head size 2048", [](KxHead& h) { h.headSize = 2048; }, geoerr::BadFileFrame},
        {"version 3", [](KxHead& h) { h.version = 3; }, geoerr::BadFileFrame},
        {"first offset 0", [](KxHead& h) { h.records[0].offset = 0; }, geoerr::BadFileFrame},
        {"reserved byte 2", [](KxHead& h) { h.reserved[1] = 1; }, geoerr::VersionMismatch},
        {"reserved byte 3", [](KxHead& h) { h.reserved[2] = 0x80; }, geoerr::VersionMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxHead description = valid();
        c.damage(description);
        const std::vector<uint8_t> bytes = BuildKxHead(description);
        KxFileRO head(bytes.data());
        EXPECT_EQ(head.ParseResult(), c.result);
        EXPECT_EQ(CountOf(head), 0);
        // Starts at 0, a valid index, so that the 31 written on a miss shows. Since a head holds
        // at most 30 members, 31 can never be a real index.
        uint16_t index = 0;
        EXPECT_EQ(head.Find(u"a.lv1", index), geoerr::NoSuchElement);
        EXPECT_EQ(index, 31);
        // In contrast to Find, a refused GetBegin leaves the caller's variable alone.
        int64_t offset = 77;
        EXPECT_EQ(head.GetBegin(0, offset), geoerr::NoSuchElement);
        EXPECT_EQ(offset, 77);
    }
    // A null head is accepted and behaves like an archive without members.
    KxFileRO none(nullptr);
    EXPECT_EQ(CountOf(none), 0);
}

// Thirty is the largest member count, and the end marker comes on top of it as record 30. Its
// offset is 1024 + 10 * 30 = 1324, which must come out as the end of member 29, though index 30
// itself is refused as a member.
TEST(KxFileRO, ThirtyMembersReadAllThirtyOneRecords) {
    KxHead description;
    for (int i = 0; i <= 30; ++i) {
        description.records.push_back({1024 + 10 * i, i < 30 ? "m" + std::to_string(i) : ""});
    }
    const std::vector<uint8_t> bytes = BuildKxHead(description);
    KxFileRO head(bytes.data());
    EXPECT_EQ(head.ParseResult(), 0);
    ASSERT_EQ(CountOf(head), 30);
    EXPECT_EQ(NameOf(head, 29), u"m29");
    int64_t end = 0;
    EXPECT_EQ(head.GetEnd(29, end), 0);
    EXPECT_EQ(end, 1024 + 300);
    // A preset text shows that a refused GetName does not clear or overwrite its output.
    WideString name(u"kept");
    EXPECT_EQ(head.GetName(30, name), geoerr::NoSuchElement);
    EXPECT_EQ(std::u16string(name.CStr()), u"kept");
    EXPECT_EQ(head.GetEnd(30, end), geoerr::NoSuchElement);
}

TEST(KxFileRO, FindsByTheFirstSixteenUnitsIgnoringCase) {
    // The third name is written as two literals because a hex escape takes all hex digits that
    // follow, and the "e" after \x9F is one.
    const std::vector<uint8_t> bytes = BuildKxArchive({
        {"de.lv1", "1"},
        {"twenty_chars_name.lv1", "2"}, // 21 bytes: 16 kept
        {"Stra\xC3\x9F"
         "e.gcd",
         "3"},           // UTF-8
        {"de.lv1", "4"}, // a second of the same name is never found
    });
    KxFileRO head(bytes.data());
    ASSERT_EQ(CountOf(head), 4);
    EXPECT_EQ(NameOf(head, 1), u"twenty_chars_nam");
    EXPECT_EQ(NameOf(head, 2), u"Stra\u00DFe.gcd");
    // The searched name is cut to 16 units like the stored one, so both long spellings meet at
    // "twenty_chars_nam". Shorter names must match over their whole length: neither "de.lv" nor
    // "de.lv12" finds "de.lv1". A miss, an empty name and a null name all give index 31.
    struct Case {
        const char16_t* name;
        int32_t result;
        uint16_t index;
    } cases[] = {
        {u"de.lv1", 0, 0},
        {u"DE.LV1", 0, 0},
        {u"twenty_chars_name.lv1", 0, 1},
        {u"TWENTY_CHARS_NAMExyz", 0, 1},
        {u"twenty_chars_na", geoerr::NoSuchElement, 31}, // 15 units: shorter than the stored name
        {u"STRA\u00DFE.GCD", 0, 2},
        {u"de.lv", geoerr::NoSuchElement, 31},
        {u"de.lv12", geoerr::NoSuchElement, 31},
        {u"", geoerr::NoSuchElement, 31},
        {nullptr, geoerr::NoSuchElement, 31},
    };
    for (const Case& c : cases) {
        // Null is handled apart because a string cannot be built from a null pointer. The units
        // are narrowed to char, which is enough for a trace message.
        SCOPED_TRACE(c.name == nullptr
                         ? std::string("null")
                         : std::string(c.name, c.name + std::u16string(c.name).size()));
        uint16_t index = 0;
        EXPECT_EQ(head.Find(c.name, index), c.result);
        EXPECT_EQ(index, c.index);
        // Reset so that FindMember does not start from the index Find has just written; only its
        // result code is compared.
        index = 0;
        EXPECT_EQ(head.FindMember(c.name, index), c.result);
    }
}

// Records start at byte 12 of the head, each with 8 offset bytes, a name and a zero. In "first
// name" the text starts at 20 and would need 1010 bytes, past 1024. In "end marker" record 0 ends
// at 1010 and record 1 at 1020, which leaves 3 bytes for the marker's 8-byte offset.
TEST(KxFileRO, RecordsRunningPastTheHeadKeepThoseReadWithTheLastEmpty) {
    struct Case {
        const char* what;
        std::vector<fixtures::KxRecord> records;
        int32_t count; // declared
        uint16_t kept;
        int64_t lastBegin;
    } cases[] = {
        // Record 1's 1000-byte name has no zero inside the head.
        {"long name", {{1024, "a"}, {1100, std::string(1000, 'b')}, {1200, ""}}, 2, 1, 1024},
        // The first record's name already runs out of the head.
        {"first name", {{1024, std::string(1010, 'a')}, {1200, ""}}, 1, 0, 0},
        // All members fit; the end marker's offset field does not.
        {"end marker", {{1024, std::string(990, 'a')}, {2000, "b"}, {3000, ""}}, 2, 2, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxHead description;
        description.records = c.records;
        description.count = c.count;
        const std::vector<uint8_t> bytes = BuildKxHead(description);
        KxFileRO head(bytes.data());
        EXPECT_EQ(head.ParseResult(), geoerr::FileTooSmall);
        ASSERT_EQ(CountOf(head), c.kept);
        // Without a kept member there is no last one, and 0 - 1 would wrap to 65535 in the
        // uint16_t.
        if (c.kept > 0) {
            const uint16_t last = static_cast<uint16_t>(c.kept - 1);
            int64_t begin = 0;
            int64_t end = 0;
            EXPECT_EQ(head.GetBegin(last, begin), 0);
            EXPECT_EQ(head.GetEnd(last, end), 0);
            EXPECT_EQ(begin, c.lastBegin);
            // The last kept member has no usable end, so its end equals its begin and its length
            // is 0. In "long name" that is 1024, not the 1100 stored in the record that failed.
            EXPECT_EQ(end, c.lastBegin);
        }
    }
}

// The end marker's name is never used: its offset alone, in the head's last 8 bytes, ends the
// last member.
TEST(KxFileRO, AnEndMarkerInTheLastEightBytesNeedsNoName) {
    KxHead description;
    // The name of 985 bytes places the marker exactly: record 0 fills bytes 12 to 1005, record 1
    // fills 1006 to 1015, and the marker's offset takes 1016 to 1023. With one more byte in the
    // name the offset would no longer fit.
    description.records = {{1024, std::string(985, 'a')}, {2000, "b"}, {3000, ""}};
    const std::vector<uint8_t> bytes = BuildKxHead(description);
    KxFileRO head(bytes.data());
    EXPECT_EQ(head.ParseResult(), 0);
    ASSERT_EQ(CountOf(head), 2);
    int64_t begin = 0;
    int64_t end = 0;
    EXPECT_EQ(head.GetBegin(1, begin), 0);
    EXPECT_EQ(head.GetEnd(1, end), 0);
    EXPECT_EQ(begin, 2000);
    EXPECT_EQ(end, 3000);
}
