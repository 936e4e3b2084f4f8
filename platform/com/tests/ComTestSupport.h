#pragma once
// Shared fixtures of the component model's tests.

#include "platform/com/ComObject.h"
#include "platform/com/Module.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace comtest {

// Checks, after each test, that no object of the test program or of the platform library is
// still alive and no server lock is held.
class LiveObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_platformBefore = PlatformModule().LiveObjects();
        m_localBefore = ThisModule().LiveObjects();
    }
    void TearDown() override {
        EXPECT_EQ(PlatformModule().LiveObjects(), m_platformBefore)
            << "objects of the platform library left alive";
        EXPECT_EQ(ThisModule().LiveObjects(), m_localBefore) << "test objects left alive";
        EXPECT_EQ(ThisModule().ServerLocks(), 0);
    }

private:
    LONG m_platformBefore = 0;
    LONG m_localBefore = 0;
};

// A temporary folder for the registry (CARTAVION_REGISTRY_DIR) for the life of a test.
class TemporaryRegistry {
public:
    TemporaryRegistry() : m_folder("comtest") {
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.Path().c_str(), 1);
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;
    ~TemporaryRegistry() { ::unsetenv("CARTAVION_REGISTRY_DIR"); }
    const std::string& Folder() const { return m_folder.Path(); }

private:
    ScratchFolder m_folder;
};

// An object with one interface that counts its own references, for tests that check that
// copies add references and clears release them.
inline constexpr IID IID_ICounted = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

class ICounted : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICounted;
    using Base = IUnknown;
    virtual ULONG References() = 0;

protected:
    ~ICounted() = default;
};

class CCounted final : public ComObject<CCounted, ICounted> {
public:
    ULONG References() override {
        AddRef();
        return Release();
    }
};

} // namespace comtest
