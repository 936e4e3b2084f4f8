/*
 * Implements the fakes and helpers that the layer tests share. The fake map model does a map's
 * part: it keeps each inserted layer model, makes one fake view per map view, inserts the views
 * into the model and takes them out again before it lets the model go. The registration objects
 * make the test classes creatable by class id for as long as they live, so they must exist before
 * code under test creates a model or an enumerator. Mismatches inside the helpers are reported as
 * test failures through EXPECT_EQ.
 */
#include "kernel/layers/tests/LayerTestSupport.h"

#include "kernel/layers/EnumUnknown.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace layertest {

// The call is counted and onLink runs before anything changes, so the callback still sees the
// previous m_model. A refusal keeps that link; a null model clears it.
HRESULT FakeLayerView::put_LayerModel(ILayerModel* model) {
    ++linkCalls;
    if (onLink != nullptr) {
        onLink(*this);
    }
    if (refuse) {
        return E_FAIL;
    }
    m_model = ComPtr<ILayerModel>(model);
    return S_OK;
}

// Allocates a new string at each call, which the caller must free.
HRESULT FakeMapModel::get_Path(BSTR* out) {
    *out = SysAllocStringLen(m_folder.Get(), static_cast<UINT>(m_folder.Length()));
    return S_OK;
}

HRESULT FakeMapModel::InsertLayerModel(ILayerModel* model) {
    // A failure set by the test returns before anything is recorded, so neither insertedPaths nor
    // models grows.
    if (FAILED(insertResult)) {
        return insertResult;
    }
    BSTR path = nullptr;
    model->get_Path(&path);
    insertedPaths.emplace_back(path == nullptr ? u"" : path);
    SysFreeString(path);
    models.emplace_back(model);
    ComPtr<ILayerModelManager> manager;
    if (mapViews > 0) {
        EXPECT_EQ(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()), S_OK);
    }
    for (int i = 0; i < mapViews; ++i) {
        auto view = MakeComObject<FakeLayerView>();
        EXPECT_EQ(manager->InsertLayerView(view.Get()), S_OK);
        views.push_back({model, view});
    }
    return S_OK;
}

// Finds the model by its raw pointer, so the caller must pass the same interface pointer that was
// inserted.
HRESULT FakeMapModel::RemoveLayerModel(ILayerModel* model) {
    const auto found = std::find_if(models.begin(), models.end(),
                                    [&](const auto& listed) { return listed.Get() == model; });
    if (found == models.end()) {
        return E_INVALIDARG;
    }
    ComPtr<ILayerModelManager> manager;
    for (const ShownView& shown : views) {
        // Entries stay in the list after removal, so views already unlinked are passed over;
        // removing one again would answer E_INVALIDARG.
        if (shown.model == model && shown.view->m_model) {
            if (!manager) {
                EXPECT_EQ(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()), S_OK);
            }
            EXPECT_EQ(manager->RemoveLayerView(shown.view.Get()), S_OK);
        }
    }
    // Comes last because this may be the final reference to the model, which is still needed while
    // its views are removed.
    models.erase(found);
    return S_OK;
}

// One factory serves both class ids, so a street model is a TestModel too and counts in
// TestModel::live.
TestModelRegistration::TestModelRegistration() {
    auto factory = MakeComObject<ClassFactory>(&CreateComInstance<TestModel>);
    EXPECT_EQ(CoRegisterClassObject(CLSID_TestModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &m_cookies[0]),
              S_OK);
    EXPECT_EQ(CoRegisterClassObject(CLSID_StreetModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &m_cookies[1]),
              S_OK);
}

TestModelRegistration::~TestModelRegistration() {
    CoRevokeClassObject(m_cookies[0]);
    CoRevokeClassObject(m_cookies[1]);
}

EnumUnknownRegistration::EnumUnknownRegistration() {
    auto factory = MakeComObject<ClassFactory>(&CEnumUnknown::Create);
    EXPECT_EQ(CoRegisterClassObject(CLSID_EnumUnknown, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &m_cookie),
              S_OK);
}

EnumUnknownRegistration::~EnumUnknownRegistration() {
    CoRevokeClassObject(m_cookie);
}

TempFolder::TempFolder() : m_folder("layers"), m_root(m_folder.Path()) {}

TempFolder::~TempFolder() = default;

// Creates missing parent folders first, so "de/town.ini" works in an empty folder. Binary mode
// keeps "\r\n" as given, and the temporary stream closes the file before the path is returned.
std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Reads one object at a time until Next stops answering S_OK. Each reference is dropped at once,
// so the pointers are good for use only while something else holds the objects.
std::vector<IUnknown*> Drain(IEnumUnknown* enumerator) {
    std::vector<IUnknown*> out;
    IUnknown* item = nullptr;
    while (enumerator->Next(1, &item, nullptr) == S_OK) {
        out.push_back(item);
        item->Release();
    }
    return out;
}

} // namespace layertest
