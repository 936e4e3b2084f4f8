#include "apptests/support/ClassTable.h"

#include "apptests/support/AppHost.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Unknown.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <gtest/gtest.h>

namespace apphost {

namespace {

// An outer object that an aggregating class would hand its interfaces' reference counts to.
// The class factory must refuse it, so it is never asked for anything.
class OuterObject final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override { return --m_count; }
    ULONG Count() const { return m_count; }

private:
    std::atomic<ULONG> m_count{1};
};

} // namespace

void CheckClassRow(const ClassRow& row) {
    SCOPED_TRACE(std::string(row.name) + " " + GuidText(row.clsid));
    IUnknown* object = nullptr;
    const HRESULT created =
        CreateByClassId(row.clsid, IID_IUnknown, reinterpret_cast<void**>(&object));
    ASSERT_EQ(created, S_OK) << HexCode(created);
    ASSERT_NE(object, nullptr);

    for (const InterfaceEntry& entry : row.interfaces) {
        void* answer = nullptr;
        const HRESULT hr = object->QueryInterface(entry.iid, &answer);
        if (entry.knownMissing != nullptr) {
            // Left to the issue that names it; when the interface comes, the entry is turned on.
            EXPECT_EQ(hr, E_NOINTERFACE) << entry.name << " is answered now: turn its entry on ("
                                         << entry.knownMissing << ")";
            if (SUCCEEDED(hr) && answer != nullptr) {
                static_cast<IUnknown*>(answer)->Release();
            }
            continue;
        }
        EXPECT_EQ(hr, S_OK) << row.name << " does not answer " << entry.name << " "
                            << GuidText(entry.iid) << " (" << HexCode(hr) << ")";
        if (FAILED(hr) || answer == nullptr) {
            continue;
        }
        auto* asked = static_cast<IUnknown*>(answer);
        IUnknown* identity = nullptr;
        EXPECT_EQ(asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        if (!entry.otherIdentity) {
            EXPECT_EQ(identity, object) << entry.name << " leads to another object's IUnknown";
        }
        if (identity != nullptr) {
            identity->Release();
        }
        asked->Release();
    }

    // The class factory refuses an outer object for every class, and leaves the out pointer
    // null.
    OuterObject outer;
    void* inner = reinterpret_cast<void*>(&outer);
    const HRESULT aggregated =
        CoCreateInstance(row.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &inner);
    EXPECT_EQ(aggregated, CLASS_E_NOAGGREGATION) << HexCode(aggregated);
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(outer.Count(), 1U) << "the refused creation keeps a reference to the outer object";

    if (row.close != nullptr) {
        row.close(object);
    }
    const ULONG left = object->Release();
    if (!row.singleton) {
        EXPECT_EQ(left, 0U) << row.name << " outlives its last reference";
    }
}

void CheckTableCoversModule(const std::string& modulePath, const std::vector<ClassRow>& rows) {
    const std::vector<CLSID> registered = RegisteredClassesOf(modulePath);
    EXPECT_FALSE(registered.empty()) << modulePath << " registers no class";
    for (const CLSID& clsid : registered) {
        const bool listed = std::any_of(rows.begin(), rows.end(),
                                        [&](const ClassRow& row) { return row.clsid == clsid; });
        EXPECT_TRUE(listed) << "the module registers " << GuidText(clsid) << " ("
                            << ClassDescription(clsid) << "), which the table does not list";
    }
    for (const ClassRow& row : rows) {
        const bool found =
            std::find(registered.begin(), registered.end(), row.clsid) != registered.end();
        EXPECT_TRUE(found) << row.name << " " << GuidText(row.clsid)
                           << " is not registered by the module";
    }
}

std::string RowTestName(const ClassRow& row) {
    std::string name = row.name;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.rfind("Cartavion5.", 0) == 0) {
        name = name.substr(std::string("Cartavion5.").size());
    }
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name;
}

} // namespace apphost
