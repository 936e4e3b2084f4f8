// Key-value lists: the serialized form byte for byte, every value kind, and damaged lists.
#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Serialized(const KeyValueData& list) {
    const int32_t size = list.GetSize();
    EXPECT_GT(size, 0);
    Bytes bytes(static_cast<size_t>(size));
    EXPECT_EQ(list.Write(bytes.data(), bytes.data() + bytes.size()), 0);
    return bytes;
}

int32_t ReadInto(KeyValueData& list, const Bytes& bytes) {
    return list.Read(bytes.data(), bytes.data() + bytes.size());
}

// A pair with key "k" whose value is made by the setter.
KeyValuePair PairOfKind(int32_t kind, const std::function<void(KeyValueBase&)>& set) {
    int32_t rc = 0;
    KeyValuePair pair("k", 0, rc);
    pair.SetKind(kind);
    set(pair.Value());
    return pair;
}

} // namespace

TEST(KeyValueData, SerializedFormOfSmallLists) {
    KeyValueData list;
    EXPECT_EQ(Serialized(list), (Bytes{0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));

    EXPECT_EQ(list.SetInt("a", 7), 0);
    EXPECT_EQ(list.GetSize(), 14);
    // version, L = 13, key "a", S = 4 + 1, kind 5, value 7, terminator at offset 13.
    EXPECT_EQ(Serialized(list), (Bytes{0x00, 0x00, 0x00, 0x00, 0x0D, 0x61, 0x00, 0x05, 0x05, 0x07,
                                       0x00, 0x00, 0x00, 0x00}));

    EXPECT_EQ(list.SetString("b", "xy"), 0);
    // The text pair: key "b", S = 3 + 1, kind 7, "xy" and its zero byte.
    EXPECT_EQ(Serialized(list),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x14, 0x61, 0x00, 0x05, 0x05, 0x07, 0x00,
                     0x00, 0x00, 0x62, 0x00, 0x04, 0x07, 0x78, 0x79, 0x00, 0x00}));
}

TEST(KeyValueData, PayloadOfEveryKind) {
    const GUID big{0x80000001, 0x0302, 0x0504, {6, 7, 8, 9, 10, 11, 12, 13}};
    const GUID small{0x11, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case {
        const char* what;
        KeyValuePair pair;
        Bytes bytes; // key, S, kind, payload
    } cases[] = {
        {"boolean",
         PairOfKind(1, [](KeyValueBase& v) { v.SetBool(true); }),
         {'k', 0, 0x02, 0x01, 0x01}},
        {"booleans",
         PairOfKind(2,
                    [](KeyValueBase& v) {
                        v.SetBoolArray({true, false, true});
                    }),
         {'k', 0, 0x04, 0x02, 0x01, 0x00, 0x01}},
        {"integer",
         PairOfKind(5, [](KeyValueBase& v) { v.SetInt(-2); }),
         {'k', 0, 0x05, 0x05, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"integers",
         PairOfKind(6,
                    [](KeyValueBase& v) {
                        v.SetIntArray({1, 0x01020304});
                    }),
         {'k', 0, 0x09, 0x06, 0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}},
        {"text",
         PairOfKind(7, [](KeyValueBase& v) { v.SetString(Utf8String::FromUtf8("h\xC3\xA9")); }),
         {'k', 0, 0x05, 0x07, 'h', 0xC3, 0xA9, 0x00}},
        {"texts",
         PairOfKind(8,
                    [](KeyValueBase& v) {
                        v.SetStringArray({Utf8String::FromUtf8("a"), Utf8String::FromUtf8(""),
                                          Utf8String::FromUtf8("bc")});
                    }),
         {'k', 0, 0x07, 0x08, 'a', 0x00, 0x00, 'b', 'c', 0x00}},
        {"GUID",
         PairOfKind(9, [&](KeyValueBase& v) { v.SetGuid(small); }),
         {'k',  0,    0x11, 0x09, 0x11, 0x00, 0x00, 0x00, 0x22, 0x22,
          0x33, 0x33, 1,    2,    3,    4,    5,    6,    7,    8}},
        {"GUIDs",
         PairOfKind(10,
                    [&](KeyValueBase& v) {
                        v.SetGuidArray({big, small});
                    }),
         {'k',  0,    0x22, 0x0A, 0x01, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05,
          6,    7,    8,    9,    10,   11,   12,   13,   0x11, 0x00, 0x00, 0x00, 0x22,
          0x22, 0x33, 0x33, 1,    2,    3,    4,    5,    6,    7,    8}},
        // An array without elements is read back as one (its payload is empty).
        {"no booleans",
         PairOfKind(2, [](KeyValueBase& v) { v.SetBoolArray({}); }),
         {'k', 0, 0x01, 0x02}},
        {"no integers",
         PairOfKind(6, [](KeyValueBase& v) { v.SetIntArray({}); }),
         {'k', 0, 0x01, 0x06}},
        {"no texts",
         PairOfKind(8, [](KeyValueBase& v) { v.SetStringArray({}); }),
         {'k', 0, 0x01, 0x08}},
        {"no GUIDs",
         PairOfKind(10, [](KeyValueBase& v) { v.SetGuidArray({}); }),
         {'k', 0, 0x01, 0x0A}},
        {"raw kind 3",
         PairOfKind(3,
                    [](KeyValueBase& v) {
                        static_cast<KeyValueRaw&>(v).SetBytes({0xAA, 0xBB});
                    }),
         {'k', 0, 0x03, 0x03, 0xAA, 0xBB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pair.GetSize(), static_cast<int32_t>(c.bytes.size()));
        Bytes written(c.bytes.size());
        CWriterHelper writer(written.data(), written.size());
        EXPECT_EQ(c.pair.Write(writer), 0);
        EXPECT_EQ(written, c.bytes);

        // Read back inside a list, and written again from what was read.
        KeyValueData list;
        Bytes serialized = {0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(5 + c.bytes.size())};
        serialized.insert(serialized.end(), c.bytes.begin(), c.bytes.end());
        serialized.push_back(0x00);
        ASSERT_EQ(ReadInto(list, serialized), 0);
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.At(0).GetKind(), c.pair.GetKind());
        EXPECT_EQ(Serialized(list), serialized);
    }
}

TEST(KeyValueData, SetFindAndGet) {
    KeyValueData list;
    EXPECT_EQ(list.SetInt("n", 1), 0);
    EXPECT_EQ(list.SetInt("n", 2), 0);
    ASSERT_EQ(list.Count(), 1u);
    KeyValuePair pair;
    int32_t value = 0;
    EXPECT_EQ(list.Find("n", pair), 0);
    EXPECT_EQ(pair.GetInt(value), 0);
    EXPECT_EQ(value, 2);

    // A text replaces the integer under the same key.
    EXPECT_EQ(list.SetString("n", "two"), 0);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Find("n", pair), 0);
    EXPECT_EQ(pair.GetKind(), 7);
    value = 77;
    EXPECT_EQ(pair.GetInt(value), geoerr::NotImplemented);
    EXPECT_EQ(value, 77);
    Utf8String text;
    EXPECT_EQ(pair.GetString(text), 0);
    EXPECT_STREQ(text.CStr(), "two");

    EXPECT_EQ(list.Find("", pair), geoerr::Unknown);
    EXPECT_EQ(list.Find(nullptr, pair), geoerr::Unknown);
    EXPECT_EQ(list.Find("N", pair), geoerr::NotFound); // keys compare case-sensitively
    EXPECT_EQ(list.SetInt(nullptr, 1), geoerr::Unknown);

    // An empty key never equals another, so each call appends.
    EXPECT_EQ(list.SetInt("", 1), 0);
    EXPECT_EQ(list.SetInt("", 2), 0);
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.At(1).GetKey(text), geoerr::Unknown);

    list.At(0).Value().ToString(text);
    EXPECT_STREQ(text.CStr(), "<null>");
}

TEST(KeyValueData, SizesAcrossTheLengthOfL) {
    // L takes one byte up to 127 and two from 128: the list size must account for its own
    // length field exactly, or the terminator lands off L.
    for (int length = 100; length < 140; ++length) {
        SCOPED_TRACE(length);
        KeyValueData list;
        list.SetString("k", std::string(static_cast<size_t>(length), 'x').c_str());
        const Bytes bytes = Serialized(list);
        ReaderHelper reader(bytes.data(), bytes.size());
        int32_t version = 1;
        uint64_t end = 0;
        ASSERT_EQ(reader.ReadInt32(version), 0);
        ASSERT_EQ(reader.ReadUnsignedLeb(end), 0);
        EXPECT_EQ(end, bytes.size() - 1);
        KeyValueData again;
        EXPECT_EQ(ReadInto(again, bytes), 0);
        KeyValuePair pair;
        Utf8String text;
        ASSERT_EQ(again.Find("k", pair), 0);
        EXPECT_EQ(pair.GetString(text), 0);
        EXPECT_EQ(text.Length(), length);
    }
}

TEST(KeyValueData, WriteRefusals) {
    KeyValueData list;
    list.SetInt("a", 7);
    Bytes buffer(13, 0xEE); // one byte short
    EXPECT_EQ(list.Write(buffer.data(), buffer.data() + buffer.size()), geoerr::EndOfData);
    EXPECT_EQ(buffer, Bytes(13, 0x00)); // zeroed before the size check
    EXPECT_EQ(list.Write(buffer.data() + 1, buffer.data()), geoerr::CannotWriteBuffer);

    // A bigger buffer is zero past the list.
    Bytes roomy(20, 0xEE);
    EXPECT_EQ(list.Write(roomy.data(), roomy.data() + roomy.size()), 0);
    EXPECT_EQ(roomy[13], 0);
    EXPECT_EQ(roomy[19], 0);

    // Kinds that the one-byte kind field cannot hold make the list unwritable.
    for (const int32_t kind : {64, -1}) {
        SCOPED_TRACE(kind);
        KeyValuePair pair = PairOfKind(kind, [](KeyValueBase&) {});
        EXPECT_EQ(pair.GetSize(), -1);
        Bytes out(32);
        CWriterHelper writer(out.data(), out.size());
        EXPECT_EQ(pair.Write(writer), geoerr::InconsistentType);
        EXPECT_EQ(writer.Offset(), 0u);
    }
    KeyValuePair noKey;
    CWriterHelper writer(buffer.data(), buffer.size());
    EXPECT_EQ(noKey.Write(writer), geoerr::Unknown);
}

TEST(KeyValueData, DamagedLists) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t code;
        size_t pairs; // pairs in the list afterwards
    } cases[] = {
        {"three bytes", {0x00, 0x00, 0x00}, geoerr::EndOfData, 0},
        {"format version 1", {0x01, 0x00, 0x00, 0x00, 0x05, 0x00}, geoerr::VersionMismatch, 0},
        {"L cut off", {0x00, 0x00, 0x00, 0x00, 0x85}, geoerr::EndOfData, 0},
        {"byte at L not zero", {0x00, 0x00, 0x00, 0x00, 0x05, 0x01}, geoerr::BadKeyValueFormat, 0},
        {"one byte shorter than L + 1",
         {0x00, 0x00, 0x00, 0x00, 0x0D, 0x61, 0x00, 0x05, 0x05, 0x07, 0x00, 0x00, 0x00},
         geoerr::BadKeyValueFormat,
         0},
        {"L before the first pair",
         {0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00},
         geoerr::BadKeyValueFormat,
         0},
        {"pair runs past L",
         {0x00, 0x00, 0x00, 0x00, 0x0C, 0x61, 0x00, 0x05, 0x05, 0x07, 0x00, 0x00, 0x00, 0x00},
         geoerr::BadKeyValueFormat,
         1},
        {"raw payload longer than the buffer",
         {0x00, 0x00, 0x00, 0x00, 0x0A, 0x61, 0x00, 0x7F, 0x03, 0xAA, 0x00},
         geoerr::BadKeyValueFormat,
         1},
        {"huge S on an array",
         {0x00, 0x00, 0x00, 0x00, 0x13, 0x61, 0x00, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x06, 0x01, 0x00},
         geoerr::EndOfData,
         1},
        {"integer cut by the buffer end",
         {0x00, 0x00, 0x00, 0x00, 0x0A, 0x61, 0x00, 0x05, 0x05, 0x07, 0x00},
         geoerr::EndOfData,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyValueData list;
        EXPECT_EQ(ReadInto(list, c.bytes), c.code);
        EXPECT_EQ(list.Count(), c.pairs);
    }
    KeyValueData list;
    const uint8_t byte = 0;
    EXPECT_EQ(list.Read(&byte + 1, &byte), geoerr::CannotReadBuffer);
}

TEST(KeyValueData, TextsEndInsideTheirRecord) {
    // A text value whose zero byte lies past its pair's payload: S = 3 covers the kind and
    // "xy", but the text runs on into the next bytes. It is refused instead of swallowing them.
    const Bytes textRunsOn = {0x00, 0x00, 0x00, 0x00, 0x0D, 'a',  0x00,
                              0x03, 0x07, 'x',  'y',  'b',  0x00, 0x00};
    KeyValueData list;
    EXPECT_EQ(ReadInto(list, textRunsOn), geoerr::EndOfData);

    // The same for an element of a text array.
    const Bytes elementRunsOn = {0x00, 0x00, 0x00, 0x00, 0x0E, 'a',  0x00, 0x04,
                                 0x08, 'x',  0x00, 'y',  'z',  0x00, 0x00};
    list.Clear();
    EXPECT_EQ(ReadInto(list, elementRunsOn), geoerr::EndOfData);

    // A key whose zero byte lies past the list's terminator (here damaged to 0x01) is not read
    // from the bytes that follow the list, although they would make a whole pair.
    const Bytes keyRunsOn = {0x00, 0x00, 0x00, 0x00, 0x06, 'k', 0x01, 'x', 0x00, 0x02, 0x01, 0x01};
    list.Clear();
    EXPECT_EQ(ReadInto(list, keyRunsOn), geoerr::EndOfData);
}
