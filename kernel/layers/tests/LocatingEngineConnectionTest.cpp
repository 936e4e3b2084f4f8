#include "kernel/layers/LocatingEngineConnection.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using layers::CLocatingEngineConnection;
using layers::GeoConnectionObject;

class TownModel final : public GeoConnectionObject<TownModel, CLocatingEngineConnection> {
protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override {
        *out = nullptr;
        return E_NOTIMPL;
    }
};

// Engines that count themselves and the database groups closed on them.
struct EngineLog {
    int created = 0;
    int alive = 0;
    std::vector<int32_t> closedGroups;
    std::vector<std::u16string> folders;
};

class FakeEngine final : public layers::LocatingEngine {
public:
    explicit FakeEngine(EngineLog& log) : m_log(log) { ++m_log.alive; }
    ~FakeEngine() override { --m_log.alive; }
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;
    void CloseDatabaseGroup(int32_t group) override { m_log.closedGroups.push_back(group); }

private:
    EngineLog& m_log;
};

class FakeEngineFactory final : public layers::LocatingEngineFactory {
public:
    std::unique_ptr<layers::LocatingEngine> CreateEngine(const ExtPath& folder,
                                                         int32_t& group) override {
        group = 100 + log.created++;
        log.folders.emplace_back(folder.Get(), static_cast<size_t>(folder.Length()));
        return std::make_unique<FakeEngine>(log);
    }
    EngineLog log;
};

// A locator whose routing data open when the folder holds a ".rtg" file.
class FakeReverseLocator final : public layers::ReverseLocator {
public:
    int32_t OpenRoutingData(const std::string& folder) override {
        std::string native = folder;
        for (char& c : native) {
            if (c == '\\') {
                c = '/';
            }
        }
        for (const auto& entry : fs::directory_iterator(native)) {
            if (entry.path().extension() == ".rtg") {
                return 0;
            }
        }
        return -1;
    }
};

class FakeReverseLocatorFactory final : public layers::ReverseLocatorFactory {
public:
    std::unique_ptr<layers::ReverseLocator>
    CreateReverseLocator(CDataAccessManager_Impl*) override {
        return std::make_unique<FakeReverseLocator>();
    }
};

struct Bstr {
    explicit Bstr(const std::string& text) {
        const std::u16string wide(text.begin(), text.end());
        value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path).put('\n');
}

// The names of the listed files below folder, with "/" for "\".
std::vector<std::string> Names(const std::vector<ExtBSTR>& files, const std::string& folder) {
    std::vector<std::string> names;
    for (ExtBSTR file : files) {
        std::string text = file.ToNarrow();
        for (char& c : text) {
            if (c == '\\') {
                c = '/';
            }
        }
        names.push_back(text.substr(text.find(folder) + folder.size()));
    }
    return names;
}

// A town folder: Germany's map file and the ".ezi" tree a.ezi, sub/b.EZI, c.ezix.
class LocatingEngineConnectionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_sample = std::make_unique<ScratchFolder>("townsample");
        FileCache cache(WideString::FromUtf8(s_sample->File("KxCacheSettings.ini").c_str()));
        mapfixture::BuildSampleMap(s_sample->Path(), cache);
    }
    static void TearDownTestSuite() { s_sample.reset(); }

    void SetUp() override {
        m_scratch = std::make_unique<ScratchFolder>("townconn");
        const fs::path sample = s_sample->Path();
        m_town = m_scratch->File("town");
        fs::create_directories(m_town);
        fs::copy_file(sample / "deu.lv1", m_town / "deu.lv1");
        Touch(m_town / "a.ezi");
        Touch(m_town / "sub" / "b.EZI");
        Touch(m_town / "c.ezix");
        layers::SetLocatingEngineFactory(&m_factory);
        layers::SetReverseLocatorFactory(&m_locators);
    }
    void TearDown() override {
        layers::SetLocatingEngineFactory(nullptr);
        layers::SetReverseLocatorFactory(nullptr);
        m_scratch.reset();
    }
    std::string Town(const std::string& file = "") const { return m_town.string() + "/" + file; }

    static std::unique_ptr<ScratchFolder> s_sample;
    std::unique_ptr<ScratchFolder> m_scratch;
    fs::path m_town;
    FakeEngineFactory m_factory;
    FakeReverseLocatorFactory m_locators;
};

std::unique_ptr<ScratchFolder> LocatingEngineConnectionTest::s_sample;

TEST_F(LocatingEngineConnectionTest, ConnectionsOnOnePathShareOneEngine) {
    ComPtr<TownModel> first = MakeComObject<TownModel>();
    ComPtr<TownModel> second = MakeComObject<TownModel>();
    Bstr lower(Town("deu.lv1"));
    Bstr upper(Town("DEU.LV1"));
    ASSERT_EQ(first->Open(lower.value, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(second->Open(upper.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(m_factory.log.created, 1);
    EXPECT_EQ(layers::LocatingEngineRegistryCount(), 1);

    layers::LocatingEngine* engineOne = nullptr;
    layers::LocatingEngine* engineTwo = nullptr;
    CSyncMutex* lockOne = nullptr;
    CSyncMutex* lockTwo = nullptr;
    ASSERT_TRUE(first->GetLocatingEngine(engineOne, lockOne));
    ASSERT_TRUE(second->GetLocatingEngine(engineTwo, lockTwo));
    EXPECT_EQ(engineOne, engineTwo);
    EXPECT_EQ(lockOne, lockTwo);

    EXPECT_EQ(first->Close(), S_OK);
    EXPECT_EQ(m_factory.log.alive, 1);
    EXPECT_TRUE(m_factory.log.closedGroups.empty());
    EXPECT_EQ(second->Close(), S_OK);
    EXPECT_EQ(m_factory.log.alive, 0);
    EXPECT_EQ(m_factory.log.closedGroups, std::vector<int32_t>{100});
    EXPECT_EQ(layers::LocatingEngineRegistryCount(), 0);
}

TEST_F(LocatingEngineConnectionTest, WithoutFactoryThereIsNoEngine) {
    layers::SetLocatingEngineFactory(nullptr);
    ComPtr<TownModel> town = MakeComObject<TownModel>();
    Bstr path(Town("deu.lv1"));
    ASSERT_EQ(town->Open(path.value, nullptr, nullptr, 0), S_OK);
    layers::LocatingEngine* engine = nullptr;
    CSyncMutex* lock = nullptr;
    EXPECT_FALSE(town->GetLocatingEngine(engine, lock));
    EXPECT_EQ(lock, nullptr);
}

TEST_F(LocatingEngineConnectionTest, EziListHoldsTheFolderFirstAndExactExtensionsOnly) {
    ComPtr<TownModel> town = MakeComObject<TownModel>();
    Bstr path(Town("deu.lv1"));
    ASSERT_EQ(town->Open(path.value, nullptr, nullptr, 0), S_OK);
    const std::string folder = m_town.filename().string() + "/";
    EXPECT_EQ(Names(*town->GetEziFiles(), folder),
              (std::vector<std::string>{"a.ezi", "sub/b.EZI"}));

    // Refused while open, the store still rebuilds the list from the stored string.
    fs::remove(m_town / "a.ezi");
    Bstr other(s_sample->Path() + "/");
    EXPECT_EQ(town->put_ConnectionString(other.value), E_FAIL);
    EXPECT_EQ(Names(*town->GetEziFiles(), folder), std::vector<std::string>{"sub/b.EZI"});

    EXPECT_EQ(town->Close(), S_OK);
    EXPECT_TRUE(town->GetEziFiles()->empty());
}

// A folder link back up the tree (or to a folder walked already) is not walked again: each
// file is listed once and Open ends.
TEST_F(LocatingEngineConnectionTest, EziWalkPassesOverFoldersReachedTwice) {
    fs::create_directory_symlink(m_town, m_town / "sub" / "up");
    fs::create_directory_symlink(m_town / "sub", m_town / "again");
    ComPtr<TownModel> town = MakeComObject<TownModel>();
    Bstr path(Town("deu.lv1"));
    ASSERT_EQ(town->Open(path.value, nullptr, nullptr, 0), S_OK);
    const std::vector<std::string> names =
        Names(*town->GetEziFiles(), m_town.filename().string() + "/");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "a.ezi");
    // The one sub-folder is listed under whichever of its two names the listing gives first.
    EXPECT_TRUE(names[1] == "sub/b.EZI" || names[1] == "again/b.EZI") << names[1];
}

TEST_F(LocatingEngineConnectionTest, CloseOfANeverOpenedConnectionSucceeds) {
    ComPtr<TownModel> town = MakeComObject<TownModel>();
    EXPECT_EQ(town->Close(), S_OK);
}

TEST_F(LocatingEngineConnectionTest, ReverseLocatorWithoutRoutingDataIsKept) {
    ComPtr<TownModel> town = MakeComObject<TownModel>();
    Bstr path(Town("deu.lv1"));
    ASSERT_EQ(town->Open(path.value, nullptr, nullptr, 0), S_OK);
    layers::ReverseLocator* locator = nullptr;
    CSyncMutex* lock = nullptr;
    ASSERT_TRUE(town->GetReverseLocator(locator, lock));
    EXPECT_NE(locator, nullptr);
    EXPECT_NE(lock, nullptr);
    EXPECT_EQ(town->RoutingDataResult(), -1);
    layers::ReverseLocator* again = nullptr;
    ASSERT_TRUE(town->GetReverseLocator(again, lock));
    EXPECT_EQ(again, locator);
}

// A town connection released without Close gives back its engine and its files.
TEST_F(LocatingEngineConnectionTest, DestructionClosesTheConnection) {
    {
        ComPtr<TownModel> town = MakeComObject<TownModel>();
        Bstr path(Town("deu.lv1"));
        ASSERT_EQ(town->Open(path.value, nullptr, nullptr, 0), S_OK);
        EXPECT_EQ(m_factory.log.alive, 1);
    }
    EXPECT_EQ(m_factory.log.alive, 0);
    EXPECT_EQ(layers::LocatingEngineRegistryCount(), 0);
}

} // namespace
