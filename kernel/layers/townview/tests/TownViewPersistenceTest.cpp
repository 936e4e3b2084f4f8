// Saving and loading the town view's settings: the defaults of missing keys, the relative text
// priorities read field by field, text ranges that fail the check, and round trips through a
// property bag and a stream that keep every setting, the selected-text ones included.

#include "kernel/layers/townview/tests/TownViewTestSupport.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"

#include <array>

namespace {

using townviewtest::TestTownView;
using townviewtest::TownMap;
using townviewtest::TownViewFixture;

// Fixture whose base view is attached to the map view and given a town model before each test.
// Tests push settings into one view, carry them through a persistence interface and read them back
// with the getters, usually from a second view made by FreshView, so that a value found there can
// only have come from the load. The static helpers hide the COM memory rules and hand back plain
// vectors and strings.
class TownViewPersistence : public TownViewFixture {
protected:
    // The base set-up must come first, since Attach and the model need the view and map view it
    // makes. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        TownViewFixture::SetUp();
        Attach();
        ASSERT_EQ(m_view->put_LayerModel(m_townMap.model.Get()), S_OK);
    }

    // A second view on the same map view and model, as a restart makes it.
    ComPtr<TestTownView> FreshView() {
        ComPtr<ITownView2> created;
        // This function returns a value, and ASSERT macros work only in void functions, so the
        // checks here and in the other value-returning helpers are EXPECTs.
        EXPECT_EQ(CreateComInstance<TestTownView>(nullptr, IID_ITownView2, created.PutVoid()),
                  S_OK);
        ComPtr<TestTownView> view(static_cast<TestTownView*>(created.Get()));
        EXPECT_EQ(view->put_MapView(m_map->GetUnknown()), S_OK);
        EXPECT_EQ(view->put_LayerModel(m_townMap.model.Get()), S_OK);
        // The list holds its own reference, so TearDown can still detach the view after the test's
        // pointer has gone out of scope.
        m_others.push_back(view);
        return view;
    }

    // Returns the result of Load instead of checking it, which leaves the expectation to the test.
    // The null second argument means no error log is supplied.
    static HRESULT LoadBag(TestTownView& view, IPropertyBag* bag) {
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        return persist->Load(bag, nullptr);
    }
    static ComPtr<IPropertyBag> SaveBag(TestTownView& view) {
        ComPtr<IPropertyBag> bag;
        EXPECT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        // The first TRUE clears the dirty state, the second asks for all properties to be written,
        // including those that still have their default.
        EXPECT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
        return bag;
    }
    // The VARIANT only borrows the string that value owns. It is therefore not cleared here, as
    // VariantClear would free the string a second time.
    static void WriteText(IPropertyBag& bag, const char16_t* name, const char16_t* text) {
        const ExtBSTR value(text);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = value.Get();
        ASSERT_EQ(bag.Write(name, &v), S_OK);
    }
    // Setting vt to VT_BSTR before the read tells the bag which type the caller wants. The text is
    // copied before VariantClear frees the string that the bag returned.
    static std::u16string ReadText(IPropertyBag& bag, const char16_t* name) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        EXPECT_EQ(bag.Read(name, &v, nullptr), S_OK);
        // A null BSTR is a legal form of the empty string, and constructing a u16string from a
        // null pointer is undefined, hence the test.
        std::u16string text = v.bstrVal != nullptr ? v.bstrVal : u"";
        VariantClear(&v);
        return text;
    }
    // The getter allocates the array with the COM task allocator and the caller frees it, so the
    // values are copied first. With no priorities set it gives null and 0, which makes an empty
    // vector, and freeing null does nothing.
    static std::vector<uint8_t> Priorities(TestTownView& view) {
        uint8_t* values = nullptr;
        LONG count = 0;
        EXPECT_EQ(view.get_RelativeTextPriorities(&values, &count), S_OK);
        std::vector<uint8_t> list(values, values + count);
        CoTaskMemFree(values);
        return list;
    }
    // Reads one column of the text ranges through the view's detail object, where property 3 is
    // the small column. The result has one value more than there are ranges: three ranges give
    // four values. A missing detail or a failed call gives an empty list, which the size and
    // equality checks in the tests then report.
    static std::vector<LONG> Column(TestTownView& view, LONG property) {
        ComPtr<IDetail> detail;
        EXPECT_EQ(view.get_Detail(detail.ReleaseAndGetAddressOf()), S_OK);
        LONG* values = nullptr;
        LONG count = 0;
        if (!detail || FAILED(detail->get_ZoomProperty(property, &values, &count))) {
            return {};
        }
        std::vector<LONG> list(values, values + count);
        CoTaskMemFree(values);
        return list;
    }

    // One model shared by the base view and by every view from FreshView.
    TownMap m_townMap;
    std::vector<ComPtr<TestTownView>> m_others;

    // Undoes FreshView in reverse, model first and then map view, and does so before the base
    // class tears down. The base view is not in the list.
    void TearDown() override {
        for (auto& view : m_others) {
            view->put_LayerModel(nullptr);
            view->put_MapView(nullptr);
        }
        TownViewFixture::TearDown();
    }
};

// An empty bag is no error: Load answers S_OK and each missing key gets its load default. Several
// of these differ from a new view's values: the symbol kind goes from skADAC to skCIRCLEEXTENTED,
// the symbol colour from 0x0000FFFF to 0x00FFFFFF, and the empty priority list becomes the sixteen
// defaults.
TEST_F(TownViewPersistence, MissingKeysLoadTheirDefaultsNotTheConstructorsValues) {
    BSTR name = nullptr;
    ASSERT_EQ(m_townMap.model->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string_view(name), u"Town");
    SysFreeString(name);
    ComPtr<IPropertyBag> empty;
    ASSERT_EQ(CreatePropertyBag(empty.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(LoadBag(*m_view.Get(), empty.Get()), S_OK);
    LONG low = 0;
    LONG high = 0;
    EXPECT_EQ(m_view->get_SymbolSize(&low, &high), S_OK);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 8);
    // Starts with a kind other than the expected one, so a getter that wrote nothing would be
    // noticed.
    ESymbolKind kind = skRECTANGLE;
    EXPECT_EQ(m_view->get_SymbolKind(&kind), S_OK);
    EXPECT_EQ(kind, skCIRCLEEXTENTED);
    ULONG colour = 0;
    EXPECT_EQ(m_view->get_SymbolColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x00FFFFFFU);
    EXPECT_EQ(m_view->get_SelectedTextColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x00FF0000U);
    double never = 0;
    double always = 0;
    EXPECT_EQ(m_view->get_SelectedTextRanges(&never, &always), S_OK);
    EXPECT_DOUBLE_EQ(always, 50000.0);
    const auto& defaults = townview::DefaultRelativeTextPriorities();
    EXPECT_EQ(Priorities(*m_view.Get()), std::vector<uint8_t>(defaults.begin(), defaults.end()));
    LONG height = 0;
    // Takes width, escapement, orientation and weight in turn, none of which is compared here.
    LONG unused = 0;
    // The eight byte-sized font fields in the getter's order. Index 7 is the last one before the
    // face name, the place where the put_Font calls below pass 34.
    uint8_t bytes[8] = {};
    BSTR face = nullptr;
    EXPECT_EQ(m_view->get_Font(tfBIG, &height, &unused, &unused, &unused, &unused, &bytes[0],
                               &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6],
                               &bytes[7], &face),
              S_OK);
    EXPECT_EQ(height, -19);
    EXPECT_EQ(bytes[7], 34);
    EXPECT_EQ(std::u16string_view(face), u"Arial");
    SysFreeString(face);
    const auto& table = townview::DefaultTextRanges();
    const std::vector<LONG> small = Column(*m_view.Get(), 3);
    // Fatal on purpose: std::equal gets no end for small and would read past it if the column were
    // shorter than the table.
    ASSERT_EQ(small.size(), 27U); // one value per range and the open end
    EXPECT_TRUE(std::equal(table.categories[3].begin(), table.categories[3].end(), small.begin()));
    double townSymbols = 0;
    EXPECT_EQ(m_view->get_ShowTownSymbolsNever(&townSymbols), S_OK);
    EXPECT_DOUBLE_EQ(townSymbols, 0.4);
}

// Fields are matched by position. In "20,,300,-5" the first gives 20, the empty second keeps its
// default 40, 300 is limited to 255 and -5 to 0. The twelve fields missing at the end keep their
// defaults, from 70 on.
TEST_F(TownViewPersistence, RelativePrioritiesAreReadFieldByFieldWithinByteRange) {
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    WriteText(*bag.Get(), u"RelativeTextPriority", u"20,,300,-5");
    ASSERT_EQ(LoadBag(*m_view.Get(), bag.Get()), S_OK);
    const std::vector<uint8_t> expected{20,  40,  255, 0,   70,  80,  90,  100,
                                        110, 120, 125, 130, 135, 140, 145, 150};
    EXPECT_EQ(Priorities(*m_view.Get()), expected);
}

TEST_F(TownViewPersistence, TextRangesThatFailTheCheckAreReplacedByTheDefaults) {
    // Only the small column varies, the other three columns stay valid. The row {0, 101, 101}
    // never decreases, so it is the value 101 itself that fails. The flag kept tells whether the
    // saved column or the default one is expected after the load.
    const struct {
        const char* name;
        std::array<LONG, 3> small;
        bool kept;
    } cases[] = {
        {"valid", {0, 4, 9}, true},
        {"small column ending in -1", {0, 4, -1}, false},
        {"small column holding 101", {0, 101, 101}, false},
        {"decreasing", {5, 4, 9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<double, 3> bounds{100.0, 10.0, 1.0};
        std::array<LONG, 3> ok{0, 1, 2};
        std::array<LONG, 3> small = c.small;
        ComPtr<TestTownView> source = FreshView();
        // The setter accepts the bad columns with S_OK as well. Their rejection shows only after
        // the trip through the bag.
        ASSERT_EQ(
            source->put_TextRanges(bounds.data(), ok.data(), ok.data(), ok.data(), small.data(), 3),
            S_OK);
        ComPtr<IPropertyBag> saved = SaveBag(*source.Get());
        ComPtr<TestTownView> target = FreshView();
        ASSERT_EQ(LoadBag(*target.Get(), saved.Get()), S_OK);
        const std::vector<LONG> loaded = Column(*target.Get(), 3);
        if (c.kept) {
            // Three saved ranges come back as four values, since the open end repeats the last
            // one, here 9.
            EXPECT_EQ(loaded, (std::vector<LONG>{0, 4, 9, 9}));
        } else {
            // The whole table is replaced, not just the bad value: 27 entries instead of 4. Entry
            // 1 is 0 in the defaults but 4 or 101 in the failing rows, so a column that was kept
            // would show.
            ASSERT_EQ(loaded.size(), 27U);
            EXPECT_EQ(loaded[1], 0);
            EXPECT_EQ(loaded[26], 16);
        }
    }
}

// Pins the exact text stored under two keys. The priority list ends with a comma after its last
// number, while a font is thirteen numbers followed by the face name with no comma at the end.
TEST_F(TownViewPersistence, SavedTextsUseTheFileForms) {
    std::array<uint8_t, 16> priorities = townview::DefaultRelativeTextPriorities();
    ASSERT_EQ(m_view->put_RelativeTextPriorities(priorities.data(), 16), S_OK);
    const ExtBSTR arial(u"Arial");
    ASSERT_EQ(m_view->put_Font(tfMEDIUM, -15, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 4, 34, arial.Get()),
              S_OK);
    ComPtr<IPropertyBag> saved = SaveBag(*m_view.Get());
    EXPECT_EQ(ReadText(*saved.Get(), u"RelativeTextPriority"),
              u"20,40,50,60,70,80,90,100,110,120,125,130,135,140,145,150,");
    EXPECT_EQ(ReadText(*saved.Get(), u"MediumFont"), u"-15,0,0,0,700,0,0,0,0,0,0,4,34,Arial");
}

// Every setting survives a save and a load, the selected-text ones too (they used to be
// replaced by fixed values on every load, losing the user's choice).
TEST_F(TownViewPersistence, RoundTripsKeepEverySettingInABagAStreamAndAnIniFile) {
    enum class Route { Bag, Stream, Ini };
    ScratchFolder scratch("townviewini");
    for (const Route route : {Route::Bag, Route::Stream, Route::Ini}) {
        SCOPED_TRACE(route == Route::Bag      ? "property bag"
                     : route == Route::Stream ? "stream"
                                              : "ini");
        // A new source for each route gives every setter a value it does not have yet. A repeated
        // value would answer S_FALSE and fail the S_OK checks.
        ComPtr<TestTownView> source = FreshView();
        ASSERT_EQ(source->put_SymbolSize(4, 12), S_OK);
        ASSERT_EQ(source->put_SymbolKind(skCROSS), S_OK);
        ASSERT_EQ(source->put_SymbolColor(0x00102030), S_OK);
        ASSERT_EQ(source->put_SymbolTextRanges(800.0, 3.0), S_OK);
        ASSERT_EQ(source->put_SelectedTextRanges(700.0, 20.0), S_OK);
        ASSERT_EQ(source->put_SelectedTextColor(0x000000FF), S_OK);
        ASSERT_EQ(source->put_SelectedTextAdditionalSpace(9), S_OK);
        ASSERT_EQ(source->put_SelectedTextCheckSpace(4), S_OK);
        ASSERT_EQ(source->put_ShowTownSymbolsNever(1.5), S_OK);
        const ExtBSTR face(u"DejaVu Sans");
        ASSERT_EQ(source->put_Font(tfSMALL, -13, 0, 0, 0, 400, 1, 0, 0, 0, 0, 0, 4, 34, face.Get()),
                  S_OK);
        ASSERT_EQ(source->put_SymbolTextColor(0x00123456), S_OK);
        ASSERT_EQ(source->put_ShowTownSymbolsIfTextNotVisible(1), S_OK);
        std::array<uint8_t, 16> priorities = townview::DefaultRelativeTextPriorities();
        // Changes the first and the last entry, 20 to 7 and 150 to 200, so neither a list cut
        // short nor the defaults could pass for the saved one.
        priorities[0] = 7;
        priorities[15] = 200;
        ASSERT_EQ(source->put_RelativeTextPriorities(priorities.data(), 16), S_OK);
        // These four live in the map view's render configuration, which every view of the
        // map view shares: after the save they are set back, so only the load can bring
        // the saved values in again.
        const auto resetShared = [&source] {
            // The results are ignored because a setter may answer S_FALSE when its value is
            // already in place.
            source->put_ShowPLZ(0);
            source->put_MinimumCharacters(5);
            source->put_SymbolTextAdditionalSpace(5);
            source->put_SymbolTextCheckSpace(10);
        };
        resetShared(); // the previous route's load set them
        ASSERT_EQ(source->put_ShowPLZ(1), S_OK);
        ASSERT_EQ(source->put_MinimumCharacters(8), S_OK);
        ASSERT_EQ(source->put_SymbolTextAdditionalSpace(7), S_OK);
        ASSERT_EQ(source->put_SymbolTextCheckSpace(3), S_OK);
        ComPtr<TestTownView> target = FreshView();
        if (route == Route::Ini) {
            const ExtBSTR path(scratch.File("view.ini").c_str());
            ComPtr<IPersistFile> out;
            ASSERT_EQ(source->QueryInterface(IID_IPersistFile, out.PutVoid()), S_OK);
            ASSERT_EQ(out->Save(path.Get(), TRUE), S_OK);
            resetShared();
            ComPtr<IPersistFile> in;
            ASSERT_EQ(target->QueryInterface(IID_IPersistFile, in.PutVoid()), S_OK);
            // Mode 0 is STGM_READ.
            ASSERT_EQ(in->Load(path.Get(), 0), S_OK);
        } else if (route == Route::Stream) {
            ComPtr<IStream> bytes;
            // SHCreateMemStream returns a reference the caller already owns. Attach takes it over
            // without adding another, and a failed creation leaves null for the check below.
            bytes.Attach(SHCreateMemStream(nullptr, 0));
            ASSERT_TRUE(bytes);
            ComPtr<IPersistStream> out;
            ASSERT_EQ(source->QueryInterface(IID_IPersistStream, out.PutVoid()), S_OK);
            ASSERT_EQ(out->Save(bytes.Get(), TRUE), S_OK);
            resetShared();
            LARGE_INTEGER start{};
            // Saving leaves the stream position behind the written data, and Load reads from the
            // current position, so the stream must be rewound.
            ASSERT_EQ(bytes->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
            ComPtr<IPersistStream> in;
            ASSERT_EQ(target->QueryInterface(IID_IPersistStream, in.PutVoid()), S_OK);
            ASSERT_EQ(in->Load(bytes.Get()), S_OK);
        } else {
            ComPtr<IPropertyBag> saved = SaveBag(*source.Get());
            resetShared();
            ASSERT_EQ(LoadBag(*target.Get(), saved.Get()), S_OK);
        }
        LONG low = 0;
        LONG high = 0;
        EXPECT_EQ(target->get_SymbolSize(&low, &high), S_OK);
        EXPECT_EQ(high, 12);
        ESymbolKind kind = skRECTANGLE;
        EXPECT_EQ(target->get_SymbolKind(&kind), S_OK);
        EXPECT_EQ(kind, skCROSS);
        ULONG colour = 0;
        EXPECT_EQ(target->get_SymbolColor(&colour), S_OK);
        EXPECT_EQ(colour, 0x00102030U);
        double never = 0;
        double always = 0;
        EXPECT_EQ(target->get_SymbolTextRanges(&never, &always), S_OK);
        EXPECT_DOUBLE_EQ(never, 800.0);
        EXPECT_DOUBLE_EQ(always, 3.0);
        // Reuses the two variables. The expected pair 700 and 20 differs from 800 and 3 above, so
        // stale values would not pass.
        EXPECT_EQ(target->get_SelectedTextRanges(&never, &always), S_OK);
        EXPECT_DOUBLE_EQ(never, 700.0);
        EXPECT_DOUBLE_EQ(always, 20.0);
        EXPECT_EQ(target->get_SelectedTextColor(&colour), S_OK);
        EXPECT_EQ(colour, 0x000000FFU);
        LONG space = 0;
        EXPECT_EQ(target->get_SelectedTextAdditionalSpace(&space), S_OK);
        EXPECT_EQ(space, 9);
        EXPECT_EQ(target->get_SelectedTextCheckSpace(&space), S_OK);
        EXPECT_EQ(space, 4);
        double townSymbols = 0;
        EXPECT_EQ(target->get_ShowTownSymbolsNever(&townSymbols), S_OK);
        EXPECT_DOUBLE_EQ(townSymbols, 1.5);
        LONG height = 0;
        LONG unused = 0;
        uint8_t bytes[8] = {};
        BSTR loadedFace = nullptr;
        EXPECT_EQ(target->get_Font(tfSMALL, &height, &unused, &unused, &unused, &unused, &bytes[0],
                                   &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6],
                                   &bytes[7], &loadedFace),
                  S_OK);
        EXPECT_EQ(height, -13);
        // The first byte after the weight, given as 1 in put_Font above.
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(std::u16string_view(loadedFace), u"DejaVu Sans");
        SysFreeString(loadedFace);
        EXPECT_EQ(target->get_SymbolTextColor(&colour), S_OK);
        EXPECT_EQ(colour, 0x00123456U);
        uint8_t flag = 0;
        EXPECT_EQ(target->get_ShowTownSymbolsIfTextNotVisible(&flag), S_OK);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(Priorities(*target.Get()),
                  std::vector<uint8_t>(priorities.begin(), priorities.end()));
        // From here on the values come from the shared configuration. They were set back to 0, 5,
        // 5 and 10 after the save, so 1, 8, 7 and 3 prove that the load wrote them.
        EXPECT_EQ(target->get_ShowPLZ(&flag), S_OK);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(target->get_MinimumCharacters(&space), S_OK);
        EXPECT_EQ(space, 8);
        EXPECT_EQ(target->get_SymbolTextAdditionalSpace(&space), S_OK);
        EXPECT_EQ(space, 7);
        EXPECT_EQ(target->get_SymbolTextCheckSpace(&space), S_OK);
        EXPECT_EQ(space, 3);
    }
}

} // namespace
