/*
 * Checks how CDataAccessBase opens a file of numbered sections and shares them out among its
 * registered readers. TestAccess supplies the accepted version ranges and the mapping from reader
 * kind to section, and its two RecordingReaders append each call they receive to one common list.
 * Open checks the versions first, then assigns the sections in order of kind, then finalizes the
 * readers. The tests compare that list with the expected order of calls, or set a reader's result
 * to see where the work stops.
 */
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records what the data access asks of it; serves the kinds it is given.
class RecordingReader : public SectionReader {
public:
    RecordingReader(std::vector<int32_t> kinds, std::vector<std::string>& calls, std::string name)
        : m_kinds(std::move(kinds)), m_calls(calls), m_name(std::move(name)) {}
    int32_t AssignSection(int32_t kind, int32_t, int32_t begin, int32_t end) override {
        for (int32_t served : m_kinds) {
            if (served == kind) {
                // Recorded before the result is returned, so a refused section appears in the list
                // too.
                m_calls.push_back(m_name + " takes " + std::to_string(kind) + " " +
                                  std::to_string(end - begin));
                return m_assignResult;
            }
        }
        // Tells the base that this reader does not serve the kind, so that another may be asked.
        return geoerr::SectionNotUsed;
    }
    int32_t Finalize() override {
        m_calls.push_back(m_name + " finalize");
        return 0;
    }
    int32_t Access() override {
        m_calls.push_back(m_name + " access");
        return m_accessResult;
    }
    int32_t Reset() override {
        m_calls.push_back(m_name + " reset");
        return 0;
    }
    int32_t Release() override {
        m_calls.push_back(m_name + " release");
        return 0;
    }
    int32_t m_assignResult = 0;
    int32_t m_accessResult = 0;

private:
    std::vector<int32_t> m_kinds;
    std::vector<std::string>& m_calls;
    std::string m_name;
};

// Reader kinds 2 and 3 live in sections 2 and 1, kind 5 in section 5; use-case versions
// 1.0.0 to 2.0.0 and GeoDb versions up to 3.0.0 are accepted.
class TestAccess : public CDataAccessBase {
public:
    explicit TestAccess(FileCache* cache)
        : CDataAccessBase(cache, true), m_first({2, 3}, m_calls, "first"),
          m_second({5}, m_calls, "second") {
        // Done in the constructor body because the base is built before the members; only here do
        // both readers exist.
        RegisterReader(&m_first);
        RegisterReader(&m_second);
    }
    // Close calls the readers, which are members of this class. By the time the base destructor
    // runs they are gone, so the call belongs here.
    ~TestAccess() override { Close(); }
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override {
        minimum = 0x10000;
        maximum = 0x20000;
    }
    void GetGeoDbVersionRange(int32_t& minimum, int32_t& maximum) const override {
        minimum = 0;
        maximum = 0x30000;
    }
    int32_t GetSectionId(int32_t kind) const override {
        return kind == 2 ? 2 : kind == 3 ? 1 : kind == 5 ? 5 : -1;
    }
    // Declared before the readers, which hold references to it, so that it outlives them.
    std::vector<std::string> m_calls;
    RecordingReader m_first;
    RecordingReader m_second;
};

Bytes CommonMeta(int32_t useCase, int32_t geoDb) {
    // The arguments are stored in reverse: geoDb is the eighth number and useCase the ninth. Nine
    // numbers and 92 zero bytes make 128 bytes.
    return Int32s({1, 0, 0, 0, 0, 0, 0, geoDb, useCase}) + Zeros(92);
}

class DataAccessBaseTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const char* name) const { return Wide(m_tree / name); }
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(DataAccessBaseTest, SectionsGoToTheirReadersInKindOrderThenFinalize) {
    // Both versions lie exactly on a bound, 0x10000 the lowest use-case version and 0x30000 the
    // highest GeoDb version, so this also shows that the ranges include their ends.
    ASSERT_TRUE(WriteSectionFile(
        *m_cache, Path("a.lv1"),
        {{1, Zeros(30)}, {2, Zeros(16)}, {5, Zeros(7)}, {17, CommonMeta(0x10000, 0x30000)}}));
    TestAccess access(m_cache.get());
    ASSERT_EQ(access.Open(Path("a.lv1")), 0);
    EXPECT_TRUE(access.GetCommonMetaInfo().IsOpen());
    // The 16 bytes of section 2 come before the 30 bytes of section 1, because kinds 2 and 3 set
    // the order and not the section numbers. Section 17 goes to no reader.
    EXPECT_EQ(access.m_calls,
              (std::vector<std::string>{"first takes 2 16", "first takes 3 30", "second takes 5 7",
                                        "first finalize", "second finalize"}));
    access.m_calls.clear();
    access.Close();
    // All readers are reset before the first is released.
    EXPECT_EQ(access.m_calls, (std::vector<std::string>{"first reset", "second reset",
                                                        "first release", "second release"}));
}

TEST_F(DataAccessBaseTest, FileWithoutCommonMetaSkipsTheVersionCheck) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("b.lv1"), {{2, Zeros(16)}}));
    TestAccess access(m_cache.get());
    EXPECT_EQ(access.Open(Path("b.lv1")), 0);
    EXPECT_FALSE(access.GetCommonMetaInfo().IsOpen());
}

TEST_F(DataAccessBaseTest, EmptySectionIsOfferedToNoReader) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("c.lv1"), {{2, Zeros(16)}, {5, {}}}));
    TestAccess access(m_cache.get());
    // Would make Open fail if the empty section 5 were offered; the second reader is still
    // finalized although it got nothing.
    access.m_second.m_assignResult = geoerr::SectionTooSmall;
    ASSERT_EQ(access.Open(Path("c.lv1")), 0);
    EXPECT_EQ(access.m_calls,
              (std::vector<std::string>{"first takes 2 16", "first finalize", "second finalize"}));
}

TEST_F(DataAccessBaseTest, SectionNoReaderServesOrAReaderRefusesStopsInitialisation) {
    // Kind 5 maps to section 5; with no reader serving it the base answers geoerr::SectionNotUsed.
    class Unserved : public TestAccess {
    public:
        using TestAccess::TestAccess;
        int32_t GetSectionId(int32_t kind) const override {
            // Kind 7 leads to section 3, which d.lv1 holds with 4 bytes, and neither reader lists
            // that kind.
            return kind == 7 ? 3 : TestAccess::GetSectionId(kind);
        }
    };
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("d.lv1"), {{2, Zeros(16)}, {3, Zeros(4)}}));
    Unserved unserved(m_cache.get());
    EXPECT_EQ(unserved.Open(Path("d.lv1")), geoerr::SectionNotUsed);

    TestAccess refusing(m_cache.get());
    refusing.m_first.m_assignResult = geoerr::SectionTooSmall;
    EXPECT_EQ(refusing.Open(Path("d.lv1")), geoerr::SectionTooSmall);
    // The refusal ends Open at once: no further section is assigned and no reader is finalized.
    EXPECT_EQ(refusing.m_calls, (std::vector<std::string>{"first takes 2 16"}));
}

TEST_F(DataAccessBaseTest, VersionsOutsideTheirRangesGiveOneLinePerBoundAndOneCode) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("old.lv1"),
                                 {{2, Zeros(16)}, {17, CommonMeta(0xFF03, 0x30001)}}));
    TestAccess access(m_cache.get());
    EXPECT_EQ(access.Open(Path("old.lv1")), geoerr::VersionMismatch);
    // The versions are checked before any reader is given a section.
    EXPECT_TRUE(access.m_calls.empty());
    // Both faults are logged although Open returns a single code, so the first mismatch does not
    // end the check.
    EXPECT_TRUE(log.Contains("UseCaseVersion (0,255,3) is smaller than minimum UseCaseVersion "
                             "(1,0,0) in File " +
                             (m_tree / "old.lv1") + "\n"));
    EXPECT_TRUE(log.Contains("GeoDbVersion (3,0,1) is larger than maximum GeoDbVersion (3,0,0) "
                             "in File "));
    EXPECT_FALSE(log.Contains("larger than maximum UseCaseVersion"));
    EXPECT_FALSE(log.Contains("smaller than minimum GeoDbVersion"));
}

TEST_F(DataAccessBaseTest, AccessStopsAtTheFirstFailingReader) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("e.lv1"), {{2, Zeros(16)}}));
    TestAccess access(m_cache.get());
    ASSERT_EQ(access.Open(Path("e.lv1")), 0);
    // Drops the calls made by Open, leaving only those of Access to compare.
    access.m_calls.clear();
    access.m_first.m_accessResult = geoerr::CannotReadBuffer;
    EXPECT_EQ(access.Access(), geoerr::CannotReadBuffer);
    // The second reader is not asked once the first has failed.
    EXPECT_EQ(access.m_calls, (std::vector<std::string>{"first access"}));
}

} // namespace
