// The route-file stream: the bytes of each typed writer, version gating, texts at the length
// limits and VARIANT values of each stored type.

#include "routing/base/RtgStream.h"
#include "routing/base/RtgException.h"

#include "testing/writers/RouteListEntryBytes.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using rtg::RtgStream;

// The version to pass for a field that is not gated.
constexpr int32_t kAlways = RtgStream::kAlways;

// Null and empty texts both come out as an empty string, so the comparisons below do not tell them
// apart.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// The values follow each other without padding or type marks: 1 + 2 + 4 + 8 + 8 bytes make the 23
// expected ones. A reader therefore has to ask for the same types in the same order.
TEST(RtgStream, TypedWritersStoreLittleEndianValues) {
    RtgStream stream;
    stream.AddChar(0xAB, kAlways);
    stream.AddShort(-2, kAlways);
    stream.AddLong(0x01020304, kAlways);
    // Each byte of this number differs in the positive form, so a swapped order would show.
    // Negated in two's complement and stored lowest byte first, it becomes F8 F8 F9 FA FB FC FD
    // FE.
    stream.AddLongLong(-0x0102030405060708LL, kAlways);
    stream.AddDouble(1.5, kAlways);
    const Bytes expected = {0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xF8, 0xF8, 0xF9, 0xFA, 0xFB,
                            0xFC, 0xFD, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
    EXPECT_EQ(stream.Bytes(), expected);

    // The reader gets the literal bytes and not the writer's output, so a mistake made the same
    // way on both sides cannot cancel out.
    RtgStream reader(expected, RtgStream::kCurrentVersion);
    uint8_t c = 0;
    int16_t s = 0;
    int32_t l = 0;
    int64_t ll = 0;
    double d = 0;
    reader.ReadChar(c, kAlways);
    reader.ReadShort(s, kAlways);
    reader.ReadLong(l, kAlways);
    reader.ReadLongLong(ll, kAlways);
    reader.ReadDouble(d, kAlways);
    EXPECT_EQ(c, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(ll, -0x0102030405060708LL);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(reader.Remaining(), 0u);
}

// A field's version is the lowest stream version that has it. In a stream of version 520 a field
// of 521 is passed over without an error, on writing as on reading.
TEST(RtgStream, FieldsAboveTheStreamsVersionAreNeitherWrittenNorRead) {
    RtgStream writer(520);
    writer.AddChar(1, 521);
    writer.AddShort(2, 521);
    writer.AddLong(3, 521);
    writer.AddDouble(4, 521);
    writer.AddString(ExtBSTR(u"x"), 521);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    writer.Add(value, 521);
    EXPECT_TRUE(writer.Bytes().empty());
    // The limit itself is included: a field of version 520 is written to a stream of version 520,
    // and its 4 bytes are the only ones there.
    writer.AddLong(3, 520);
    EXPECT_EQ(writer.Bytes().size(), 4u);

    // Bytes of 0x11 make a wrong read visible, because an int32_t taken from them would be
    // 0x11111111 and not the 7 set before.
    RtgStream reader(Bytes(16, 0x11), 520);
    uint8_t c = 7;
    int16_t s = 7;
    int32_t l = 7;
    double d = 7;
    ExtBSTR text(u"kept");
    value.lVal = 7;
    reader.ReadChar(c, 521);
    reader.ReadShort(s, 521);
    reader.ReadLong(l, 521);
    reader.ReadDouble(d, 521);
    reader.ReadString(text, 521);
    reader.ReadVariant(value, 521);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(Text(text), u"kept");
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 7);
    // A skipped field must not move the read position either, or the fields behind it would be
    // read out of step.
    EXPECT_EQ(reader.Remaining(), 16u);
}

// A text is stored as a 4-byte count of units followed by 2 bytes per unit, so the longest one
// takes 4 + 510 = 514 bytes.
TEST(RtgStream, TextsUpTo255UnitsAreStoredAndLongerOnesCutTo255) {
    struct Case {
        size_t length;
        size_t storedBytes;
        size_t readBack;
    };
    const Case cases[] = {
        {0, 4, 0}, {1, 6, 1}, {255, 4 + 510, 255}, {256, 4 + 510, 255}, {300, 4 + 510, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::u16string text;
        for (size_t i = 0; i < c.length; ++i) {
            // The first unit is raised by 0x2000, so 'a' becomes 0x2061. A writer that dropped the
            // high byte of a unit would be caught by it.
            text.push_back(static_cast<char16_t>(u'a' + i % 26 + (i == 0 ? 0x2000 : 0)));
        }
        RtgStream writer;
        writer.AddString(c.length == 0 ? ExtBSTR() : ExtBSTR(text.c_str()), kAlways);
        Bytes expected;
        // The expected bytes are made from the text already cut to readBack, because the fixture
        // stores a longer text as a bare count.
        fixtures::AppendRouteText(expected, text.substr(0, c.readBack));
        EXPECT_EQ(writer.Bytes(), expected);
        EXPECT_EQ(writer.Bytes().size(), c.storedBytes);
        // The count has to be that of the cut text. For 300 units the first two bytes are FF 00,
        // where the full length would give 2C 01.
        EXPECT_EQ(writer.Bytes()[0], static_cast<uint8_t>(c.readBack & 0xFF));
        EXPECT_EQ(writer.Bytes()[1], static_cast<uint8_t>(c.readBack >> 8));

        RtgStream reader(expected, RtgStream::kCurrentVersion);
        // The target starts with a text of its own, so an empty result can only come from the read
        // having replaced it.
        ExtBSTR read(u"before");
        reader.ReadString(read, kAlways);
        EXPECT_EQ(Text(read), text.substr(0, c.readBack));
        EXPECT_EQ(reader.Remaining(), 0u);
    }
    // A negative count reads back empty and nothing after it.
    RtgStream reader(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00}, RtgStream::kCurrentVersion);
    ExtBSTR read(u"before");
    reader.ReadString(read, kAlways);
    EXPECT_EQ(Text(read), u"");
    // The count of -1 uses up its own 4 bytes, and the 2 bytes behind it stay unread.
    EXPECT_EQ(reader.Remaining(), 2u);

    // A file written elsewhere stores a text of 300 units as its count alone: it reads back
    // empty and the next text follows in step.
    Bytes foreign;
    // This adds the 4 count bytes of 300 and no units. A reader that trusted the count would look
    // for 600 bytes and run into the text that follows.
    fixtures::AppendRouteText(foreign, std::u16string(300, u'x'));
    fixtures::AppendRouteText(foreign, u"next");
    RtgStream elsewhere(foreign, RtgStream::kCurrentVersion);
    elsewhere.ReadString(read, kAlways);
    EXPECT_EQ(Text(read), u"");
    elsewhere.ReadString(read, kAlways);
    EXPECT_EQ(Text(read), u"next");
}

// Clears its VARIANT at the end of the scope, which frees a BSTR held in it. Copying is ruled out
// because two copies would free the same string twice.
class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    VARIANT v;
};

TEST(RtgStream, VariantsOfEachStoredType) {
    OwnedVariant i4, integer, real, text, yes, no;
    i4.v.vt = VT_I4;
    i4.v.lVal = -7;
    integer.v.vt = VT_INT;
    integer.v.intVal = 0x12345678;
    real.v.vt = VT_R8;
    real.v.dblVal = 2.0;
    text.v.vt = VT_BSTR;
    text.v.bstrVal = SysAllocString(u"ab");
    yes.v.vt = VT_BOOL;
    yes.v.boolVal = VARIANT_TRUE;
    no.v.vt = VT_BOOL;
    no.v.boolVal = VARIANT_FALSE;
    struct Case {
        const char* name;
        // The cases point at the variants above instead of holding copies, so each string keeps a
        // single owner.
        const VARIANT* value;
        Bytes stored;
    };
    // Each value is stored as its type number in 4 bytes and then its data. A boolean takes one
    // byte, and a text takes its count and units: "ab" is 2, 0, 0, 0, 'a', 0, 'b', 0. The 2.0 ends
    // in 0x40 because the highest byte of a double comes last.
    const Case cases[] = {
        {"VT_I4", &i4.v, {3, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF}},
        {"VT_INT", &integer.v, {22, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}},
        {"VT_R8", &real.v, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"VT_BSTR", &text.v, {8, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0}},
        {"VT_BOOL true", &yes.v, {11, 0, 0, 0, 1}},
        {"VT_BOOL false", &no.v, {11, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtgStream writer;
        writer.Add(*c.value, kAlways);
        EXPECT_EQ(writer.Bytes(), c.stored);

        RtgStream reader(c.stored, RtgStream::kCurrentVersion);
        OwnedVariant read;
        reader.ReadVariant(read.v, kAlways);
        EXPECT_EQ(reader.Remaining(), 0u);
        // The type must match before the switch goes on, since it decides which member of the
        // union is compared.
        ASSERT_EQ(read.v.vt, c.value->vt);
        switch (read.v.vt) {
        case VT_R8:
            EXPECT_EQ(read.v.dblVal, c.value->dblVal);
            break;
        case VT_BSTR:
            EXPECT_EQ(Text(ExtBSTR(read.v)), Text(ExtBSTR(*c.value)));
            break;
        case VT_BOOL:
            EXPECT_EQ(read.v.boolVal, c.value->boolVal);
            break;
        default:
            // VT_I4 and VT_INT both end here. Their members share the same 32 bits of the union,
            // so lVal serves for either.
            EXPECT_EQ(read.v.lVal, c.value->lVal);
        }
    }
}

// The bytes are written out by hand because Add refuses VT_I2. FB FF FF FF is -5 in 4 bytes; if
// only 2 were taken, the boolean behind it would be read out of step.
TEST(RtgStream, StoredShortsAreReadAsFourBytesAndKeepTheirType) {
    RtgStream reader(Bytes{2, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 11, 0, 0, 0, 7},
                     RtgStream::kCurrentVersion);
    OwnedVariant value;
    reader.ReadVariant(value.v, kAlways);
    EXPECT_EQ(value.v.vt, VT_I2);
    EXPECT_EQ(value.v.iVal, -5);
    // Any boolean byte but 0 is true.
    reader.ReadVariant(value.v, kAlways);
    EXPECT_EQ(value.v.vt, VT_BOOL);
    EXPECT_EQ(value.v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(reader.Remaining(), 0u);
}

// Runs the call and expects the one refusal shared by both directions: ReadVariant, too, reports
// the location "RtgStream::Add".
void ExpectWrongValueType(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), -2005);
        EXPECT_EQ(std::u16string(e.Location().Get()), u"RtgStream::Add");
        EXPECT_EQ(std::u16string(e.Message().Get()), u"wrong value type found in variant");
    }
}

TEST(RtgStream, OtherVariantTypesAreRefused) {
    // The whole type has to match: VT_I4 with the by-reference flag is refused although plain
    // VT_I4 is stored. VT_I2 can be read but not written.
    for (VARTYPE type :
         std::vector<VARTYPE>{VT_EMPTY, VT_I2, VT_UI2, VT_R4, VT_DATE, VARTYPE(VT_I4 | VT_BYREF)}) {
        SCOPED_TRACE(type);
        OwnedVariant value;
        value.v.vt = type;
        RtgStream writer;
        ExpectWrongValueType([&] { writer.Add(value.v, kAlways); });
        // The type is checked before anything is written, so a refused value leaves no type number
        // behind in the stream.
        EXPECT_TRUE(writer.Bytes().empty());
    }
    for (uint8_t type : {0, 7, 17, 0xFF}) {
        SCOPED_TRACE(type);
        RtgStream reader(Bytes{type, 0, 0, 0, 1, 0, 0, 0}, RtgStream::kCurrentVersion);
        OwnedVariant value;
        // The target holds a value beforehand to show that a refused read leaves both its type and
        // its content alone.
        value.v.vt = VT_I4;
        value.v.lVal = 9;
        ExpectWrongValueType([&] { reader.ReadVariant(value.v, kAlways); });
        EXPECT_EQ(value.v.vt, VT_I4);
        EXPECT_EQ(value.v.lVal, 9);
    }
}

// Three bytes are one too few for an int32_t. The read fails as a whole and leaves the target at
// 7, with no partly filled value.
TEST(RtgStream, ReadingBeyondTheDataFails) {
    RtgStream reader(Bytes{1, 2, 3}, RtgStream::kCurrentVersion);
    int32_t value = 7;
    try {
        reader.ReadLong(value, kAlways);
        ADD_FAILURE() << "no exception";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), E_FAIL);
        EXPECT_EQ(std::u16string(e.Location().Get()), u"RtgStream::Read");
    }
    EXPECT_EQ(value, 7);
    // A text whose units are missing.
    RtgStream text(Bytes{3, 0, 0, 0, 'a', 0}, RtgStream::kCurrentVersion);
    // The count promises 3 units, which is 6 bytes, but only 2 follow.
    ExtBSTR read;
    EXPECT_THROW(text.ReadString(read, kAlways), rtg::RtgException);
}

} // namespace
