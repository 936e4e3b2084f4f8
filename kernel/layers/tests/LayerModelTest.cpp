// The layer model base: the view list under its lock, the path and the names it gives, the ini
// file read through the model's property bag.

#include "kernel/layers/tests/LayerTestSupport.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>

namespace {

using layertest::FakeLayerView;
using layertest::TestModel;

// Takes ownership of the string: it is copied first and then freed, and null gives an empty text.
// The caller's pointer dangles after the call, so the tests below refill it with another getter
// before they use it again.
std::u16string Text(BSTR text) {
    std::u16string out = text == nullptr ? u"" : std::u16string(text);
    SysFreeString(text);
    return out;
}

// A Linux path in the system's own form: every "/" a "\".
ExtBSTR SystemPath(const std::string& path) {
    ExtBSTR text(path.c_str());
    text.Replace(u"/", u"\\");
    return text;
}

// The enumerator registration is the first member, so it is made before the model and goes after
// it; EnumLayerViews needs that class to be creatable. Tests that must run without it use plain
// TEST instead of this fixture.
class LayerModelTest : public ::testing::Test {
protected:
    layertest::EnumUnknownRegistration m_registration;
    ComPtr<TestModel> m_model = MakeComObject<TestModel>();
    ComPtr<FakeLayerView> m_view = MakeComObject<FakeLayerView>();
};

TEST_F(LayerModelTest, SameViewTwiceIsRefusedAndHeldOnce) {
    EXPECT_EQ(m_model->InsertLayerView(m_view.Get()), S_OK);
    EXPECT_EQ(m_model->InsertLayerView(m_view.Get()), E_INVALIDARG);
    // One link call after two insertions: the duplicate is refused before put_LayerModel is
    // reached.
    EXPECT_EQ(m_view->linkCalls, 1);
    EXPECT_EQ(m_view->Count(), 2u); // ours and the model's
    EXPECT_EQ(m_view->m_model.Get(), static_cast<ILayerModel*>(m_model.Get()));
    EXPECT_EQ(m_model->InsertLayerView(nullptr), E_INVALIDARG);

    // Removal by another interface pointer of the same object.
    ComPtr<ILayerView> other;
    ASSERT_EQ(m_view->QueryInterface(IID_ILayerView, other.PutVoid()), S_OK);
    EXPECT_EQ(m_model->RemoveLayerView(other.Get()), S_OK);
    // The extra pointer counts as a reference too, so it goes before the count is read.
    other = nullptr;
    EXPECT_EQ(m_view->Count(), 1u);
    // The view's link is a counted reference to the model, so removal has to clear it as well as
    // drop the list entry.
    EXPECT_EQ(m_view->m_model.Get(), nullptr);
    EXPECT_EQ(m_model->RemoveLayerView(m_view.Get()), E_INVALIDARG);
}

// A model let go with views still listed gives their references back rather than keep them
// for ever.
TEST_F(LayerModelTest, AModelLetGoReleasesTheViewsStillListed) {
    ASSERT_EQ(m_model->InsertLayerView(m_view.Get()), S_OK);
    // View and model hold each other while linked. With this side cleared, the fixture's pointer
    // is the last reference to the model, and letting it go below runs the model's destructor.
    m_view->m_model = nullptr; // the view no longer holds the model
    EXPECT_EQ(m_view->Count(), 2u);
    m_model = nullptr;
    EXPECT_EQ(m_view->Count(), 1u);
}

TEST_F(LayerModelTest, ViewThatRefusesTheLinkIsNotListed) {
    m_view->refuse = true;
    // The view answers E_FAIL, but the caller of the insertion sees E_ABORT. The count and the
    // empty enumeration below show that no trace of the view stays in the model.
    EXPECT_EQ(m_model->InsertLayerView(m_view.Get()), E_ABORT);
    EXPECT_EQ(m_view->Count(), 1u);
    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(m_model->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(layertest::Drain(views.Get()).empty());
}

TEST_F(LayerModelTest, ViewMayCallBackIntoTheModelWhileLinked) {
    // A plain function pointer, so the lambda captures nothing and reaches the model through the
    // view. It runs before put_LayerModel stores its argument, so view.m_model is the model linked
    // until then, and null for a view not linked yet.
    m_view->onLink = [](FakeLayerView& view) {
        ComPtr<ILayerModelManager> manager;
        if (view.m_model &&
            SUCCEEDED(view.m_model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()))) {
            ComPtr<IEnumUnknown> views;
            EXPECT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        }
    };
    auto second = MakeComObject<FakeLayerView>();
    second->onLink = m_view->onLink;
    EXPECT_EQ(m_model->InsertLayerView(m_view.Get()), S_OK);
    EXPECT_EQ(m_model->InsertLayerView(second.Get()), S_OK); // m_view is linked: re-entry
    // Removal links the view to null while onLink still sees the old model, so EnumLayerViews is
    // called from inside RemoveLayerView on the same thread and must answer S_OK there.
    EXPECT_EQ(m_model->RemoveLayerView(second.Get()), S_OK);
    EXPECT_EQ(m_model->RemoveLayerView(m_view.Get()), S_OK);
}

// The enumerator is made while two views are listed and read after one was removed: it still hands
// out both, the first inserted first.
TEST_F(LayerModelTest, EnumerationIsASnapshotInListOrder) {
    auto second = MakeComObject<FakeLayerView>();
    ASSERT_EQ(m_model->InsertLayerView(m_view.Get()), S_OK);
    ASSERT_EQ(m_model->InsertLayerView(second.Get()), S_OK);
    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(m_model->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_model->RemoveLayerView(m_view.Get()), S_OK);
    const auto listed = layertest::Drain(views.Get());
    ASSERT_EQ(listed.size(), 2u);
    // The cast goes through ILayerView because the fake has several interface bases, and each may
    // give a different IUnknown address; the listed pointer is the one reached through ILayerView.
    EXPECT_EQ(listed[0], static_cast<IUnknown*>(static_cast<ILayerView*>(m_view.Get())));
    // The enumerator goes first, so that nothing it holds is left in the counts below.
    views = nullptr;
    EXPECT_EQ(m_model->RemoveLayerView(second.Get()), S_OK);
    EXPECT_EQ(second->Count(), 1u);
    EXPECT_EQ(m_view->Count(), 1u);
}

// No registration lives here, so the enumerator object cannot be created. The creation error must
// reach the caller unchanged, with the out pointer null.
TEST(LayerModelWithoutEnumerator, EnumerationAnswersTheCreationFailure) {
    auto model = MakeComObject<TestModel>();
    ComPtr<IEnumUnknown> views;
    EXPECT_EQ(model->EnumLayerViews(views.ReleaseAndGetAddressOf()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(views.Get(), nullptr);
}

TEST_F(LayerModelTest, PresenterLinkIsACountedReference) {
    // A value that is not null and is never dereferenced: it shows that the getter writes null
    // itself when no presenter is linked, and still answers S_OK.
    ILayerPresenter* presenter = reinterpret_cast<ILayerPresenter*>(1);
    EXPECT_EQ(m_model->get_LayerPresenter(nullptr), E_POINTER);
    EXPECT_EQ(m_model->get_LayerPresenter(&presenter), S_OK);
    EXPECT_EQ(presenter, nullptr);
}

// A path given to put_Path and the ini path the model must derive from it.
struct IniPathCase {
    const char16_t* path;
    const char16_t* iniPath;
};

class LayerModelIniPathTest : public ::testing::TestWithParam<IniPathCase> {};

TEST_P(LayerModelIniPathTest, ExtensionReplacedOnlyInTheFileName) {
    auto model = MakeComObject<TestModel>();
    ExtBSTR path(GetParam().path);
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    EXPECT_EQ(std::u16string(model->IniPath().Get()), GetParam().iniPath);
}

// The third case has its only dot in a folder name: "D:\a.b\town" must become "D:\a.b\town.ini",
// not "D:\a.ini", so the extension is looked for after the last separator. The second shows that
// forward slashes come out as backslashes, the last that a bare file name works without a folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, LayerModelIniPathTest,
    ::testing::Values(IniPathCase{u"D:\\maps\\de\\town.lv1", u"D:\\maps\\de\\town.ini"},
                      IniPathCase{u"D:/maps/de/town.lv1", u"D:\\maps\\de\\town.ini"},
                      IniPathCase{u"D:\\a.b\\town", u"D:\\a.b\\town.ini"},
                      IniPathCase{u"town", u"town.ini"}));

TEST_F(LayerModelTest, PathAndNames) {
    // Null counts as the empty path, which a new model already has; S_FALSE means that nothing
    // changed.
    EXPECT_EQ(m_model->put_Path(nullptr), S_FALSE); // empty path on a new model
    BSTR out = nullptr;
    EXPECT_EQ(m_model->get_Path(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);

    ExtBSTR path(u"D:\\maps\\de\\town.lv1");
    ASSERT_EQ(m_model->put_Path(path.Get()), S_OK);
    EXPECT_EQ(m_model->put_Path(path.Get()), S_FALSE);
    EXPECT_EQ(m_model->get_Path(&out), S_OK);
    EXPECT_EQ(Text(out), u"D:\\maps\\de\\town.lv1");
    // No ini file: the visible name is the file name without extension.
    EXPECT_EQ(m_model->get_VisibleName(&out), S_OK);
    EXPECT_EQ(Text(out), u"town");
    EXPECT_EQ(m_model->get_VisibleNameExt(0x0407, &out), S_OK);
    EXPECT_EQ(Text(out), u"town");

    // Blanks at both ends are cut before the name is stored. The same name without them is
    // therefore equal to the stored one and answers S_FALSE below.
    ExtBSTR name(u"  Towns ");
    EXPECT_EQ(m_model->put_VisibleName(name.Get()), S_OK);
    ExtBSTR same(u"Towns");
    EXPECT_EQ(m_model->put_VisibleName(same.Get()), S_FALSE);
    EXPECT_EQ(m_model->get_VisibleName(&out), S_OK);
    EXPECT_EQ(Text(out), u"Towns");

    // Starts with another value than the expected one, so a getter that wrote nothing would fail
    // the check.
    ECoordFormat format = cfLOGICAL;
    EXPECT_EQ(m_model->get_CoordFormat(&format), S_OK);
    EXPECT_EQ(format, cfMERCATOR);
    CLSID id{};
    EXPECT_EQ(m_model->get_ClassID(&id), S_OK);
    EXPECT_EQ(id, layertest::CLSID_TestModel);
}

// A model that was never given a path has neither an ini file nor a file name to fall back on, so
// the getter answers S_FALSE with a null string.
TEST_F(LayerModelTest, NoNameWhenThePathHasNone) {
    auto model = MakeComObject<TestModel>();
    BSTR out = nullptr;
    EXPECT_EQ(model->get_VisibleName(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);
}

class LayerModelIniTest : public LayerModelTest {
protected:
    void SetUp() override {
        // The numbered names begin with primary language and sublanguage: 7.1 is 1 * 0x400 + 7 =
        // 0x0407, and 12.1 is 0x040C. The blanks around some values are there to be trimmed.
        m_folder.Write("de/town.ini", "[town]\r\n"
                                      "VisibleName= Orte \r\n"
                                      "VisibleName1=7.1|Orte DE\r\n"
                                      "VisibleName2=12.1|Villes\r\n"
                                      "Big=300\r\n"
                                      "Negative=-5\r\n"
                                      "Shown=tRuE\r\n"
                                      "Hidden=no\r\n"
                                      "Dimm=0.25\r\n"
                                      "Count=17\r\n"
                                      "Label=  Ort  \r\n");
        // Only the ini file exists on disk; the model gets the path of a town.lv1 beside it and
        // derives town.ini from that.
        const ExtBSTR path = SystemPath(m_folder.Path("de/town.lv1"));
        ASSERT_EQ(m_model->put_Path(path.Get()), S_OK);
        ASSERT_EQ(m_model->QueryInterface(IID_IPropertyBag, m_bag.PutVoid()), S_OK);
    }

    // The type in value chooses the conversion and its content is the default for an absent key,
    // which also answers S_OK. The VARIANT is passed by copy, so the caller's default stays as it
    // was for the next read. A VT_BSTR copy would share the caller's string pointer, so strings
    // are read directly through m_bag.
    VARIANT Read(const char16_t* key, VARIANT value) {
        EXPECT_EQ(m_bag->Read(key, &value, nullptr), S_OK);
        return value;
    }

    layertest::TempFolder m_folder;
    ComPtr<IPropertyBag> m_bag;
};

TEST_F(LayerModelIniTest, VisibleNamesByLanguageWithFallback) {
    BSTR out = nullptr;
    EXPECT_EQ(m_model->get_VisibleName(&out), S_OK);
    EXPECT_EQ(Text(out), u"Orte");
    EXPECT_EQ(m_model->get_VisibleNameExt(0x0407, &out), S_OK); // German
    EXPECT_EQ(Text(out), u"Orte DE");
    // 0x080C is primary language 12 with sublanguage 2. No entry has that pair, so 12.1 is taken
    // for its primary language alone.
    EXPECT_EQ(m_model->get_VisibleNameExt(0x080C, &out), S_OK); // another French
    EXPECT_EQ(Text(out), u"Villes");
    // 0x0413 is primary language 19, which no entry has, so the plain VisibleName answers.
    EXPECT_EQ(m_model->get_VisibleNameExt(0x0413, &out), S_OK); // none: the first entry
    EXPECT_EQ(Text(out), u"Orte");
}

TEST_F(LayerModelIniTest, ReadByTheCallersType) {
    VARIANT v{};
    v.vt = VT_UI1;
    v.bVal = 1;
    // Numbers outside the byte range are clamped, not wrapped: 300 gives 255 rather than 44, and
    // -5 gives 0 rather than 251.
    EXPECT_EQ(Read(u"Big", v).bVal, 255);
    EXPECT_EQ(Read(u"Negative", v).bVal, 0);
    EXPECT_EQ(Read(u"Absent", v).bVal, 1);

    v.vt = VT_BOOL;
    // Each default is the opposite of the value in the file, so a read that left it untouched
    // would fail. The spelling "tRuE" shows that case does not matter.
    v.boolVal = VARIANT_FALSE;
    EXPECT_EQ(Read(u"Shown", v).boolVal, VARIANT_TRUE);
    v.boolVal = VARIANT_TRUE;
    EXPECT_EQ(Read(u"Hidden", v).boolVal, VARIANT_FALSE);
    EXPECT_EQ(Read(u"Absent", v).boolVal, VARIANT_TRUE);

    v.vt = VT_I4;
    v.lVal = 3;
    EXPECT_EQ(Read(u"Count", v).lVal, 17);
    EXPECT_EQ(Read(u"Absent", v).lVal, 3);

    v.vt = VT_R8;
    v.dblVal = 1.0;
    EXPECT_DOUBLE_EQ(Read(u"Dimm", v).dblVal, 0.25);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"old");
    // An absent key leaves the caller's own string in place; the read of Label then replaces it
    // with the trimmed text, which is the one freed at the end.
    EXPECT_EQ(m_bag->Read(u"Absent", &v, nullptr), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"old");
    EXPECT_EQ(m_bag->Read(u"Label", &v, nullptr), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"Ort");
    SysFreeString(v.bstrVal);

    VARIANT empty{};
    EXPECT_EQ(m_bag->Write(u"Count", &empty), E_NOTIMPL);
}

} // namespace
