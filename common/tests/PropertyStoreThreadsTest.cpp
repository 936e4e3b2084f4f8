#include "common/settings/PropertyStore.h"

#include "platform/com/ComObject.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return text;
}

// An owner that, in the middle of its save, lets the test look at another thread.
class CBlockingSettings : public PropertyStore {
public:
    CBlockingSettings() : PropertyStore(nullptr) {}

    std::promise<void> inside;
    std::shared_future<void> release;
    std::string formattedInside;

protected:
    void SaveProperties() override {
        formattedInside = Formatted(2.5);
        WriteDouble(ExtBSTR(u"Scale"), 1.5);
        inside.set_value();
        release.wait_for(10s);
    }
    void LoadProperties() override {}
    void GetSectionName(ExtBSTR& name) override { name = ExtBSTR(u"Detail"); }
    void GetDefaultFilePath(ExtBSTR& path) override { path = ExtBSTR(); }
};

// A save running on one thread switches only that thread to the "C" locale: a thread that
// formats numbers meanwhile keeps the process's comma locale.
TEST(PropertyStoreThreads, RunLeavesOtherThreadsLocaleAlone) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    const ScratchFolder scratch("property-threads");
    const fs::path folder = scratch.Path();
    const std::u16string file = platform::fs::Utf8ToUtf16((folder / "detail.ini").string());

    ComPtr<CBlockingSettings> owner = MakeComObject<CBlockingSettings>();
    std::promise<void> go;
    owner->release = go.get_future().share();
    std::future<void> inside = owner->inside.get_future();
    HRESULT result = E_FAIL;
    std::thread saver(
        [&] { result = static_cast<IPersistFile&>(*owner).Save(file.c_str(), FALSE); });
    const bool reached = inside.wait_for(10s) == std::future_status::ready;
    const std::string formattedOutside = Formatted(2.5);
    const std::string numericLocale = std::setlocale(LC_NUMERIC, nullptr);
    go.set_value();
    saver.join();

    EXPECT_TRUE(reached);
    EXPECT_EQ(formattedOutside, "2,5");
    EXPECT_EQ(numericLocale, "de_DE.UTF-8");
    EXPECT_EQ(owner->formattedInside, "2.5");
    EXPECT_EQ(result, S_OK);
    std::ifstream in(folder / "detail.ini", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "[Detail]\r\nScale=1.5\r\n");
    EXPECT_EQ(Formatted(2.5), "2,5"); // the run did not change the process locale

    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
