/*
 * Opens files through FileCache that exist only as members of ".kx" archives, then files whose
 * small reads are answered from a speedup file. An archive stands for the folder of its name, and
 * an identifier holds the cache slot in its low 16 bits and the member above them. The tests go
 * through OpenFile, then ReadBytes or LockBuffer with UnlockBuffer, then mostly CloseFile. The
 * count of files in use shows whether closes match opens and whether a failed open left a slot
 * behind. The speedup fixture builds on the archive fixture and uses copies that differ from the
 * file, so the bytes reveal their source.
 */
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "testing/CacheTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/KxArchiveWriter.h"
#include "testing/writers/SpeedupFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Copies by range, so zero bytes inside an archive do not end the string.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class FileCacheArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        // Runs before a test opens any file; if it fails, the fatal assertion in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    std::string Read(int32_t file, int32_t offset, int32_t length) {
        std::string bytes(static_cast<size_t>(length), '\0');
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        // After a failed read the caller still gets a string of the asked length.
        EXPECT_EQ(m_cache->ReadBytes(file, bytes.data(), offset, length), 0);
        return bytes;
    }
    std::string Locked(int32_t file, int32_t offset, int32_t length) {
        int32_t slot = -1;
        const std::byte* data = m_cache->LockBuffer(file, offset, length, slot);
        if (data == nullptr) {
            return "<none>";
        }
        std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        m_cache->UnlockBuffer(slot);
        return bytes;
    }

    // Comes before m_cache so that the cache is destroyed while the tree still exists.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(FileCacheArchiveTest, AMissingFileOpensAsAMemberOfTheFolderArchive) {
    // maps/de.kx stands for the folder maps/de; maps.kx for the folder maps.
    m_tree.File("maps/de.kx", AsText(fixtures::BuildKxArchive(
                                  {{"de.gcd", "geocoding"}, {"DE.LV1", "level one data"}})));
    m_tree.File("maps.kx", AsText(fixtures::BuildKxArchive({{"at/at.lv1", "austria"}})));

    // Neither the folder maps/de nor the file exists on disk, and the archive spells the member
    // "DE.LV1": the member is found regardless of case.
    const int32_t lv1 = m_cache->OpenFile(Wide(m_tree / "maps/de/de.lv1"), true);
    ASSERT_GE(lv1, 0);
    EXPECT_EQ(static_cast<uint32_t>(lv1) >> 16, 2u); // member index 1, plus 1
    EXPECT_EQ(m_cache->GetFileSize(lv1), 14);
    EXPECT_EQ(Read(lv1, 0, 14), "level one data");
    // Offsets count from the member's start, not the archive's: 6 skips "level " and lands on
    // "one".
    EXPECT_EQ(Read(lv1, 6, 3), "one");

    // A second member shares the archive's slot and holds one more open count.
    const int32_t gcd = m_cache->OpenFile(Wide(m_tree / "maps/de/de.gcd"), true);
    ASSERT_GE(gcd, 0);
    EXPECT_EQ(gcd & 0xFFFF, lv1 & 0xFFFF);
    EXPECT_EQ(Locked(gcd, 0, 9), "geocoding");
    // The first member's bytes begin behind the 1024-byte head, so offset 2 in the member is 1026
    // in the archive.
    EXPECT_EQ(m_cache->GetMemberOffset(gcd, 2), 1024 + 2);
    // Two open members, but one file in use: the count goes by archive.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);

    // The member of a higher archive keeps the rest of the path as its name.
    const int32_t at = m_cache->OpenFile(Wide(m_tree / "maps/at/at.lv1"), true);
    ASSERT_GE(at, 0);
    EXPECT_EQ(Read(at, 0, 7), "austria");
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 2);

    EXPECT_EQ(m_cache->CloseFile(lv1), 0);
    EXPECT_EQ(m_cache->CloseFile(gcd), 0);
    EXPECT_EQ(m_cache->CloseFile(at), 0);
    // Reached only because each of the three opens had its own close; de.kx needed two.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

// For a map under x/map, the archives of the map's folder (x/map.kx) and of its parent (x.kx)
// are looked in, never one named after a folder above those: an archive planted in a shared
// folder higher up cannot stand in for a file the map lacks.
TEST_F(FileCacheArchiveTest, TheArchiveWalkStopsAtTheParentOfTheFilesFolder) {
    m_tree.File("top/x/map/de.lv1", "plain");
    m_tree.File("top.kx", AsText(fixtures::BuildKxArchive({{"x/map/opt.dat", "planted"}})));
    m_tree.File("top/x.kx", AsText(fixtures::BuildKxArchive({{"map/set.dat", "map set"}})));
    m_tree.File("top/x/map.kx", AsText(fixtures::BuildKxArchive({{"packed.dat", "packed"}})));
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "top/x/map/opt.dat"), true), -1);
    // The archives tried on the way, map.kx and x.kx, do not stay open after the miss.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    const int32_t set = m_cache->OpenFile(Wide(m_tree / "top/x/map/set.dat"), true);
    ASSERT_GE(set, 0);
    EXPECT_EQ(Read(set, 0, 7), "map set");
    const int32_t packed = m_cache->OpenFile(Wide(m_tree / "top/x/map/packed.dat"), true);
    ASSERT_GE(packed, 0);
    EXPECT_EQ(Read(packed, 0, 6), "packed");
    EXPECT_EQ(m_cache->CloseFile(set), 0);
    EXPECT_EQ(m_cache->CloseFile(packed), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

// A member's range ends at the member's end: a lock is cut there and a read past it fails,
// even though the archive's next member follows.
TEST_F(FileCacheArchiveTest, AMembersRangeNeverReachesIntoTheNextMember) {
    m_tree.File("m.kx", AsText(fixtures::BuildKxArchive({{"a.lv1", "first"}, {"b.lv1", "NEXT"}})));
    const int32_t a = m_cache->OpenFile(Wide(m_tree / "m/a.lv1"), true);
    ASSERT_GE(a, 0);
    struct Case {
        int32_t offset;
        int32_t length;
        int32_t granted; // -1: the lock fails
        int32_t read;
    };
    // "first" has 5 bytes. Asking for 4 from offset 2 would end at 6: the lock is cut to the 3
    // bytes "rst", while the read fails as a whole. Offset 5 is already the end, so the lock fails
    // too.
    const Case cases[] = {
        {0, 5, 5, 0},
        {2, 3, 3, 0},
        {2, 4, 3, geoerr::CannotReadBuffer},
        {5, 1, -1, geoerr::CannotReadBuffer},
        {6, 2, -1, geoerr::CannotReadBuffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " x " << c.length);
        int32_t slot = -1;
        // A value no case expects, so finding 0 after a failed lock proves that the call wrote it.
        int32_t granted = -7;
        const std::byte* data = m_cache->LockBuffer(a, c.offset, c.length, slot, granted);
        if (c.granted < 0) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(granted, 0);
        } else {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(granted, c.granted);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(granted)),
                std::string("first").substr(static_cast<size_t>(c.offset),
                                            static_cast<size_t>(granted)));
            m_cache->UnlockBuffer(slot);
        }
        // The filler shows that a failed read leaves the caller's buffer untouched, without even
        // the part that would have fitted.
        std::string bytes(static_cast<size_t>(c.length), '#');
        EXPECT_EQ(m_cache->ReadBytes(a, bytes.data(), c.offset, c.length), c.read);
        if (c.read != 0) {
            EXPECT_EQ(bytes, std::string(bytes.size(), '#'));
        }
    }
    // An identifier naming a member the archive does not have reaches no bytes.
    int32_t slot = -1;
    // Keeps the slot of the open archive but asks for member index 8 (9 minus 1) where there are
    // just two.
    EXPECT_EQ(m_cache->LockBuffer((a & 0xFFFF) | (9 << 16), 0, 1, slot), nullptr);
    m_cache->CloseFile(a);
}

TEST_F(FileCacheArchiveTest, SpellingsOfOneArchiveShareItsSlot) {
    m_tree.File("maps/de.kx", AsText(fixtures::BuildKxArchive({{"de.lv1", "level one"}})));
    const int32_t first = m_cache->OpenFile(Wide(m_tree / "maps/de/de.lv1"), true);
    const int32_t second = m_cache->OpenFile(Wide(m_tree / "MAPS/DE/de.lv1"), true);
    ASSERT_GE(first, 0);
    // Same slot and same member give the same identifier, yet each open counts, so it has to be
    // closed twice.
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);
    EXPECT_EQ(Read(second, 0, 9), "level one");
    EXPECT_EQ(m_cache->CloseFile(first), 0);
    EXPECT_EQ(m_cache->CloseFile(second), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

TEST_F(FileCacheArchiveTest, FilesAndArchivesSpelledInAnotherCaseOnDiskAreFound) {
    // Here the capitals are on disk and the request is in lower case, the reverse of the test
    // before.
    m_tree.File("Maps/DE.KX", AsText(fixtures::BuildKxArchive({{"de.lv1", "level one"}})));
    m_tree.File("Maps/Other.DAT", "other");
    const int32_t member = m_cache->OpenFile(Wide(m_tree / "maps/de/de.lv1"), true);
    ASSERT_GE(member, 0);
    EXPECT_EQ(Read(member, 0, 9), "level one");
    const int32_t plain = m_cache->OpenFile(Wide(m_tree / "maps/other.dat"), true);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(Read(plain, 0, 5), "other");
    // Ignoring case must not make up files: names absent in every spelling still fail, inside an
    // archive and on disk.
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "maps/de/none.lv1"), true), -1);
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "maps/none.dat"), true), -1);
    EXPECT_EQ(m_cache->CloseFile(member), 0);
    EXPECT_EQ(m_cache->CloseFile(plain), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

TEST_F(FileCacheArchiveTest, ArchivesThatDoNotServeTheMemberAreClosedAgain) {
    fixtures::KxHead tooMany;
    // The closing record without a name gives the end of the last member: 1024 to 1030 are the six
    // bytes appended below. The head is thus sound but for its count of 31.
    tooMany.records = {{1024, "a.lv1"}, {1030, ""}};
    tooMany.count = 31;
    std::string damaged = AsText(fixtures::BuildKxHead(tooMany)) + "123456";
    // The head claims bytes the archive does not have.
    fixtures::KxHead beyond;
    // Claims the range 1024 to 9000, while only three bytes follow the head.
    beyond.records = {{1024, "c.lv1"}, {9000, ""}};
    struct Case {
        const char* what;
        std::string archive;
        const char* member;
    } cases[] = {
        {"31 members", damaged, "a.lv1"},
        {"member not listed", AsText(fixtures::BuildKxArchive({{"a.lv1", "x"}})), "b.lv1"},
        {"member past the end", AsText(fixtures::BuildKxHead(beyond)) + "abc", "c.lv1"},
        {"shorter than a head", std::string(100, '\0'), "a.lv1"},
    };
    LogCapture log(m_tree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round replaces the archive under the same path, so a slot kept from the round
        // before would be noticed.
        m_tree.File("case/d.kx", c.archive);
        EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "case/d/" + c.member), true), -1);
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    }
    // The texts are checked only if the capture is active; the results above count either way.
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("No suitable archive found for " + m_tree / "case/d/a.lv1"));
        EXPECT_TRUE(log.Contains("Could not map head of archive " + m_tree / "case/d.kx"));
    }
}

TEST_F(FileCacheArchiveTest, FilesInArchivesAreNeverOpenedForWriting) {
    m_tree.File("w.kx", AsText(fixtures::BuildKxArchive({{"a.lv1", "x"}})));
    LogCapture log(m_tree);
    // The second argument false asks for write access. It is refused although the member exists,
    // and the archive does not stay open.
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "w/a.lv1"), false), -1);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Hint: Files in Archives are always read-only"));
    }
}

// maps/de/de.lv1 holds pattern bytes; the speedup file beside "de" holds copies that differ
// from the file's bytes, so that a served read shows where it came from.
class SpeedupCacheTest : public FileCacheArchiveTest {
protected:
    void SetUp() override {
        // Has to come first, since it creates m_cache; the test framework calls only the most
        // derived SetUp.
        FileCacheArchiveTest::SetUp();
        m_tree.File("maps/de/de.lv1", PatternBytes(10000));
        m_tree.File("maps/de/de.gcd", PatternBytes(700));
        m_lv1 = Wide(m_tree / "maps/de/de.lv1");
        m_gcd = Wide(m_tree / "maps/de/de.gcd");
    }
    void WriteSpeedup(const fixtures::SpeedupFileLayout& layout) {
        // Names recorded in the speedup file are relative to the folder it lies in, here maps,
        // hence "de/de.lv1".
        m_tree.File("maps/Speedup.dat", AsText(fixtures::BuildSpeedupFile(layout)));
    }
    WideString SpeedupPath() const { return Wide(m_tree / "maps/Speedup.dat"); }

    WideString m_lv1;
    WideString m_gcd;
};

TEST_F(SpeedupCacheTest, SmallReadsAtRecordedOffsetsAreServedFromTheCopies) {
    // An entry applies only if the recorded size equals the file's. de.gcd has 700 bytes but is
    // recorded with 699, so its copy "gc" must never be served.
    WriteSpeedup({1,
                  0,
                  {{"DE/de.lv1", 10000, {{100, "ABCDEFGH"}, {5000, std::string(40, 'z')}}},
                   {"de/de.gcd", 699, {{0, "gc"}}}}});
    const int32_t lv1 = m_cache->OpenFile(m_lv1, true); // open before the load
    ASSERT_GE(lv1, 0);
    m_cache->LoadSpeedupFile(SpeedupPath());
    const int32_t gcd = m_cache->OpenFile(m_gcd, true); // after it, but of another size

    const std::string file = PatternBytes(10000);
    // A copy serves a read that starts exactly at its offset and is no longer than the copy. From
    // 100, 8 bytes fit and 9 do not; 101 lies inside the copy but is not its start, so the file
    // answers.
    struct Case {
        int32_t offset;
        int32_t length;
        std::string expected;
        bool served; // from the copy, as the cache's count of such reads shows
    } cases[] = {
        {100, 8, "ABCDEFGH", true},
        {100, 4, "ABCD", true},
        {101, 4, file.substr(101, 4), false},
        {100, 9, file.substr(100, 9), false},
        {5000, 40, std::string(40, 'z'), true},
        {5000, 41, file.substr(5000, 41), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        // The count runs on through the whole life of the cache, so each case looks at the
        // difference.
        const int32_t served = m_cache->GetStatistic(FileCache::kStatSpeedupReads);
        EXPECT_EQ(Locked(lv1, c.offset, c.length), c.expected);
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatSpeedupReads) - served, c.served ? 1 : 0);
    }
    EXPECT_TRUE(m_cache->HasSpeedupCopy(lv1, 100));
    EXPECT_TRUE(m_cache->HasSpeedupCopy(lv1, 5000));
    // Asks for the start offset alone; 101 has no copy of its own although the copy at 100 covers
    // it.
    EXPECT_FALSE(m_cache->HasSpeedupCopy(lv1, 101));
    EXPECT_FALSE(m_cache->HasSpeedupCopy(gcd, 0));
    EXPECT_EQ(Locked(gcd, 0, 2), PatternBytes(700).substr(0, 2));

    // A second load while entries exist changes nothing, and opens nothing.
    m_tree.File("maps/Second.dat",
                AsText(fixtures::BuildSpeedupFile({1, 0, {{"de/de.gcd", 700, {{0, "GC"}}}}})));
    const int32_t open = m_cache->GetStatistic(FileCache::kStatFilesInUse);
    // This file records the right size, 700, so its "GC" would be served if the load took effect.
    m_cache->LoadSpeedupFile(Wide(m_tree / "maps/Second.dat"));
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), open);
    EXPECT_EQ(Locked(gcd, 0, 2), PatternBytes(700).substr(0, 2));
    EXPECT_EQ(Locked(lv1, 100, 8), "ABCDEFGH");
}

// The speedup file's folder and the data files are compared as found on disk, whatever
// spelling each was opened under, and recorded names may use either separator.
TEST_F(SpeedupCacheTest, EntriesApplyToEverySpellingOfTheirFiles) {
    // Backslash and capitals in the recorded name, and another spelling for the speedup file
    // itself in the load.
    WriteSpeedup({1, 0, {{"de\\DE.lv1", 10000, {{100, "ABCDEFGH"}}}}});
    m_cache->LoadSpeedupFile(Wide(m_tree / "MAPS/speedup.DAT"));
    for (const char* spelling : {"maps/de/de.lv1", "Maps/DE/De.Lv1"}) {
        SCOPED_TRACE(spelling);
        const int32_t lv1 = m_cache->OpenFile(Wide(m_tree / spelling), true);
        ASSERT_GE(lv1, 0);
        EXPECT_EQ(Locked(lv1, 100, 8), "ABCDEFGH");
        // Closed in each round, so the next spelling goes through a fresh open.
        m_cache->CloseFile(lv1);
    }
}

TEST_F(SpeedupCacheTest, FilesOpenedAfterTheLoadGetTheirEntries) {
    // With the true size of 700 the entry holds, and it is attached when the file is opened after
    // the load.
    WriteSpeedup({1, 0, {{"de/de.gcd", 700, {{10, "gc"}}}}});
    m_cache->LoadSpeedupFile(SpeedupPath());
    const int32_t gcd = m_cache->OpenFile(m_gcd, true);
    EXPECT_EQ(Locked(gcd, 10, 2), "gc");
}

TEST_F(SpeedupCacheTest, BadOrMissingSpeedupFilesLeaveReadsOnTheFiles) {
    // What the file itself has at offset 100; "ABCDEFGH" in its place would mean that a rejected
    // copy was used.
    const std::string file = PatternBytes(10000).substr(100, 8);
    std::vector<uint8_t> outside =
        fixtures::BuildSpeedupFile({1, 0, {{"de/de.lv1", 10000, {{100, "ABCDEFGH"}}}}});
    outside[8] = 0xF0; // the data area far beyond the file's end
    std::vector<uint8_t> version2 =
        fixtures::BuildSpeedupFile({2, 0, {{"de/de.lv1", 10000, {{100, "ABCDEFGH"}}}}});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"missing", ""},
        {"version 2", AsText(version2)},
        {"copy outside the file", AsText(outside)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cache for each case, since a load does nothing once entries exist and one case
        // could hide the next.
        FileCache cache(Wide(m_tree / "none.ini"));
        const std::string path = m_tree / (std::string(c.what) + "/Speedup.dat");
        // The "missing" case writes no speedup file, just the data file, so the load is given a
        // path that does not exist.
        if (!c.bytes.empty()) {
            m_tree.File(std::string(c.what) + "/Speedup.dat", c.bytes);
        }
        m_tree.File(std::string(c.what) + "/de/de.lv1", PatternBytes(10000));
        const int32_t lv1 =
            cache.OpenFile(Wide(m_tree / (std::string(c.what) + "/de/de.lv1")), true);
        cache.LoadSpeedupFile(Wide(path));
        std::string bytes(8, '\0');
        EXPECT_EQ(cache.ReadBytes(lv1, bytes.data(), 100, 8), 0);
        EXPECT_EQ(bytes, file);
    }
}

TEST_F(SpeedupCacheTest, CopiedRangesAreRecordedRelativeToTheBaseFolder) {
    SpeedupIndex recorder;
    recorder.SetBasePath(Wide(m_tree / "maps/").CStr());
    const int32_t lv1 = m_cache->OpenFile(m_lv1, true);
    // 9990 plus 40 would run past 10000, so only the last 10 bytes are copied.
    EXPECT_EQ(m_cache->CopyRangeTo(lv1, 9990, 40, recorder), 0); // cut at the end
    EXPECT_EQ(m_cache->CopyRangeTo(lv1, 9990, 10, recorder), 0); // recorded already
    // Looked up by full path and size, though the entry stores the path relative to the base
    // folder.
    const SpeedupEntry* entry = recorder.FindEntry(m_lv1.CStr(), 10000);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->RelativePath().CStr()), u"de/de.lv1");
    // Still 10 and not 20: the second call found the range recorded and added no bytes.
    ASSERT_EQ(recorder.Data().size(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recorder.Data().data()), 10),
              PatternBytes(10000).substr(9990));

    SpeedupIndex elsewhere;
    elsewhere.SetBasePath(u"/nowhere/");
    // The file does not lie below this base folder, so no relative name can be formed and nothing
    // is recorded.
    EXPECT_EQ(m_cache->CopyRangeTo(lv1, 0, 4, elsewhere), geoerr::NotFound);
    // Offset 10000 is the file's end; cutting would leave no bytes, which is an error and not an
    // empty success.
    EXPECT_EQ(m_cache->CopyRangeTo(lv1, 10000, 4, recorder), geoerr::CannotReadBuffer);
}

} // namespace
