/*
 * Drives CLayerManagement and its nested CLayerCache against temporary folders and checks the
 * paths, files, flags and settings that result. Most tests hand in the fixture's MockFactory,
 * which records log-ons, log-offs, activations and settings, so a test acts on the management
 * object and then reads the factory. Setters check and store a change and flag it as pending;
 * Update() then carries it to the layer control and the layer access. Hence the order in most
 * tests: set, Update(), check. The cache tests skip the management object and build a cache
 * directly on mock parts, where its destructor is part of what is checked.
 */
#include "testing/doubles/LayerManagementMocks.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include "platform/base/Environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rtg {
namespace {

namespace fs = std::filesystem;
using testing::MockFactory;
using testing::MockLayerControl;
using ::testing::NiceMock;
using testing::PinnedRuntimeFolder;
using testing::PinnedTimeZone;
using testing::TempFolder;

// The program logs into the recording stand-in; a test that reads it opens its gate and
// closes it again.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Scope guard for the log record: the destructor sets the gate back to 0 even when a failed ASSERT
// leaves the test early, so later tests do not go on recording. The record is borrowed, not owned,
// and may be null, so a test checks it before reading.
class OpenLogGate {
public:
    OpenLogGate() : record(fixtures::FreshLogRecord()) {}
    ~OpenLogGate() {
        if (record != nullptr) {
            record->gate = 0;
        }
    }
    // A copy would close the gate when it dies, while the first guard is still in scope.
    OpenLogGate(const OpenLogGate&) = delete;
    OpenLogGate& operator=(const OpenLogGate&) = delete;
    FakeLogRecord* record;
};

// Leaves an empty file, cutting an existing one to zero length. The folder must exist already,
// because ofstream creates none, and a failed open goes unreported.
void Touch(const std::string& path) {
    std::ofstream(path) << "";
}

// A child process that holds a shared lock on a file until the test ends it.
class LockHolder {
public:
    // Returns once the child has reported over the ready pipe, which it does after its flock call
    // has come back. Without this handshake the test could look at the file before the lock is
    // taken.
    explicit LockHolder(const std::string& path) {
        int ready[2];
        // Both pipes have to exist before the fork, so that parent and child inherit the same
        // ends.
        if (pipe(ready) != 0 || pipe(m_stop) != 0) {
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            // Opened after the fork on purpose: flock belongs to the open file description, so a
            // descriptor opened earlier would be shared with the test process and the lock would
            // not be the child's alone.
            const int descriptor = open(path.c_str(), O_RDONLY);
            // A shared lock tolerates further shared holders but keeps out anyone who asks for an
            // exclusive one.
            flock(descriptor, LOCK_SH);
            char byte = 1;
            (void)!write(ready[1], &byte, 1);
            (void)!read(m_stop[0], &byte, 1);
            // Ends the child without running the exit handlers or flushing the output buffers it
            // copied from the test process, which would otherwise print or clean up twice.
            _exit(0);
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
    }
    // Wakes the child from its blocking read and waits for its end. The lock goes with the child's
    // descriptors, so after this destructor the file can be relied on to be free again.
    ~LockHolder() {
        char byte = 1;
        (void)!write(m_stop[1], &byte, 1);
        int status = 0;
        waitpid(m_child, &status, 0);
        close(m_stop[0]);
        close(m_stop[1]);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int m_stop[2] = {-1, -1};
    pid_t m_child = -1;
};

// Member order matters: runtime is built from the path of dir, so dir comes first and is destroyed
// after it. The factory, as a fixture member, outlives the management objects that tests create
// locally with its address.
class LayerManagementTest : public ::testing::Test {
protected:
    LayerManagementTest() : runtime(dir.Path()) {}

    std::string DefaultFolder() const { return dir.Path() + "/Cartavion"; }

    TempFolder dir;
    PinnedRuntimeFolder runtime;
    PinnedTimeZone utc;
    MockFactory factory;
};

TEST_F(LayerManagementTest, DefaultFolderIsPrivateAndTheProcessTagIsPointerSized) {
    CLayerManagement management(&factory);
    EXPECT_EQ(management.m_RELayerPath, DefaultFolder());
    struct stat info {};
    ASSERT_EQ(stat(DefaultFolder().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode; what remains must be owner access alone.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    const std::string tag = management.MakeProcessTag();
    // The process id keeps apart two processes, the object's address two live objects in one
    // process. For process 71 and address 4096 the tag is 71_4096.
    EXPECT_EQ(tag, std::to_string(getpid()) + "_" +
                       std::to_string(reinterpret_cast<intptr_t>(&management)));
    EXPECT_EQ(management.m_ShMemPath, DefaultFolder() + "/ShMem_" + tag);
    EXPECT_TRUE(fs::is_directory(management.m_ShMemPath));
}

TEST_F(LayerManagementTest, DefaultFolderOpenToOthersOrLinkedIsRefused) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "symbolic link" : "writable by others");
        // Clears what the constructor or the previous pass left. On a symbolic link it removes the
        // link itself, not the folder it points to.
        fs::remove_all(DefaultFolder());
        if (link) {
            fs::create_directory(dir.Path() + "/elsewhere");
            fs::create_directory_symlink(dir.Path() + "/elsewhere", DefaultFolder());
        } else {
            fs::create_directory(DefaultFolder());
            // Set with chmod because the mode given by create_directory is cut down by the umask.
            chmod(DefaultFolder().c_str(), 0777);
        }
        CLayerManagement management(&factory);
        // The constructor does not throw on a refused default folder; it leaves the path empty.
        // Naming that same folder explicitly is refused as well.
        EXPECT_TRUE(management.m_RELayerPath.empty());
        EXPECT_FALSE(management.SetRELayerPath(DefaultFolder()));
        // A folder the host names itself is used as it is.
        EXPECT_TRUE(management.SetRELayerPath(dir.Path() + "/host"));
    }
}

TEST_F(LayerManagementTest, SettingTheRELayerPath) {
    CLayerManagement management(&factory);
    ASSERT_TRUE(management.Update());
    const std::string shmem = management.m_ShMemPath;
    {
        // Its own block, so that the gate is closed again before the refused and accepted changes
        // below write to the log.
        OpenLogGate log;
        ASSERT_NE(log.record, nullptr);
        EXPECT_TRUE(management.SetRELayerPath(management.m_RELayerPath));
        EXPECT_EQ(log.record->writes, 1);
        EXPECT_EQ(log.record->format, "CLayerManagement::SetRELayerPath: %s");
    }
    // Setting the current path again counts as no change: nothing becomes pending and the shared
    // memory folder stays the same.
    EXPECT_FALSE(management.m_RELayerPathChanged);
    EXPECT_EQ(management.m_ShMemPath, shmem);

    // A folder that cannot be created: the old folders come back, nothing is flagged.
    EXPECT_FALSE(management.SetRELayerPath(dir.Path() + "/missing/re"));
    EXPECT_EQ(management.m_RELayerPath, DefaultFolder());
    EXPECT_EQ(management.m_ShMemPath, shmem);
    EXPECT_FALSE(management.m_RELayerPathChanged);

    // An accepted change stays pending through a later refused one.
    ASSERT_TRUE(management.SetRELayerPath(dir.Path() + "/re"));
    EXPECT_FALSE(management.SetRELayerPath(dir.Path() + "/missing/re"));
    EXPECT_EQ(management.m_RELayerPath, dir.Path() + "/re");
    EXPECT_TRUE(management.m_RELayerPathChanged);
    // Still the folder in use since Update(), not one belonging to the refused path, so the
    // clean-up after the switch finds the right one.
    EXPECT_EQ(management.m_PrevShMemPath, shmem);
}

// Three leftovers cover three cases: ShMem_1_2 has a block file nobody locks and goes, ShMem_5_6
// is empty and goes, ShMem_3_4 has a locked file and stays until the lock is released. The
// clean-up runs within SetRELayerPath, without an Update().
TEST_F(LayerManagementTest, UnusedSharedMemoryFoldersAreRemoved) {
    const std::string re = dir.Path() + "/re";
    fs::create_directories(re + "/ShMem_1_2");
    fs::create_directories(re + "/ShMem_3_4");
    fs::create_directories(re + "/ShMem_5_6");
    Touch(re + "/ShMem_1_2/1.fmo");
    Touch(re + "/ShMem_3_4/1.fmo");
    CLayerManagement management(&factory);
    management.DeleteSharedMemPath(true); // no previous folder: nothing happens
    EXPECT_TRUE(fs::exists(re + "/ShMem_1_2/1.fmo"));
    {
        LockHolder live(re + "/ShMem_3_4/1.fmo");
        ASSERT_TRUE(management.SetRELayerPath(re));
        EXPECT_FALSE(fs::exists(re + "/ShMem_1_2"));
        EXPECT_FALSE(fs::exists(re + "/ShMem_5_6"));
        EXPECT_TRUE(fs::exists(re + "/ShMem_3_4/1.fmo"));
        EXPECT_TRUE(fs::is_directory(management.m_ShMemPath));
    }
    // Once nobody holds it, the next check removes it.
    EXPECT_TRUE(management.AssertLayerPaths());
    EXPECT_FALSE(fs::exists(re + "/ShMem_3_4"));
    EXPECT_TRUE(fs::is_directory(management.m_ShMemPath));
}

TEST_F(LayerManagementTest, OwnMappedBlockKeepsItsFolder) {
    // With the real layer control the block's file is mapped and locked by this process.
    CLayerManagement management;
    management.m_GLEnabled = false;
    ASSERT_TRUE(management.Update());
    ASSERT_NE(management.m_pLayerControl, nullptr);
    EXPECT_TRUE(fs::exists(management.m_ShMemPath + "/1.fmo"));
    // The block is in use by the very object asked to delete it, so its file has to survive. If it
    // vanished, another process opening the path would no longer reach the same block.
    management.DeleteSharedMemPath(false);
    EXPECT_TRUE(fs::exists(management.m_ShMemPath + "/1.fmo"));
}

TEST_F(LayerManagementTest, SettingsHandedToTheLayerControl) {
    CLayerManagement management(&factory);
    management.SetRELayerSize(3000000);
    ASSERT_TRUE(management.SetRELayerMaxCount(4));
    // Zero is refused and leaves the earlier 4 in force, as the settings show further down.
    EXPECT_FALSE(management.SetRELayerMaxCount(0));
    management.m_REEnabled = true;
    ASSERT_TRUE(management.Update());
    const LayerControlSettings& s = factory.settings;
    EXPECT_TRUE(s.REEnabled);
    EXPECT_FALSE(s.GLEnabled); // no GL folder
    // With GL switched off the rows shrink to 1024; once a GL folder is accepted the size rises to
    // 25000000.
    EXPECT_EQ(s.GLLayerSize, 1024);
    EXPECT_EQ(s.GLLayerMaxCount, 2);
    EXPECT_EQ(s.RELayerSize, 3000000);
    EXPECT_EQ(s.RELayerMaxCount, 4);
    // The road-editor paths are passed with a trailing slash, while CurrGLPath below is passed
    // exactly as it was set.
    EXPECT_EQ(s.CurrREPath, DefaultFolder() + "/");
    EXPECT_EQ(s.CurrREPath2, DefaultFolder() + "/");
    EXPECT_EQ(s.PreREFile, "");
    EXPECT_EQ(s.REFileExtension, "bin");
    EXPECT_EQ(s.PreGLFile, "qor_");
    EXPECT_EQ(s.ShMemPath, management.m_ShMemPath);
    EXPECT_EQ(s.ShMemKey, 1);
    EXPECT_EQ(s.GLPreviewIntervall, 24);

    const std::string gl = dir.Path() + "/gl";
    fs::create_directories(gl);
    // The day file has to be there before the path is set, because a folder without day files is
    // refused.
    Touch(gl + "/qor_p_x_240101.bin");
    ASSERT_TRUE(management.SetGLLayerPath(gl));
    ASSERT_TRUE(management.Update());
    EXPECT_TRUE(factory.settings.GLEnabled);
    EXPECT_EQ(factory.settings.GLLayerSize, 25000000);
    EXPECT_EQ(factory.settings.CurrGLPath, gl);
}

TEST_F(LayerManagementTest, AttributeStates) {
    CLayerManagement management(&factory);
    // Code 0 addresses the whole table. It switches the codes on but ignores the values given:
    // despite the four 9s, each code reads back values that add up to 4.
    ASSERT_TRUE(management.SetSegmentAttributeState(0, 9, 9, 9, 9));
    ASSERT_TRUE(management.ClearSegmentAttributeState(5));
    bool active = false;
    int16_t m1 = 0;
    int16_t m2 = 0;
    uint16_t l1 = 0;
    uint16_t l2 = 0;
    for (int32_t code = 0; code < 255; ++code) {
        management.GetSegmentAttributeState(code, active, m1, m2, l1, l2);
        EXPECT_EQ(active, code != 5) << code;
        EXPECT_EQ(m1 + m2 + l1 + l2, 4) << code;
    }
    // A value that a code does not keep reads back as 1. Code 8 keeps the maluses 7 and -8 and
    // gets levels 1 and 1, code 23 keeps the levels 30 and 40 and gets maluses 1 and 1, code 5
    // keeps neither pair and code 75 both. The call succeeds and activates the code in each case.
    struct Case {
        int32_t code;
        int16_t m1, m2;
        uint16_t l1, l2;
    };
    // Maluses 7 and -8 and levels 30 and 40 given; what each code keeps of them.
    for (const Case& c : std::vector<Case>{{23, 1, 1, 30, 40},
                                           {8, 7, -8, 1, 1},
                                           {5, 1, 1, 1, 1},
                                           {43, 1, 1, 30, 40},
                                           {75, 7, -8, 30, 40},
                                           {150, 7, -8, 1, 1}}) {
        management.ClearSegmentAttributeState(0);
        management.SetSegmentAttributeState(c.code, 7, -8, 30, 40);
        management.GetSegmentAttributeState(c.code, active, m1, m2, l1, l2);
        EXPECT_TRUE(active) << c.code;
        EXPECT_EQ((std::vector<int>{m1, m2, l1, l2}), (std::vector<int>{c.m1, c.m2, c.l1, c.l2}))
            << c.code;
    }
    // Values a code does not keep are replaced by 1 here too, and the call still answers true:
    // code 8 drops 50 and 60, code 72 keeps them.
    EXPECT_TRUE(management.SetTeleporterAttributeState(8, 50, 60));
    EXPECT_EQ(management.m_TeleporterAttributeStates[8].malus1, 1);
    EXPECT_EQ(management.m_TeleporterAttributeStates[8].maxLevel1, 1);
    EXPECT_TRUE(management.SetTeleporterAttributeState(72, 50, 60));
    EXPECT_EQ(management.m_TeleporterAttributeStates[72].malus1, 50);
    EXPECT_EQ(management.m_TeleporterAttributeStates[72].maxLevel1, 60);

    // The last usable code is 254; setting 255 is refused rather than clamped.
    EXPECT_FALSE(management.SetSegmentAttributeState(255, 1, 1, 1, 1));
    EXPECT_FALSE(management.SetTeleporterAttributeState(255, 1, 1));
    // Clearing a code past the table changes no state, yet answers true and marks the states
    // for the next push.
    management.SetSegmentAttributeState(254, 1, 1, 1, 1);
    // Reset by hand, so that the flag checked next can come from the clearing call and not from
    // the setter above.
    management.m_AttributeStatesChanged = false;
    EXPECT_TRUE(management.ClearSegmentAttributeState(255));
    EXPECT_TRUE(management.m_AttributeStatesChanged);
    EXPECT_TRUE(management.ClearTeleporterAttributeState(300));
    EXPECT_TRUE(management.m_SegmentAttributeStates[254].active);
    // Marker values: a query for a code outside the table must leave the caller's variables
    // untouched, so true and 77 have to come back.
    active = true;
    m1 = 77;
    management.GetSegmentAttributeState(255, active, m1, m2, l1, l2);
    EXPECT_TRUE(active);
    EXPECT_EQ(m1, 77);
}

TEST_F(LayerManagementTest, PushedStatesAreClampedAndEntry255Kept) {
    CLayerManagement management(&factory);
    // This first Update() creates m_pLayerAccess, which the test writes to directly below.
    ASSERT_TRUE(management.Update());
    AttributeValueTable before;
    // Entry 255 lies beyond the codes the management object holds, so a push has to carry over
    // what the layer access already has there.
    before.segments[255] = {true, 5, 6, 7, 8};
    before.ferries[255] = {true, 9, 9, 9, 9};
    management.m_pLayerAccess->SetAttributeValues(before);
    management.SetSegmentAttributeState(100, 3000, -200, 1, 1);
    management.SetTeleporterAttributeState(72, 3000, 4);
    ASSERT_TRUE(management.Update());
    // Nothing is pending any more, so a second call reports false.
    EXPECT_FALSE(management.Update());
    const AttributeValueTable& pushed = management.m_pLayerAccess->GetAttributeValues();
    EXPECT_TRUE(pushed.segments[100].active);
    // Maluses are limited to the range -99 to 2501 on the way out: 3000 arrives as 2501 and -200
    // as -99. A teleporter has one malus, which fills both directions.
    EXPECT_EQ(pushed.segments[100].malus1, 2501);
    EXPECT_EQ(pushed.segments[100].malus2, -99);
    EXPECT_EQ(pushed.ferries[72].malus1, 2501);
    EXPECT_EQ(pushed.ferries[72].malus2, 2501);
    EXPECT_EQ(pushed.ferries[72].limit2, 4);
    EXPECT_FALSE(pushed.segments[99].active);
    EXPECT_EQ(pushed.segments[255].limit1, 5);
    EXPECT_EQ(pushed.ferries[255].malus2, 9);
    // The limits apply to the pushed copy; the object's own table keeps the values as given.
    EXPECT_EQ(management.m_SegmentAttributeStates[100].malus1, 3000);
    EXPECT_EQ(management.m_SegmentAttributeStates[100].malus2, -200);
}

// Supplies three layers, each a .bin with its .bin.lif, and the mock parts for a cache. The order
// of the members matters: lastControl is read after MakeLayerControl has run, and control is a
// plain pointer that must not outlive owned.
class LayerCacheTest : public LayerManagementTest {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        for (const char* name : {"a", "b", "c"}) {
            Touch(folder + "/" + name + ".bin");
            Touch(folder + "/" + name + ".bin.lif");
        }
    }
    std::string folder = dir.Path() + "/re";
    std::unique_ptr<LayerControl> owned = factory.MakeLayerControl();
    MockLayerControl* control = factory.lastControl;
    std::unique_ptr<LayerAccess> access = factory.MakeLayerAccess();
};

TEST_F(LayerCacheTest, InsertEvictsTheLeastRecentlyUsed) {
    CLayerManagement::CLayerCache cache(access.get(), control, folder, "11_22", nullptr);
    // An inserted layer's files carry the name, the tag and a running number: a becomes a_11_22_1,
    // and b, the second insertion, b_11_22_2.
    const int16_t a = cache.InsertLayer(100, "a", {"x"});
    const int16_t b = cache.InsertLayer(200, "b", {"y"});
    EXPECT_TRUE(fs::exists(folder + "/a_11_22_1.bin"));
    EXPECT_TRUE(fs::exists(folder + "/b_11_22_2.bin.lif"));
    cache.SetActiveLayer(a); // b was never activated: it goes first
    EXPECT_EQ(factory.activated, std::vector<int16_t>{a});
    // The cache holds two entries here, so the third insertion has to evict one. The evicted layer
    // is logged off and RCE takes the place of the tag in both of its files, while the number 2
    // stays.
    const int16_t c = cache.InsertLayer(300, "c", {});
    EXPECT_EQ(factory.reLogOffs, std::vector<int16_t>{b});
    EXPECT_TRUE(fs::exists(folder + "/b_RCE_2.bin"));
    EXPECT_TRUE(fs::exists(folder + "/b_RCE_2.bin.lif"));
    EXPECT_EQ(cache.m_Entries.size(), 2U);
    EXPECT_NE(cache.GetNames(c), nullptr);

    // Removing the active layer deactivates it first.
    cache.RemoveLayer(a);
    EXPECT_EQ(factory.activated.back(), -1);
    EXPECT_EQ(cache.m_ActiveLayer, -1);
    // An index not in the cache is still logged off; nothing moves.
    cache.RemoveLayer(99);
    EXPECT_EQ(factory.reLogOffs.back(), 99);
    EXPECT_THROW(cache.InsertLayer(1, std::string(60, 'n'), {}), LayerManagementError);
}

TEST_F(LayerCacheTest, NamesWithoutTheTagStayAndTakenStateKeepsNames) {
    {
        CLayerManagement::CLayerCache cache(access.get(), control, folder, "11_22", nullptr);
        // Put in by hand, past InsertLayer. With no tag in the name the destructor has nothing to
        // replace and leaves a.bin alone, whereas b_11_22_1 becomes b_RCE_1.
        cache.m_Entries[4].name = "a"; // a name without the tag
        cache.InsertLayer(100, "b", {});
    }
    EXPECT_TRUE(fs::exists(folder + "/a.bin"));
    EXPECT_TRUE(fs::exists(folder + "/b_RCE_1.bin"));
    LayerCacheState saved;
    {
        CLayerManagement::CLayerCache cache(access.get(), control, folder, "11_22", nullptr);
        const int16_t c = cache.InsertLayer(100, "c", {"t1", "t2"});
        cache.SetActiveLayer(c);
        // After the state is taken, the destructor leaves the tagged file names as they are, since
        // a rebuilt cache has to find the files under them.
        cache.TakeState(saved);
    }
    EXPECT_TRUE(fs::exists(folder + "/c_11_22_1.bin"));
    const int32_t lastUse = saved.m_Entries.begin()->second.lastUse;
    EXPECT_GT(lastUse, 0);
    // Emptied so that the activation checked below can come from the rebuild alone.
    factory.activated.clear();
    CLayerManagement::CLayerCache rebuilt(access.get(), control, folder, "11_22", &saved);
    ASSERT_EQ(rebuilt.m_Entries.size(), 1U);
    const auto& [index, entry] = *rebuilt.m_Entries.begin();
    // Logging on again gives the layer a new index, so the saved active layer must be translated
    // to it; keeping the old number would activate the wrong row. The last use is carried over
    // unchanged, which preserves the order of eviction.
    EXPECT_NE(index, saved.m_Entries.begin()->first);
    EXPECT_EQ(entry.name, "c_11_22_1");
    EXPECT_EQ(entry.names, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(entry.requestTime, 100);
    EXPECT_EQ(entry.lastUse, lastUse);
    EXPECT_EQ(rebuilt.m_ActiveLayer, index);
    EXPECT_EQ(factory.activated, std::vector<int16_t>{index});
    // The next number to hand out. Starting again at 1 could give a later layer the name c_11_22_1
    // a second time.
    EXPECT_EQ(rebuilt.m_InsertCounter, 2);
}

TEST_F(LayerManagementTest, GLFolderChangeKeepsTheCachedRELayers) {
    CLayerManagement management(&factory);
    const std::string re = management.m_RELayerPath;
    Touch(re + "/a.bin");
    Touch(re + "/b.bin");
    ASSERT_TRUE(management.Update());
    const int16_t a = management.m_pLayerCache->InsertLayer(1, "a", {});
    management.m_pLayerCache->InsertLayer(2, "b", {});
    management.m_pLayerCache->SetActiveLayer(a);
    const std::string tag = management.MakeProcessTag();
    // Emptied so that the list shows just the log-ons made while the cache is rebuilt on the
    // second layer control.
    factory.reLogOns.clear();

    const std::string gl = dir.Path() + "/gl";
    fs::create_directories(gl);
    Touch(gl + "/qor_p_x_240101.bin");
    ASSERT_TRUE(management.SetGLLayerPath(gl));
    ASSERT_TRUE(management.Update());
    EXPECT_EQ(factory.controls, 2);
    EXPECT_EQ(factory.reLogOns, (std::vector<std::string>{"a_" + tag + "_1", "b_" + tag + "_2"}));
    EXPECT_EQ(management.m_pLayerCache->m_Entries.size(), 2U);
    EXPECT_GE(management.m_pLayerCache->m_ActiveLayer, 0);
    EXPECT_TRUE(fs::exists(re + "/a_" + tag + "_1.bin"));

    // A new road-editor folder does not keep them.
    ASSERT_TRUE(management.SetRELayerPath(dir.Path() + "/re2"));
    // The old cache is dropped instead of handed over, so its files lose the tag in the old
    // folder, as at any normal end of a cache.
    ASSERT_TRUE(management.Update());
    EXPECT_TRUE(management.m_pLayerCache->m_Entries.empty());
    EXPECT_TRUE(fs::exists(re + "/a_RCE_1.bin"));
}

TEST_F(LayerManagementTest, GLDayFilesByWeekday) {
    const std::string gl = dir.Path() + "/gl";
    fs::create_directories(gl);
    Touch(gl + "/qor_week_x_240101.bin"); // Monday 1 January 2024
    Touch(gl + "/qor_week_x_240103.bin"); // Wednesday 3 January 2024
    CLayerManagement management(&factory);
    int32_t time = 1'704'103'200;
    EXPECT_FALSE(management.ActivateGLLayer(&time, false, false)); // not initialised
    ASSERT_TRUE(management.SetGLLayerPath(gl));
    // Taken from the file names: the part between qor_ and the next underscore.
    EXPECT_EQ(management.m_GLProfile, "week");
    ASSERT_TRUE(management.Update());

    constexpr int32_t kHour = 3600;
    constexpr int32_t kJan1 = 1'704'067'200;
    constexpr int32_t kDay = 86400;
    // Times from 1 to 3 January stay as they are, even on 2 January, which has no file. Outside
    // that span the day is replaced by the file whose weekday is the latest one not after the
    // requested weekday, and the time of day is kept: Tuesday 9 January 10:00 becomes Monday 1
    // January 10:00, and Sunday 31 December 01:00 becomes Wednesday 3 January 01:00. With
    // atMidnight the time of day is dropped as well.
    struct Case {
        const char* what;
        int32_t time;
        bool atMidnight;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"between the file dates", kJan1 + kDay + 6 * kHour, false, kJan1 + kDay + 6 * kHour},
        {"a Tuesday after them", kJan1 + 8 * kDay + 10 * kHour, false, kJan1 + 10 * kHour},
        {"a Thursday", kJan1 + 9 * kDay + 12 * kHour, false, kJan1 + 2 * kDay + 12 * kHour},
        {"a Sunday before them", kJan1 - kDay + kHour, false, kJan1 + 2 * kDay + kHour},
        {"on the last date", kJan1 + 2 * kDay, false, kJan1 + 2 * kDay},
        {"at midnight", kJan1 + 8 * kDay + 10 * kHour, true, kJan1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because ActivateGLLayer writes the shifted time back through the pointer.
        int32_t t = c.time;
        ASSERT_TRUE(management.ActivateGLLayer(&t, false, c.atMidnight));
        EXPECT_EQ(t, c.expected);
        // The layer control must be given the same shifted time that the caller gets back.
        EXPECT_EQ(factory.glTime, c.expected);
    }
    // Departure: arrival flag false, forward; arrival: the opposite. The previous layers are
    // released by the next activation.
    EXPECT_FALSE(factory.glArrival);
    EXPECT_EQ(factory.direction, 0);
    EXPECT_EQ(factory.glRows, (std::pair<int16_t, int16_t>{2, 3}));
    const size_t released = factory.glLogOffs.size();
    int32_t t = kJan1 + kDay;
    ASSERT_TRUE(management.ActivateGLLayer(&t, true, false));
    EXPECT_TRUE(factory.glArrival);
    EXPECT_EQ(factory.direction, 1);
    EXPECT_EQ(factory.glLogOffs.size(), released + 1);

    // The same folder again: rescanned, no log-off, no change flagged.
    ASSERT_TRUE(management.SetGLLayerPath(gl));
    EXPECT_FALSE(management.m_GLLayerPathChanged);
    EXPECT_EQ(factory.glLogOffs.size(), released + 1);
    // A folder without day files: false, the old folder stays, the tables are empty.
    fs::create_directories(dir.Path() + "/empty");
    EXPECT_FALSE(management.SetGLLayerPath(dir.Path() + "/empty"));
    EXPECT_EQ(management.GetGLLayerPath(), gl);
    // The refused folder was scanned before the old path came back, so the tables no longer match
    // that path and activation fails until a folder with day files is set.
    EXPECT_TRUE(management.m_GLFileDates.empty());
    EXPECT_FALSE(management.ActivateGLLayer(&t, false, false));
}

TEST_F(LayerManagementTest, FailedInitIsRetried) {
    factory.initResult = -3617;
    CLayerManagement management(&factory);
    management.SetSegmentAttributeState(3, 1, 1, 1, 1);
    // True means there was something pending to act on, not that the initialisation succeeded. The
    // flags stay set after a failure, and that is what makes the next call try again.
    EXPECT_TRUE(management.Update());
    EXPECT_TRUE(management.m_RELayerPathChanged);
    EXPECT_TRUE(management.m_AttributeStatesChanged);
    int32_t t = 1'704'067'200;
    EXPECT_FALSE(management.ActivateGLLayer(&t, false, false));
    factory.initResult = 0;
    EXPECT_TRUE(management.Update());
    // The retry builds a new layer control instead of calling Init again on the failed one.
    EXPECT_EQ(factory.controls, 2);
    EXPECT_FALSE(management.m_RELayerPathChanged);
    EXPECT_FALSE(management.m_AttributeStatesChanged);
    EXPECT_TRUE(management.m_pLayerAccess->GetAttributeValues().segments[3].active);
}

} // namespace
} // namespace rtg
