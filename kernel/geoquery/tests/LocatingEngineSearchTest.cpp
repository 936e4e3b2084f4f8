// The address search node of the town layer: the request it reads, the extended postcode
// files it tries first, and whole searches with the address search engine on the sample map.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoquery/LocatingEngineSearch.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "testing/ClassRegistration.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/IdentityTransform.h"
#include "testing/writers/PostcodeTreeWriter.h"

namespace geoquery {
namespace {

// The sample map with its address index, built once per test program.
struct SampleFolder {
    TempTree tree;
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(tree.Root()); }
};

// The static is built at the first call, so a run that needs no map does not pay for it. The tests
// share the folder afterwards and must not change it.
const std::string& SampleRoot() {
    static SampleFolder folder;
    return folder.tree.Root();
}

// The transform the search creates by its class id, keeping the engine's positions.
struct TransformServed {
    // The class is served only while this object lives. Where a test declares it, or leaves it
    // out, decides whether the search can create its transform.
    mapfakes::ClassRegistration registration{CLSID_Transform,
                                             &rtg::testing::IdentityTransform::Create};
};

// A transform whose coordinate library is missing: every conversion fails and says so.
class UnconvertingTransform final : public ComObject<UnconvertingTransform, ITransform> {
public:
    // Public because the test compares the end of the node's failure text with it.
    static constexpr const char16_t* kMissing =
        u"the coordinate library /opt/app/libgridmar.so is missing";
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Trans(ECoordFormat, ECoordFormat, POINT*, LONG) override {
        // The HRESULT alone does not carry the text: it travels in the COM error info, from which
        // the search has to take it for Failure().
        return ReportErrorInfo(E_ABORT, IID_ITransform, u"Transform", kMissing);
    }
};

// An engine with the sample map's databases.
std::unique_ptr<ILocatingEngine> SampleEngine() {
    CLocatingEngineFactory factory;
    ILocatingEngine* engine = nullptr;
    // EXPECT instead of ASSERT: ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(factory.CreateEngine(engine), 0);
    std::unique_ptr<ILocatingEngine> held(engine);
    // The list belongs to the engine and is only borrowed here, so nothing deletes it.
    CAddressDatabaseList* list = nullptr;
    held->GetDatabaseList(list);
    uint32_t group = 0;
    EXPECT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
    return held;
}

// A searchInfo array of (kind, value) rows; texts as VT_BSTR, numbers as VT_UI4.
class SearchInfo {
public:
    // The tests use kind 0 for the country, 1 for the postcode, 2 for the town, 4 for the street
    // and 5 for the house number. A negative flags value means no flags row at all, which differs
    // from a row with the value 0; the 64-bit type leaves room for that mark beside every 32-bit
    // value.
    explicit SearchInfo(const std::vector<std::pair<int32_t, std::u16string>>& texts,
                        int64_t flags = -1) {
        // Two texts and flags 0x04 make three rows, the last of them (8, 4).
        const int32_t rows = static_cast<int32_t>(texts.size()) + (flags >= 0 ? 1 : 0);
        VariantArray array(m_variant, rows, 0, 2, 0);
        int32_t row = 0;
        for (const auto& [kind, text] : texts) {
            VARIANT k;
            VariantInit(&k);
            k.vt = VT_I4;
            k.lVal = kind;
            array.SetAt(k, row, 0);
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            array.SetAt(v, row, 1);
            // v owns the string from SysAllocStringLen, so it is cleared in each round. The keys
            // and the flags row hold plain numbers and need no such step.
            VariantClear(&v);
            ++row;
        }
        if (flags >= 0) {
            VARIANT k;
            VariantInit(&k);
            k.vt = VT_I4;
            // Kind 8 carries the flags, which the node gives back from Flags().
            k.lVal = 8;
            array.SetAt(k, row, 0);
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_UI4;
            v.ulVal = static_cast<ULONG>(flags);
            array.SetAt(v, row, 1);
        }
    }
    ~SearchInfo() { VariantClear(&m_variant); }
    // A copy would hold the same array, and both destructors would free it.
    SearchInfo(const SearchInfo&) = delete;
    SearchInfo& operator=(const SearchInfo&) = delete;
    // Gives the array itself, not a copy, so it is valid only as long as this object. The tests
    // keep the SearchInfo in a variable declared before the node that reads it.
    VARIANT& Get() { return m_variant; }

private:
    VARIANT m_variant{};
};

std::u16string Text(std::u16string_view view) {
    return std::u16string(view);
}

// The rows as the caller sees them, one text each.
std::vector<std::u16string> Shown(const std::vector<CLocatingResultRecord>& rows) {
    std::vector<std::u16string> shown;
    for (const CLocatingResultRecord& row : rows) {
        // The separators keep an empty field visible: a row with only a city and a street reads
        // "|Berlin||Hauptstraße|". Positions and flags are left out, so two rows that differ only
        // there look equal.
        shown.push_back(
            std::u16string(row.m_postalCode.View()) + u"|" + std::u16string(row.m_city.View()) +
            u"|" + std::u16string(row.m_city2.View()) + u"|" + std::u16string(row.m_street.View()) +
            u"|" + std::u16string(row.m_houseNr.View()));
    }
    return shown;
}

// Reset comes first, so the rows are read from the start even if the node was executed or read
// before. No Execute is needed: fetching runs the search. An empty result can mean no match, a
// cancel or a failure; Failure() holds the reason where the search reports one.
std::vector<CLocatingResultRecord> Rows(CLocatingEngineSearch& node) {
    node.Reset();
    std::vector<CLocatingResultRecord> rows;
    CLocatingResultRecord row;
    while (node.FetchNext(row)) {
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The constructor alone reads the request, so these nodes need no engine and are not executed.
TEST(LocatingEngineSearch, ACountryPrefixOfThePostcodeFillsAnEmptyCountry) {
    SearchInfo prefixed({{1, u"D-12345"}});
    CLocatingEngineSearch node(nullptr, nullptr, 0, nullptr, prefixed.Get(), 0, 50);
    EXPECT_EQ(node.Country(), u"D");
    EXPECT_EQ(node.Postcode(), u"12345");

    // With the country already given, the prefix is not split off and the postcode stays as typed,
    // even though D and GB disagree.
    SearchInfo british({{0, u"GB"}, {1, u"D-12345"}});
    CLocatingEngineSearch kept(nullptr, nullptr, 0, nullptr, british.Get(), 0, 50);
    EXPECT_EQ(kept.Country(), u"GB");
    EXPECT_EQ(kept.Postcode(), u"D-12345");

    SearchInfo later({{2, u"Berlin"}, {1, u"10115"}, {1, u"10117"}}, 0x14);
    CLocatingEngineSearch replaced(nullptr, nullptr, 0, nullptr, later.Get(), 0, 50);
    EXPECT_EQ(replaced.Postcode(), u"10117") << "a later row of a kind replaces the earlier";
    EXPECT_EQ(replaced.Flags(), 0x14);
}

TEST(LocatingEngineSearch, AStreetEndingInANumberGivesTheDerivedHouseNumber) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    // Not used by name, but the search needs the class to place its results: without it there
    // would be no rows.
    const TransformServed transform;
    SearchInfo info({{2, u"Berlin"}, {4, u"Hauptstraße 12"}}, 0x04);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    // Known as soon as the node is built, while Sent() is filled only when the search asks the
    // engine. That is why the rows are read before Sent() is checked.
    EXPECT_EQ(node.DerivedHouseNumber(), u"12");
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    EXPECT_EQ(node.Sent().street, u"Hauptstraße 12") << "the engine gets the whole street";
    // The derived number is not sent as a field of its own. The engine splits the street text
    // itself, as the separate street and house number in the row show.
    EXPECT_TRUE(node.Sent().houseNumber.empty());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Text(rows[0].m_city.View()), u"Berlin");
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Hauptstraße");
    EXPECT_EQ(Text(rows[0].m_houseNr.View()), u"12");
}

// What decides is whether the request names a profile file: without one SOFIJA is replaced by
// SOFIA, with one the town goes out as typed, although the file holds the text of a built-in
// profile. Only Sent() is checked, so the sample map need not know the town.
TEST(LocatingEngineSearch, SofijaIsSentAsSofiaWithoutAProfileFile) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    NativeRequest request;
    request.country = u"BG";
    request.town = u"SOFIJA";
    CLocatingEngineSearch builtIn(engine.get(), nullptr, request, 0, nullptr, 50);
    builtIn.Execute();
    EXPECT_EQ(builtIn.Sent().town, u"SOFIA");
    EXPECT_EQ(builtIn.Sent().country, u"BG");

    TempTree tree;
    const std::string path = tree / "choice.xml";
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before the search reads it.
    std::ofstream(path, std::ios::binary) << FindBuiltInProfile(125)->text;
    request.profilePath = platform::base::Utf8ToUtf16(path);
    CLocatingEngineSearch withFile(engine.get(), nullptr, request, 0, nullptr, 50);
    withFile.Execute();
    EXPECT_EQ(withFile.Sent().town, u"SOFIJA");
}

TEST(LocatingEngineSearch, ATownAloneGivesRowsWithTheStreetMark) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    SearchInfo info({{2, u"Berlin"}}, 0);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Text(rows[0].m_city.View()), u"Berlin");
    // A row without a street carries the mark "@" in the street field instead of an empty text, so
    // code that tests for an empty street would miss it.
    EXPECT_EQ(Text(rows[0].m_street.View()), u"@");
}

// The postcode file holds 10115 only. A request for 10117 finds nothing there and would go on to
// the engine, where the cancel stops it; a request for 10115 is answered from the file and
// succeeds despite the cancel.
TEST(LocatingEngineSearch, ACancelBeforeTheSearchLeavesTheEngineAlone) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    TempTree tree;
    const std::string file = tree / "pcd.ezi";
    fixtures::PostcodeTreeSketch sketch;
    sketch.nodes = {
        fixtures::PostcodeTreeNode{-1, {{"10115", "Berlin", "Mitte", "Hauptstraße 12"}}}};
    ASSERT_TRUE(fixtures::WritePostcodeTree(file, sketch));
    // The nodes get a pointer to this vector, so it is declared before them and outlives them.
    const std::vector<ExtBSTR> files{ExtBSTR(platform::base::Utf8ToUtf16(file).c_str())};

    SearchInfo unknown({{1, u"10117"}, {2, u"Berlin"}}, 0);
    CLocatingEngineSearch cancelled(engine.get(), nullptr, 0, &files, unknown.Get(), 0, 50);
    // Called before Execute on the same thread: the node must remember a cancel that comes while
    // no search is running.
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Execute());
    EXPECT_TRUE(cancelled.Sent().town.empty()) << "the engine was not asked";

    SearchInfo known({{1, u"10115"}}, 0);
    CLocatingEngineSearch found(engine.get(), nullptr, 0, &files, known.Get(), 0, 50);
    found.Cancel();
    EXPECT_TRUE(found.Execute()) << "the extended postcode files come first";
    const std::vector<CLocatingResultRecord> rows = Rows(found);
    ASSERT_EQ(rows.size(), 1u);
    // The file holds "Hauptstraße 12" as one text, and the row shows the street without the
    // number.
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Hauptstraße");
    // The cast gives -32768. Compared with the plain int 0x8000, which is 32768, a signed 16-bit
    // field could never be equal.
    EXPECT_EQ(rows[0].m_searchFlags, static_cast<int16_t>(0x8000));
}

TEST(LocatingEngineSearch, TheTyposOfAnAddressAreForgiven) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    // Both names are misspelt: "Berln" lacks a letter and "Hauptstrase" has an s for the ß. The
    // flag 0x04 is what differs from the next test, which searches without forgiveness.
    SearchInfo info({{2, u"Berln"}, {4, u"Hauptstrase 12"}}, 0x04);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Text(rows[0].m_city.View()), u"Berlin");
    // The request holds no postcode, so this one comes from the address index.
    EXPECT_EQ(Text(rows[0].m_postalCode.View()), u"10115");
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Hauptstraße");
    EXPECT_EQ(Text(rows[0].m_houseNr.View()), u"12");
    EXPECT_TRUE(rows[0].m_detailLevel9);
}

// A text with letters outside ASCII reaches the engine as the same UTF-8 text: the street is
// found without the fuzzy search to forgive a mangled letter.
TEST(LocatingEngineSearch, AStreetWithItsSharpSIsFoundWithoutFuzzySearch) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    // The flags row is present with the value 0, so 0x04 is off and the names have to match as
    // they are spelt.
    SearchInfo info({{2, u"Berlin"}, {4, u"Hauptstraße 12"}}, 0);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Hauptstraße");
    EXPECT_EQ(Text(rows[0].m_houseNr.View()), u"12");
}

// Results the search cannot place on the map give no row: the search fails and says why,
// without the transform class and with a transform that cannot convert.
TEST(LocatingEngineSearch, ResultsThatCannotBePlacedFailTheSearchAndSayWhy) {
    // No TransformServed here: the first node has to run while the class id is not registered.
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    SearchInfo info({{2, u"Berlin"}, {4, u"Hauptstraße 12"}}, 0x04);
    {
        CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
        EXPECT_FALSE(node.Execute());
        // Rows resets the node and so tries again. The second attempt must fail like the first and
        // leave its reason in Failure().
        EXPECT_TRUE(Rows(node).empty());
        const std::string failure = platform::base::Utf16ToUtf8(node.Failure());
        // Only a part of the message is compared, so text around it does not matter. The second
        // case below compares the whole message.
        EXPECT_NE(failure.find("the results cannot be placed on the map: the kernel's coordinate "
                               "transformation (class Transform) cannot be created"),
                  std::string::npos)
            << failure;
    }
    // Registered only after the first node has run, because that node would otherwise get this
    // transform and fail with the other message.
    const mapfakes::ClassRegistration unconverting(CLSID_Transform,
                                                   &CreateComInstance<UnconvertingTransform>);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    EXPECT_FALSE(node.Execute());
    EXPECT_TRUE(Rows(node).empty());
    // The message is a fixed beginning followed by the text the transform left in the error info.
    EXPECT_EQ(node.Failure(), std::u16string(u"the results cannot be placed on the map: ") +
                                  UnconvertingTransform::kMissing);
}

// The sample engine, whose searches end with the statuses given in turn (the last one for every
// later search) after it found its results.
class StatusEngine final : public ILocatingEngine {
public:
    // Keeps a reference, so the wrapped engine must outlive this one. The statuses must not be
    // empty: size() - 1 would wrap around and Search would read past the vector.
    StatusEngine(ILocatingEngine& engine, std::vector<int32_t> statuses)
        : m_engine(engine), m_statuses(std::move(statuses)) {}
    int32_t GetVersion(int32_t& major, int32_t& minor, int32_t& build) override {
        return m_engine.GetVersion(major, minor, build);
    }
    int32_t GetDatabaseList(CAddressDatabaseList*& list) override {
        return m_engine.GetDatabaseList(list);
    }
    int32_t GetSearchParameters(CLocatingParameters*& parameters) override {
        return m_engine.GetSearchParameters(parameters);
    }
    int32_t GetInputAddress(CInputAddressSet*& input) override {
        return m_engine.GetInputAddress(input);
    }
    int32_t Search(int32_t& count) override {
        // The real search runs first and its own status is dropped. The result set is forwarded
        // too, so the results stay readable behind a status that reports a failure.
        m_engine.Search(count);
        // With two statuses, the searches take index 0, then 1, then min(2, 1) = 1 from there on.
        const int32_t status = m_statuses[std::min(m_searches, m_statuses.size() - 1)];
        ++m_searches;
        return status;
    }
    int32_t StopSearch() override { return m_engine.StopSearch(); }
    int32_t GetResultSet(CResultSet*& results) override { return m_engine.GetResultSet(results); }
    int32_t GetSortingOrder(CSortingOrder*& order) override {
        return m_engine.GetSortingOrder(order);
    }
    int32_t ReadProfile(const WideString& path) override { return m_engine.ReadProfile(path); }
    int32_t WriteProfile(const WideString& path) override { return m_engine.WriteProfile(path); }
    int32_t WriteSearchReport(Utf8String& text) override {
        return m_engine.WriteSearchReport(text);
    }
    int32_t LoadProfileText(const AnsiString& text) override {
        return m_engine.LoadProfileText(text);
    }
    int32_t IsTownActive(bool& active) override { return m_engine.IsTownActive(active); }
    int32_t AreAllDatabasesTownDatabases(bool& all) override {
        return m_engine.AreAllDatabasesTownDatabases(all);
    }
    int32_t IsSingleFieldInput(bool& single) override {
        return m_engine.IsSingleFieldInput(single);
    }
    int32_t SearchSuggestions() override { return m_engine.SearchSuggestions(); }
    int32_t WarmupSuggestionSearch() override { return m_engine.WarmupSuggestionSearch(); }

private:
    ILocatingEngine& m_engine;
    std::vector<int32_t> m_statuses;
    // A size_t like m_statuses.size(), because std::min needs both arguments to have the same
    // type.
    size_t m_searches = 0;
};

TEST(LocatingEngineSearch, ASearchThatTimedOutStillYieldsItsRows) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    // One status serves every search, so it makes no difference whether Rows below searches again
    // after Execute.
    StatusEngine timedOut(*engine, {-4150});
    SearchInfo info({{2, u"Berlin"}, {4, u"Hauptstraße 12"}}, 0x04);
    CLocatingEngineSearch node(&timedOut, nullptr, 0, nullptr, info.Get(), 0, 50);
    // This status counts as a success with the rows found so far, unlike locerr::Unspecified
    // further down, which gives no rows.
    EXPECT_TRUE(node.Execute());
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Hauptstraße");
}

// The engine lists the street's house and, after it, Berlin under the postcode typed: each row
// keeps its own result, though the engine hands out one current result at a time.
TEST(LocatingEngineSearch, EveryRowKeepsItsOwnEngineResult) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    const TransformServed transform;
    // The house number has its own row of kind 5 here, so none has to be derived from the street.
    SearchInfo info({{1, u"10117"}, {2, u"Berlin"}, {4, u"Unter den Linden"}, {5, u"15"}}, 0x04);
    CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
    const std::vector<CLocatingResultRecord> rows = Rows(node);
    ASSERT_FALSE(rows.empty());
    // The first row is the one at risk: if the rows shared the engine's current result, it would
    // show the later entry for Berlin, without this street and house.
    EXPECT_EQ(Text(rows[0].m_city.View()), u"Berlin");
    EXPECT_EQ(Text(rows[0].m_street.View()), u"Unter den Linden");
    EXPECT_EQ(Text(rows[0].m_houseNr.View()), u"15");
    EXPECT_TRUE(rows[0].m_detailLevel9);
}

// A recordset moved to its first row again runs a search that failed once more: the rows of
// that second run are handed out, and the failure of the first is no longer reported.
TEST(LocatingEngineSearch, ASearchRunAgainAfterAFailureHandsOutItsRows) {
    const std::unique_ptr<ILocatingEngine> engine = SampleEngine();
    SearchInfo info({{1, u"10117"}, {2, u"Berlin"}, {4, u"Unter den Linden"}, {5, u"15"}}, 0x04);
    std::vector<std::u16string> expected;
    {
        // The block ends the registration again, so that the last case below finds the class
        // unregistered.
        const TransformServed transform;
        CLocatingEngineSearch fresh(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
        expected = Shown(Rows(fresh));
    }
    // Without this check, two empty lists would compare as equal and the cases below would prove
    // nothing.
    ASSERT_FALSE(expected.empty());

    {
        SCOPED_TRACE("the engine fails the first search");
        const TransformServed transform;
        // The first search finds its results and still reports a failure. Rows kept from it would
        // show up as extra rows in the second run.
        StatusEngine failingOnce(*engine, {locerr::Unspecified, 0});
        CLocatingEngineSearch node(&failingOnce, nullptr, 0, nullptr, info.Get(), 0, 50);
        EXPECT_TRUE(Rows(node).empty());
        // The same node searches again, now with status 0. A node that remembered only that it had
        // already run would stay empty.
        EXPECT_EQ(Shown(Rows(node)), expected);
    }
    {
        SCOPED_TRACE("the transform class is missing at the first search");
        CLocatingEngineSearch node(engine.get(), nullptr, 0, nullptr, info.Get(), 0, 50);
        EXPECT_TRUE(Rows(node).empty());
        EXPECT_FALSE(node.Failure().empty());
        // Registered between the two runs of one node, so the second run has to try again to
        // create the transform instead of relying on the first outcome.
        const TransformServed transform;
        EXPECT_EQ(Shown(Rows(node)), expected);
        // A run that succeeds clears the reason of the failed one, so Failure() speaks of the
        // latest run only.
        EXPECT_EQ(node.Failure(), u"");
    }
}

} // namespace geoquery
