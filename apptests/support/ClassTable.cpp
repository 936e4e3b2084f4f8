/*
 * Checks a module's classes against a table of expected ones. CheckClassRow creates one object and
 * keeps a single reference to it while it tries the listed interfaces, then creates a second
 * object inside an outer one, and finally releases the first. Its last checks compare reference
 * counts exactly, so every pointer obtained on the way must be released before them.
 * CheckTableCoversModule compares the table with the registry, which requires the module to be
 * registered beforehand.
 */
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

// An outer object that an aggregating class hands its interfaces' reference counts to. It
// answers only IUnknown itself and asks nothing of the inner object.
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
    // Does not delete at zero: the object lives on the stack of CheckClassRow, and its count is
    // only there to be read.
    ULONG Release() override { return --m_count; }
    ULONG Count() const { return m_count; }

private:
    // Starts at one for the test's own hold, so a count of 1 means that nobody else refers to it.
    std::atomic<ULONG> m_count{1};
};

} // namespace

void CheckClassRow(const ClassRow& row) {
    SCOPED_TRACE(std::string(row.name) + " " + GuidText(row.clsid));
    IUnknown* object = nullptr;
    const HRESULT created =
        CreateByClassId(row.clsid, IID_IUnknown, reinterpret_cast<void**>(&object));
    // A failed ASSERT returns from the function, so nothing below has to handle a null object.
    ASSERT_EQ(created, S_OK) << HexCode(created);
    ASSERT_NE(object, nullptr);

    for (const InterfaceEntry& entry : row.interfaces) {
        void* answer = nullptr;
        const HRESULT hr = object->QueryInterface(entry.iid, &answer);
        if (entry.knownMissing != nullptr) {
            // Left to the issue that names it; when the interface comes, the entry is turned on.
            EXPECT_EQ(hr, E_NOINTERFACE) << entry.name << " is answered now: turn its entry on ("
                                         << entry.knownMissing << ")";
            // An unexpected answer still carries a reference; keeping it would also make the final
            // count check fail.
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
        // The cast from void* holds because every COM interface starts with the IUnknown methods.
        auto* asked = static_cast<IUnknown*>(answer);
        IUnknown* identity = nullptr;
        EXPECT_EQ(asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        if (!entry.otherIdentity) {
            // COM identity: asking any interface of one object for IUnknown must give the same
            // pointer, so comparing addresses is enough.
            EXPECT_EQ(identity, object) << entry.name << " leads to another object's IUnknown";
        }
        if (identity != nullptr) {
            identity->Release();
        }
        asked->Release();
    }

    // The class factory refuses an outer object for a class that cannot be aggregated, and
    // leaves the out pointer null. An aggregatable class hands out its inner IUnknown; its
    // interfaces answer for the outer object and count on it.
    OuterObject outer;
    // Preset to a non-null address, so a factory that refuses but leaves the out pointer untouched
    // is noticed. After a success, the same value shows that nothing was written.
    void* inner = reinterpret_cast<void*>(&outer);
    const HRESULT aggregated =
        CoCreateInstance(row.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &inner);
    if (!row.aggregatable) {
        EXPECT_EQ(aggregated, CLASS_E_NOAGGREGATION) << HexCode(aggregated);
        EXPECT_EQ(inner, nullptr);
    } else {
        EXPECT_EQ(aggregated, S_OK) << HexCode(aggregated);
    }
    if (row.aggregatable && aggregated == S_OK) {
        auto* held = static_cast<IUnknown*>(inner);
        EXPECT_NE(held, static_cast<IUnknown*>(&outer));
        if (!row.interfaces.empty() && held != nullptr) {
            void* answer = nullptr;
            if (held->QueryInterface(row.interfaces.front().iid, &answer) == S_OK) {
                // One for the test and one for the interface just answered. The identity query
                // below raises it to 3, and the two releases bring it back to 1.
                EXPECT_EQ(outer.Count(), 2U) << "the interface counts on the inner object";
                IUnknown* identity = nullptr;
                static_cast<IUnknown*>(answer)->QueryInterface(IID_IUnknown,
                                                               reinterpret_cast<void**>(&identity));
                EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
                if (identity != nullptr) {
                    identity->Release();
                }
                // Must come before the release of held, which ends the inner object that this
                // pointer belongs to.
                static_cast<IUnknown*>(answer)->Release();
            } else {
                ADD_FAILURE() << "the inner object does not answer " << row.interfaces.front().name;
            }
        }
        if (held != nullptr) {
            // The inner IUnknown has a count of its own, apart from the outer object's, so this
            // single reference must be its last.
            EXPECT_EQ(held->Release(), 0U) << "the inner IUnknown is not the object's last";
        }
    }
    EXPECT_EQ(outer.Count(), 1U) << "the creation keeps a reference to the outer object";

    if (row.close != nullptr) {
        // Runs while the test still holds its reference, so the object is alive during the call.
        row.close(object);
    }
    const ULONG left = object->Release();
    if (!row.singleton) {
        EXPECT_EQ(left, 0U) << row.name << " outlives its last reference";
    }
}

void CheckTableCoversModule(const std::string& modulePath, const std::vector<ClassRow>& rows) {
    const std::vector<CLSID> registered = RegisteredClassesOf(modulePath);
    // Without this check, an empty table and a module that registered nothing would pass both
    // loops.
    EXPECT_FALSE(registered.empty()) << modulePath << " registers no class";
    for (const CLSID& clsid : registered) {
        const bool listed = std::any_of(rows.begin(), rows.end(),
                                        [&](const ClassRow& row) { return row.clsid == clsid; });
        EXPECT_TRUE(listed) << "the module registers " << GuidText(clsid) << " ("
                            << ClassDescription(clsid) << "), which the table does not list";
    }
    // The other direction: a row whose class id the registry does not give for this module. Order
    // plays no part in either loop.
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
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "Cartavion5.Kernel.Map-View" becomes "Kernel_Map_View", while "Other.Thing" keeps its first
    // part and becomes "Other_Thing".
    if (dot != std::string::npos && name.rfind("Cartavion5.", 0) == 0) {
        name = name.substr(std::string("Cartavion5.").size());
    }
    for (char& c : name) {
        // GoogleTest wants letters, digits and underscores, and unique names within a suite, so
        // two rows must not differ in punctuation alone. The cast is needed because isalnum is
        // undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name;
}

} // namespace apphost
