// The routing recordset: rows of route-list items read through the kernel recordset,
// the select list's order and unknown names, growth of GetRows, the end of rows, corridor rows,
// columns by number, the missing connection, asynchronous opens one after another and fields
// by name.

#include "routing/lister/view/RoutingRecordSet.h"
#include "interfaces/routing/RouteListFields.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "testing/ErrorInfoReader.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using rtg::CRoutingRecordSet;
using rtg::RouteRow;
using rtg::RouteRowRequest;

// The VARIANT owns a new BSTR with nothing to free it automatically, so the caller has to run
// VariantClear on it.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Answers every predicate with the rows of its list: route-list items over their entries and
// corridor objects, as the navigator lists them.
class EntryProvider : public rtg::RouteRowProvider {
public:
    virtual ~EntryProvider() = default;
    // Keeps a copy of the request before building the rows, so a test can check what the parser
    // made of its query text. The context only points at entries and corridor, and the items refer
    // into them by index, so neither vector may change while this runs.
    bool Rows(const RouteRowRequest& request, std::vector<RouteRow>& out) override {
        asked.push_back(request);
        rtg::EntryListContext context;
        context.Entries = &entries;
        context.CorridorObjects = &corridor;
        std::vector<rtg::RouteRowValues> values;
        ExtBSTR error;
        for (size_t i = 0; i < items.size(); ++i) {
            // The last item has no successor and passes its own kilometre. Items at 0.0, 1.5 and
            // 3.0 are added with next values of 1.5, 3.0 and 3.0.
            const double nextKm = i + 1 < items.size() ? items[i + 1].Km : items[i].Km;
            // The non-fatal EXPECT form is needed here: ASSERT_EQ returns without a value and does
            // not compile in a method that returns bool.
            EXPECT_EQ(rtg::AddRouteRow(values, items[i], nextKm, ExtBSTR(), context, error), S_OK);
        }
        out = rtg::RouteRowsOf(std::move(values));
        return true;
    }
    // The i-th detail entry, 1.5 km after the one before; odd ones blocked for projects.
    void AddEntry(int i) {
        rtg::RouteListEntry entry;
        entry.m_Importance = 12;
        entry.m_X = 1200;
        entry.m_Y = -3400;
        // Entry 0 leaves the flag clear and entry 1 sets it, which ColumnsByNumberAndDerivedValues
        // reads back as column 73 on the second row.
        entry.m_Restrictions[7] = static_cast<uint8_t>(i % 2);
        entries.push_back(entry);
        // The letter wraps after 26 entries: 0 gives "entry a", 2 gives "entry c" and 26 gives
        // "entry a" again, so descriptions do not identify a row in a long list.
        const std::u16string description = u"entry " + std::u16string(1, char16_t(u'a' + i % 26));
        // The item finds its entry by index, so the entry has to be pushed first; size() - 1 is
        // then its position.
        items.emplace_back(ExtBSTR(description.c_str()), ExtBSTR(), ExtBSTR(), i * 1.5, 0.0,
                           static_cast<int32_t>(entries.size() - 1));
    }
    void AddCorridorObject(const char16_t* description) {
        corridor.emplace_back();
        // The index counts within corridor and not within items: after two entries, the first
        // corridor object still gets index 0. The kind in the last argument tells the two index
        // ranges apart.
        items.emplace_back(ExtBSTR(description), ExtBSTR(), ExtBSTR(), 0.0, 0.0,
                           static_cast<int32_t>(corridor.size() - 1),
                           RouteListItem::kCorridorObject);
    }
    std::vector<rtg::RouteListEntry> entries;
    std::vector<rtg::RouteCorridorObject> corridor;
    std::vector<RouteListItem> items;
    std::vector<RouteRowRequest> asked;
};

class RoutingRecordSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_recordset = ComPtr<IGeoRecordset>(new CRoutingRecordSet(&m_provider));
    }

    // Kilometres and letters start again at entry 0 on a second call, which would put an item at
    // 0.0 km behind higher ones.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            m_provider.AddEntry(i);
        }
    }

    // The query text is freed as soon as Open returns, also when the fetch goes on asynchronously,
    // so the recordset has to keep for itself whatever it still needs.
    HRESULT Open(const char16_t* text, LONG options = -1) {
        VARIANT source = Text(text);
        VARIANT none;
        VariantInit(&none);
        const HRESULT hr = m_recordset->Open(source, none, 0, 0, options);
        VariantClear(&source);
        return hr;
    }

    // The cast holds because SetUp puts a CRoutingRecordSet into the pointer. Tests use it to
    // reach RecordGetColumnValue by column number.
    CRoutingRecordSet& Impl() { return *static_cast<CRoutingRecordSet*>(m_recordset.Get()); }

    // Members are destroyed in reverse order, so the recordset is released while the provider
    // whose address it was given still exists.
    EntryProvider m_provider;
    ComPtr<IGeoRecordset> m_recordset;
};

// Begins with a blank so that it can follow any select list. AParseFailureAndNotAreRefused skips
// its first seven characters, " WHERE ", to get the bare predicate, so a change at the front has
// to be carried over there.
constexpr const char16_t* kQueryTail = u" WHERE DETAIL IS 3 AND ROUTE IS \"r1\" AND ALTROUTE IS 0";

std::u16string Query(const char16_t* select) {
    return u"SELECT " + std::u16string(select) + kQueryTail;
}

// The column is the first index and the row the second, both from zero. SafeArrayGetElement hands
// out a copy, so a string in the result is the caller's to clear.
VARIANT Element(SAFEARRAY* array, LONG column, LONG row) {
    VARIANT v;
    VariantInit(&v);
    std::array<LONG, 2> at{column, row};
    SafeArrayGetElement(array, at.data(), &v);
    return v;
}

TEST_F(RoutingRecordSetTest, NamedColumnsComeInSelectOrderAndUnknownNamesStayEmpty) {
    Fill(3);
    ASSERT_EQ(Open(Query(u"Km, Description, Nonsense").c_str()), S_OK);
    // DETAIL IS 3 in the query arrives at the provider as level 2.
    EXPECT_EQ(m_provider.asked.at(0).Level, 2);
    OwnedVariant rows;
    VARIANT none;
    VariantInit(&none);
    // A count of -1 fetches all the rows, and the result is S_FALSE although they were all
    // delivered.
    EXPECT_EQ(m_recordset->GetRows(-1, none, none, &rows.Get()), S_FALSE);
    LONG columns = 0;
    LONG last = 0;
    SafeArrayGetUBound(rows.Get().parray, 1, &columns);
    SafeArrayGetUBound(rows.Get().parray, 2, &last);
    // Upper bounds are inclusive: 2 means three columns, so the unknown name keeps its place, and
    // likewise three rows.
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(last, 2);
    VARIANT km = Element(rows.Get().parray, 0, 2);
    VARIANT text = Element(rows.Get().parray, 1, 2);
    VARIANT unknown = Element(rows.Get().parray, 2, 2);
    EXPECT_EQ(km.vt, VT_R8);
    EXPECT_DOUBLE_EQ(km.dblVal, 3.0);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(text.bstrVal), u"entry c");
    EXPECT_EQ(unknown.vt, VT_EMPTY);
    // The string is the one element here that owns memory; the number and the empty value need no
    // clearing.
    VariantClear(&text);
}

TEST_F(RoutingRecordSetTest, AllRowsOfALongListArriveInOneArray) {
    Fill(25000);
    ASSERT_EQ(Open(Query(u"Km").c_str()), S_OK);
    OwnedVariant rows;
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(m_recordset->GetRows(-1, none, none, &rows.Get()), S_FALSE);
    LONG last = 0;
    SafeArrayGetUBound(rows.Get().parray, 2, &last);
    EXPECT_EQ(last, 24999);
    // Reading the last row, at 37498.5 km, shows that the array was filled to its end and not
    // merely sized for 25000 rows.
    VARIANT km = Element(rows.Get().parray, 0, 24999);
    EXPECT_DOUBLE_EQ(km.dblVal, 24999 * 1.5);
}

TEST_F(RoutingRecordSetTest, StarSelectsTheSixtyFourNamedColumnsAndMoveNextEndsAtEof) {
    Fill(2);
    ASSERT_EQ(Open(Query(u"*").c_str()), S_OK);
    ComPtr<IGeoFields> fields;
    ASSERT_EQ(m_recordset->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    fields->get_count(&count);
    EXPECT_EQ(count, rtg::kNamedRouteColumns);
    EXPECT_EQ(m_recordset->MoveNext(), S_OK);
    // With two rows this step leaves the last one and reaches the end, which still counts as
    // success. Only a further step, made when EOF is already true, fails.
    EXPECT_EQ(m_recordset->MoveNext(), S_OK);
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(m_recordset->MoveNext(), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"IGeoRecordSet::MoveNext: EOF = True");
}

TEST_F(RoutingRecordSetTest, ColumnsByNumberAndDerivedValues) {
    Fill(2);
    m_provider.AddCorridorObject(u"depot");
    ASSERT_EQ(Open(Query(u"*").c_str()), S_OK);
    m_recordset->MoveNext(); // the second entry: its blocked-for-project flag is set
    OwnedVariant value;
    // Numbers address the column itself and not its position in the select list: Km is number 6
    // even where it is the only column selected.
    ASSERT_EQ(Impl().RecordGetColumnValue(73, &value.Get()), S_OK);
    EXPECT_EQ(value.Get().vt, VT_BOOL);
    EXPECT_EQ(value.Get().boolVal, VARIANT_TRUE);
    // The variant still holds the boolean from column 73, so VT_EMPTY also shows that the call
    // replaces the old value.
    ASSERT_EQ(Impl().RecordGetColumnValue(79, &value.Get()), S_OK);
    EXPECT_EQ(value.Get().vt, VT_EMPTY);
    Impl().RecordGetColumnValue(50, &value.Get());
    EXPECT_EQ(value.Get().lVal, 1200);
    Impl().RecordGetColumnValue(51, &value.Get());
    EXPECT_EQ(value.Get().lVal, -3400);
    Impl().RecordGetColumnValue(rtg::kColumnStationOrgIdx, &value.Get());
    EXPECT_EQ(value.Get().lVal, -1);
    m_recordset->MoveNext(); // the corridor object
    Impl().RecordGetColumnValue(rtg::kColumnMap, &value.Get());
    EXPECT_EQ(value.Get().vt, VT_I4);
    EXPECT_EQ(value.Get().lVal, -150);
    Impl().RecordGetColumnValue(rtg::kColumnEntryType, &value.Get());
    EXPECT_EQ(value.Get().lVal, 2);
}

TEST_F(RoutingRecordSetTest, OpenWithoutConnectionFails) {
    // The constructor accepts a null provider; the missing connection is reported when the
    // recordset is opened.
    ComPtr<IGeoRecordset> lonely(new CRoutingRecordSet(nullptr));
    VARIANT source = Text(Query(u"*").c_str());
    VARIANT none;
    VariantInit(&none);
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(lonely->Open(source, none, 0, 0, -1), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"IGeoRecordset::Open: Vonnection is not valid");
    VariantClear(&source);
}

TEST_F(RoutingRecordSetTest, AParseFailureAndNotAreRefused) {
    (void)fixtures::TakeThreadError();
    // The same predicate as kQueryTail except for the quotes around r1, so the unquoted route is
    // what the parser rejects.
    EXPECT_EQ(Open(u"SELECT * WHERE DETAIL IS 3 AND ROUTE IS r1 AND ALTROUTE IS 0"), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description, u"RouteString expected");
    // The predicate inside the brackets is the one other tests open successfully, which leaves NOT
    // as the reason for the failure.
    EXPECT_EQ(Open((u"SELECT * WHERE NOT (" + std::u16string(kQueryTail + 7) + u")").c_str()),
              E_FAIL);
}

// Asynchronous opens one right after the other: the last one's first fetch runs, also when the
// worker of the one before is still on its way out.
TEST_F(RoutingRecordSetTest, EachOfManyAsynchronousOpensFetches) {
    Fill(2);
    for (int open = 0; open < 50; ++open) {
        SCOPED_TRACE(open);
        ASSERT_EQ(Open(Query(u"Description").c_str(), 0x20), S_OK);
        ASSERT_EQ(Open(Query(u"Description").c_str(), 0x20), S_OK);
        LONG state = 0;
        // Waits at most 200 times 10 ms, about two seconds, so a fetch that does not finish fails
        // the assertion below instead of hanging the test.
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(m_recordset->get_State(&state), S_OK);
            if (state != geoStateFetching) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(state, geoStateOpen);
    }
}

TEST_F(RoutingRecordSetTest, FieldsAreFoundByNameInAnyCase) {
    Fill(1);
    ASSERT_EQ(Open(Query(u"Km, Description").c_str()), S_OK);
    ComPtr<IGeoFields> fields;
    ASSERT_EQ(m_recordset->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    VARIANT name = Text(u"dEsCrIpTiOn");
    ComPtr<IGeoField> field;
    ASSERT_EQ(fields->get_Item(name, field.ReleaseAndGetAddressOf()), S_OK);
    OwnedVariant value;
    // The field gives the value of the current row, which after Open is the first one without any
    // MoveNext.
    ASSERT_EQ(field->get_Value(&value.Get()), S_OK);
    ASSERT_EQ(value.Get().vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.Get().bstrVal), u"entry a");
    VariantClear(&name);
}

} // namespace

TEST_F(RoutingRecordSetTest, OpeningAnOpenRecordsetClosesItFirst) {
    Fill(3);
    ASSERT_EQ(Open(Query(u"Km").c_str()), S_OK);
    // Moves to the row at 1.5 km, so the 0.0 read at the end can only come from a position that
    // was reset.
    ASSERT_EQ(m_recordset->MoveNext(), S_OK);

    // A second open that fails leaves no rows of the first one behind.
    VARIANT number;
    VariantInit(&number);
    // A number is no query text, so this Open fails, and the state and EOF checks then show that
    // the earlier rows went with it.
    number.vt = VT_I4;
    number.lVal = 7;
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(m_recordset->Open(number, none, 0, 0, -1), E_FAIL);
    LONG state = -1;
    ASSERT_EQ(m_recordset->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
    VARIANT_BOOL eof = VARIANT_FALSE;
    ASSERT_EQ(m_recordset->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);

    // One that succeeds starts again at the first row.
    ASSERT_EQ(Open(Query(u"Km").c_str()), S_OK);
    VARIANT km;
    VariantInit(&km);
    ASSERT_EQ(Impl().RecordGetColumnValue(6, &km), S_OK);
    EXPECT_EQ(km.vt, VT_R8);
    EXPECT_EQ(km.dblVal, 0.0);
}
