/*
 * Exercises a holder that keeps a COM interface directly, through the process's Global Interface
 * Table, or both, as chosen by a mode number. A small probe object raises a flag in the test when
 * its last reference goes, which makes leaked or early releases visible. The fixture brackets each
 * test with the table's start-up and release, and holders die inside the test body, while the
 * table is still there for them to revoke their registration.
 */
#include "common/thread/GlobalInterfacePtr.h"

#include "common/module/ModuleGlobals.h"
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"

#include <gtest/gtest.h>

namespace {

inline constexpr IID IID_IProbe = MakeGuid("3C1F0B0E-7A52-4E0B-9C57-2D1B6A4F0A11");

class IProbe : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IProbe;
    using Base = IUnknown;
    virtual int Value() = 0;

protected:
    // Protected and not virtual, so nobody can delete through the interface; the object's lifetime
    // runs through AddRef and Release alone.
    ~IProbe() = default;
};

// Tells the test when its last reference went.
class Probe : public ComObject<Probe, IProbe> {
public:
    Probe(int value, bool& destroyed) : m_value(value), m_destroyed(destroyed) {}
    ~Probe() override { m_destroyed = true; }
    int Value() override { return m_value; }

private:
    int m_value;
    bool& m_destroyed; // owned by the test, which outlives the object
};

// Fetches through the untyped output pointer and hands the reference to the caller, so a temporary
// result releases it at the end of the expression. The HRESULT is optional; a failed Get shows as
// an empty pointer.
ComPtr<IProbe> GetProbe(GlobalInterfacePtr& holder, HRESULT* result = nullptr) {
    ComPtr<IProbe> probe;
    const HRESULT hr = holder.Get(probe.PutVoid());
    if (result != nullptr) {
        *result = hr;
    }
    return probe;
}

// Each test gets the module's Global Interface Table from a start-up and gives it back at its
// end, as a module's unload does.
class GlobalInterfacePtrTest : public ::testing::Test {
protected:
    void SetUp() override { InitModuleGlobals(); }
    void TearDown() override {
        // The failure switch outlives a single test, so it is turned off here even when a test
        // stopped early; otherwise the next SetUp would find no table.
        com::FailGlobalInterfaceTableCreation(false);
        ReleaseGlobalInterfaceTable();
    }
};

TEST_F(GlobalInterfacePtrTest, EachModeHandsOutTheInterfaceAndReleasesIt) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        bool destroyed = false;
        {
            GlobalInterfacePtr holder;
            EXPECT_FALSE(holder.IsSet());
            {
                // The test's own reference ends with this inner block, so from then on only the
                // holder keeps the probe alive.
                auto probe = MakeComObject<Probe>(mode + 10, destroyed);
                ASSERT_EQ(holder.Set(IID_IProbe, static_cast<IProbe*>(probe.Get()), mode), S_OK);
            }
            EXPECT_TRUE(holder.IsSet());
            HRESULT hr = E_FAIL;
            auto got = GetProbe(holder, &hr);
            ASSERT_EQ(hr, S_OK);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->Value(), mode + 10);
            // Drops the fetched reference first, so that the check below speaks of the holder's
            // reference alone.
            got = nullptr;
            EXPECT_FALSE(destroyed) << "the holder keeps its reference";
        }
        EXPECT_TRUE(destroyed) << "destruction releases the pointer and the registration";
    }
}

TEST_F(GlobalInterfacePtrTest, EmptyNullAndInvalidMode) {
    bool destroyed = false;
    auto probe = MakeComObject<Probe>(1, destroyed);
    GlobalInterfacePtr holder;
    HRESULT hr = S_OK;
    // The result was preset to S_OK, so the E_FAIL comes from Get on an empty holder. A null
    // output pointer is told apart from that with E_POINTER.
    EXPECT_FALSE(GetProbe(holder, &hr));
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(holder.Get(nullptr), E_POINTER);

    ASSERT_EQ(holder.Set(IID_IProbe, probe.Get(), 1), S_OK);
    // A refused Set still lets go of what was held before: the mode 1 registration is gone
    // although the call returned E_INVALIDARG.
    EXPECT_EQ(holder.Set(IID_IProbe, probe.Get(), 3), E_INVALIDARG);
    EXPECT_FALSE(holder.IsSet()) << "an invalid mode leaves the holder empty";
    EXPECT_EQ(holder.Set(IID_IProbe, probe.Get(), -1), E_INVALIDARG);
    EXPECT_FALSE(holder.IsSet());

    ASSERT_EQ(holder.Set(IID_IProbe, probe.Get(), 2), S_OK);
    EXPECT_EQ(holder.Set(IID_IProbe, nullptr, 0), S_OK);
    EXPECT_FALSE(holder.IsSet()) << "a null interface empties the holder";
    // Revoking an empty holder is allowed and changes nothing.
    holder.Revoke();
    EXPECT_FALSE(holder.IsSet());
}

TEST_F(GlobalInterfacePtrTest, CopiesOwnTheirRegistration) {
    bool destroyed = false;
    GlobalInterfacePtr original(false);
    {
        auto probe = MakeComObject<Probe>(5, destroyed);
        ASSERT_EQ(original.Set(IID_IProbe, probe.Get(), 1), S_OK);
    }
    {
        // Copying makes a registration of its own instead of sharing the source's. If they were
        // shared, the end of this block would revoke the original's as well and the reads after it
        // would fail.
        GlobalInterfacePtr copy(original);
        EXPECT_TRUE(copy.IsSet());
        EXPECT_EQ(GetProbe(copy)->Value(), 5);
        GlobalInterfacePtr assigned;
        assigned = copy;
        EXPECT_EQ(GetProbe(assigned)->Value(), 5);
    } // both copies revoke their own registrations here
    EXPECT_FALSE(destroyed);
    ASSERT_TRUE(GetProbe(original));
    EXPECT_EQ(GetProbe(original)->Value(), 5) << "the source stays usable";

    GlobalInterfacePtr& same = original;
    original = same; // assigning a holder to itself keeps what it holds
    EXPECT_TRUE(original.IsSet());
    ASSERT_TRUE(GetProbe(original));

    // With the copies gone this is the last reference, so the probe dies at once and not only with
    // the holder.
    original.Revoke();
    EXPECT_TRUE(destroyed);
}

TEST_F(GlobalInterfacePtrTest, DirectPointerIsTheFallbackWhenTheTableCannotHelp) {
    bool destroyed = false;
    auto probe = MakeComObject<Probe>(9, destroyed);
    {
        GlobalInterfacePtr holder;
        ASSERT_EQ(holder.Set(IID_IProbe, probe.Get(), 2), S_OK);
        // Mode 2 holds both a registration and the direct pointer, so Get can still succeed here
        // through the direct one.
        ReleaseGlobalInterfaceTable(); // the table cannot answer now
        HRESULT hr = E_FAIL;
        auto got = GetProbe(holder, &hr);
        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Value(), 9);
        InitModuleGlobals(); // the same process table again, so the holder can revoke
    }

    // Without any table, registering fails; mode 2 still keeps the direct pointer.
    com::FailGlobalInterfaceTableCreation(true);
    // The table is released and fetched again after the failure switch is set, because one
    // obtained earlier would still be in use. Each release in this test is paired with a start-up,
    // which leaves TearDown its one release.
    ReleaseGlobalInterfaceTable();
    InitModuleGlobals();
    ASSERT_EQ(ModuleGlobals::GlobalInterfaceTable(), nullptr);
    GlobalInterfacePtr registered;
    EXPECT_TRUE(FAILED(registered.Set(IID_IProbe, probe.Get(), 1)));
    EXPECT_FALSE(registered.IsSet());
    HRESULT hr = S_OK;
    EXPECT_FALSE(GetProbe(registered, &hr));
    EXPECT_EQ(hr, E_FAIL);

    GlobalInterfacePtr both;
    // A failed Set does not mean an empty holder in mode 2: the error reports the registration,
    // while IsSet and Get answer from the direct pointer. In mode 1 above, the same failure leaves
    // nothing.
    EXPECT_TRUE(FAILED(both.Set(IID_IProbe, probe.Get(), 2)));
    EXPECT_TRUE(both.IsSet());
    auto got = GetProbe(both, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Value(), 9);
}

} // namespace
