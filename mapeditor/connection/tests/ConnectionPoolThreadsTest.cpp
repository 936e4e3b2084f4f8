#include "mapeditor/connection/DatabaseConnection.h"

#include "testing/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Workers open and close connections while others are opened: the count of open connections
// comes back to where it started.
TEST(ConnectionPoolThreads, OpenCountStaysRightUnderConcurrentOpensAndCloses) {
    fixtures::RecordingDatabase db;
    const int32_t before = ConnectionPool::OpenCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            DatabaseConnection c;
            const std::u16string layerString = u"Provider=Recording;Data Source=" +
                                               std::u16string(static_cast<size_t>(t + 1), u'x');
            for (int i = 0; i < 20; ++i) {
                std::u16string error;
                EXPECT_TRUE(c.Connect(layerString, u"", u"", error, false));
                EXPECT_TRUE(c.Close(error));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ConnectionPool::OpenCount(), before);
}
