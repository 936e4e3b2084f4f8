// The component model's shared state under several threads (run under ThreadSanitizer).

#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/tests/ComTestSupport.h"
#include "platform/registry/Registry.h"

#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

TEST(ComThreads, ReferencesTheTableAndErrorInfoAcrossThreads) {
    // This test has no fixture that compares object counts, so it takes its own starting value.
    const LONG before = ThisModule().LiveObjects();
    ComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, table.PutVoid()),
              S_OK);
    ComPtr<comtest::CCounted> object = MakeComObject<comtest::CCounted>();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // The cookie belongs to one round of one thread, so a thread revokes just its own
                // entry while the others change the same table.
                DWORD cookie = 0;
                EXPECT_EQ(table->RegisterInterfaceInGlobal(object.Get(), IID_IUnknown, &cookie),
                          S_OK);
                // The fetched pointer holds its own reference, which lasts past the revocation and
                // ends with the round.
                ComPtr<IUnknown> fetched;
                EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, fetched.PutVoid()),
                          S_OK);
                EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
                // Error information is kept per thread. With one shared slot, another thread could
                // take the error first and the read below would answer S_FALSE.
                ReportErrorInfo(E_FAIL, IID_IUnknown, u"thread", u"failure");
                ComPtr<IErrorInfo> info;
                EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // The one reference left is that of the local pointer; a lost or doubled count in the 800
    // rounds would show here.
    EXPECT_EQ(object->References(), 1u);
    object = nullptr;
    EXPECT_EQ(ThisModule().LiveObjects(), before);
}

TEST(ComThreads, RegistryWritesFromSeveralThreadsAreAllKept) {
    comtest::TemporaryRegistry folder;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            HKEY key = nullptr;
            // All threads name the same key; the first call creates it and the others open it. A
            // failed ASSERT leaves just this lambda, and the final count then comes out short.
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Threads", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            for (int i = 0; i < 20; ++i) {
                // The name is the thread's letter and two digits: t = 1 and i = 13 give "b13". No
                // two threads write the same name.
                const char16_t name[] = {static_cast<char16_t>(u'a' + t),
                                         static_cast<char16_t>(u'0' + i / 10),
                                         static_cast<char16_t>(u'0' + i % 10), 0};
                const DWORD value = static_cast<DWORD>(i);
                EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&value), 4),
                          ERROR_SUCCESS);
            }
            RegCloseKey(key);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Threads", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    char16_t name[8];
    for (;; ++count) {
        // The length goes in as the buffer size and comes back as the length of the name, so it is
        // set anew for each call.
        DWORD length = 8;
        if (RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(key);
    // 4 threads with 20 names each make 80 values; a write that overwrote another thread's change
    // would lower the count.
    EXPECT_EQ(count, kThreads * 20u);
}

} // namespace
