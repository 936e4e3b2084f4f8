/*
 * Checks the manager that hands out open data files and the holder that creates or borrows such a
 * manager. A request opens a file or, when sharing applies, returns the object already open for
 * it; each successful request is matched by one release, and the last one closes the file. The
 * tests follow this through the entry counts and the cache's number of files in use. Further tests
 * cover failed opens, which leave no entry and are logged once per damaged file, and the buffer
 * limits that the holder applies to the cache.
 */
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class DataAccessManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        // Cache() dereferences this pointer without a check, so a missing cache has to stop the
        // test here.
        ASSERT_NE(m_manager->GetFileCache(), nullptr);
    }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }
    FileCache& Cache() { return *m_manager->GetFileCache(); }
    // Counted by the cache and not by the manager, so it shows whether a file was really closed
    // and not just dropped from the entries.
    int32_t OpenFiles() { return Cache().GetStatistic(FileCache::kStatFilesInUse); }

    // Declared before the manager, so it is destroyed after it, when the manager has closed its
    // files.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
};

TEST_F(DataAccessManagerTest, SharedRequestsReturnOneObjectClosedAtTheLastRelease) {
    managertest::WriteLv1(Cache(), Path("a.lv1"));
    CDataAccess* first = nullptr;
    CDataAccess* second = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), first, true, true), 0);
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), second, true, true), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_manager->DataEntryCount(), 1);
    EXPECT_EQ(m_manager->ReleaseDataAccess(first), 0);
    // One reference is left, so the file must still be open.
    EXPECT_EQ(OpenFiles(), 1);
    EXPECT_EQ(m_manager->ReleaseDataAccess(second), 0);
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_EQ(m_manager->DataEntryCount(), 0);
    // The entry went with the last release, so the same pointer now matches nothing.
    EXPECT_EQ(m_manager->ReleaseDataAccess(first), geoerr::NotFound);
}

TEST_F(DataAccessManagerTest, UnsharedRequestMakesASecondObjectAndSharingFindsTheFirst) {
    managertest::WriteLv1(Cache(), Path("a.lv1"));
    CDataAccess* shared = nullptr;
    CDataAccess* own = nullptr;
    CDataAccess* later = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), shared, true, true), 0);
    // The last argument asks for an object of its own, even though a shared one is open for this
    // path.
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), own, true, false), 0);
    EXPECT_NE(shared, own);
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), later, true, true), 0);
    // A later sharing request gets the first object, not the unshared one.
    EXPECT_EQ(later, shared);
    EXPECT_EQ(m_manager->DataEntryCount(), 2);
    EXPECT_EQ(m_manager->ReleaseDataAccess(own), 0);
    // The unshared object has a single user, so one release removes its entry, while the shared
    // one still waits for two.
    EXPECT_EQ(m_manager->DataEntryCount(), 1);
    EXPECT_EQ(m_manager->ReleaseDataAccess(shared), 0);
    EXPECT_EQ(m_manager->ReleaseDataAccess(later), 0);
    EXPECT_EQ(m_manager->DataEntryCount(), 0);
}

TEST_F(DataAccessManagerTest, GeocodingDataAreSharedOnRequest) {
    managertest::WriteGcd(Cache(), Path("a.gcd"));
    CGcdDataAccess* first = nullptr;
    CGcdDataAccess* second = nullptr;
    CGcdDataAccess* own = nullptr;
    ASSERT_EQ(m_manager->GetGcdDataAccess(Path("a.gcd"), first, true, true), 0);
    // The file on disk is a.gcd; the other spelling still leads to the same object.
    ASSERT_EQ(m_manager->GetGcdDataAccess(Path("A.gcd"), second, true, true), 0);
    ASSERT_EQ(m_manager->GetGcdDataAccess(Path("a.gcd"), own, true, false), 0);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, own);
    EXPECT_EQ(m_manager->GcdEntryCount(), 2);
    EXPECT_EQ(m_manager->ReleaseGcdDataAccess(own), 0);
    EXPECT_EQ(m_manager->ReleaseGcdDataAccess(own), geoerr::NotFound);
    EXPECT_EQ(m_manager->ReleaseGcdDataAccess(first), 0);
    // first and second are the same object, and one of its two references remains after the
    // release above.
    EXPECT_TRUE(second->IsOpen());
    EXPECT_EQ(m_manager->ReleaseGcdDataAccess(second), 0);
    EXPECT_EQ(OpenFiles(), 0);
}

TEST_F(DataAccessManagerTest, RoutingDataAreAlwaysShared) {
    managertest::WriteRtg(Cache(), Path("net.rtg"));
    CRtgDataAccess* first = nullptr;
    CRtgDataAccess* second = nullptr;
    ASSERT_EQ(m_manager->GetRtgDataAccess(Path("net.rtg"), first, true, -1), 0);
    // The last two arguments differ from the first request, yet the object is the same: for
    // routing data they do not lead to a second one.
    ASSERT_EQ(m_manager->GetRtgDataAccess(Path("net.rtg"), second, false, 0), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_manager->RtgEntryCount(), 1);
    EXPECT_EQ(m_manager->ReleaseRtgDataAccess(first), 0);
    EXPECT_EQ(m_manager->ReleaseRtgDataAccess(second), 0);
    EXPECT_EQ(m_manager->RtgEntryCount(), 0);
    // Releasing null is accepted as nothing to do, whereas a pointer without an entry gives
    // NotFound.
    EXPECT_EQ(m_manager->ReleaseRtgDataAccess(nullptr), 0);
}

// Two spellings of one file must not give two objects (two writers of one file); two files
// whose names differ only in letter case stay two.
TEST_F(DataAccessManagerTest, EntriesAreKeyedByTheFileOnDisk) {
    managertest::WriteRtg(Cache(), Path("net.rtg"));
    managertest::WriteLv1(Cache(), Path("map.lv1"));
    CRtgDataAccess* rtgLower = nullptr;
    CRtgDataAccess* rtgUpper = nullptr;
    ASSERT_EQ(m_manager->GetRtgDataAccess(Path("net.rtg"), rtgLower, true), 0);
    ASSERT_EQ(m_manager->GetRtgDataAccess(Path("NET.RTG"), rtgUpper, true), 0);
    EXPECT_EQ(rtgLower, rtgUpper);
    CDataAccess* lower = nullptr;
    CDataAccess* upper = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path("map.lv1"), lower, true, true), 0);
    ASSERT_EQ(m_manager->GetDataAccess(Path("Map.LV1"), upper, true, true), 0);
    EXPECT_EQ(lower, upper);

    managertest::WriteLv1(Cache(), Path("two.lv1"));
    // Both names can exist only where the file system tells letter case apart; elsewhere copy_file
    // throws because the target is the source itself.
    std::filesystem::copy_file(m_tree / "two.lv1", m_tree / "TWO.lv1");
    CDataAccess* small = nullptr;
    CDataAccess* capital = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path("two.lv1"), small, true, true), 0);
    ASSERT_EQ(m_manager->GetDataAccess(Path("TWO.lv1"), capital, true, true), 0);
    // With both files present each spelling finds its own, so a match that ignores case applies
    // only when the exact name is absent.
    EXPECT_NE(small, capital);
    // Three entries for four requests: map.lv1 is shared by lower and upper, while the two copies
    // have one each. Every request still needs its own release below.
    EXPECT_EQ(m_manager->DataEntryCount(), 3);
    for (CDataAccess* access : {lower, upper, small, capital}) {
        EXPECT_EQ(m_manager->ReleaseDataAccess(access), 0);
    }
    EXPECT_EQ(m_manager->ReleaseRtgDataAccess(rtgLower), 0);
    EXPECT_EQ(m_manager->ReleaseRtgDataAccess(rtgUpper), 0);
}

TEST_F(DataAccessManagerTest, LongPathsAreKeptWhole) {
    const std::string part(100, 'd');
    // Three parts of 100 characters and two slashes make 302, and "/a.lv1" brings the path below
    // the tree to 308, while each part stays within the usual limit for one name.
    const std::string folder = part + "/" + part + "/" + part;
    const std::string name = folder + "/a.lv1";
    // Writing a small file first creates the nested folders that the map file needs.
    m_tree.File(folder + "/x");
    managertest::WriteLv1(Cache(), Path(name));
    CDataAccess* first = nullptr;
    CDataAccess* second = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path(name), first, true, true), 0);
    ASSERT_EQ(m_manager->GetDataAccess(Path(name), second, true, true), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Path(), Path(name));
    m_manager->ReleaseDataAccess(first);
    m_manager->ReleaseDataAccess(second);
}

TEST_F(DataAccessManagerTest, FailedOpenLeavesNoEntryAndNoCountry) {
    m_tree.File("bad.lv1", "not a map data file");
    CDataAccess* access = nullptr;
    EXPECT_NE(m_manager->GetDataAccess(Path("missing.lv1"), access, true, true), 0);
    // The pointer must stay null on failure, so that a caller cannot take it for an open object.
    EXPECT_EQ(access, nullptr);
    EXPECT_NE(m_manager->GetDataAccess(Path("bad.lv1"), access, true, false), 0);
    EXPECT_EQ(access, nullptr);
    CRtgDataAccess* rtg = nullptr;
    EXPECT_NE(m_manager->GetRtgDataAccess(Path("missing.rtg"), rtg, true), 0);
    EXPECT_EQ(m_manager->DataEntryCount(), 0);
    EXPECT_EQ(m_manager->RtgEntryCount(), 0);
    EXPECT_EQ(m_manager->GetCountryData()->Count(), 0);
    // bad.lv1 exists and had to be opened to be judged, so this also shows that a rejected file is
    // closed again.
    EXPECT_EQ(OpenFiles(), 0);
}

// A damaged file fails for itself: its error comes back, and its path and error text are logged
// once however often it is asked for, until it has opened again; missing files log nothing.
TEST_F(DataAccessManagerTest, ADamagedFileIsLoggedOnceWithItsError) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    m_tree.File("bad.lv1", "not a map data file");
    managertest::WriteLv1(Cache(), Path("good.lv1"));
    CDataAccess* access = nullptr;
    // The error is returned in every round, although only the first one may write to the log; the
    // missing file is asked for equally often.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(m_manager->GetDataAccess(Path("bad.lv1"), access, true, true),
                  geoerr::BadFileFrame);
        EXPECT_EQ(m_manager->GetDataAccess(Path("missing.lv1"), access, true, true),
                  geoerr::FileNotFound);
    }
    CRtgDataAccess* rtg = nullptr;
    // Routing files go through another request method and must follow the same rule.
    m_tree.File("bad.rtg", std::string(64, '\x7F'));
    EXPECT_EQ(m_manager->GetRtgDataAccess(Path("bad.rtg"), rtg, true), geoerr::BadFileFrame);
    EXPECT_EQ(m_manager->GetRtgDataAccess(Path("bad.rtg"), rtg, true), geoerr::BadFileFrame);
    // The intact file beside them opens.
    ASSERT_EQ(m_manager->GetDataAccess(Path("good.lv1"), access, true, true), 0);
    EXPECT_EQ(m_manager->ReleaseDataAccess(access), 0);
    const auto lines = [&](const std::string& text) {
        // The log is read anew on each call, so later counts include lines written since the
        // previous one.
        const std::string all = ReadWholeFile(m_tree / "log.txt");
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(lines("bad.lv1: cannot be read: Eror while reading file frame (-1009); left out"),
              1U);
    EXPECT_EQ(lines("bad.rtg: cannot be read: "), 1U);
    EXPECT_EQ(lines("missing.lv1: cannot be read"), 0U);
    EXPECT_EQ(lines("good.lv1: cannot be read"), 0U);
    // Mended, it opens; damaged again, it is logged again.
    std::filesystem::remove(m_tree / "bad.lv1");
    managertest::WriteLv1(Cache(), Path("bad.lv1"));
    ASSERT_EQ(m_manager->GetDataAccess(Path("bad.lv1"), access, true, true), 0);
    // Released before the file is damaged, because a sharing request would otherwise get the
    // object still open and never read the file again.
    EXPECT_EQ(m_manager->ReleaseDataAccess(access), 0);
    std::filesystem::resize_file(m_tree / "bad.lv1", 20);
    // The successful open in between cleared the mark for this path, so this failure adds a second
    // line.
    EXPECT_NE(m_manager->GetDataAccess(Path("bad.lv1"), access, true, true), 0);
    EXPECT_EQ(lines("bad.lv1: cannot be read: "), 2U);
    // Files read outside the manager are reported the same way.
    m_manager->ReportUnreadable(Path("a.bdg"), geoerr::FileTruncated);
    m_manager->ReportUnreadable(Path("a.bdg"), geoerr::FileTruncated);
    // Neither a missing file nor the result 0 is worth a line; the counts for b.bdg and c.bdg
    // below stay 0.
    m_manager->ReportUnreadable(Path("b.bdg"), geoerr::FileNotFound);
    m_manager->ReportUnreadable(Path("c.bdg"), 0);
    EXPECT_EQ(lines("a.bdg: cannot be read: The file size is less than indicated in FileFrame."),
              1U);
    EXPECT_EQ(lines("b.bdg"), 0U);
    EXPECT_EQ(lines("c.bdg"), 0U);
}

TEST_F(DataAccessManagerTest, ObjectsOfAnotherManagerOrKindAreNotFound) {
    managertest::WriteLv1(Cache(), Path("a.lv1"));
    // Has its own entries, even though it is made with the same settings path.
    CDataAccessManager_Impl other(Path("none.ini"));
    CDataAccess* foreign = nullptr;
    ASSERT_EQ(other.GetDataAccess(Path("a.lv1"), foreign, true, true), 0);
    // The refusal leaves the object alone, so its real owner can still release it below.
    EXPECT_EQ(m_manager->ReleaseDataAccess(foreign), geoerr::NotFound);
    EXPECT_EQ(other.ReleaseDataAccess(foreign), 0);
}

TEST_F(DataAccessManagerTest, DestroyingTheManagerClosesObjectsStillReferenced) {
    managertest::WriteLv1(Cache(), Path("a.lv1"));
    managertest::WriteRtg(Cache(), Path("net.rtg"));
    CDataAccess* access = nullptr;
    CRtgDataAccess* rtg = nullptr;
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), access, true, true), 0);
    // A second reference to the same object, never released, so the manager has to close it
    // whatever its count is.
    ASSERT_EQ(m_manager->GetDataAccess(Path("a.lv1"), access, true, true), 0);
    ASSERT_EQ(m_manager->GetRtgDataAccess(Path("net.rtg"), rtg, true), 0);
    managertest::WriteGcd(Cache(), Path("a.gcd"));
    CGcdDataAccess* gcd = nullptr;
    ASSERT_EQ(m_manager->GetGcdDataAccess(Path("a.gcd"), gcd, true, true), 0);
    // Left without Unaccess on purpose: the manager must also end an access still in progress, or
    // the cache would report locked data.
    ASSERT_EQ(access->Access(), 0);
    // One file each for the map, routing and geocoding data.
    EXPECT_EQ(OpenFiles(), 3);
    LogCapture log(m_tree);
    m_manager.reset(); // the leak check and the cache's report see what stays behind
    // The log check is made only if capturing works; destroying the manager is tested either way.
    if (log.Active()) {
        EXPECT_FALSE(log.Contains("still locked"));
    }
}

class DataAccessManagerHolderTest : public ::testing::Test {
protected:
    TempTree m_tree;
};

TEST_F(DataAccessManagerHolderTest, CacheLimitsAreFixedWhateverTheSettingsSay) {
    {
        // The inner block closes the stream, so the settings are on disk before the holder is
        // given their path.
        std::ofstream ini(m_tree / "KxCacheSettings.ini");
        ini << "[CACHE]\nPageSizeExp=16\nMaxBuffers=100\nDesiredBuffers=50\n";
    }
    DataAccessManagerHolder holder(Wide(m_tree / "KxCacheSettings.ini"));
    // -1 means that there is no manager yet; asking for a limit does not create one.
    EXPECT_EQ(holder.GetMaxBuffers(), -1);
    EXPECT_EQ(holder.GetDesiredBuffers(), -1);
    CDataAccessManager_Impl* manager = holder.Get();
    ASSERT_NE(manager, nullptr);
    // The first Get creates the manager and later calls return the same one.
    EXPECT_EQ(holder.Get(), manager);
    EXPECT_TRUE(holder.OwnsManager());
    // The file asks for 100, 50 and 16, but the limits are 4096 and 1280 and the page size
    // exponent is 18.
    EXPECT_EQ(holder.GetMaxBuffers(), 4096);
    EXPECT_EQ(holder.GetDesiredBuffers(), 1280);
    EXPECT_EQ(manager->GetFileCache()->PageSizeExp(), 18);
}

TEST_F(DataAccessManagerHolderTest, SettersLimitTheCounts) {
    DataAccessManagerHolder holder(Wide(m_tree / "none.ini"));
    // Works without a Get before it. A value above 4096 is cut to 4096 and still counts as
    // success.
    EXPECT_EQ(holder.SetMaxBuffers(5000), 0);
    EXPECT_EQ(holder.GetMaxBuffers(), 4096);
    EXPECT_EQ(holder.SetDesiredBuffers(1280), 0);
    EXPECT_EQ(holder.SetMaxBuffers(1000), 0);
    EXPECT_EQ(holder.GetMaxBuffers(), 1000);
    // Lowering the maximum to 1000 pulls the desired count down from 1280, so it never exceeds the
    // maximum.
    EXPECT_EQ(holder.GetDesiredBuffers(), 1000);
    EXPECT_EQ(holder.SetDesiredBuffers(2000), 0);
    // The request for 2000 is cut to the current maximum of 1000, not to 4096.
    EXPECT_EQ(holder.GetDesiredBuffers(), 1000);
}

TEST_F(DataAccessManagerHolderTest, BorrowedManagerIsKeptWithoutTheOwnerMark) {
    DataAccessManagerHolder lender(Wide(m_tree / "none.ini"));
    CDataAccessManager_Impl* manager = lender.Get();
    {
        DataAccessManagerHolder borrower;
        // The manager is lent only under a matching version string; a refusal leaves the holder
        // empty and able to borrow later.
        EXPECT_FALSE(borrower.Borrow("5.0.85.3", manager));
        // Peek is used because Get would create a manager of the holder's own.
        EXPECT_EQ(borrower.Peek(), nullptr);
        EXPECT_TRUE(borrower.Borrow(GetKXVersion(), manager));
        EXPECT_FALSE(borrower.OwnsManager());
        EXPECT_EQ(borrower.Get(), manager);
        // Refused although the version matches, because this holder already has a manager.
        EXPECT_FALSE(borrower.Borrow(GetKXVersion(), manager));
    }
    // Leaving the block destroyed the borrower, which must not delete a manager it does not own.
    EXPECT_EQ(lender.GetMaxBuffers(), 4096); // still alive after the borrower went
}

} // namespace
