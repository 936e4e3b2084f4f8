#pragma once
// Helpers of the address monitor model's tests: owned variants and texts, a new model, and a
// fixture that writes a geo index into a temporary SQLite file and opens a model on it with a
// recording presenter.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/model/AMModel.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/FakeAddressMonitor.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace addressmonitor {

using fixtures::FakeAMPresenter;
using Rows = std::vector<std::vector<std::string>>;

struct Owned {
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    VARIANT v;
};

struct Bstr {
    explicit Bstr(const std::u16string& text)
        : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

inline std::u16string Take(BSTR& text) {
    std::u16string result = text == nullptr ? u"" : text;
    SysFreeString(text);
    text = nullptr;
    return result;
}

inline ComPtr<CAMModel> NewModel() {
    ComPtr<IAMModel> model;
    EXPECT_EQ(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, model.PutVoid()), S_OK);
    return ComPtr<CAMModel>(static_cast<CAMModel*>(static_cast<IAMModel5*>(model.Get())));
}

// The 2 x n name and value pairs of a record.
inline void Pairs(Owned& out, const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    VariantArray array(out.v, 2, 0, static_cast<int32_t>(pairs.size()), 0);
    for (size_t c = 0; c < pairs.size(); ++c) {
        for (int32_t row = 0; row < 2; ++row) {
            const auto& text = row == 0 ? pairs[c].first : pairs[c].second;
            VARIANT value;
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            array.SetAt(value, row, static_cast<int32_t>(c));
            VariantClear(&value);
        }
    }
}

// A geo index of the shared address table with a few records of its own at given places.
class SqliteModel : public ::testing::Test {
protected:
    void SetUp() override { SetAdoVersionTextForTesting(u"2.8"); }
    void TearDown() override {
        SetAdoVersionTextForTesting(std::nullopt);
        GeoIndexDB::ClearSchemaCache();
    }

    void Write(fixtures::GeoIndexDescription description) {
        std::filesystem::create_directories(m_folder / "Shops.adr");
        m_path = m_folder / "Shops.adr/Shops.MDB";
        fixtures::WriteGeoIndexSqlite(m_path, description);
    }
    std::u16string Connection(const std::u16string& extra = u"") const {
        return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(m_path) + extra;
    }
    void OpenShared(const std::u16string& extra = u"") {
        Write(fixtures::SharedGeoIndex());
        OpenModel(extra);
    }
    void OpenModel(const std::u16string& extra = u"") {
        m_model = NewModel();
        const Bstr connection(Connection(extra));
        ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
        m_presenter = MakeComObject<FakeAMPresenter>();
        ASSERT_EQ(m_model->put_LayerPresenter(m_presenter.Get()), S_OK);
    }
    Rows Query(const std::string& sql) const { return fixtures::ReadSqliteRows(m_path, sql); }

    mapfakes::StandardClasses m_classes; // the view list's enumerator
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    ComPtr<CAMModel> m_model;
    ComPtr<FakeAMPresenter> m_presenter;
};

// A geo index of the given records (x, y, geoflags), IDs R1, R2, ...
inline fixtures::GeoIndexDescription Positions(const std::vector<std::array<int32_t, 3>>& records,
                                               bool idReference = true) {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}};
    if (idReference) {
        d.references.emplace_back("ID", "KDNR");
    }
    d.references.emplace_back("X", "X");
    d.references.emplace_back("Y", "Y");
    d.references.emplace_back("GEOFLAGS", "GEOFLAGS");
    int number = 1;
    for (const auto& r : records) {
        d.rows.push_back({r[0], r[1], r[2], {"R" + std::to_string(number++)}});
    }
    return d;
}

} // namespace addressmonitor
