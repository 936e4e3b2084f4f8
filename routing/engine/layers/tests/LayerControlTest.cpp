/*
 * Tests of the layer control, which loads layer files into fixed slots of a shared-memory block
 * and counts the users of each slot in a table row. Requests go through the public control, and
 * the outcome is then read from the raw block with the shm offsets, so return codes and memory
 * layout are checked together. A test prepares settings and files first, calls Init, logs on and,
 * where the count matters, logs off. The worker's clock is fixed so that time stamps can be
 * compared exactly. Loopback servers, a file-writing supplier and a forked process stand in for
 * the outside partners.
 */
#include "routing/engine/layers/LayerControl.h"
#include "routing/engine/layers/LayerControlInt.h"
#include "routing/engine/layers/LayerServerClient.h"
#include "testing/LayerBlockFixture.h"

#include "testing/doubles/LoopbackLayerServer.h"
#include "testing/writers/GLLayerWriter.h"
#include "testing/writers/RoadEditorLayerWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace rtg {
namespace {

namespace fs = std::filesystem;
using testing::PinnedTimeZone;
using testing::TempFolder;

// kNow is 80000 seconds after kDay, so a layer of 1440 minutes (86400 seconds) starting at kDay
// covers both times.
constexpr int32_t kNow = 1'700'000'000; // 2023-11-14 22:13:20 UTC
constexpr int32_t kDay = 1'699'920'000; // 2023-11-14 00:00:00 UTC

// Overriding the clock makes the last access, load and update check times in the rows equal kNow,
// whenever the test runs.
class FixedClockWorker : public LayerControlInt {
protected:
    int32_t Now() const override { return kNow; }
};

// An existing file is truncated, so a test can replace a layer under the same name. The stream
// closes on return, and the control then reads the complete bytes.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A file that can't be opened reads as an empty string, so a missing protocol shows up as a failed
// comparison.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes start with a four-byte size word that counts the whole file, itself included. The
// control checks it but doesn't copy it, which is why the tests compare slots with the file from
// byte 4 on.
std::vector<uint8_t> GLFile(int32_t start, int16_t minutes, int32_t generated = kNow) {
    fixtures::GLLayer layer;
    layer.start = start;
    layer.durationMinutes = minutes;
    layer.generated = generated;
    return fixtures::GLLayerFile(layer);
}

// The marker is the one thing that differs between files of the same period, so comparing a slot
// with the bytes tells which file was loaded.
std::vector<uint8_t> REFile(int32_t start, int32_t minutes, uint8_t marker) {
    fixtures::RELayerFile layer;
    layer.start = start;
    layer.minutes = minutes;
    layer.countries.push_back({40, {{7, {}, {{1, {marker, 1, 0}}}, {}}}});
    return fixtures::RoadEditorLayerBytes(layer);
}

// The current folder is the test's folder while the object lives: the protocol files go
// there.
class CurrentFolder {
public:
    // The old folder is saved in the initializer list, before the body changes the current one. As
    // a local of the test body, the guard restores it before the fixture's temporary folder object
    // is destroyed.
    explicit CurrentFolder(const std::string& folder) : m_previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_previous); }
    // A copy would switch the folder back when it died, while the first object still relied on it.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_previous;
};

// The text with the line that starts with the key replaced (removed when line is empty).
std::string WithLine(const std::string& text, const std::string& key, const std::string& line) {
    // The leading newline in the search keeps a key from matching in the middle of a line, and the
    // + 1 steps over it to the key itself. With "[A]", "K=1" and "X=2" on three lines and the key
    // "K", at is 4 and end is 8, so exactly the middle line goes. The key must be present and not
    // on the first line: otherwise find gives npos, at wraps to 0 and the first line is replaced.
    const size_t at = text.find("\n" + key) + 1;
    const size_t end = text.find('\n', at) + 1;
    return text.substr(0, at) + (line.empty() ? "" : line + "\n") + text.substr(end);
}

// A protocol line with its two clock() fields (the third and fourth) masked.
std::string MaskClocks(const std::string& line) {
    // Lines that start with a bracket are row dumps without clock fields, so they are compared as
    // they are.
    if (line.empty() || line[0] == '[') {
        return line;
    }
    // After the loop, at is the start of the third field, and end is the tab after the fourth.
    // Writing | for a tab, 0|1|123|456||start gives at 4 and end 11, and becomes 0|1|C|S||start.
    size_t at = 0;
    for (int field = 0; field < 2; ++field) {
        at = line.find('\t', at) + 1;
    }
    const size_t end = line.find('\t', line.find('\t', at) + 1);
    return line.substr(0, at) + "C\tS" + line.substr(end);
}

// Rows 0 and 1 of the default block hold GL layers, rows 2 and 3 hold road editor layers. Nothing
// is mapped until Init, so a test can still change the settings or add files. Members are
// destroyed in reverse order, so the control goes before the temporary folder that holds its block
// file.
class LayerControlTest : public ::testing::Test {
protected:
    LayerControlTest() : control(std::make_unique<FixedClockWorker>()) {
        shmFolder = dir.Path() + "/shm";
        glFolder = dir.Path() + "/gl/";
        reFolder = dir.Path() + "/re/";
        for (const std::string& folder : {shmFolder, glFolder, reFolder}) {
            fs::create_directories(folder);
        }
        settings.GLEnabled = true;
        settings.REEnabled = true;
        settings.ShMemKey = 7;
        settings.ShMemPath = shmFolder;
        settings.CurrGLPath = glFolder;
        settings.CurrREPath = reFolder;
        settings.CurrREPath2 = reFolder;
        // With no prefix, the layer name alone gives the file name: "Closures" is looked up as
        // Closures.bin. The GL files keep the prefix qor_ from the default settings.
        settings.PreREFile.clear();
        settings.GLLayerSize = 8192;
        settings.RELayerSize = 4096;
        settings.GLLayerMaxCount = 2;
        settings.RELayerMaxCount = 2;
        // The preview counts in hours: 1 makes a request look 3600 seconds beyond its own time.
        settings.GLPreviewIntervall = 1;
        // Small delays and timeouts keep the tests that wait for a taken row or semaphore short.
        settings.SemaphoreDelay = 1;
        settings.SemaphoreTimeOut = 5;
        settings.ShMemDelay = 1;
        settings.ShMemTimeOut = 20;
    }

    // The returned key is dropped because these tests set ShMemKey themselves. The settings are
    // handed over at this call, so changes belong before it.
    int32_t Init() {
        int32_t key = 0;
        return control.Init(settings, key);
    }
    LayerControlInt& Worker() { return *control.Worker(); }
    const uint8_t* Row(int32_t row) { return Worker().Row(row); }
    int16_t AccessCount(int32_t row) { return shm::Read<int16_t>(Row(row) + shm::kAccessCountAt); }
    // The row stores the slot's distance from the start of the block and not a pointer, so the
    // address is worked out from this process's own mapping.
    const uint8_t* Slot(int32_t row) {
        return Worker().Data() + shm::Read<int32_t>(Row(row) + shm::kSlotOffsetAt);
    }

    TempFolder dir;
    std::string shmFolder;
    std::string glFolder;
    std::string reFolder;
    LayerControlSettings settings;
    LayerControl control;
};

TEST_F(LayerControlTest, InitFromIniKeys) {
    const std::string full = "[LayerControl]\nShMemKey=3\nGLLayerSize=8192\nRELayerSize=4096\n"
                             "GLLayerMaxCount=2\nRELayerMaxCount=1\nGLPreviewIntervall=24\n"
                             "GLUpdateCheckIntervall=120\nMaxLayerDuration=2\nShMemPath=" +
                             shmFolder + "\n[GLServer]\nCurrGLPath=" + glFolder +
                             "\n[REServer]\nCurrREPath=" + reFolder + "\n";
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
        int32_t key;
    };
    // A missing or empty number is refused, with one exception: without ShMemKey the start
    // succeeds with the key INT_MIN. Its file is then named with 2147483648, the same bits read as
    // unsigned. On failure the key is expected to be 0.
    const std::vector<Case> cases = {
        {"every key", full, 0, 3},
        {"no GLLayerSize", WithLine(full, "GLLayerSize", ""), lc::kBadSetting, 0},
        {"empty MaxLayerDuration", WithLine(full, "MaxLayerDuration", "MaxLayerDuration="),
         lc::kBadSetting, 0},
        {"no ShMemKey", WithLine("\n" + full, "ShMemKey", ""), 0, INT_MIN},
        {"missing shared-memory folder",
         WithLine(full, "ShMemPath", "ShMemPath=" + dir.Path() + "/no"), lc::kShMemFolderMissing,
         0},
        {"missing GL folder", WithLine(full, "CurrGLPath", "CurrGLPath=" + dir.Path() + "/no"),
         lc::kLayerFolderMissing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each case keeps a block opened by one case from influencing the next.
        LayerControl fresh;
        WriteText(dir.Path() + "/lc.ini", c.text);
        int32_t key = 0;
        EXPECT_EQ(fresh.InitFromIni(dir.Path() + "/lc.ini", key), c.result);
        EXPECT_EQ(key, c.key);
        if (c.result == 0) {
            // The key names the block's file, as an unsigned number.
            EXPECT_TRUE(fs::exists(shmFolder + "/" + shm::FileName(static_cast<uint32_t>(c.key))));
            EXPECT_EQ(fresh.Worker()->Settings().GLLayerMaxCount, 2);
        }
    }
    LayerControl fresh;
    int32_t key = 0;
    EXPECT_EQ(fresh.InitFromIni(dir.Path() + "/missing.ini", key), lc::kIniMissing);
}

TEST_F(LayerControlTest, InitLaysOutTheBlock) {
    settings.GLPreviewIntervall = 5;
    ASSERT_EQ(Init(), 0);
    const uint8_t* data = Worker().Data();
    EXPECT_EQ(shm::Read<int32_t>(data + shm::kGLSizeAt), 8192);
    EXPECT_EQ(shm::Read<int16_t>(data + shm::kRECountAt), 2);
    EXPECT_EQ(shm::Read<int16_t>(data + shm::kPreviewAt), 5);
    // The block starts with 36 bytes of head and four rows of 104 bytes, two for GL and two for
    // road editor layers, so the first slot is at 452. The slots follow in row order: row 1 at 452
    // + 8192 = 8644, and row 3 after both GL slots and one road editor slot, at 20932.
    const int32_t glArea = 36 + 4 * 104;
    EXPECT_EQ(shm::Read<int32_t>(Row(1) + shm::kSlotOffsetAt), glArea + 8192);
    EXPECT_EQ(shm::Read<int32_t>(Row(3) + shm::kSlotOffsetAt), glArea + 2 * 8192 + 4096);
    EXPECT_EQ(control.CloseSharedMemory(), 0);
    // Closing twice is reported with -1, and requests on a closed control return error codes of
    // their own, different for log on and log off.
    EXPECT_EQ(control.CloseSharedMemory(), -1);
    int16_t first = 0;
    int16_t second = 0;
    EXPECT_EQ(control.LogOnGLRequest(1, false, first, second, "p"), lc::kFetchTabWithoutMemory);
    EXPECT_EQ(control.LogOffGLRequest(0, -1), lc::kNoLayerTable);

    // The control can be initialized again after closing, and the settings are checked anew.
    settings.RELayerSize = -1;
    EXPECT_EQ(Init(), lc::kBadSetting);
}

TEST_F(LayerControlTest, ProfileLengths) {
    ASSERT_EQ(Init(), 0);
    // Starting at 5 shows that the -1 below was written by a call and isn't left over from the
    // declaration.
    int16_t first = 5;
    int16_t second = 5;
    EXPECT_EQ(control.LogOnGLRequest(kNow, false, first, second, ""), lc::kEmptyProfile);
    EXPECT_EQ(control.LogOnGLRequest(kNow, false, first, second, std::string(64, 'p')),
              lc::kProfileTooLong);
    // 63 characters is the longest profile accepted. The result is 0 although no layer exists: a
    // missing layer is no error, and callers have to look at the index as well.
    EXPECT_EQ(control.LogOnGLRequest(kNow, false, first, second, std::string(63, 'p')), 0);
    EXPECT_EQ(first, -1); // no file for it
}

TEST_F(LayerControlTest, LocalGLLayerIsLoadedOnceAndCounted) {
    const std::vector<uint8_t> file = GLFile(kDay, 24 * 60);
    WriteFile(glFolder + "qor_weekday_1.bin", file);
    // A layer of another profile for the same day, which must not be picked.
    WriteFile(glFolder + "qor_other_1.bin", GLFile(kDay, 24 * 60));
    ASSERT_EQ(Init(), 0);
    int16_t first = -1;
    int16_t second = -1;
    // The profile is matched without regard to case: "Weekday" finds the file written in lower
    // case, and "weekday" below finds the same row.
    ASSERT_EQ(control.LogOnGLRequest(kDay + 3600, false, first, second, "Weekday"), 0);
    ASSERT_EQ(first, 0);
    // The preview reaches kDay + 7200, still inside the same layer, so no second row is needed.
    EXPECT_EQ(second, -1);
    EXPECT_EQ(AccessCount(0), 1);
    // The row's size counts the data in the slot, without the four bytes of the size word.
    EXPECT_EQ(shm::Read<int32_t>(Row(0) + shm::kLayerSizeAt),
              static_cast<int32_t>(file.size() - 4));
    EXPECT_TRUE(std::equal(file.begin() + 4, file.end(), Slot(0)));
    EXPECT_EQ(shm::Read<int32_t>(Row(0) + shm::kLastAccessAt), kNow);

    // Covered by the row and the update check not due: no file is read.
    fs::remove(glFolder + "qor_weekday_1.bin");
    int16_t again = -1;
    ASSERT_EQ(control.LogOnGLRequest(kDay + 7200, false, again, second, "weekday"), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(AccessCount(0), 2);

    // Each of the four log-offs below raises the counter by one, including the one that finds the
    // count already at 0 and the one with no row at all.
    const int32_t counted = Worker().LogCounter();
    EXPECT_EQ(control.LogOffGLRequest(0, -1), 0);
    EXPECT_EQ(control.LogOffGLRequest(0, -1), 0);
    EXPECT_EQ(control.LogOffGLRequest(0, -1), 0);
    EXPECT_EQ(AccessCount(0), 0); // never below 0
    // An index of -1 means no row, as a log on returns it, so callers can pass both indices back
    // without testing them.
    EXPECT_EQ(control.LogOffGLRequest(-1, -1), 0);
    EXPECT_EQ(Worker().LogCounter(), counted + 4);
}

TEST_F(LayerControlTest, NeighbourLayerForThePreview) {
    // Two days: the first ends where the second starts.
    WriteFile(glFolder + "qor_p_1.bin", GLFile(kDay, 24 * 60));
    WriteFile(glFolder + "qor_p_2.bin", GLFile(kDay + 86400, 24 * 60));
    ASSERT_EQ(Init(), 0);
    const int32_t end = kDay + 86400;
    struct Case {
        const char* what;
        int32_t time;
        bool arrival;
        int32_t firstStart;
        bool neighbour;
    };
    // A departure looks forward by the preview and an arrival looks back. A departure at end -
    // 3600 reaches exactly end, where the first layer still suffices; at end - 3599 it reaches end
    // + 1 and needs the next day. An arrival at end + 3600 looks back to end, where its own layer
    // starts; at end + 3599 it reaches end - 1 and needs the day before.
    const std::vector<Case> cases = {
        {"departure ending exactly at the preview", end - 3600, false, kDay, false},
        {"departure ending a second earlier", end - 3599, false, kDay, true},
        {"arrival starting exactly at the preview", end + 3600, true, end, false},
        {"arrival starting a second later", end + 3599, true, end, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t first = -1;
        int16_t second = -1;
        ASSERT_EQ(control.LogOnGLRequest(c.time, c.arrival, first, second, "p"), 0);
        ASSERT_GE(first, 0);
        // Layers are told apart by their start time, because the row a layer sits in isn't what
        // this test is about.
        EXPECT_EQ(shm::Read<int32_t>(Row(first) + shm::kStartAt), c.firstStart);
        EXPECT_EQ(second >= 0, c.neighbour);
        if (c.neighbour) {
            EXPECT_EQ(shm::Read<int32_t>(Row(second) + shm::kStartAt), c.arrival ? kDay : end);
        }
        EXPECT_EQ(control.LogOffGLRequest(first, second), 0);
    }
}

TEST_F(LayerControlTest, EveryRowInUseTimesOut) {
    // With a single GL row, one user who stays logged on blocks the load of any other GL layer.
    settings.GLLayerMaxCount = 1;
    settings.CtrlProtocol = 1;
    WriteFile(glFolder + "qor_p_1.bin", GLFile(kDay, 24 * 60));
    WriteFile(glFolder + "qor_p_2.bin", GLFile(kDay + 86400, 24 * 60));
    // The protocol is written to the current folder, so the guard has to stand before the first
    // request.
    CurrentFolder here(dir.Path());
    ASSERT_EQ(Init(), 0);
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(control.LogOnGLRequest(kDay, false, first, second, "p"), 0);
    ASSERT_EQ(first, 0);
    // The next day needs a row, and the only one is logged on.
    ASSERT_EQ(control.LogOnGLRequest(kDay + 86400 + 3600, false, first, second, "p"), 0);
    // Running out of rows isn't returned as an error either. The caller sees 0 with both indices
    // at -1, and the timeout counter and the protocol tell the reason.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(AccessCount(0), 1);
    EXPECT_EQ(Worker().TimeoutCounters()[2], 1);
    // The whole file is compared: at protocol level 1 the successful first log on leaves no line,
    // just the timeout does.
    EXPECT_EQ(ReadText("GLProt_1.txt"), "0\t0\t1\t0\t20\ttout\tcheckstatus\t\n");
}

TEST_F(LayerControlTest, SecondLogOffSkippedWhenTheFirstFails) {
    WriteFile(glFolder + "qor_p_1.bin", GLFile(kDay, 24 * 60));
    WriteFile(glFolder + "qor_p_2.bin", GLFile(kDay + 86400, 24 * 60));
    ASSERT_EQ(Init(), 0);
    int16_t first = -1;
    int16_t second = -1;
    // One minute before the end of the first day, the preview reaches 3540 seconds into the
    // second, so the request holds both rows.
    ASSERT_EQ(control.LogOnGLRequest(kDay + 86400 - 60, false, first, second, "p"), 0);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    // Another holder keeps the first row's semaphore.
    shm::Write<int32_t>(Worker().Row(0) + shm::kSemaphoreAt, 1);
    // The first row fails before the second is touched, so both counts stay at 1. The caller can
    // then repeat the call with the same pair, and neither row is counted down twice.
    EXPECT_EQ(control.LogOffGLRequest(first, second), lc::kLogOffTimeout);
    EXPECT_EQ(AccessCount(0), 1);
    EXPECT_EQ(AccessCount(1), 1);
    shm::Write<int32_t>(Worker().Row(0) + shm::kSemaphoreAt, 0);
    EXPECT_EQ(control.LogOffGLRequest(first, second), 0);
    EXPECT_EQ(AccessCount(1), 0);
}

TEST_F(LayerControlTest, BadLayerFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> wrongWord = GLFile(kDay, 1440);
    // Flipping one bit makes the size word disagree with the length of an otherwise good file.
    wrongWord[0] ^= 1;
    // A head that fits, announcing 8996 bytes of data for a slot of 8192.
    std::vector<uint8_t> oversized = GLFile(kDay, 1440);
    // The new length is written into the size word as well, so the file passes that check and is
    // refused for its size alone.
    oversized.resize(9000);
    shm::Write<int32_t>(oversized.data(), 9000);
    const std::vector<Case> cases = {
        {"size word differs", wrongWord, lc::kSizeWordMismatch},
        {"no size word", {1, 2}, lc::kSizeWordUnreadable},
        {"head cut short", {8, 0, 0, 0, 1, 2, 3, 4}, lc::kHeadUnreadable},
        {"larger than a slot", oversized, lc::kFileIncomplete},
    };
    // All cases share one block, so each of them also shows that the failed load before it left
    // the control usable.
    ASSERT_EQ(Init(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(glFolder + "qor_p_1.bin", c.bytes);
        // The index starts at 0, a valid row, so the -1 below shows that a failed load resets it.
        int16_t first = 0;
        int16_t second = 0;
        EXPECT_EQ(control.LogOnGLRequest(kDay + 60, false, first, second, "p"), c.result);
        EXPECT_EQ(first, -1);
        // Nothing was written into the slot and the rows are free again.
        EXPECT_EQ(Slot(0)[0], 0);
        for (int32_t row = 0; row < 2; ++row) {
            EXPECT_EQ(shm::Read<int32_t>(Row(row) + shm::kSemaphoreAt), 0);
            EXPECT_EQ(shm::Read<int16_t>(Row(row) + shm::kValidAt), 0);
        }
    }
}

TEST_F(LayerControlTest, RoadEditorLayersByNameByFileAndByInfoFile) {
    const std::vector<uint8_t> named = REFile(kDay, 1440, 10);
    WriteFile(reFolder + "Closures.bin", named);
    fs::create_directories(dir.Path() + "/other");
    const std::vector<uint8_t> byFile = REFile(kDay, 1440, 11);
    WriteFile(dir.Path() + "/other/Limits.bin", byFile);
    // A folder with the layer's name can hold several files, each with an info file beside it. The
    // one marked OnlyValidPeriodID=0 has to win here, although a.bin comes first by name and
    // covers the same period.
    fs::create_directories(reFolder + "set");
    WriteFile(reFolder + "set/a.bin", REFile(kDay, 1440, 12));
    const std::vector<uint8_t> preferred = REFile(kDay, 1440, 13);
    WriteFile(reFolder + "set/b.bin", preferred);
    WriteText(reFolder + "set/b.bin.lif", "[Parameters]\nOnlyValidPeriodID=0\n");
    WriteText(reFolder + "set/a.bin.lif", "[Parameters]\nOnlyValidPeriodID=1\n");
    ASSERT_EQ(Init(), 0);

    int16_t index = -1;
    ASSERT_EQ(control.LogOnRERequest(kNow, index, "Closures", ""), 0);
    // Indices count over the whole table, so the first road editor row comes after the two GL
    // rows.
    ASSERT_EQ(index, 2);
    // Road editor files have no size word to strip: the slot holds the file from its first byte.
    EXPECT_EQ(shm::Read<int32_t>(Row(2) + shm::kLayerSizeAt), static_cast<int32_t>(named.size()));
    EXPECT_TRUE(std::equal(named.begin(), named.end(), Slot(2)));

    int16_t second = -1;
    // Backslashes in the path are accepted as separators, and the file may lie outside the road
    // editor folder.
    ASSERT_EQ(control.AnfrageAnmeldungReByFile(kNow, second, dir.Path() + "\\other\\Limits.bin"),
              0);
    ASSERT_EQ(second, 3);
    EXPECT_TRUE(std::equal(byFile.begin(), byFile.end(), Slot(3)));

    // A named layer already in the block is found again.
    int16_t again = -1;
    ASSERT_EQ(control.LogOnRERequest(kNow, again, "closures", ""), 0);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(AccessCount(2), 2);

    // Both road editor rows are in use at this point. Row 3 has to drop to a count of 0 before the
    // next layer can take it, while row 2 keeps its two users.
    EXPECT_EQ(control.LogOffRERequest(3), 0);
    int16_t set = -1;
    ASSERT_EQ(control.LogOnRERequest(kNow, set, "set", ""), 0);
    ASSERT_EQ(set, 3);
    EXPECT_TRUE(std::equal(preferred.begin(), preferred.end(), Slot(3)));
}

// A supplier that writes the named layer's file into the folder it was connected with: the
// layer of the next build (set by the test), and 0 (built) for every build.
class FileSupplier final : public LayerSupplier {
public:
    int32_t Connect(const std::string& /*connection*/, const std::string& folder,
                    int32_t /*value*/) override {
        m_folder = folder;
        return 0;
    }
    void Release() override {}
    // The file name comes without a folder, so it is joined to the one given at Connect. Returning
    // 0 tells the control that the file is ready to be read.
    int32_t BuildLayerFile(const std::string& fileName, const std::string& /*layerName*/,
                           int32_t /*time*/, int32_t /*reserved*/, int32_t /*flag*/) override {
        WriteFile(m_folder + fileName, next);
        ++builds;
        return 0;
    }

    // Has to be filled before the log on that triggers the build.
    std::vector<uint8_t> next;
    int32_t builds = 0;

private:
    std::string m_folder;
};

// A named layer found in the block with nobody logged on, rebuilt by the supplier into a larger
// file: the file is read into the found row, and the row takes the new file's size with it.
TEST_F(LayerControlTest, ARebuiltLayerInAnUnusedRowTakesTheNewFilesSize) {
    ASSERT_EQ(Init(), 0);
    FileSupplier supplier;
    ASSERT_EQ(control.SetLayerSupplier(0, &supplier), 0);
    // The file doesn't exist before the log on; the supplier writes it during the call.
    supplier.next = REFile(kDay, 1440, 20);
    int16_t index = -1;
    ASSERT_EQ(control.LogOnRERequest(kNow, index, "Closures", "Main"), 0);
    ASSERT_EQ(index, 2);
    EXPECT_EQ(shm::Read<int32_t>(Row(2) + shm::kLayerSizeAt),
              static_cast<int32_t>(supplier.next.size()));
    // The count must return to 0, since the rebuilt file is read into the same row and nobody may
    // be using the old data.
    ASSERT_EQ(control.LogOffRERequest(index), 0);

    fixtures::RELayerFile larger;
    larger.start = kDay;
    larger.minutes = 1440;
    // Three countries in place of one make the file longer, and the assertion below confirms it,
    // since the test proves nothing with equal sizes.
    for (uint16_t country : {40, 45, 49}) {
        larger.countries.push_back({country, {{7, {}, {{1, {21, 1, 0}}}, {}}}});
    }
    supplier.next = fixtures::RoadEditorLayerBytes(larger);
    ASSERT_GT(supplier.next.size(), REFile(kDay, 1440, 20).size());
    int16_t again = -1;
    ASSERT_EQ(control.LogOnRERequest(kNow, again, "Closures", "Main"), 0);
    EXPECT_EQ(again, 2);
    // The second log on asks the supplier again although the layer was already in the block.
    EXPECT_EQ(supplier.builds, 2);
    EXPECT_EQ(shm::Read<int32_t>(Row(2) + shm::kLayerSizeAt),
              static_cast<int32_t>(supplier.next.size()));
    EXPECT_TRUE(std::equal(supplier.next.begin(), supplier.next.end(), Slot(2)));
    // The rebuilt layer starts from the 0 left by the log off, so one user is counted and not two.
    EXPECT_EQ(AccessCount(2), 1);
}

TEST_F(LayerControlTest, StatusCheckAgainstTheServer) {
    const std::string sep(1, kFieldSeparator);
    std::string record = "s";
    // A good status reply has nine fields: "s" and eight more. The error replies start with a
    // number instead, and 8 has a result code of its own.
    for (int i = 0; i < 8; ++i) {
        record += sep + "f";
    }
    struct Case {
        const char* what;
        std::string reply;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"status record", record, 0},
        {"first number 8", "8;0;", lc::kStatusCheckEight},
        {"first number 5", "5;0;", lc::kStatusCheckFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::LoopbackLayerServer server({{fixtures::LengthPrefixed(c.reply)}});
        // With a server address set, Init itself sends the status request, and a bad answer makes
        // Init fail.
        settings.IPGLServer = server.Address();
        EXPECT_EQ(Init(), c.result);
        // The first four bytes of a request are its length prefix, so the text starts at byte 4.
        EXPECT_EQ(server.Requests().at(0).substr(4), settings.StatusRequestGL);
    }
}

TEST_F(LayerControlTest, GLLayerFromTheServer) {
    // The server answers the status check, the file request with a file, and a later check
    // of the layer with an error.
    std::string record = "s";
    for (int i = 0; i < 8; ++i) {
        record += std::string(1, kFieldSeparator) + "f";
    }
    const std::vector<uint8_t> file = GLFile(kDay, 1440);
    // The replies are used up in order: the first by Init, the second by the first log on, the
    // third by the repeated check. The file reply has two parts, the answer line with the file
    // name and then the bytes of the file.
    fixtures::LoopbackLayerServer server(
        {{fixtures::LengthPrefixed(record)},
         {fixtures::Join({fixtures::LengthPrefixed("0;1;qor_p_9.bin"),
                          fixtures::LengthPrefixed(std::string(file.begin(), file.end()))})},
         {fixtures::LengthPrefixed("0;5;")}});
    settings.IPGLServer = server.Address();
    ASSERT_EQ(Init(), 0);
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(control.LogOnGLRequest(kDay + 60, false, first, second, "P"), 0);
    EXPECT_EQ(first, 0);
    // The received file is also stored in the GL folder under the name the server gave.
    EXPECT_TRUE(fs::exists(glFolder + "qor_p_9.bin"));
    EXPECT_TRUE(std::equal(file.begin() + 4, file.end(), Slot(0)));
    EXPECT_EQ(shm::Read<int32_t>(Row(0) + shm::kUpdateCheckTimeAt), kNow);

    // The check is due again; the server's error is returned and the row is free again.
    shm::Write<int32_t>(Worker().Row(0) + shm::kUpdateCheckTimeAt, 0);
    int16_t again = -1;
    // The number 5 in the reply "0;5;" comes back negated. The failed request isn't counted, so
    // the row keeps the one user from before.
    EXPECT_EQ(control.LogOnGLRequest(kDay + 60, false, again, second, "p"), -5);
    EXPECT_EQ(shm::Read<int32_t>(Row(0) + shm::kSemaphoreAt), 0);
    EXPECT_EQ(AccessCount(0), 1);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_NE(requests[1].find(settings.PreFileRequestGL), std::string::npos);
    EXPECT_NE(requests[2].find(";N;"), std::string::npos); // the layer in shared memory
}

TEST_F(LayerControlTest, TwoProcessesShareTheCounts) {
    WriteFile(glFolder + "qor_p_1.bin", GLFile(kDay, 24 * 60));
    // Two processes competing for the same row wait much more often than one, so the limits are
    // raised from 20 and 5 to keep ordinary waiting from counting as a failure.
    settings.ShMemTimeOut = 5000;
    settings.SemaphoreTimeOut = 50;
    // The block must be mapped before the fork, so that both processes work on the same memory.
    ASSERT_EQ(Init(), 0);
    const auto run = [&](LayerControl& lc) {
        for (int i = 0; i < 200; ++i) {
            int16_t first = -1;
            int16_t second = -1;
            if (lc.LogOnGLRequest(kDay + 60, false, first, second, "p") != 0 || first != 0) {
                return false;
            }
            if (lc.LogOffGLRequest(first, second) != 0) {
                return false;
            }
        }
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the parent's shared mapping of the block, and the semaphores in it
        // are all that keeps the two processes apart.
        _exit(run(control) ? 0 : 1);
    }
    // The parent runs its loop before waiting, so both loops can overlap. Its result is checked
    // after waitpid, so the child is collected even when the parent's loop fails.
    const bool ours = run(control);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(ours);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Both processes make up to 200 log-on and log-off pairs, so a lost update would show as a
    // count other than 0. Row 1 staying unused shows that the layer wasn't loaded a second time.
    EXPECT_EQ(AccessCount(0), 0);
    EXPECT_EQ(shm::Read<int32_t>(Row(0) + shm::kSemaphoreAt), 0);
    EXPECT_EQ(shm::Read<int32_t>(Worker().Data() + shm::kTableSemaphoreAt), 0);
    EXPECT_EQ(shm::Read<int16_t>(Row(1) + shm::kValidAt), 0);
}

TEST_F(LayerControlTest, ProtocolAndShMemOutReports) {
    // The reports print times as text, so the time zone is fixed to make 22:13:20 the same on
    // every machine.
    PinnedTimeZone utc;
    // The ini file and its paths shm, gl and re are relative, so the folder has to change before
    // InitFromIni.
    CurrentFolder here(dir.Path());
    WriteFile(glFolder + "qor_p_1.bin", GLFile(kDay, 24 * 60));
    WriteText(dir.Path() + "/lc.ini",
              "[LayerControl]\nShMemKey=4\nGLLayerSize=8192\nRELayerSize=64\nGLLayerMaxCount=1\n"
              "RELayerMaxCount=0\nGLPreviewIntervall=0\nGLUpdateCheckIntervall=120\n"
              "MaxLayerDuration=2\nSemaphoreDelay=1\nSemaphoreTimeOut=5\nShMemDelay=1\n"
              "ShMemTimeOut=5\nShMemPath=shm\n[GLServer]\nPreGLFile=qor_\nGLFileExtension=bin\n"
              "CurrGLPath=gl\n[REServer]\nCurrREPath=re\n[GLProtocol]\nCtrlProtocol=2\n"
              "ShMemOut=1\nShMemOutFile=Report.log\n");
    int32_t key = 0;
    ASSERT_EQ(control.InitFromIni("lc.ini", key), 0);
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(control.LogOnGLRequest(kDay + 60, false, first, second, "p"), 0);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(control.LogOffGLRequest(first, second), 0);

    // The clock() fields are masked.
    std::string masked;
    std::istringstream lines(ReadText("GLProt_1.txt"));
    for (std::string line; std::getline(lines, line);) {
        masked += MaskClocks(line) + "\n";
    }
    // The first field turns to 1 when a layer semaphore is fetched and back to 0 when it is freed;
    // the table's semaphore doesn't change it. The row is fetched while the table is still held,
    // and the table is freed before the file is looked for. The row stays held until the load is
    // done. The last six lines belong to the log off, which fetches and frees the row once more.
    const std::string expected = "0\t1\tC\tS\t\tvor a) CheckStatusShMem\n"
                                 "[0] -: bValid 0,accessC 0, lastAccess - \n"
                                 "0\t1\tC\tS\t\tstart\tcheckstatus\t\n"
                                 "0\t1\tC\tS\t\tstart\tFetch\tTab\n"
                                 "0\t1\tC\tS\t\tok\tFetch\tTab\n"
                                 "0\t1\tC\tS\t\tend\tFetch\tTab\n"
                                 "0\t1\tC\tS\t\tstart\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tok\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tend\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tstart\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tok\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tend\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tok\tcheckstatus\t\n"
                                 "1\t1\tC\tS\t\tend\tcheckstatus\t\n"
                                 "1\t1\tC\tS\t\tvor b) CheckStatusCurrGLDB\n"
                                 "1\t1\tC\tS\t\tqor_p_*.bin\n"
                                 "1\t1\tC\tS\t\tvor d) LoadGLFileToShMem\n"
                                 "1\t1\tC\tS\t\tgl/qor_p_1.bin\n"
                                 "1\t1\tC\tS\t\tstart\tloadShMem\t\n"
                                 "1\t1\tC\tS\t\tstart\tFetch\tTab\n"
                                 "1\t1\tC\tS\t\tok\tFetch\tTab\n"
                                 "1\t1\tC\tS\t\tend\tFetch\tTab\n"
                                 "1\t1\tC\tS\t\tstart\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tok\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tend\tFree\tTab\n"
                                 "1\t1\tC\tS\t\tok\tloadShMem\t\n"
                                 "1\t1\tC\tS\t\tend\tloadShMem\t\n"
                                 "1\t1\tC\tS\t\tvor e) UpdateSharedMemory\n"
                                 "1\t1\tC\tS\t\tstart\tFree\tLayer\n"
                                 "0\t1\tC\tS\t\tok\tFree\tLayer\n"
                                 "0\t1\tC\tS\t\tend\tFree\tLayer\n"
                                 "0\t1\tC\tS\t\tstart\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tok\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tend\tFetch\tLayer\n"
                                 "1\t1\tC\tS\t\tstart\tFree\tLayer\n"
                                 "0\t1\tC\tS\t\tok\tFree\tLayer\n"
                                 "0\t1\tC\tS\t\tend\tFree\tLayer\n";
    EXPECT_EQ(masked, expected);

    // The name is built from the ShMemOutFile setting, split at its extension, with the requested
    // time kDay + 60 = 1699920060 in between. The last number goes from 1 here to 2 for the log
    // off.
    const std::string logOn = ReadText("Report_Anm_Abf_1699920060_1.log");
    const std::string head = std::string(58, '-') + "\n" +
                             "--------------------    Anmeldung    ---------------------\n" +
                             std::string(58, '-') + "\n\n" +
                             "Abfahrtzeit\t\t=14.11.2023 00:01:00\n"
                             "Profil\t\t\t=p\n"
                             "LayerTabIndex1\t\t= 0\n"
                             "LayerTabIndex2\t\t= -1\n\n\n";
    EXPECT_EQ(logOn.substr(0, head.size()), head);
    // The report shows the row after the request was counted, and the log-off report below
    // likewise shows 0.
    EXPECT_NE(logOn.find("AccessCount\t\t= 1\n"), std::string::npos);
    EXPECT_NE(logOn.find("LoadTime\t\t= 1700000000\t14.11.2023 22:13:20\n"), std::string::npos);
    // 60 is two line breaks and a closing line of 58 characters, as wide as the rules in the head.
    // No line break follows it.
    EXPECT_EQ(logOn.substr(logOn.size() - 60),
              "\n\n----------------------   Ende   --------------------------");
    const std::string logOff = ReadText("Report_Abm_0_2.log");
    EXPECT_NE(logOff.find("Abmeldung"), std::string::npos);
    EXPECT_NE(logOff.find("AccessCount\t\t= 0\n"), std::string::npos);
}

} // namespace
} // namespace rtg
