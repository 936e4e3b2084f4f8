// ReaderHelper and CWriterHelper: the number forms byte for byte, bounds, attribute modes.
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "platform/com/Guid.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs an encoding once over an empty buffer to learn its size, then into a buffer of that
// size, and returns the bytes.
template <typename Encode> Bytes Encoded(Encode encode) {
    CWriterHelper sizing;
    encode(sizing);
    Bytes bytes(static_cast<size_t>(sizing.Offset()));
    CWriterHelper writer(bytes.data(), bytes.size());
    EXPECT_EQ(encode(writer), 0);
    EXPECT_EQ(writer.Offset(), bytes.size());
    return bytes;
}

} // namespace

TEST(ByteStreamHelper, UnsignedFormBytes) {
    struct Case {
        uint64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Encoded([&](CWriterHelper& w) { return w.WriteUnsignedLeb(c.value); }), c.bytes);
        EXPECT_EQ(CWriterHelper::UnsignedLebSize(c.value), static_cast<int32_t>(c.bytes.size()));
        ReaderHelper reader(c.bytes.data(), c.bytes.size());
        uint64_t value = 1;
        EXPECT_EQ(reader.ReadUnsignedLeb(value), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.Offset(), c.bytes.size());
    }
}

TEST(ByteStreamHelper, SignedFormBytes) {
    struct Case {
        int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {-1, {0x7F}},
        {63, {0x3F}},
        {-64, {0x40}},
        {64, {0xC0, 0x00}},
        {-65, {0xBF, 0x7F}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {INT32_MIN, {0x80, 0x80, 0x80, 0x80, 0x78}},
        {INT64_MIN, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Encoded([&](CWriterHelper& w) { return w.WriteSignedLeb(c.value); }), c.bytes);
        EXPECT_EQ(CWriterHelper::SignedLebSize(c.value), static_cast<int32_t>(c.bytes.size()));
        ReaderHelper reader(c.bytes.data(), c.bytes.size());
        int64_t value = 1;
        EXPECT_EQ(reader.ReadSignedLeb(value), 0);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ByteStreamHelper, Form31Plus7Bytes) {
    struct Case {
        uint64_t value;
        Bytes bytes;
    } cases[] = {
        {5, {0x05, 0x00, 0x00, 0x00}},
        {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {uint64_t{1} << 31, {0x00, 0x00, 0x00, 0x80, 0x01}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Encoded([&](CWriterHelper& w) { return w.Write31Plus7(c.value); }), c.bytes);
        EXPECT_EQ(CWriterHelper::Leb31Plus7Size(c.value), static_cast<int32_t>(c.bytes.size()));
        ReaderHelper reader(c.bytes.data(), c.bytes.size());
        uint64_t value = 1;
        EXPECT_EQ(reader.Read31Plus7(value), 0);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ByteStreamHelper, VariableFormsThatDoNotFitOrEndEarly) {
    struct Case {
        const char* what;
        Bytes bytes;
        int kind; // 0 unsigned 64, 1 unsigned 32, 2 signed 32, 3 signed 64, 4 31+7
        int32_t code;
    } cases[] = {
        {"65 bits",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03},
         0,
         geoerr::InconsistentType},
        {"eleven groups",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         0,
         geoerr::InconsistentType},
        {"2^32 into 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, 1, geoerr::InconsistentType},
        {"2^31 into signed 32 bits", {0x80, 0x80, 0x80, 0x80, 0x08}, 2, geoerr::InconsistentType},
        {"below INT32_MIN", {0xFF, 0xFF, 0xFF, 0xFF, 0x77}, 2, geoerr::InconsistentType},
        {"2^64 - 1 into signed 64 bits",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         3,
         geoerr::InconsistentType},
        {"31+7 beyond 64 bits",
         {0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20},
         4,
         geoerr::InconsistentType},
        {"cut after a group with more", {0x80, 0x80}, 0, geoerr::EndOfData},
        {"empty", {}, 2, geoerr::EndOfData},
        {"31+7 cut in its word", {0x01, 0x02, 0x03}, 4, geoerr::EndOfData},
        {"31+7 cut in its groups", {0x00, 0x00, 0x00, 0x80, 0x81}, 4, geoerr::EndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderHelper reader(c.bytes.data(), c.bytes.size());
        uint64_t u64 = 0;
        uint32_t u32 = 0;
        int32_t s32 = 0;
        int64_t s64 = 0;
        const int32_t code = c.kind == 0   ? reader.ReadUnsignedLeb(u64)
                             : c.kind == 1 ? reader.ReadUnsignedLeb(u32)
                             : c.kind == 2 ? reader.ReadSignedLeb(s32)
                             : c.kind == 3 ? reader.ReadSignedLeb(s64)
                                           : reader.Read31Plus7(u64);
        EXPECT_EQ(code, c.code);
        // Too large: past its bytes; cut short: one past the end.
        EXPECT_EQ(reader.Offset(),
                  c.code == geoerr::InconsistentType ? c.bytes.size() : c.bytes.size() + 1);
    }
}

TEST(ByteStreamHelper, FixedValuesAndPairs) {
    const Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    ReaderHelper reader(bytes.data(), bytes.size());
    uint16_t first = 0;
    uint16_t second = 0;
    EXPECT_EQ(reader.Read12BitPair(first, second), 0);
    EXPECT_EQ(first, 0x123);
    EXPECT_EQ(second, 0x456);
    uint32_t word = 0;
    EXPECT_EQ(reader.ReadUInt32(word), 0);
    EXPECT_EQ(word, 0xDEBC9A78u);
    uint8_t byte = 0;
    EXPECT_EQ(reader.ReadByte(byte), geoerr::EndOfData);
    EXPECT_TRUE(reader.IsPastEnd());

    // A 16-bit pair with the second value cut off: that value is 0.
    ReaderHelper shortPair(bytes.data(), 3);
    first = second = 7;
    EXPECT_EQ(shortPair.ReadUInt16Pair(first, second), geoerr::EndOfData);
    EXPECT_EQ(first, 0x3412);
    EXPECT_EQ(second, 0);
}

TEST(ByteStreamHelper, WriteThatDoesNotFitAdvancesAndWritesNothing) {
    Bytes buffer = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    CWriterHelper writer(buffer.data(), buffer.size());
    EXPECT_EQ(writer.WriteUInt16(0x0201), 0);
    EXPECT_EQ(writer.WriteUInt32(0x07060504), geoerr::EndOfData);
    EXPECT_EQ(writer.Offset(), 6u);
    EXPECT_EQ(buffer, (Bytes{0x01, 0x02, 0xEE, 0xEE, 0xEE}));
    // Later writes keep failing and keep counting.
    EXPECT_EQ(writer.WriteUnsignedLeb(300), geoerr::EndOfData);
    EXPECT_EQ(writer.Offset(), 8u);
}

TEST(ByteStreamHelper, TextsAndTheirBound) {
    const Bytes bytes = {'a', 'b', 0, 'c', 'd', 0, 'e', 'f'};
    ReaderHelper reader(bytes.data(), bytes.size());
    Utf8String text;
    EXPECT_EQ(reader.ReadString(text), 0);
    EXPECT_STREQ(text.CStr(), "ab");
    EXPECT_EQ(reader.Offset(), 3u);
    // A bound before the zero byte cuts the text off.
    EXPECT_EQ(reader.ReadString(text, 5), geoerr::EndOfData);
    EXPECT_TRUE(reader.IsPastEnd());
    EXPECT_STREQ(text.CStr(), "ab");

    reader.SetOffset(3);
    EXPECT_EQ(reader.ReadString(text, 6), 0);
    EXPECT_STREQ(text.CStr(), "cd");
    // No zero byte before the end of the buffer.
    EXPECT_EQ(reader.ReadString(text), geoerr::EndOfData);
    EXPECT_TRUE(reader.IsPastEnd());

    EXPECT_EQ(Encoded([](CWriterHelper& w) { return w.WriteString("xy"); }), (Bytes{'x', 'y', 0}));
    EXPECT_EQ(CWriterHelper::StringSize("xy"), 3);
}

TEST(ByteStreamHelper, GuidForm) {
    GUID guid{0x80000001, 0x0302, 0x0504, {6, 7, 8, 9, 10, 11, 12, 13}};
    const Bytes bytes = Encoded([&](CWriterHelper& w) { return w.WriteGuid(guid); });
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 6, 7, 8, 9, 10,
                            11, 12, 13}));
    EXPECT_EQ(CWriterHelper::GuidSize(guid, ekLeb31Plus7), 17);
    EXPECT_EQ(CWriterHelper::GuidSize(GUID{1, 0, 0, {}}, ekLeb31Plus7), 16);
    EXPECT_EQ(CWriterHelper::GuidSize(guid, ekFixed), -1);

    GUID read{};
    ReaderHelper reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.ReadGuid(read), 0);
    EXPECT_EQ(read, guid);

    read = guid;
    ReaderHelper cut(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(cut.ReadGuid(read), geoerr::EndOfData);
    EXPECT_EQ(read, GUID{});
}

TEST(ByteStreamHelper, AttributeModes) {
    struct Case {
        int32_t mode;
        int32_t value;
        Bytes bytes;
        int32_t readBack;
    } cases[] = {
        {1, 0x1234, {0x34}, 0x34},
        {2, 0x12345, {0x45, 0x23}, 0x2345},
        {3, 0x12345, {0x45, 0x23, 0x00}, 0x2345},
        {4, -2, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {5, 0x41, {0x41, 0x41, 0x41, 0x41, 0x41}, 0},
        {16, 0x1FF, Bytes(16, 0xFF), 0},
        {17, 3, {0x03, 0x03, 0x03, 0x03}, 0},
        {17, 0, {0x00}, 0},
        {18, 300, {0xAC, 0x02}, 300},
        {19, -65, {0xBF, 0x7F}, -65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        EXPECT_EQ(Encoded([&](CWriterHelper& w) { return w.WriteAttribute(c.value, c.mode); }),
                  c.bytes);
        ReaderHelper reader(c.bytes.data(), c.bytes.size());
        int32_t value = 12345;
        EXPECT_EQ(reader.ReadAttribute(c.mode, value), 0);
        EXPECT_EQ(value, c.readBack);
        EXPECT_EQ(reader.Offset(), c.bytes.size());
    }
    for (const int32_t mode : {0, 20, -1}) {
        SCOPED_TRACE(mode);
        uint8_t byte = 0xEE;
        CWriterHelper writer(&byte, 1);
        EXPECT_EQ(writer.WriteAttribute(1, mode), geoerr::BadAttributeMode);
        EXPECT_EQ(writer.Offset(), 0u);
        ReaderHelper reader(&byte, 1);
        int32_t value = 0;
        EXPECT_EQ(reader.ReadAttribute(mode, value), geoerr::BadAttributeMode);
    }
}

TEST(ByteStreamHelper, AttributeModesAtTheEnd) {
    // A write that passes the end reports geoerr::EndOfData after writing what it could not.
    uint8_t two[2] = {};
    CWriterHelper writer(two, 2);
    EXPECT_EQ(writer.WriteAttribute(7, 3), geoerr::EndOfData);
    EXPECT_EQ(writer.Offset(), 3u);

    // Reads answer 0 and leave the position past the end: modes 1, 2 and 4 keep the value,
    // the others give 0.
    const Bytes one = {0x85};
    struct Case {
        int32_t mode;
        int32_t expected;
    } cases[] = {{2, 99}, {4, 99}, {3, 0}, {6, 0}, {18, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ReaderHelper reader(one.data(), one.size());
        int32_t value = 99;
        EXPECT_EQ(reader.ReadAttribute(c.mode, value), 0);
        EXPECT_EQ(value, c.expected);
        EXPECT_TRUE(reader.IsPastEnd());
    }
    // Mode 17 announcing more bytes than there are.
    const Bytes skip = {0x05, 0x05};
    ReaderHelper reader(skip.data(), skip.size());
    int32_t value = 99;
    EXPECT_EQ(reader.ReadAttribute(17, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(reader.IsPastEnd());
}

TEST(ByteStreamHelper, SizeFunctionsByKind) {
    EXPECT_EQ(CWriterHelper::ValueSize(5, ekFixed), 8);
    EXPECT_EQ(CWriterHelper::Value32Size(5, ekFixed), 4);
    EXPECT_EQ(CWriterHelper::ValueSize(128, ekUnsignedLeb), 2);
    EXPECT_EQ(CWriterHelper::ValueSize(5, ekSignedLeb), -1);
    EXPECT_EQ(CWriterHelper::ValueSize(uint64_t{1} << 31, ekLeb31Plus7), 5);
    EXPECT_EQ(CWriterHelper::SignedValueSize(63, ekSignedLeb), 1);
    EXPECT_EQ(CWriterHelper::SignedValueSize(64, ekSignedLeb), 2);
    EXPECT_EQ(CWriterHelper::SignedValue32Size(-65, ekSignedLeb), 2);
    EXPECT_EQ(CWriterHelper::SignedValue32Size(-65, 99), -1);
}
