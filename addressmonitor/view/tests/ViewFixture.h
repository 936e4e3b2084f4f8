#pragma once
// A view on a real address monitor model over a geo index written by the fixture writer into a
// SQLite file, with the presenter that carries its error events and a client recording them.
// The selection server's classes are served in process for the handle sets. Test threads
// only.

#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/presenter/AMPresenter.h"
#include "addressmonitor/view/AMView.h"
#include "addressmonitor/view/tests/RecordingSurface.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewtest {

inline std::string U8(BSTR text) {
    return text == nullptr ? "" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

struct Bstr {
    explicit Bstr(const std::u16string& text)
        : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// A client of the presenter's error events.
class EventLog : public ComObject<EventLog, IAMErrorEvents> {
public:
    HRESULT OnADOError(BSTR, BSTR, LONG, BSTR, BSTR, IAMModel*) override { return S_OK; }
    HRESULT OnAMError(BSTR source, BSTR description, IAMModel*, IAMView* view) override {
        events.push_back(U8(source) + "|" + U8(description) + (view != nullptr ? "|view" : ""));
        return S_OK;
    }
    std::vector<std::string> events;
};

// A view whose whole-map repaints are counted. While `recording` is set, its drawing steps
// draw their symbols, count boxes, halos and labels on a recording surface (factor 1) that
// writes its calls there.
class CountingView : public addressmonitor::CAMView {
public:
    HRESULT Refresh(RECT rect) override {
        ++refreshes;
        return CAMView::Refresh(rect);
    }
    using CAMView::Symbols;
    int refreshes = 0;
    std::vector<std::string>* recording = nullptr;

protected:
    std::unique_ptr<addressmonitor::SymbolSurface> NewSymbolSurface(HDC dc) override {
        if (recording == nullptr) {
            return CAMView::NewSymbolSurface(dc);
        }
        return std::make_unique<RecordingSurface>(1.0, recording);
    }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { Open(Description()); }
    // The address table the test opens.
    virtual fixtures::GeoIndexDescription Description() { return fixtures::SharedGeoIndex(); }
    // Statements run on the written file before it is opened (filters of the test's own).
    virtual std::vector<std::string> ExtraStatements() { return {}; }
    void TearDown() override {
        if (m_model) {
            m_model->RemoveLayerView(static_cast<ILayerView3*>(m_view.Get()));
            m_view->put_LayerModel(nullptr);
            m_model->put_LayerPresenter(nullptr);
            m_model->Close();
        }
        addressmonitor::SetAdoVersionTextForTesting(std::nullopt);
    }

    void Open(const fixtures::GeoIndexDescription& description) {
        const std::string path = m_folder.Path() + "/Shops.adr/Shops.MDB";
        std::filesystem::create_directories(m_folder.Path() + "/Shops.adr");
        fixtures::WriteGeoIndexSqlite(path, description);
        const std::vector<std::string> extra = ExtraStatements();
        if (!extra.empty()) {
            fixtures::AddToSqliteDatabase(path, extra);
        }
        OpenConnection(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path));
    }
    // A model opened on the connection string, with the presenter and the view bound to it.
    void OpenConnection(const std::u16string& connectionString) {
        addressmonitor::SetAdoVersionTextForTesting(u"2.8");
        m_model = MakeComObject<addressmonitor::CAMModel>();
        Bstr connection(connectionString);
        ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_model->put_LayerPresenter(m_presenter.Get()), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(
            m_presenter->FindConnectionPoint(IID_IAMErrorEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(m_events->GetUnknown(), &cookie), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        ASSERT_EQ(m_model->InsertLayerView(static_cast<ILayerView3*>(m_view.Get())), S_OK);
    }

    // A new filter object of the view.
    ComPtr<IAMFilterDispatch> Filter() {
        ComPtr<IAMFilterDispatch> filter;
        EXPECT_EQ(m_view->get_Filter(filter.ReleaseAndGetAddressOf()), S_OK);
        return filter;
    }
    // Stores the view's current tables under name (the model's defaults for empty tables)
    // and makes it current.
    void Define(const std::u16string& name) {
        Bstr text(name);
        BOOL saved = FALSE;
        ASSERT_EQ(Filter()->Save(text.b, &saved), S_OK);
        ASSERT_NE(saved, FALSE);
        ASSERT_EQ(m_view->put_CurrentFilter(text.b), S_OK);
    }
    std::vector<std::string> SelectNames() {
        std::vector<std::string> names;
        for (const auto& column : m_view->Queries().SelectList()) {
            names.push_back(com::ToUtf8(column.name) + ":" + std::to_string(column.kind));
        }
        return names;
    }

    testing_fakes::SelectionServerInProcess m_selection;
    // The object enumerator through which the model lists its views.
    mapfakes::ClassRegistration m_enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    ScratchFolder m_folder{"amview"};
    ComPtr<addressmonitor::CAMModel> m_model;
    ComPtr<addressmonitor::CAMPresenter> m_presenter =
        MakeComObject<addressmonitor::CAMPresenter>();
    ComPtr<EventLog> m_events = MakeComObject<EventLog>();
    ComPtr<CountingView> m_view = MakeComObject<CountingView>();
};

} // namespace viewtest
