// Two modules that each keep a holder share one manager: the host loads both stand-ins, one
// creates the manager and hands its address to the other.

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
    return text.substr(0, text.rfind('/') + 1);
}

// One loaded stand-in and its entries.
class Module {
public:
    explicit Module(const char* name)
        : m_handle(dlopen((ProgramFolder() + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() { Unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool Loaded() const { return m_handle != nullptr; }
    void Unload() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
            m_handle = nullptr;
        }
    }
    template <class F> F* Entry(const char* name) const {
        return reinterpret_cast<F*>(dlsym(m_handle, name));
    }
    void StartUp() const { Entry<void()>("BorrowModuleStartUp")(); }
    const char* Version() const { return Entry<const char*()>("BorrowModuleVersion")(); }
    void* CreateManager() const { return Entry<void*()>("BorrowModuleCreateManager")(); }
    void* Manager() const { return Entry<void*()>("BorrowModuleManager")(); }
    int Borrow(const char* version, void* manager) const {
        return Entry<int(const char*, void*)>("BorrowModuleBorrow")(version, manager);
    }
    int OpenAndRead(const WideString& path, std::string& text) const {
        char buffer[64] = {};
        const int result = Entry<int(const char16_t*, char*, int)>("BorrowModuleOpenAndRead")(
            path.CStr(), buffer, static_cast<int>(sizeof(buffer)));
        text = buffer;
        return result;
    }
    int Release() const { return Entry<int()>("BorrowModuleRelease")(); }
    int NewCacheLocks() const { return Entry<int()>("BorrowModuleNewCacheLocks")(); }

private:
    void* m_handle;
};

class BorrowingTest : public ::testing::Test {
protected:
    ~BorrowingTest() override { PlatformContext::Set(0); }
    TempTree m_tree;
};

TEST_F(BorrowingTest, BorrowerReadsThroughTheLendersManagerAndCache) {
    const WideString path = Wide(m_tree / "de.lv1");
    {
        FileCache cache(Wide(m_tree / "none.ini"));
        managertest::WriteLv1(cache, path);
    }
    Module lender("libborrowmodule_a.so");
    Module borrower("libborrowmodule_b.so");
    ASSERT_TRUE(lender.Loaded()) << dlerror();
    ASSERT_TRUE(borrower.Loaded()) << dlerror();

    EXPECT_EQ(borrower.NewCacheLocks(), 0);
    lender.StartUp(); // the flag the lender's start-up sets is the one every module reads
    EXPECT_EQ(borrower.NewCacheLocks(), 1);

    void* manager = lender.CreateManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(borrower.Manager(), nullptr);
    EXPECT_EQ(borrower.Borrow("another version", manager), 0);
    ASSERT_EQ(borrower.Borrow(lender.Version(), manager), 1);
    EXPECT_EQ(borrower.Manager(), manager);

    std::string lenderText;
    std::string borrowerText;
    const int lenderFile = lender.OpenAndRead(path, lenderText);
    const int borrowerFile = borrower.OpenAndRead(path, borrowerText);
    ASSERT_GE(lenderFile, 0);
    EXPECT_EQ(borrowerFile, lenderFile); // one cache: the second open finds the first's slot
    EXPECT_EQ(lenderText, "tile bytes");
    EXPECT_EQ(borrowerText, "tile bytes");

    EXPECT_EQ(borrower.Release(), 0);
    borrower.Unload();
    EXPECT_EQ(lender.Manager(), manager);
    EXPECT_EQ(lender.Release(), 0);
    EXPECT_GE(lender.OpenAndRead(path, lenderText), 0);
    EXPECT_EQ(lender.Release(), 0);
}

} // namespace
