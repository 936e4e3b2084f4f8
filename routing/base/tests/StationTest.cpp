// Stations: the two-column station form read and written, the station list form, the
// description parts, and the stream form at the route-file versions that added fields.

#include "routing/base/Station.h"

#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using rtg::RtgException;
using rtg::RtgStream;

// A null text reads as an empty one, so a station text that was never set compares equal to u"".
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// One cell of a station table: empty, a number or a text.
using Cell = std::variant<std::monostate, int32_t, std::u16string>;
// A row names a field by its key and gives that field's value. An empty initializer in either
// place makes an empty cell.
struct Row {
    Cell key;
    Cell value;
};

// Puts one cell into the array as the VARIANT type that matches it. An empty cell is stored too,
// as VT_EMPTY.
void Store(VariantArray& array, const Cell& cell, int32_t row, int32_t column) {
    VARIANT v;
    VariantInit(&v);
    if (const auto* number = std::get_if<int32_t>(&cell)) {
        v.vt = VT_I4;
        v.lVal = *number;
    } else if (const auto* text = std::get_if<std::u16string>(&cell)) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text->c_str());
    }
    array.SetAt(v, row, column);
    // Frees the string allocated above, which still belongs to the local variant after SetAt.
    VariantClear(&v);
}

// A VARIANT that clears itself.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    // Two copies would each clear the same string or array, so copying is ruled out.
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// The station form of rows, from row 1, with a second dimension of columnCount columns from
// columnLower; key and value go into columns 1 and 2 where they exist.
void StationTable(VARIANT& out, const std::vector<Row>& rows, int32_t columnLower = 1,
                  int32_t columnCount = 2) {
    // Creates the array inside out, so the caller owns it and has to clear it. The arguments are
    // the row count, the first row, the column count and the first column.
    VariantArray array(out, static_cast<int32_t>(rows.size()), 1, columnCount, columnLower);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<int32_t>(i) + 1;
        Store(array, rows[i].key, row, 1);
        Store(array, rows[i].value, row, 2);
    }
}

// The test looks at error to choose what to do. A case with an error text needs no check, but a
// case with a null error must have one, because calling an empty std::function throws.
struct FormCase {
    const char* name;
    std::vector<Row> rows;
    int32_t columnLower;
    int32_t columnCount;
    const char16_t* error; // null: read without error
    std::function<void(const tStation&)> check;
};

TEST(Station, ReadsTheStationFormByKey) {
    // The checks show what the keys select: 1 the node id, 2 the description, 3 and 4 the
    // coordinates, 5 and 8 the low and high half of the segment id, 7 the buffer, 9 the via
    // radius, 11 the link type. Key 10 opens a multi-point, and the rows after it belong to that
    // point. Columns 0..1 are refused because key and value are looked up in columns 1 and 2; with
    // columns 0..2 both exist.
    const std::vector<FormCase> cases = {
        {"second dimension 0..1", {{3, 10}, {4, 20}}, 0, 2, u"Bad bounds.", nullptr},
        {"second dimension 1..2",
         {{3, 10}, {4, 20}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             EXPECT_EQ(s.XCoord, 10);
             EXPECT_EQ(s.YCoord, 20);
         }},
        {"second dimension 0..2",
         {{3, 10}, {4, 20}},
         0,
         3,
         nullptr,
         [](const tStation& s) { EXPECT_EQ(s.YCoord, 20); }},
        {"empty keys and keys 0 and 13 are skipped",
         {{{}, 5}, {0, 6}, {13, 7}, {1, 42}, {u"x", 9}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // The node id comes after three skipped rows and before one with a text as its key,
             // so a row that is not understood neither ends the reading nor counts as an error.
             EXPECT_EQ(s.NodeID, 42);
             EXPECT_EQ(s.XCoord, 0);
         }},
        {"X without Y", {{3, 10}}, 1, 2, u"Coordinate not complete.", nullptr},
        {"multi-point group without coordinates",
         {{10, {}}, {11, 2}},
         1,
         2,
         u"Coordinate not complete.",
         nullptr},
        {"no coordinates at all",
         {{2, u"Home"}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // A station without any coordinate is accepted and stays at 0, 0. Only half a pair is
             // refused, or a multi-point that lacks its own.
             EXPECT_EQ(s.XCoord, 0);
             EXPECT_EQ(s.YCoord, 0);
             EXPECT_TRUE(s.MultiPoints.empty());
         }},
        {"multi-points give their mean",
         {{10, {}}, {3, 10}, {4, 20}, {10, {}}, {3, 20}, {4, 41}, {11, 2}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // The station gives no coordinates of its own here, so it gets the mean of its
             // points: (10 + 20) / 2 = 15 and (20 + 41) / 2 = 30.5, cut to 30.
             EXPECT_EQ(s.XCoord, 15);
             EXPECT_EQ(s.YCoord, 30);
             ASSERT_EQ(s.MultiPoints.size(), 2u);
             // The last row, key 11, comes after the second key 10 and so sets the link type of
             // the second point.
             EXPECT_EQ(s.MultiPoints[1], (tMultiPoint{20, 41, 2}));
         }},
        {"segment id with a high half 0 is dropped",
         {{5, 5}, {8, 0}},
         1,
         2,
         nullptr,
         [](const tStation& s) { EXPECT_EQ(s.SegmentID, 0u); }},
        {"segment id with the top bit set is kept",
         {{5, 5}, {8, static_cast<int32_t>(0x80000001U)}},
         1,
         2,
         nullptr,
         [](const tStation& s) { EXPECT_EQ(s.SegmentID, 0x8000000100000005ULL); }},
        {"a negative via radius gives 0",
         {{9, -3}},
         1,
         2,
         nullptr,
         [](const tStation& s) { EXPECT_EQ(s.ViaRadius, 0); }},
        {"description with a buffer",
         {{2, u"A@@7"}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // "@@" separates the parts of the text: description, buffer, comment. A part that is
             // not there leaves its field alone, so the comment stays empty.
             EXPECT_EQ(Text(s.Description), u"A");
             EXPECT_EQ(s.Buffer, 7);
             EXPECT_EQ(Text(s.Comment), u"");
         }},
        {"description with an empty buffer part and a comment",
         {{7, 3}, {2, u"@@@@C"}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // The first part is empty, so the description keeps the whole text, separators
             // included. The empty second part does not reset the buffer, which keeps the 3 from
             // the row with key 7.
             EXPECT_EQ(Text(s.Description), u"@@@@C");
             EXPECT_EQ(s.Buffer, 3);
             EXPECT_EQ(Text(s.Comment), u"C");
         }},
        {"description beginning with the separator",
         {{2, u"@@5"}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // The buffer is still taken from the second part, even though the empty first part
             // leaves the full text as the description.
             EXPECT_EQ(Text(s.Description), u"@@5");
             EXPECT_EQ(s.Buffer, 5);
         }},
        {"description of three parts",
         {{2, u"Depot@@15@@Ramp 2"}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             EXPECT_EQ(Text(s.Description), u"Depot");
             EXPECT_EQ(s.Buffer, 15);
             EXPECT_EQ(Text(s.Comment), u"Ramp 2");
         }},
        {"rows after a multi-point leave the station's own fields",
         {{1, 7}, {10, {}}, {3, 1}, {4, 2}, {1, 8}, {9, 50}},
         1,
         2,
         nullptr,
         [](const tStation& s) {
             // Key 1 comes twice. The 7 stands before the multi-point and sets the node id; the 8
             // and the radius 50 stand after it and must not reach the station.
             EXPECT_EQ(s.NodeID, 7);
             EXPECT_EQ(s.ViaRadius, 0);
         }},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedVariant form;
        StationTable(form.v, c.rows, c.columnLower, c.columnCount);
        tStation station;
        // Gives the fields known values before the form is read, so the checks on fields that no
        // row names do not depend on what a new object holds.
        station.Clear();
        if (c.error != nullptr) {
            try {
                station = form.v;
                ADD_FAILURE() << "no error";
            } catch (const RtgException& e) {
                EXPECT_EQ(e.Code(), E_INVALIDARG);
                EXPECT_EQ(Text(e.Message()), c.error);
                // The location is the operator's own name, so a caller's path shows that the
                // failure came from reading a station form.
                EXPECT_EQ(Text(e.Location()), u"tStation::op=");
            }
        } else {
            station = form.v;
            c.check(station);
        }
    }
}

TEST(Station, RefusesWhatIsNotATwoDimensionalArrayOfVariants) {
    OwnedVariant number;
    number.v.vt = VT_I4;
    OwnedVariant vector;
    // A column count of -1 makes an array with one dimension. The temporary only builds it, and
    // the array stays in vector.v.
    VariantArray(vector.v, 2, 0, -1, 0);
    OwnedVariant table;
    StationTable(table.v, {{3, 1}, {4, 2}});
    // Not an OwnedVariant, since it only points at the array that table owns. That array is a
    // complete station form, so the refusal can only be due to the reference.
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    byReference.pparray = &table.v.parray;
    const VARIANT* forms[] = {&number.v, &vector.v, &byReference};
    for (const VARIANT* form : forms) {
        tStation station;
        try {
            station = *form;
            ADD_FAILURE() << "accepted";
        } catch (const RtgException& e) {
            EXPECT_EQ(Text(e.Message()), u"Bad bounds.");
        }
    }
}

// Gives a value other than the cleared one to each field that ExpectSameStation compares, so a
// field lost on the way through a form shows up.
tStation FullStation() {
    tStation s;
    s.Clear();
    s.Description = u"Depot";
    s.XCoord = 1000;
    s.YCoord = -2000;
    s.NodeID = 77;
    // The top bit marks a destination port, as the list test below shows. It also makes the high
    // half negative when it is stored as an int32_t.
    s.SegmentID = 0x8000000200000003ULL;
    s.Comment = u"Gate 4";
    s.Buffer = 15;
    s.ViaRadius = 250;
    s.LinkType = eltNode;
    s.AllowDeviantFerryCoordinates = true;
    // The mean of these points is 20, 30 and differs from the station's own 1000, -2000. Reading
    // the form back must keep the station's own coordinates and not put the mean in their place.
    s.MultiPoints = {{10, 20, eltSegment}, {30, 40, eltTollStation}};
    return s;
}

// Index and Owned are not compared. A field added to the station and its forms needs a line here,
// or the tests that read a station back will not notice its loss.
void ExpectSameStation(const tStation& a, const tStation& b) {
    EXPECT_EQ(Text(a.Description), Text(b.Description));
    EXPECT_EQ(a.XCoord, b.XCoord);
    EXPECT_EQ(a.YCoord, b.YCoord);
    EXPECT_EQ(a.NodeID, b.NodeID);
    EXPECT_EQ(a.SegmentID, b.SegmentID);
    EXPECT_EQ(Text(a.Comment), Text(b.Comment));
    EXPECT_EQ(a.Buffer, b.Buffer);
    EXPECT_EQ(a.ViaRadius, b.ViaRadius);
    EXPECT_EQ(a.LinkType, b.LinkType);
    EXPECT_EQ(a.AllowDeviantFerryCoordinates, b.AllowDeviantFerryCoordinates);
    EXPECT_EQ(a.MultiPoints, b.MultiPoints);
}

TEST(Station, MakeVariantWritesTheRowsThatReadBackAsTheSameStation) {
    const tStation original = FullStation();
    OwnedVariant form;
    original.MakeVariant(form.v);
    VariantArray array(form.v);
    // Eleven rows hold the station's own fields, and each of the two multi-points adds four: 11 +
    // 2 * 4 = 19.
    ASSERT_EQ(array.Rows(), 19);
    EXPECT_EQ(array.RowLowerBound(), 1);
    EXPECT_EQ(array.Columns(), 2);
    EXPECT_EQ(array.ColumnLowerBound(), 1);
    // The order matters to the reader. Keys 3, 4 and 11 occur for the station and again for each
    // point, and only their place before or after a 10 tells whose they are, so the station's own
    // rows have to come first.
    const int32_t keys[19] = {2, 3, 4, 1, 5, 8, 6, 7, 9, 11, 12, 10, 3, 4, 11, 10, 3, 4, 11};
    for (int32_t row = 1; row <= 19; ++row) {
        int32_t key = 0;
        EXPECT_EQ(array.GetLong(key, row, 1), S_OK);
        EXPECT_EQ(key, keys[row - 1]) << "row " << row;
    }
    int32_t high = 0;
    EXPECT_EQ(array.GetLong(high, 6, 2), S_OK);
    // Row 6 has key 8, the high half of the segment id. 0x80000002 does not fit a positive
    // int32_t, so it is stored as the negative number with the same bits.
    EXPECT_EQ(high, static_cast<int32_t>(0x80000002U));
    // Row 12 has key 10, which only opens a multi-point and carries no value.
    EXPECT_EQ(array.GetAt(12, 2).vt, VT_EMPTY);

    tStation back;
    back.Clear();
    back = form.v;
    ExpectSameStation(back, original);
}

// The copy starts with an empty slot while the original keeps its object, so an object put there
// belongs to one station only.
TEST(Station, CopiesDoNotShareTheOwnedSlot) {
    tStation s;
    ComPtr<ICreateErrorInfo> object;
    ASSERT_EQ(CreateErrorInfo(object.ReleaseAndGetAddressOf()), S_OK);
    s.Owned.Object() = ComPtr<IUnknown>(object.Get());
    const tStation copy(s);
    EXPECT_EQ(copy.Owned.Object().Get(), nullptr);
    EXPECT_NE(s.Owned.Object().Get(), nullptr);
}

// A station list form of the given station forms, from lowerBound.
void StationList(VARIANT& out, const std::vector<std::vector<Row>>& stations,
                 int32_t lowerBound = 0) {
    // The list has one dimension, which the -1 asks for, and each element is a whole station form.
    VariantArray list(out, static_cast<int32_t>(stations.size()), lowerBound, -1, 0);
    for (size_t i = 0; i < stations.size(); ++i) {
        OwnedVariant form;
        // The form is built anew for each station and is cleared at the end of the round, after it
        // has been put into the list.
        StationTable(form.v, stations[i]);
        list.SetAt(form.v, static_cast<int32_t>(i) + lowerBound);
    }
}

TEST(StationVector, AddListVarAppendsOneStationPerElement) {
    // A high half of 0x80000000 sets the top bit of the segment id and so makes the station a
    // port. Together with the low half 9 the id is 0x8000000000000009.
    const std::vector<Row> port = {{3, 1}, {4, 2}, {5, 9}, {8, static_cast<int32_t>(0x80000000U)}};
    const std::vector<Row> plain = {{3, 5}, {4, 6}};

    CStationVector stations;
    OwnedVariant list;
    // This list starts at index 1 and the next one at 0, so both ways of numbering are read. The
    // port comes second, where it is allowed.
    StationList(list.v, {plain, port}, 1);
    stations.AddListVar(list.v);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].XCoord, 5);
    EXPECT_EQ(stations[1].SegmentID, 0x8000000000000009ULL);

    OwnedVariant portFirst;
    StationList(portFirst.v, {port, plain});
    try {
        stations = portFirst.v;
        ADD_FAILURE() << "a port was accepted as the start";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), E_INVALIDARG);
        EXPECT_EQ(Text(e.Message()), u"First station can not be a destination port");
        // The path shows that the assignment works through AddListVar: the inner name was added
        // first and the operator's name put in front.
        EXPECT_EQ(Text(e.Location()), u"CStationVector::op=/CStationVector::AddListVar");
    }
    // The two stations from the first list are gone as well: a failed assignment leaves the vector
    // empty and does not bring the old content back.
    EXPECT_TRUE(stations.empty());

    OwnedVariant none;
    StationList(none.v, {});
    // An empty list adds nothing and is no error, and neither is a value that is no array at all,
    // such as the number below.
    stations.AddListVar(none.v);
    OwnedVariant number;
    number.v.vt = VT_I4;
    stations.AddListVar(number.v);
    EXPECT_TRUE(stations.empty());

    // An array with the wrong number of dimensions is refused, unlike the plain number above. This
    // one is a single station form passed where a list of forms is expected.
    OwnedVariant table;
    StationTable(table.v, plain);
    try {
        stations.AddListVar(table.v);
        ADD_FAILURE() << "a two-dimensional list was accepted";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), E_INVALIDARG);
        EXPECT_EQ(Text(e.Message()), u"Wrong variant layout");
    }
}

// A host may number its rows from any index, up to the largest one.
TEST(StationVector, ReadsArraysNumberedUpToTheLargestIndex) {
    // First and last index are both 2147483647 here. A loop that counts an int32_t past the last
    // row would overflow, so reading has to end without that step.
    constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
    OwnedVariant form;
    {
        VariantArray array(form.v, 1, kLast, 2, 1);
        // The braces turn the enumerator into an int32_t, so the cell holds a number.
        Store(array, int32_t{esNodeId}, kLast, 1);
        Store(array, 42, kLast, 2);
    }
    tStation station;
    station.Clear();
    station = form.v;
    EXPECT_EQ(station.NodeID, 42);

    OwnedVariant list;
    StationList(list.v, {{{3, 5}, {4, 6}}}, kLast);
    CStationVector stations;
    stations.AddListVar(list.v);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0].XCoord, 5);
}

TEST(StationVector, MakeVariantGivesTheListFormFromOne) {
    CStationVector stations;
    OwnedVariant empty;
    stations.MakeVariant(empty.v);
    // An empty vector still gives an array, with no elements, and not VT_EMPTY. The type has to be
    // right before VariantArray reads it.
    ASSERT_EQ(empty.v.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(VariantArray(empty.v).Rows(), 0);

    tStation start;
    start.Clear();
    start.Description = u"A";
    stations.push_back(start);
    stations.push_back(FullStation()); // a port is fine after the start
    OwnedVariant list;
    stations.MakeVariant(list.v);
    // The list is written from index 1, although AddListVar accepts other starts too.
    EXPECT_EQ(VariantArray(list.v).RowLowerBound(), 1);
    CStationVector back;
    back = list.v;
    ASSERT_EQ(back.size(), 2u);
    ExpectSameStation(back[0], stations[0]);
    ExpectSameStation(back[1], stations[1]);
}

TEST(StationVector, NumbersStationsAndFindsBuffers) {
    CStationVector stations;
    stations.resize(3);
    EXPECT_FALSE(stations.HasBuffer());
    stations[2].Buffer = 1;
    // Numbers start at 0, so the third station gets 2. One station with a buffer is enough for
    // HasBuffer.
    stations.NumberStations();
    EXPECT_EQ(stations[2].Index, 2);
    EXPECT_TRUE(stations.HasBuffer());
}

// The stream form: a station written at the current version, read as each version that
// added a field. Fields that a version lacks were not stored by it, so the bytes of an old
// file are written field by field here.
std::vector<uint8_t> StationBytesAt(const tStation& s, int32_t version) {
    // The stream always has the current version and each field is added with version 0, so
    // RtgStream leaves nothing out. Only the conditions below decide which fields the asked
    // version has.
    RtgStream out(RtgStream::kCurrentVersion);
    // The number of stations, which comes before the first station's fields.
    out.AddLong(1, 0);
    out.AddString(s.Description, 0);
    out.AddLong(s.XCoord, 0);
    out.AddLong(s.YCoord, 0);
    out.AddLong(s.NodeID, 0);
    // The 8 bytes are there at each version, 507 included. The reader has to pass over them at 507
    // too, although it then leaves the segment id at 0.
    out.AddLongLong(static_cast<int64_t>(s.SegmentID), 0);
    out.AddString(s.Comment, 0);
    out.AddLong(s.Buffer, 0);
    if (version >= 509) {
        out.AddLong(s.ViaRadius, 0);
    }
    if (version >= 514) {
        out.AddShort(s.LinkType, 0);
    }
    if (version >= 520) {
        out.AddLong(s.AllowDeviantFerryCoordinates ? 1 : 0, 0);
    }
    // The points stand last although they came before the link type and the ferry flag. The order
    // in the file is not the order of the versions, so these blocks cannot be sorted by number.
    if (version >= 510) {
        out.AddShort(static_cast<int16_t>(s.MultiPoints.size()), 0);
        for (const tMultiPoint& p : s.MultiPoints) {
            out.AddLong(p.X, 0);
            out.AddLong(p.Y, 0);
            // A point takes 8 bytes up to version 513 and 10 from 514 on. Reading with the wrong
            // size would shift the points after the first.
            if (version >= 514) {
                out.AddShort(p.LinkType, 0);
            }
        }
    }
    return out.Bytes();
}

TEST(StationVector, StreamFormDropsTheFieldsAVersionLacks) {
    const tStation full = FullStation();
    struct Case {
        int32_t version;
        // The flags tell which fields must come back from a file of that version; the others must
        // have the value of an empty station.
        bool segment, viaRadius, multiPoints, linkType, ferry;
    };
    // One case for each version at which a field appears, and 507 as the one before the first of
    // them.
    const Case cases[] = {
        {507, false, false, false, false, false}, {508, true, false, false, false, false},
        {509, true, true, false, false, false},   {510, true, true, true, false, false},
        {514, true, true, true, true, false},     {520, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RtgStream in(StationBytesAt(full, c.version), c.version);
        CStationVector stations;
        stations.Read(in);
        // Nothing may be left over: a field read at the wrong version would either leave bytes
        // here or take those of the next field.
        EXPECT_EQ(in.Remaining(), 0u);
        ASSERT_EQ(stations.size(), 1u);
        const tStation& s = stations[0];
        EXPECT_EQ(Text(s.Description), u"Depot");
        EXPECT_EQ(s.Buffer, 15);
        EXPECT_EQ(s.SegmentID, c.segment ? full.SegmentID : 0u);
        EXPECT_EQ(s.ViaRadius, c.viaRadius ? 250 : 0);
        EXPECT_EQ(s.LinkType, c.linkType ? eltNode : eltStandard);
        EXPECT_EQ(s.AllowDeviantFerryCoordinates, c.ferry);
        ASSERT_EQ(s.MultiPoints.size(), c.multiPoints ? 2u : 0u);
        if (c.multiPoints) {
            // The second point is checked because it is right only if the first was read with the
            // correct size.
            EXPECT_EQ(s.MultiPoints[1].X, 30);
            EXPECT_EQ(s.MultiPoints[1].LinkType, c.linkType ? eltTollStation : eltStandard);
        }
    }

    // The writer at the current version gives the bytes of the newest layout.
    CStationVector one;
    one.push_back(full);
    RtgStream out(RtgStream::kCurrentVersion);
    one.Write(out);
    // A field added with a new current version needs its branch in StationBytesAt as well, or this
    // comparison fails.
    EXPECT_EQ(out.Bytes(), StationBytesAt(full, RtgStream::kCurrentVersion));
}

TEST(StationVector, StreamCountsBeyondTheBytesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const tStation full = FullStation();
    std::vector<uint8_t> manyPoints = StationBytesAt(full, 520);
    // The multi-point count sits before the two stored points (10 bytes each).
    manyPoints[manyPoints.size() - 22] = 0xFF;
    // The two points take 20 bytes, so their 2-byte count starts 22 bytes before the end, low byte
    // first. FF 7F makes it 32767 points, which would need 327670 bytes.
    manyPoints[manyPoints.size() - 21] = 0x7F;
    const Case cases[] = {
        {"station count", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"negative station count", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"multi-point count", manyPoints},
    };
    // The first count is 2147483647 and the second -1, and neither has any station data behind it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtgStream in(c.bytes, 520);
        CStationVector stations;
        try {
            stations.Read(in);
            ADD_FAILURE() << "read";
        } catch (const RtgException& e) {
            // The code is that of a wrong value and not the E_FAIL that a read past the end gives,
            // so the count itself has to be checked before the points or stations are read.
            EXPECT_EQ(e.Code(), rtg::rtgcode::WrongValue);
        }
    }
    const std::vector<uint8_t> whole = StationBytesAt(full, 520);
    // The count takes 4 bytes and "Depot" 4 + 10, so byte 20 falls in the middle of the x
    // coordinate. The counts are right here, and the failure comes from the missing fields.
    RtgStream truncated(std::vector<uint8_t>(whole.begin(), whole.begin() + 20), 520);
    CStationVector stations;
    EXPECT_THROW(stations.Read(truncated), RtgException);
}

// The stored multi-point count has 16 bits: a station with more points than it holds is
// refused when written, instead of writing a count that reads back as other stations or fails.
TEST(StationVector, StreamRefusesMoreMultiPointsThanTheCountHolds) {
    // 32767 is the largest int16_t. One more would be stored as -32768.
    for (const size_t count : {size_t{32767}, size_t{32768}}) {
        SCOPED_TRACE(count);
        tStation station;
        station.Clear();
        station.MultiPoints.assign(count, {10, 20, eltNode});
        CStationVector stations;
        stations.push_back(station);
        RtgStream out(RtgStream::kCurrentVersion);
        if (count > 32767) {
            // The stream is dropped after the refusal and nothing is read from it, so the test
            // says nothing about what was written before the exception.
            EXPECT_THROW(stations.Write(out), RtgException);
            continue;
        }
        stations.Write(out);
        RtgStream in(out.Bytes(), RtgStream::kCurrentVersion);
        CStationVector back;
        back.Read(in);
        ASSERT_EQ(back.size(), 1u);
        // The largest count has to come back in full, which shows that the limit on reading is not
        // set lower than the one on writing.
        EXPECT_EQ(back[0].MultiPoints.size(), count);
    }
}

} // namespace
