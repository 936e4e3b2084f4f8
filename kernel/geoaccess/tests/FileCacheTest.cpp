/*
 * Drives FileCache and CachePointer against real files in a temporary folder and checks slots,
 * locked views, reads, writes and error codes by their results. The tests mostly follow one path:
 * open a path for a file id, lock a range for an address and a buffer slot, compare bytes, unlock
 * that slot, then close the id. Expected bytes come from PatternBytes, which must give the same
 * bytes for the same length each time, so a wrong offset shows as a mismatch. The GetStatistic
 * counters make the hidden state visible: slots in use, mapped views, held locks and view loads.
 * Each test gets its own folder and cache from the fixture, so no counts carry over.
 */
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "platform/base/OpenFaults.h"
#include "testing/CacheTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Must equal two to the exponent that SetUp sets (2^12 = 4096), since the tests work out page ends
// from it. The 10000 bytes of data.bin then fill pages 0 and 1 and leave 1808 bytes in page 2,
// from offset 8192.
constexpr int32_t kPage = 4096;

// A cache with 4 KB pages and the default limits, and a folder with a file of pattern bytes.
class FileCacheTest : public ::testing::Test {
protected:
    // none.ini is never created, so the cache has no settings to read. The page size is set before
    // a test opens a file, and the ASSERT stops the test if it is refused, as the offsets below
    // would then no longer meet page ends.
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
        m_tree.File("data.bin", PatternBytes(10000));
        m_path = Wide(m_tree / "data.bin");
    }
    // Builds the pattern again and cuts the range out of it. substr shortens a range that passes
    // 10000 without a word, so callers give a length that lies within the file, such as 10 at
    // offset 9990.
    std::string Expected(int32_t offset, int32_t length) const {
        return PatternBytes(10000).substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    }
    // Takes the length explicitly because the data may hold zero bytes. The pointer is read
    // unchecked, so a lock that might fail needs an ASSERT_NE against nullptr first.
    static std::string Bytes(const std::byte* data, int32_t length) {
        return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }

    // Members are destroyed in reverse order, so the cache goes before the folder that holds its
    // files. Keep m_tree declared ahead of m_cache.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    WideString m_path;
};

TEST_F(FileCacheTest, OpeningOnePathTwiceSharesTheSlotUntilTheLastClose) {
    // The id is a shared slot with a count of opens: two opens raise it to 2, the first close
    // leaves the slot in use, and the second frees it.
    const int32_t first = m_cache->OpenFile(m_path, true);
    ASSERT_GE(first, 0);
    EXPECT_EQ(m_cache->OpenFile(m_path, true), first);
    // A writer may not share a read-only slot, and the refusal leaves the count alone.
    EXPECT_EQ(m_cache->OpenFile(m_path, false), -1);
    // This statistic counts slots, not opens, so it stays at 1 after two opens.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);
    EXPECT_EQ(m_cache->CloseFile(first), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);
    EXPECT_EQ(m_cache->CloseFile(first), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    // The two failures differ: an id in range whose slot is free is NotOpen, while -1, the answer
    // of a failed open, is FileNotFound.
    EXPECT_EQ(m_cache->CloseFile(first), geoerr::NotOpen);
    EXPECT_EQ(m_cache->CloseFile(-1), geoerr::FileNotFound);
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "missing.bin"), true), -1);
}

// An open that answers -1 says why: a missing file is missing (callers pass over optional
// files), while one that is there and cannot be opened, for want of a descriptor or of one of
// the 350 file slots, is named with its reason, as its callers report it.
TEST_F(FileCacheTest, AnOpenThatFailsTellsAMissingFileFromOneThatCannotBeOpened) {
    namespace faults = platform::base::openfaults;
    const std::string data = m_tree / "data.bin";
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "missing.bin"), true), -1);
    EXPECT_EQ(FileCache::LastOpenError(), geoerr::FileNotFound);

    // The injected fault hits by file name, so data.bin exists on disk and still cannot be opened.
    // That separates CannotOpenFile from the FileNotFound just seen.
    faults::FailNamed("data.bin");
    EXPECT_EQ(m_cache->OpenFile(m_path, true), -1);
    // The fault is lifted before the checks. The error and its text are kept by FileCache and
    // outlive the reset.
    faults::Reset();
    EXPECT_EQ(FileCache::LastOpenError(), geoerr::CannotOpenFile);
    EXPECT_EQ(FileCache::LastOpenFailure(), data + ": cannot be opened: too many open files");

    const int32_t opened = m_cache->OpenFile(m_path, true);
    ASSERT_GE(opened, 0);
    // A successful open clears what the failed one left, so the last error describes the latest
    // open and not an older one.
    EXPECT_EQ(FileCache::LastOpenError(), 0);
    EXPECT_EQ(FileCache::LastOpenFailure(), "");

    // Every slot in use: the next file cannot be opened, and says so by its name.
    std::vector<int32_t> ids{opened};
    // Starts at 1 because data.bin already holds one slot: 349 more files bring the count to 350.
    // Each needs a path of its own, as a repeated path would share a slot and fill nothing.
    for (int32_t i = 1; i < FileCache::kFileSlots; ++i) {
        const std::string name = "many/" + std::to_string(i) + ".bin";
        m_tree.File(name, "x");
        ids.push_back(m_cache->OpenFile(Wide(m_tree / name), true));
        ASSERT_GE(ids.back(), 0) << i;
    }
    m_tree.File("one-too-many.bin", "x");
    EXPECT_EQ(m_cache->OpenFile(Wide(m_tree / "one-too-many.bin"), true), -1);
    EXPECT_EQ(FileCache::LastOpenError(), geoerr::CannotOpenFile);
    // The slash binds tighter than the plus, so the full path is built first and the message text
    // is then added to it.
    EXPECT_EQ(FileCache::LastOpenFailure(),
              m_tree / "one-too-many.bin" +
                  ": cannot be opened: all 350 file slots of the map data file cache are in use");
    // A file open already shares its slot all the same.
    EXPECT_EQ(m_cache->OpenFile(m_path, true), opened);
    // data.bin was opened a second time just above, but its id is in the list once. This extra
    // close balances that open, and the loop does the rest.
    m_cache->CloseFile(opened);
    for (const int32_t id : ids) {
        m_cache->CloseFile(id);
    }
    // The file refused before now opens, so the failure came from full slots and left nothing
    // behind that blocks the path.
    EXPECT_GE(m_cache->OpenFile(Wide(m_tree / "one-too-many.bin"), true), 0);
}

// Slots are keyed by the path as found on disk: spellings that the file system resolves to one
// file share a slot (and its one writable mapping), while files whose names differ only in
// letter case are different files.
TEST_F(FileCacheTest, SpellingsOfOneFileShareASlotAndDistinctFilesDoNot) {
    // Only this spelling exists on disk. The others differ from it in letter case, and one in its
    // separator too, yet must lead to the same file.
    m_tree.File("maps/DE.lv1", PatternBytes(3000));
    const char* spellings[] = {"maps/DE.lv1", "MAPS/de.LV1", "Maps\\de.lv1"};
    std::vector<int32_t> ids;
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        ids.push_back(m_cache->OpenFile(Wide(m_tree / spelling), false));
        // The first round compares the id with itself. Three failed opens would also match each
        // other as -1, which the ASSERT_GE after the loop rules out.
        EXPECT_EQ(ids.back(), ids.front());
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);
    }
    ASSERT_GE(ids.front(), 0);
    // Written through the first id and read through the second, at 2990 to 2995 of 3000 bytes, so
    // both must see one mapping.
    EXPECT_EQ(m_cache->WriteBytes(ids[0], "shared", 2990, 6), 0);
    std::string back(6, '#');
    EXPECT_EQ(m_cache->ReadBytes(ids[1], back.data(), 2990, 6), 0);
    EXPECT_EQ(back, "shared");
    // Creating it under yet another spelling would truncate the open file.
    EXPECT_EQ(m_cache->CreateFile(Wide(m_tree / "maps/de.lv1"), 10), -1);
    // One close per open.
    EXPECT_EQ(m_cache->CloseFile(ids[0]), 0);
    EXPECT_EQ(m_cache->CloseFile(ids[1]), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 1);
    EXPECT_EQ(m_cache->CloseFile(ids[2]), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    // Read from disk after the last close, this shows that the write reached the file under its
    // real spelling.
    EXPECT_EQ(ReadWholeFile(m_tree / "maps/DE.lv1").substr(2990, 6), "shared");

    // Needs a file system that tells letter case apart; elsewhere the second file would replace
    // the first. Here an exact name must win over a match that ignores case.
    m_tree.File("case/a.bin", "lower");
    m_tree.File("case/A.bin", "UPPER");
    const int32_t lower = m_cache->OpenFile(Wide(m_tree / "case/a.bin"), true);
    const int32_t upper = m_cache->OpenFile(Wide(m_tree / "case/A.bin"), true);
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    EXPECT_NE(lower, upper);
    std::string word(5, '#');
    // The file opened last is read first, with both open, so a slot mixed up between the two would
    // show the wrong word.
    EXPECT_EQ(m_cache->ReadBytes(upper, word.data(), 0, 5), 0);
    EXPECT_EQ(word, "UPPER");
    EXPECT_EQ(m_cache->ReadBytes(lower, word.data(), 0, 5), 0);
    EXPECT_EQ(word, "lower");
    m_cache->CloseFile(lower);
    m_cache->CloseFile(upper);
}

TEST_F(FileCacheTest, LockInsideAPageKeepsThePageAndHitsOnTheNextLock) {
    const int32_t file = m_cache->OpenFile(m_path, true);
    int32_t slot = -1;
    // Bytes 100 to 109 lie in page 0, which is mapped for them as a whole. That is why a later
    // range elsewhere in the page can hit.
    const std::byte* data = m_cache->LockBuffer(file, 100, 10, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 10), Expected(100, 10));
    m_cache->UnlockBuffer(slot);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), 1); // the page stays mapped
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatViewLoads), 1);
    int32_t again = -1;
    // 4000 + 96 = 4096, so the range ends exactly at the page end and still counts as inside page
    // 0. One byte more would cross into page 1.
    data = m_cache->LockBuffer(file, 4000, 96, again);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatViewLoads), 1); // a hit maps nothing
    EXPECT_EQ(Bytes(data, 96), Expected(4000, 96));
    m_cache->UnlockBuffer(again);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
}

// A range across a page end gets a window that stays mapped and serves the next ranges inside
// it (a record straddling a page end is read again and again); a range of a page or more gets
// a view of its own, unmapped at its unlock.
TEST_F(FileCacheTest, PageCrossingWindowStaysMappedAndServesTheRangesInsideIt) {
    const int32_t file = m_cache->OpenFile(m_path, true);
    // Later counts are measured against this value, so the test sees just the views its own locks
    // add.
    const int32_t before = m_cache->GetStatistic(FileCache::kStatMappedSlots);
    int32_t slot = -1;
    // The range runs from 4090 to 4109 and takes bytes from pages 0 and 1, so no single page view
    // can serve it.
    const std::byte* data = m_cache->LockBuffer(file, kPage - 6, 20, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 20), Expected(kPage - 6, 20));
    m_cache->UnlockBuffer(slot);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), before + 1);
    int32_t again = -1;
    // Bytes 4094 to 4105 also cross the page end but lie within the window already mapped. The
    // same slot must come back and the mapped count must not grow.
    data = m_cache->LockBuffer(file, kPage - 2, 12, again);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(Bytes(data, 12), Expected(kPage - 2, 12));
    m_cache->UnlockBuffer(again);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), before + 1);
    // Near the end of the file the window of a page's size starts in the range's page too.
    int32_t last = -1;
    // Bytes 8189 to 8198 cross the second page end. A window of 4096 bytes from there would reach
    // 12285, beyond the 10000 bytes of the file, so its start has to move back while staying in
    // page 1.
    data = m_cache->LockBuffer(file, 2 * kPage - 3, 10, last);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(last, slot);
    EXPECT_EQ(Bytes(data, 10), Expected(2 * kPage - 3, 10));
    m_cache->UnlockBuffer(last);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), before + 2);
    int32_t lastAgain = -1;
    // Bytes 8191 to 8194 start in the same page as the range before and fall in its window, so the
    // lookup must find that slot.
    data = m_cache->LockBuffer(file, 2 * kPage - 1, 4, lastAgain);
    EXPECT_EQ(lastAgain, last);
    EXPECT_EQ(Bytes(data, 4), Expected(2 * kPage - 1, 4));
    m_cache->UnlockBuffer(lastAgain);
    int32_t longSlot = -1;
    // 4146 bytes are more than a page, so this view is not kept: the mapped count after its unlock
    // is the same as before.
    data = m_cache->LockBuffer(file, 100, kPage + 50, longSlot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, kPage + 50), Expected(100, kPage + 50));
    m_cache->UnlockBuffer(longSlot);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), before + 2);
    // The kept windows go with their file.
    EXPECT_EQ(m_cache->CloseFile(file), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), 0);
    const int32_t reopened = m_cache->OpenFile(m_path, true);
    // The same range as at the start of the test, now after a close. A window left in the lookup
    // from the old open must not answer it.
    data = m_cache->LockBuffer(reopened, kPage - 6, 20, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 20), Expected(kPage - 6, 20));
    m_cache->UnlockBuffer(slot);
}

TEST_F(FileCacheTest, LockPastTheEndIsCutAtTheEndAndALockBeyondFails) {
    const int32_t file = m_cache->OpenFile(m_path, true);
    int32_t slot = -1;
    // 9990 + 100 passes the end at 10000, so only 10 bytes may be read from the address. This form
    // of LockBuffer does not report the cut; the one with a fifth argument does.
    const std::byte* data = m_cache->LockBuffer(file, 9990, 100, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 10), Expected(9990, 10));
    m_cache->UnlockBuffer(slot);
    // Offset 10000 is the first one past the data. The slot variable still holds the id of the
    // lock before, and the failed call must reset it to -1 so that no caller unlocks a stale slot.
    EXPECT_EQ(m_cache->LockBuffer(file, 10000, 1, slot), nullptr);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(m_cache->LockBuffer(400, 0, 1, slot), nullptr); // invalid file slot
}

// A lock tells how much of the range it covers, and a read copies only bytes the file has:
// a range that passes the end copies nothing, also when the file ends on a page boundary and
// the bytes after it are not mapped at all.
TEST_F(FileCacheTest, LocksGrantOnlyBytesOfTheFileAndReadsPastTheEndCopyNothing) {
    // Two whole pages, 8192 bytes, so the end of the file is also a page end.
    m_tree.File("pages.bin", PatternBytes(2 * kPage));
    const int32_t plain = m_cache->OpenFile(m_path, true);
    const int32_t paged = m_cache->OpenFile(Wide(m_tree / "pages.bin"), true);
    ASSERT_GE(plain, 0);
    ASSERT_GE(paged, 0);
    struct Case {
        const char* what;
        int32_t file;
        int32_t offset;
        int32_t length;
        int32_t granted; // -1: the lock fails
        int32_t read;    // ReadBytes' result
    };
    // Locks are cut while reads are all or nothing. For example, 9000 + 5000 passes 10000, so the
    // lock grants 1000 bytes and the read fails. In the last case 4086 + 4116 = 8202 passes 8192
    // by 10, so 4106 are granted.
    const Case cases[] = {
        {"inside", plain, 100, 50, 50, 0},
        {"up to the end", plain, 9990, 10, 10, 0},
        {"one byte past the end", plain, 9990, 11, 10, geoerr::CannotReadBuffer},
        {"far past the end", plain, 9000, 5000, 1000, geoerr::CannotReadBuffer},
        {"at the end", plain, 10000, 1, -1, geoerr::CannotReadBuffer},
        {"negative length", plain, 10, -1, -1, geoerr::CannotReadBuffer},
        {"page-end file, up to the end", paged, kPage + 4000, 96, 96, 0},
        {"page-end file, past the end", paged, kPage + 4000, 400, 96, geoerr::CannotReadBuffer},
        {"page-end file, crossing into the last page", paged, kPage - 10, kPage + 20, kPage + 10,
         geoerr::CannotReadBuffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.file == plain ? PatternBytes(10000) : PatternBytes(2 * kPage);
        int32_t slot = -1;
        // Starts at a value no lock gives, so a failing lock has to store the 0 itself.
        int32_t granted = -7;
        const std::byte* data = m_cache->LockBuffer(c.file, c.offset, c.length, slot, granted);
        if (c.granted < 0) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(slot, -1);
            EXPECT_EQ(granted, 0);
        } else {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(granted, c.granted);
            EXPECT_EQ(Bytes(data, granted),
                      file.substr(static_cast<size_t>(c.offset), static_cast<size_t>(granted)));
            m_cache->UnlockBuffer(slot);
        }
        // A negative length would turn into a huge size_t, hence the floor of 0. The filler shows
        // afterwards whether a failed read touched the buffer.
        std::string bytes(static_cast<size_t>(std::max(c.length, 0)), '#');
        EXPECT_EQ(m_cache->ReadBytes(c.file, bytes.data(), c.offset, c.length), c.read);
        if (c.read == 0) {
            EXPECT_EQ(bytes,
                      file.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.length)));
        } else {
            EXPECT_EQ(bytes, std::string(bytes.size(), '#')) << "nothing is copied";
        }
        // ReadBytes must drop the locks it takes on its failing path too. A leaked lock would pin
        // a buffer slot.
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    }
    CachePointer pointer;
    // With -1 as its end the pointer asks for a page's worth, 4096 bytes from 9000. The file has
    // 1000 left, and Granted tells that amount until the unlock sets it back to 0.
    pointer.Initialize(m_cache.get(), plain, 9000, -1);
    std::byte* address = nullptr;
    ASSERT_EQ(pointer.Lock(address), 0);
    EXPECT_EQ(pointer.Granted(), 1000);
    pointer.Unlock();
    EXPECT_EQ(pointer.Granted(), 0);
}

// A sparse file that ends one byte short of 2 GiB, with a few marked bytes: window and page
// sums past positions near its end do not fit in 32 bits.
TEST_F(FileCacheTest, LocksReadsAndMovesNearTheEndOfA2GiBFile) {
    // The last page starts at 2147479552 and holds 4095 bytes. Adding one page size to that start
    // gives 2^31, one more than int32_t can hold, so sums here need a wider type.
    constexpr int32_t kSize = INT32_MAX;
    constexpr int32_t kLastPage = kSize & ~(kPage - 1);
    const std::string path = m_tree / "big.lv1";
    const std::string marks = "0123456789abcdefghij";
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the length without writing data, so the file takes little disk space and
        // its unwritten bytes read as zero.
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        // The first mark lies half before and half after the last page boundary. The second ends
        // on the final byte of the file, which is therefore 'j'.
        for (const int32_t at : {kLastPage - 10, kSize - 20}) {
            ASSERT_EQ(::pwrite(fd, marks.data(), marks.size(), at), 20);
        }
        ::close(fd);
    }
    const int32_t file = m_cache->OpenFile(Wide(path), false);
    ASSERT_GE(file, 0);
    ASSERT_EQ(m_cache->GetFileSize(file), kSize);
    struct Case {
        const char* what;
        int32_t offset;
        int32_t length;
        std::string bytes;
    };
    // The long range is 3996 bytes: 20 marked ones and 3976 zeros. It ends 3986 bytes into the
    // last page, before the second mark at 4075, so no other marks show up in it.
    const Case cases[] = {
        {"inside the last page", kSize - 20, 20, marks},
        {"across the last page boundary", kLastPage - 10, 20, marks},
        {"a long range across it", kLastPage - 10, kPage - 100,
         marks + std::string(kPage - 120, '\0')},
        {"the last byte", kSize - 1, 1, "j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t slot = -1;
        int32_t granted = 0;
        const std::byte* data = m_cache->LockBuffer(file, c.offset, c.length, slot, granted);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(granted, c.length);
        EXPECT_EQ(Bytes(data, c.length), c.bytes);
        m_cache->UnlockBuffer(slot);
        std::string read(c.bytes.size(), '#');
        EXPECT_EQ(m_cache->ReadBytes(file, read.data(), c.offset, c.length), 0);
        EXPECT_EQ(read, c.bytes);
    }
    int32_t pageSize = 0;
    int32_t boundary = 0;
    // Asks from the last byte before the final page, whose next boundary still fits in int32_t.
    // The boundary after that would be 2^31.
    m_cache->GetNextPageBoundary(file, kLastPage - 1, pageSize, boundary);
    EXPECT_EQ(boundary, kLastPage);
    // Moving the last bytes back and forth walks the last pages.
    EXPECT_EQ(m_cache->MoveBytes(file, kSize - 20, kSize - 40, 20), 0);
    EXPECT_EQ(m_cache->MoveBytes(file, kSize - 40, kLastPage - 30, 20), 0);
    std::string moved(20, '#');
    EXPECT_EQ(m_cache->ReadBytes(file, moved.data(), kLastPage - 30, 20), 0);
    EXPECT_EQ(moved, marks);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    EXPECT_EQ(m_cache->CloseFile(file), 0);
}

TEST_F(FileCacheTest, OverflowSlotsServeWhenAllDesiredSlotsAreLocked) {
    // Four buffers, of which slots 0 and 1 are the desired ones and slots 2 and 3 the overflow.
    m_cache->SetMaxBuffers(4);
    m_cache->SetDesiredBuffers(2);
    const int32_t file = m_cache->OpenFile(m_path, true);
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;
    ASSERT_NE(m_cache->LockBuffer(file, 0, 10, a), nullptr);
    ASSERT_NE(m_cache->LockBuffer(file, kPage, 10, b), nullptr);
    // The locks on pages 0 and 1 hold both desired slots, so page 2 has to go to an overflow slot.
    const std::byte* data = m_cache->LockBuffer(file, 2 * kPage, 10, c);
    ASSERT_NE(data, nullptr);
    EXPECT_GE(c, 2);
    EXPECT_LT(c, 4);
    EXPECT_EQ(Bytes(data, 10), Expected(2 * kPage, 10));
    m_cache->UnlockBuffer(c);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), 2); // the overflow view is gone
    // A second lock of that page is no hit: overflow slots never enter the page lookup.
    int32_t d = -1;
    ASSERT_NE(m_cache->LockBuffer(file, 2 * kPage, 10, d), nullptr);
    EXPECT_GE(d, 2);
    int32_t e = -1;
    int32_t f = -1;
    // Offset 9000 is in page 2, which the lock before already has mapped, but overflow views are
    // not looked up. It takes the second overflow slot, and now all four are locked.
    ASSERT_NE(m_cache->LockBuffer(file, 9000, 10, e), nullptr);
    // Bytes 100 to 4099 cross the end of page 0, so the locked view of that page cannot serve them
    // and a fifth slot would be needed.
    EXPECT_EQ(m_cache->LockBuffer(file, 100, 4000, f), nullptr) << "all four slots are locked";
    for (int32_t slot : {a, b, d, e}) {
        m_cache->UnlockBuffer(slot);
    }
}

TEST_F(FileCacheTest, SettingsFileValuesAreValidated) {
    struct Case {
        const char* text;
        int32_t pageSizeExp;
        int32_t maxBuffers;
        int32_t desired;
    };
    // Exponents 16 and 20 are taken, while 15 and 21 fall back to 18. The expected limits keep a
    // byte total: 4096 buffers of 2^18 and 1024 of 2^20 are both 1 GiB, and 1536 and 384 are both
    // 384 MiB. With 2^16 that total would need 6144 desired buffers, which the maximum cuts to
    // 4096. In the same way a maximum of 100 pulls the default of 1536 down to 100.
    const Case cases[] = {
        {"", 18, 4096, 1536},
        {"[CACHE]\nPageSizeExp=15\n", 18, 4096, 1536},
        {"[CACHE]\nPageSizeExp=21\n", 18, 4096, 1536},
        {"[CACHE]\nPageSizeExp=20\n", 20, 1024, 384},
        {"[CACHE]\nPageSizeExp=16\n", 16, 4096, 4096},
        {"[CACHE]\nMaxBuffers=5000\n", 18, 4096, 1536},
        {"[CACHE]\nMaxBuffers=100\n", 18, 100, 100},
        {"[CACHE]\nMaxBuffers=100\nDesiredBuffers=50\n", 18, 100, 50},
        // No buffer at all would leave the clock nothing to step through.
        {"[CACHE]\nMaxBuffers=0\nDesiredBuffers=0\n", 18, 1, 1},
        {"[CACHE]\nDesiredBuffers=0\n", 18, 4096, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The file is written anew before each cache is built, because the settings are taken at
        // construction.
        m_tree.File("KxCacheSettings.ini", c.text);
        FileCache cache(Wide(m_tree / "KxCacheSettings.ini"));
        EXPECT_EQ(cache.PageSizeExp(), c.pageSizeExp);
        EXPECT_EQ(cache.GetStatistic(FileCache::kStatMaxBuffers), c.maxBuffers);
        EXPECT_EQ(cache.GetStatistic(FileCache::kStatDesiredBuffers), c.desired);
        EXPECT_EQ(cache.GetStatistic(FileCache::kStatFileSlots), 350);
        // A number that names no statistic answers -1, which cannot be mistaken for a count.
        EXPECT_EQ(cache.GetStatistic(5), -1);
    }
    m_tree.File("KxCacheSettings.ini", "[CACHE]\nMaxBuffers=0\nDesiredBuffers=0\n");
    FileCache cache(Wide(m_tree / "KxCacheSettings.ini"));
    const int32_t file = cache.OpenFile(m_path, true);
    std::byte bytes[8];
    // With a single buffer, the read can only work if the raised limit of 1 is really used for
    // mapping and not just reported.
    EXPECT_EQ(cache.ReadBytes(file, bytes, 5000, 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), Expected(5000, 8));
}

TEST_F(FileCacheTest, ClosingKeepsLockedViewsMappedUntilTheirLastUnlock) {
    LogCapture log(m_tree);
    const int32_t file = m_cache->OpenFile(m_path, true);
    int32_t inside = -1;
    int32_t crossing = -1;
    const std::byte* page = m_cache->LockBuffer(file, 10, 10, inside);
    // Bytes 4091 to 4100 cross a page end, so the close below meets both kinds of view while
    // locked: a whole page and a window.
    const std::byte* transient = m_cache->LockBuffer(file, kPage - 5, 10, crossing);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(transient, nullptr);
    // The close succeeds and frees the file slot at once. Only the two locked views live on, each
    // until its own unlock.
    EXPECT_EQ(m_cache->CloseFile(file), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    // The log may not be captured, and then its text is not checked; the remaining checks hold
    // either way.
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("There are still open buffers:"));
        EXPECT_TRUE(log.Contains("data.bin"));
    }
    // The readers' addresses still read the file's bytes.
    EXPECT_EQ(Bytes(page, 10), Expected(10, 10));
    EXPECT_EQ(Bytes(transient, 10), Expected(kPage - 5, 10));
    m_cache->UnlockBuffer(inside);
    m_cache->UnlockBuffer(crossing);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    // With the file open, an unlocked page stays mapped for later hits. Once the file is closed
    // there is nothing to keep it for, so the last unlock unmaps it.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatMappedSlots), 0);
    // The slot serves again.
    const int32_t reopened = m_cache->OpenFile(m_path, true);
    const std::byte* again = m_cache->LockBuffer(reopened, 10, 10, inside);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, 10), Expected(10, 10));
    m_cache->UnlockBuffer(inside);
}

TEST_F(FileCacheTest, ResizingKeepsLockedViewsAndNeverMapsPastTheNewEnd) {
    const std::string path = m_tree / "grow.bin";
    const int32_t file = m_cache->CreateFile(Wide(path), 3 * kPage);
    ASSERT_GE(file, 0);
    EXPECT_EQ(m_cache->GetFileSize(file), 3 * kPage);
    const std::string text = "held bytes";
    EXPECT_EQ(m_cache->WriteBytes(file, text.data(), 2 * kPage + 100, 10), 0);
    int32_t held = -1;
    // Bytes 8292 to 8301 are in the third page. The lock is held over the growth from 3 to 5
    // pages, and its address must go on reading the same text.
    const std::byte* data = m_cache->LockBuffer(file, 2 * kPage + 100, 10, held);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(m_cache->ResizeFile(file, 5 * kPage), 0);
    EXPECT_EQ(Bytes(data, 10), text);
    // Unlocked before the shrink, whose new end at 4146 lies below the held range.
    m_cache->UnlockBuffer(held);
    // Shrinking to the middle of a page: locks are cut at the new end, beyond it they fail.
    EXPECT_EQ(m_cache->ResizeFile(file, kPage + 50), 0);
    EXPECT_EQ(m_cache->GetFileSize(file), kPage + 50);
    int32_t slot = -1;
    // Page 1 now has just 50 bytes, 4096 to 4145, so only those are compared. They are zero
    // because the text was written further on.
    data = m_cache->LockBuffer(file, kPage, 4096, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 50), std::string(50, '\0'));
    m_cache->UnlockBuffer(slot);
    EXPECT_EQ(m_cache->LockBuffer(file, kPage + 50, 1, slot), nullptr);
    // 4141 + 10 = 4151 passes the new end by 5 bytes. The write is refused rather than growing the
    // file, which the size on disk confirms after the close.
    EXPECT_EQ(m_cache->WriteBytes(file, text.data(), kPage + 45, 10), geoerr::Unknown);
    EXPECT_EQ(m_cache->CloseFile(file), 0);
    EXPECT_EQ(ReadWholeFile(path).size(), static_cast<size_t>(kPage + 50));
}

TEST_F(FileCacheTest, CreatingAnOpenPathFailsAndCreatedFilesAreZeroAndWritable) {
    const int32_t open = m_cache->OpenFile(m_path, true);
    // Creating would truncate the file under its reader. It must fail before touching the disk, so
    // the 10000 bytes are still there afterwards.
    EXPECT_EQ(m_cache->CreateFile(m_path, 100), -1);
    EXPECT_EQ(m_cache->CloseFile(open), 0);
    EXPECT_EQ(ReadWholeFile(m_tree / "data.bin"), PatternBytes(10000));
    const int32_t file = m_cache->CreateFile(Wide(m_tree / "new.bin"), 1300);
    ASSERT_GE(file, 0);
    // Fills 10 to 1209 and leaves 10 zero bytes in front and 90 behind, so a fill that starts
    // early or runs on shows up against the expected image.
    EXPECT_EQ(m_cache->FillBytes(file, 10, 1200, 0xAB), 0);
    m_cache->CloseFile(file);
    std::string expected(1300, '\0');
    std::memset(expected.data() + 10, 0xAB, 1200);
    EXPECT_EQ(ReadWholeFile(m_tree / "new.bin"), expected);
    const int32_t readOnly = m_cache->OpenFile(m_path, true);
    EXPECT_EQ(m_cache->WriteBytes(readOnly, "x", 0, 1), geoerr::Unknown);
}

// Copies the raw characters over because char does not convert to std::byte by itself. An empty
// text gives an empty vector.
std::vector<std::byte> ByteVector(const std::string& text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// A memory file stands for its path in every open, lock, write, resize and create, and the
// file on disk under that path is never read or written.
TEST_F(FileCacheTest, MemoryFileServesItsPathInPlaceOfTheDisk) {
    // Reversed and longer than data.bin, 12388 bytes against 10000, so that an answer taken from
    // the disk file would differ in size and content.
    std::string image = PatternBytes(3 * kPage + 100);
    std::reverse(image.begin(), image.end());
    ASSERT_TRUE(m_cache->SetMemoryFile(m_path, ByteVector(image)));
    const int32_t file = m_cache->OpenFile(m_path, true);
    ASSERT_GE(file, 0);
    EXPECT_EQ(m_cache->GetFileSize(file), 3 * kPage + 100);
    // Inside a page, across a page end, cut at the end, and past it.
    int32_t slot = -1;
    int32_t granted = 0;
    const std::byte* data = m_cache->LockBuffer(file, 100, 10, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 10), image.substr(100, 10));
    m_cache->UnlockBuffer(slot);
    data = m_cache->LockBuffer(file, kPage - 5, 10, slot);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, 10), image.substr(kPage - 5, 10));
    m_cache->UnlockBuffer(slot);
    // The range starts at 12378 and 10 bytes remain to the end at 12388, so a memory file cuts a
    // lock just as a disk file does.
    data = m_cache->LockBuffer(file, 3 * kPage + 90, 50, slot, granted);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(granted, 10);
    EXPECT_EQ(Bytes(data, 10), image.substr(3 * kPage + 90, 10));
    m_cache->UnlockBuffer(slot);
    EXPECT_EQ(m_cache->LockBuffer(file, 3 * kPage + 100, 1, slot), nullptr);
    char copy[8] = {};
    // 12383 + 8 passes the end by 3 bytes, so the read fails although the first 5 bytes exist.
    EXPECT_EQ(m_cache->ReadBytes(file, copy, 3 * kPage + 95, 8), geoerr::CannotReadBuffer);
    // While it is open its bytes stay, and a writer cannot share the reading slot.
    EXPECT_FALSE(m_cache->SetMemoryFile(m_path, ByteVector("other")));
    EXPECT_EQ(m_cache->OpenFile(m_path, false), -1);
    EXPECT_EQ(m_cache->WriteBytes(file, "x", 0, 1), geoerr::Unknown);
    EXPECT_EQ(m_cache->CloseFile(file), 0);

    // Written and grown while a reader holds a view: the view keeps its bytes, later opens read
    // the new ones.
    const int32_t writable = m_cache->OpenFile(m_path, false);
    ASSERT_GE(writable, 0);
    // Writes 4093 to 4099, so the seven bytes fall on both sides of the first page end.
    EXPECT_EQ(m_cache->WriteBytes(writable, "written", kPage - 3, 7), 0);
    int32_t held = -1;
    const std::byte* kept = m_cache->LockBuffer(writable, 200, 10, held);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(m_cache->ResizeFile(writable, 5 * kPage), 0);
    EXPECT_EQ(Bytes(kept, 10), image.substr(200, 10));
    m_cache->UnlockBuffer(held);
    EXPECT_EQ(m_cache->GetFileSize(writable), 5 * kPage);
    EXPECT_EQ(m_cache->FlushFile(writable), 0);
    EXPECT_EQ(m_cache->CloseFile(writable), 0);
    const int32_t reread = m_cache->OpenFile(m_path, true);
    ASSERT_EQ(m_cache->GetFileSize(reread), 5 * kPage);
    std::string expected = image;
    // Seven bytes replace seven, so the length holds until the resize adds the zero bytes that
    // growing the file must have added, up to 20480.
    expected.replace(kPage - 3, 7, "written");
    expected.resize(5 * kPage, '\0');
    std::string all(5 * kPage, ' ');
    // One read over five pages, so it has to gather the bytes written before the growth and the
    // new zeros alike.
    EXPECT_EQ(m_cache->ReadBytes(reread, all.data(), 0, 5 * kPage), 0);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(m_cache->CloseFile(reread), 0);

    // Created again: zero bytes of the new size.
    const int32_t created = m_cache->CreateFile(m_path, 1300);
    ASSERT_GE(created, 0);
    EXPECT_EQ(m_cache->FillBytes(created, 10, 1200, 0xAB), 0);
    EXPECT_EQ(m_cache->CloseFile(created), 0);
    const int32_t fresh = m_cache->OpenFile(m_path, true);
    std::string filled(1300, ' ');
    EXPECT_EQ(m_cache->ReadBytes(fresh, filled.data(), 0, 1300), 0);
    std::string zeros(1300, '\0');
    std::memset(zeros.data() + 10, 0xAB, 1200);
    EXPECT_EQ(filled, zeros);
    EXPECT_EQ(m_cache->CloseFile(fresh), 0);

    // Empty bytes open as an empty file does: not at all.
    ASSERT_TRUE(m_cache->SetMemoryFile(m_path, {}));
    EXPECT_EQ(m_cache->OpenFile(m_path, true), -1);
    // The refused open must not leave a file slot or a lock taken.
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    // Writing, resizing and creating all went through this path, yet the disk file still has its
    // first bytes.
    EXPECT_EQ(ReadWholeFile(m_tree / "data.bin"), PatternBytes(10000));
}

TEST_F(FileCacheTest, MovingBytesActsLikeMemmoveAcrossPages) {
    struct Case {
        int32_t from;
        int32_t to;
        int32_t length;
    };
    // Moving 9000 bytes from 10 to 20 overlaps with the target above the source, where a plain
    // forward copy would read bytes it had already overwritten; 20 to 10 is the mirror case. 4095
    // to 8191 moves one byte between the last places of two pages, and the last case moves a range
    // onto itself.
    const Case cases[] = {
        {5000, 100, 4500}, {100, 5000, 4500}, {10, 20, 9000},
        {20, 10, 9000},    {4095, 8191, 1},   {0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " x " << c.length);
        // Each round changes the file, so the pattern is laid down again before it is opened.
        m_tree.File("move.bin", PatternBytes(10000));
        const int32_t file = m_cache->OpenFile(Wide(m_tree / "move.bin"), false);
        ASSERT_GE(file, 0);
        EXPECT_EQ(m_cache->MoveBytes(file, c.from, c.to, c.length), 0);
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
        // The file is closed before it is read back from disk, and before the next round writes it
        // anew.
        m_cache->CloseFile(file);
        std::string expected = PatternBytes(10000);
        std::memmove(expected.data() + c.to, expected.data() + c.from,
                     static_cast<size_t>(c.length));
        EXPECT_EQ(ReadWholeFile(m_tree / "move.bin"), expected);
    }
}

TEST_F(FileCacheTest, PageBoundariesAndMemberOffsetsOfAPlainFile) {
    const int32_t file = m_cache->OpenFile(m_path, true);
    int32_t pageSize = 0;
    int32_t boundary = 0;
    m_cache->GetNextPageBoundary(file, 100, pageSize, boundary);
    EXPECT_EQ(pageSize, kPage);
    EXPECT_EQ(boundary, kPage);
    // An offset exactly on a boundary belongs to the page that starts there, so from 4096 the next
    // boundary is 8192 and not 4096 itself.
    m_cache->GetPageGeometry(file, kPage, pageSize, boundary);
    EXPECT_EQ(boundary, 2 * kPage);
    EXPECT_EQ(m_cache->GetMemberOffset(file, 77), 77);
    EXPECT_EQ(m_cache->GetMemberBlockOffset(file), 0);
    // The upper half of an id can pick an archive member. A 1 there asks for member 0, which a
    // plain file does not have, so the size is 0 and not that of the file.
    EXPECT_EQ(m_cache->GetFileSize(file | (1 << 16)), 0) << "no archive member 0";
}

TEST_F(FileCacheTest, CachePointerLocksCopiesAndReleases) {
    const int32_t file = m_cache->OpenFile(m_path, true);
    CachePointer pointer;
    // Before Initialize, each call fails with an error of its own and must cope with having no
    // cache to work on.
    EXPECT_EQ(pointer.Unlock(), geoerr::CachePointerNotLocked);
    EXPECT_EQ(pointer.Uninitialize(), geoerr::CachePointerNotInitialized);
    std::byte* address = nullptr;
    EXPECT_EQ(pointer.Lock(address), geoerr::CannotReadBuffer);
    EXPECT_EQ(pointer.Initialize(m_cache.get(), file, 300, -1), 0);
    EXPECT_EQ(pointer.Size(), kPage);
    EXPECT_EQ(pointer.Lock(address), 0);
    EXPECT_EQ(Bytes(address, 4), Expected(300, 4));
    {
        // Copying a locked pointer takes another reference to the same buffer. The original's
        // unlock leaves one lock, which goes when the copy is destroyed at the end of the scope.
        CachePointer copy(pointer);
        EXPECT_TRUE(copy.IsLocked());
        EXPECT_EQ(pointer.Unlock(), 0);
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 1)
            << "the copy still holds its reference";
    }
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    // Access keeps a lock that covers the request.
    std::byte* first = pointer.Access(m_cache.get(), file, 200, 400);
    ASSERT_NE(first, nullptr);
    // The held lock covers the smaller request, so the same address comes back and no second
    // reference is taken. That is why one Unlock brings the locked count to 0.
    EXPECT_EQ(pointer.Access(m_cache.get(), file, 200, 300), first);
    EXPECT_EQ(pointer.Unlock(), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    // Offset 20000 is past the end of the file, so the access gives nullptr and leaves the pointer
    // unlocked, though still bound, as the Uninitialize after it succeeds.
    EXPECT_EQ(pointer.Access(m_cache.get(), file, 20000, 20010), nullptr);
    EXPECT_FALSE(pointer.IsLocked());
    EXPECT_EQ(pointer.Uninitialize(), 0);

    // Rebinding a locked pointer lets its lock go: the next access reads the new range.
    ASSERT_NE(pointer.Access(m_cache.get(), file, 100, 200), nullptr);
    // The pointer is locked on another range at this point. Without the release, that buffer would
    // stay pinned and the next access could hand out the old address.
    EXPECT_EQ(pointer.Initialize(m_cache.get(), file, 600, 700), 0);
    EXPECT_FALSE(pointer.IsLocked());
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    std::byte* moved = pointer.Access(m_cache.get(), file, 600, 700);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Bytes(moved, 4), Expected(600, 4));
    EXPECT_EQ(pointer.Unlock(), 0);
}

} // namespace
