// Recordsets without a connection: an object data set like the map editor's, filtered with
// the filter grammar, sorted, searched, cloned and changed in memory; dates in filters over a
// client recordset read from a database.

#include "platform/ado/tests/AdoTestSupport.h"
#include "testing/FilterCases.h"

namespace adotest {
namespace {

using fixtures::DataSetObject;

// Fills an in-memory recordset with five sample objects and filters, sorts, searches and edits it
// without a database. Clones share the rows of m_data but have a filter, a sort order and a
// position of their own, so many checks are made on a clone and leave the original's view alone.
// Ids walks from the current row to the end, and setting a sort or a filter goes back to the first
// row, so the two are used in turn. The date test reads its rows from a database into a client
// recordset and then filters them the same way.
class FabricatedRecordset : public AdoTest {
protected:
    void SetUp() override {
        m_data = fixtures::MakeObjectDataSet();
        for (const auto& object : fixtures::FilterSampleObjects()) {
            fixtures::AddObject(m_data.Get(), object);
        }
    }
    // The IDs of the rows from the current one to the end.
    static std::vector<LONG> Ids(_Recordset* rs) {
        // The walk leaves the recordset at its end. A second call without a move, sort or filter
        // in between gives an empty list.
        std::vector<LONG> ids;
        while (!rs->GetEOF()) {
            ids.push_back(LongOf(rs->GetCollect(u"ID").Get()));
            rs->MoveNext();
        }
        return ids;
    }
    ComPtr<_Recordset> Filtered(std::u16string_view criterion) {
        auto clone = m_data->Clone();
        // Sorting by ID fixes the order of the result, so it can be compared with the expected
        // list element by element.
        clone->PutSort(u"ID");
        clone->PutFilter(criterion);
        return clone;
    }

    ComPtr<_Recordset> m_data;
};

TEST_F(FabricatedRecordset, FilterCriteriaSelectTheirRows) {
    for (const auto& c : fixtures::FilterCases()) {
        SCOPED_TRACE(com::ToUtf8(c.criterion));
        auto rs = Filtered(c.criterion);
        // The count covers the rows that the filter leaves, not all rows of the data set.
        EXPECT_EQ(rs->GetRecordCount(), static_cast<LONG>(c.ids.size()));
        EXPECT_EQ(Ids(rs.Get()), c.ids);
    }
}

TEST_F(FabricatedRecordset, MalformedCriterionRaisesAndKeepsTheFilter) {
    // A working filter comes first, so that there is something to keep. It leaves 2 of the 5 rows,
    // which tells a kept filter from a cleared one.
    m_data->PutFilter(u"Layer = 2");
    // The parentheses balance and the comparison inside is valid, so the depth of 200 is the one
    // thing to refuse.
    const std::u16string deep = std::u16string(200, u'(') + u"ID = 1" + std::u16string(200, u')');
    std::vector<fixtures::BadFilterCase> cases = fixtures::BadFilterCases();
    cases.push_back({deep, adErrInvalidArgument}); // nesting deeper than the parser goes
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.criterion));
        const Failure failure = FailureOf([&] { m_data->PutFilter(c.criterion); });
        EXPECT_EQ(failure.hr, c.hr);
        EXPECT_FALSE(failure.description.empty());
    }
    EXPECT_EQ(m_data->GetRecordCount(), 2);
    ado::OwnedVariant filter;
    ASSERT_EQ(m_data->get_Filter(filter.Out()), S_OK);
    EXPECT_EQ(TextOf(filter.Get()), u"Layer = 2");
    // An empty criterion is not malformed: it removes the filter, and the five rows are back.
    m_data->PutFilter(u"");
    EXPECT_EQ(m_data->GetRecordCount(), 5);
}

TEST_F(FabricatedRecordset, CloneSharesTheRowsAndSortsOnItsOwn) {
    auto clone = m_data->Clone(adLockUnspecified);
    // Rows 2 and 5 share the lowest layer, 1 and 3 the middle one, and 4 has the highest. ID
    // settles the ties in both sorts, so the descending one turns the groups round but keeps ID
    // rising within them: 4, 1, 3, 2, 5.
    clone->PutSort(u"Layer ASC, ID ASC");
    EXPECT_EQ(Ids(clone.Get()), (std::vector<LONG>{2, 5, 1, 3, 4}));
    // Field names match without regard to case and may stand in brackets, and a key without a
    // direction sorts upwards.
    clone->PutSort(u"layer desc, [ID]");
    EXPECT_EQ(Ids(clone.Get()), (std::vector<LONG>{4, 1, 3, 2, 5}));
    // An unknown direction is an error in the sort text, while an unknown field is a missing item,
    // so the two codes differ.
    EXPECT_EQ(FailureOf([&] { clone->PutSort(u"Layer UP"); }).hr, adErrInvalidArgument);
    EXPECT_EQ(FailureOf([&] { clone->PutSort(u"Height"); }).hr, adErrItemNotFound);

    // A row added through the original is seen by the clone.
    fixtures::AddObject(m_data.Get(), {6, 1, 10, u"Added", std::nullopt, std::nullopt});
    auto other = m_data->Clone();
    EXPECT_EQ(other->GetRecordCount(), 6);
    other->Find(u"ID = 6", 0, adSearchForward, adBookmarkFirst);
    EXPECT_EQ(TextOf(other->GetCollect(u"ObjectGroup").Get()), u"Added");
    // A clone without a sort lists the rows in the order 1 to 6, so sorting the first clone did
    // not rearrange the shared rows.
    EXPECT_EQ(Ids(m_data->Clone().Get()), (std::vector<LONG>{1, 2, 3, 4, 5, 6}));
    // The original keeps its own order and filter.
    m_data->MoveFirst();
    EXPECT_EQ(LongOf(m_data->GetCollect(u"ID").Get()), 1);

    // A read-only clone refuses changes; the original still takes them.
    auto readOnly = m_data->Clone(adLockReadOnly);
    EXPECT_EQ(FailureOf([&] { readOnly->PutCollect(u"Layer", Var(LONG{9})); }).hr,
              adErrFeatureNotAvailable);
}

TEST_F(FabricatedRecordset, FindDeleteAndUpdateBatchChangeTheRows) {
    // The search starts at the first row wherever the cursor stands. Without a match a forward
    // search ends at EOF, so that is ruled out before a field is read.
    m_data->Find(u"ID = 5", 0, adSearchForward, adBookmarkFirst);
    ASSERT_FALSE(m_data->GetEOF());
    EXPECT_EQ(TextOf(m_data->GetCollect(u"ObjectGroup").Get()), u"Parks");
    m_data->Delete(adAffectCurrent);
    EXPECT_EQ(m_data->GetRecordCount(), 4);
    m_data->Find(u"ID = 5", 0, adSearchForward, adBookmarkFirst);
    EXPECT_TRUE(m_data->GetEOF());
    // Searching backwards from the last row, skipping one.
    m_data->Find(u"Layer = 2", 1, adSearchBackward, adBookmarkLast);
    // Rows 1 to 4 are left. The search starts at row 4, skips it and looks at row 3 first, which
    // is on layer 2.
    EXPECT_EQ(LongOf(m_data->GetCollect(u"ID").Get()), 3);
    // A backward search without a match ends at BOF, as a forward one ends at EOF.
    m_data->Find(u"Layer = 9", 0, adSearchBackward, adBookmarkLast);
    EXPECT_TRUE(m_data->GetBOF());
    // Find takes a single comparison, so a criterion joined with AND is an invalid argument.
    EXPECT_EQ(FailureOf([&] { m_data->Find(u"ID = 1 AND Layer = 2"); }).hr, adErrInvalidArgument);

    // The search before the last ended at BOF, so a current row has to be found before a field can
    // be set.
    m_data->Find(u"ID = 3", 0, adSearchForward, adBookmarkFirst);
    // The value 7.5 has an exact binary form, so the filter can compare the double for equality.
    Var scale = Var::Kind(VT_R8);
    (*scale).dblVal = 7.5;
    m_data->PutCollect(u"MaxScale", scale);
    m_data->UpdateBatch(adAffectAll);
    auto clone = m_data->Clone();
    clone->PutFilter(u"MaxScale = 7.5");
    EXPECT_EQ(Ids(clone.Get()), std::vector<LONG>{3});

    // Values are held to their field's type and size.
    EXPECT_EQ(FailureOf([&] { m_data->PutCollect(u"ID", Var(u"three")); }).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(
        FailureOf([&] { m_data->PutCollect(u"ObjectGroup", Var(std::u16string(51, u'g'))); }).hr,
        DISP_E_OVERFLOW);
    // Text that reads as a number is converted on the way in, so the field keeps its own type and
    // gives back VT_I4, not a string.
    m_data->PutCollect(u"Layer", Var(u"4"));
    EXPECT_EQ(m_data->GetCollect(u"Layer").Get().vt, VT_I4);
    m_data->UpdateBatch();

    // GetRows reads the rows the filter leaves, in the sort order.
    clone->PutFilter(u"Layer <> 4");
    clone->PutSort(u"ID DESC");
    // Row 3 has just been moved to layer 4 and row 5 is deleted, so the filter leaves rows 4, 2
    // and 1, in this order.
    auto rows = clone->GetRows();
    LONG last = 0;
    // The array has the fields in its first dimension and the rows in its second, and
    // SafeArrayGetUBound counts dimensions from 1. It gives the last index, which is 2 for three
    // rows counted from 0.
    SafeArrayGetUBound(rows.Get().parray, 2, &last);
    EXPECT_EQ(last + 1, 3);
    // The first index picks the field and the second the row.
    LONG at[2] = {0, 0}; // ID of the first row
    VARIANT id;
    ASSERT_EQ(SafeArrayGetElement(rows.Get().parray, at, &id), S_OK);
    EXPECT_EQ(id.lVal, 4);
}

TEST_F(FabricatedRecordset, FieldsAreAppendedOnlyBeforeOpenWithTheOfferedTypes) {
    auto rs = Create<_Recordset>(CLSID_Recordset);
    rs->PutCursorLocation(adUseClient);
    auto fields = rs->GetFields();
    EXPECT_EQ(FailureOf([&] { fields->Append(u"When", adDate, 8); }).hr, adErrFeatureNotAvailable);
    EXPECT_EQ(FailureOf([&] { fields->Append(u"Name", adVarWChar, 0); }).hr, adErrInvalidArgument);
    fields->Append(u"ID", adInteger, 4, adFldMayBeNull);
    EXPECT_EQ(FailureOf([&] { fields->Append(u"id", adInteger, 4); }).hr, adErrIllegalOperation);
    // The three refused calls above left no field behind.
    EXPECT_EQ(fields->GetCount(), 1);
    // Opening ends the building of the field list. The recordset starts without rows, so it is at
    // EOF at once.
    rs->OpenFabricated();
    EXPECT_TRUE(rs->GetEOF());
    EXPECT_EQ(FailureOf([&] { fields->Append(u"More", adInteger, 4); }).hr, adErrObjectOpen);
    // Without fields, a source or a connection there is nothing to open.
    auto bare = Create<_Recordset>(CLSID_Recordset);
    EXPECT_EQ(FailureOf([&] { bare->OpenFabricated(); }).hr, adErrIllegalOperation);
}

TEST_F(FabricatedRecordset, DatesInCriteriaMatchDateColumns) {
    const std::string path =
        Database("dates.db", {"CREATE TABLE d (id INTEGER, day TIMESTAMP)",
                              "INSERT INTO d VALUES (1, '2024-05-01 00:00:00'), "
                              "(2, '2024-05-02 12:30:00'), (3, NULL)"});
    auto connection = Open(Jet(path));
    auto rs = Create<_Recordset>(CLSID_Recordset);
    // With a client cursor the rows are held in memory, where the criteria below are applied to
    // them.
    rs->PutCursorLocation(adUseClient);
    rs->Open(u"SELECT id, day FROM d ORDER BY id", connection.Get(), adOpenStatic, adLockReadOnly);
    struct Case {
        const char16_t* criterion;
        std::vector<LONG> ids;
    };
    // Row 3 has no day and matches none of these, not even the case with <>. In dates with slashes
    // the month comes first: #5/1/2024# is 1 May, so the case with > finds row 2 alone; read as 5
    // January it would find row 1 too. A date without a time means midnight.
    const Case cases[] = {
        {u"day = #2024-05-01#", {1}},           {u"day > #5/1/2024#", {2}},
        {u"day >= #2024-05-02 12:30:00#", {2}}, {u"day < #5/2/2024 12:00#", {1}},
        {u"day <> #2024-05-01#", {2}},          {u"day = '2024-05-02 12:30:00'", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.criterion));
        // Each criterion replaces the one before and goes back to the first row, which Ids needs
        // after its last walk to the end.
        rs->PutFilter(c.criterion);
        EXPECT_EQ(Ids(rs.Get()), c.ids);
    }
}

} // namespace
} // namespace adotest
