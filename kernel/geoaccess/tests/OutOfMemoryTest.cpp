// Running out of memory in the map data access: each call is run once with each of its
// allocations failing in turn (the test program's allocator, FailingAllocator.h). At the
// places that have a memory text the call answers its code and logs the text; the calls that
// other modules make (the data access manager and its holder) never let std::bad_alloc out and
// leave nothing behind.

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/gcd/GcdTileSet.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/tests/FailingAllocator.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/ManagerTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The common start of the texts about a failed object or array. ExpectBoundary looks only for this
// part, so it fits whichever class or array the rest of the line names.
constexpr const char* kMemoryText = "Not enough memory to create";

// The log lines written since the last look.
class FreshLog {
public:
    // Directs the log into a file of the test's own tree. A zero answer from the configuring call
    // leaves Active() false; the fixture stops there, because with no log file a check for a text
    // has nothing to read.
    explicit FreshLog(const TempTree& tree) : m_path(tree / "log.txt") {
        const std::string descriptor = "0," + m_path + ",,,,";
        m_active = LogConfigureOutput(1, descriptor.c_str(), 0) != 0;
    }
    bool Active() const { return m_active; }
    // Reads the whole log file again and gives back what lies past m_seen, then moves m_seen to
    // the end. With 120 bytes seen and 150 in the file, the last 30 are returned and a second call
    // returns nothing.
    std::string Take() {
        const std::string all = ReadWholeFile(m_path);
        // The smaller of the two positions is used because substr throws when its start lies past
        // the end, which would happen if the file were shorter than at the last look.
        const std::string fresh = all.substr(std::min(m_seen, all.size()));
        m_seen = all.size();
        return fresh;
    }

private:
    std::string m_path;
    // Bytes of the log file already handed out by Take().
    size_t m_seen = 0;
    bool m_active = false;
};

// What one run of the call did. `result` keeps its 0 when the call threw, so a 0 means success
// only together with `threw` being false.
struct Outcome {
    uint64_t allocation = 0; // the one that failed, counted from 1
    int32_t result = 0;
    bool threw = false; // std::bad_alloc left the call
    std::string log;
};

// Runs the call with its first allocation failing, then its second, and so on, until a run
// makes no allocation that could fail. `before` and `after` run around each call, outside the
// failing part; `after` sees the call's result.
std::vector<Outcome> FailEachAllocation(FreshLog& log, const std::function<void()>& before,
                                        const std::function<int32_t()>& call,
                                        const std::function<void(const Outcome&)>& after) {
    std::vector<Outcome> outcomes;
    // A call with three allocations is run four times: n = 1, 2 and 3 each make one fail and are
    // stored. With n = 4 nothing fails, so `after` still sees that undisturbed run, but the loop
    // ends without storing it.
    for (uint64_t n = 1; n < 100000; ++n) {
        before();
        // Throws away what `before` logged, so the outcome's log holds the lines of the call
        // alone.
        log.Take();
        Outcome outcome;
        outcome.allocation = n;
        bool fired = false;
        {
            // The failing allocator lives only in this inner block. Reading the log, copying the
            // outcome and running `after` all allocate too, and would be hit by the failure if
            // they stood inside.
            failalloc::FailingAllocation failing(n);
            try {
                outcome.result = call();
            } catch (const std::bad_alloc&) {
                // Only std::bad_alloc is recorded. Another exception leaves the helper and is
                // reported by the test framework as a failure of the test.
                outcome.threw = true;
            }
            // Has to be asked before the block ends, since `failing` is gone afterwards. The
            // answer decides whether there was an n-th allocation.
            fired = failing.Fired();
        }
        outcome.log = log.Take();
        after(outcome);
        if (!fired) {
            break;
        }
        outcomes.push_back(outcome);
    }
    // An empty list means the very first run met no allocation. Checks that loop over the outcomes
    // would then pass without having looked at anything.
    EXPECT_FALSE(outcomes.empty()) << "the call allocates nothing";
    return outcomes;
}

// Some run answered the code and logged the text.
bool Answered(const std::vector<Outcome>& outcomes, int32_t code, const std::string& text) {
    // Which allocation belongs to which text is not fixed, so one matching run is enough. The code
    // and the text must come from the same run, though; a code from one and a text from another do
    // not count.
    return std::any_of(outcomes.begin(), outcomes.end(), [&](const Outcome& o) {
        return !o.threw && o.result == code && o.log.find(text) != std::string::npos;
    });
}

// The calls of other modules: nothing thrown, and a failed request says why in the log.
void ExpectBoundary(const std::vector<Outcome>& outcomes) {
    // A run whose allocation failed may still answer 0, when the call could do without that
    // memory. Such a run passes here without a text.
    for (const Outcome& o : outcomes) {
        EXPECT_FALSE(o.threw) << "allocation " << o.allocation;
        if (o.result != 0) {
            EXPECT_NE(o.log.find(kMemoryText), std::string::npos)
                << "allocation " << o.allocation << " answered " << o.result << " with the log\n"
                << o.log;
        }
    }
}

// Gives each test a tree of its own, a log file in it and a file cache. m_log is built from
// m_tree, so m_tree has to be declared first; on the way down the cache goes first and the tree
// last.
class OutOfMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_log.Active());
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
    }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }

    TempTree m_tree;
    FreshLog m_log{m_tree};
    std::unique_ptr<FileCache> m_cache;
};

// Each kind of request is a get followed by its release, so a run that succeeds and one that fails
// must both end with no entry in the manager and no file in use.
TEST_F(OutOfMemoryTest, ManagerRequestsAnswerTheCodeAndLeaveNothingBehind) {
    managertest::WriteLv1(*m_cache, Path("a.lv1"));
    managertest::WriteGcd(*m_cache, Path("a.gcd"), 0x00030004, Bytes{4, 0, 4, 0});
    managertest::WriteRtg(*m_cache, Path("a.rtg"));
    CDataAccessManager_Impl manager(Wide(m_tree / "none.ini"));
    ASSERT_NE(manager.GetFileCache(), nullptr);
    // The manager works with a cache of its own. The open files are counted there and not in
    // m_cache, which only serves to write the three files.
    FileCache& cache = *manager.GetFileCache();
    const WideString lv1 = Path("a.lv1");
    const WideString gcd = Path("a.gcd");
    const WideString rtg = Path("a.rtg");
    // One kind of access object: how it is requested and the text expected when that object cannot
    // be made.
    struct Kind {
        const char* name;
        std::function<int32_t()> request; // gets and, when that worked, releases
        const char* text;
    };
    const std::vector<Kind> kinds = {
        {"map data",
         [&] {
             // A failed get returns its code at once and nothing is released. After a successful
             // get the release's own code is the result, so a release that fails shows as well.
             CDataAccess* access = nullptr;
             const int32_t result = manager.GetDataAccess(lv1, access, true, true);
             return result != 0 ? result : manager.ReleaseDataAccess(access);
         },
         "Not enough memory to create CDataAccess in CDataAccessManager_Impl::GetDataAccess()"},
        {"geocoding data",
         [&] {
             CGcdDataAccess* access = nullptr;
             const int32_t result = manager.GetGcdDataAccess(gcd, access, true, true);
             return result != 0 ? result : manager.ReleaseGcdDataAccess(access);
         },
         "Not enough memory to create CDataAccess in CDataAccessManager_Impl::GetGcdDataAccess()"},
        {"routing data",
         [&] {
             CRtgDataAccess* access = nullptr;
             const int32_t result = manager.GetRtgDataAccess(rtg, access, true, -1);
             return result != 0 ? result : manager.ReleaseRtgDataAccess(access);
         },
         "Not enough memory to create CRtgDataAccess in "
         "CDataAccessManager_Impl::GetRtgDataAccess()"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto outcomes = FailEachAllocation(
            m_log, [] {}, kind.request,
            [&](const Outcome& o) {
                // Failed or released: no entry and no open file either way.
                EXPECT_EQ(
                    manager.RtgEntryCount() + manager.DataEntryCount() + manager.GcdEntryCount(), 0)
                    << "allocation " << o.allocation;
                // Checked after each run, also the last undisturbed one. A file opened before the
                // failure and not closed again would show here as a count above 0.
                EXPECT_EQ(cache.GetStatistic(FileCache::kStatFilesInUse), 0)
                    << "allocation " << o.allocation;
            });
        ExpectBoundary(outcomes);
        EXPECT_TRUE(Answered(outcomes, geoerr::OutOfMemory, kind.text));
        // The same manager has been through all the failures by now. One more request with memory
        // available shows that none of them left it unusable.
        EXPECT_EQ(kind.request(), 0);
    }
}

// Each run gets a new holder, made outside the failing part, so the failures strike Get() and the
// manager it makes rather than the holder's own construction.
TEST_F(OutOfMemoryTest, HolderAnswersNullWhenTheManagerCannotBeMade) {
    std::unique_ptr<DataAccessManagerHolder> holder;
    const auto outcomes = FailEachAllocation(
        m_log,
        [&] { holder = std::make_unique<DataAccessManagerHolder>(Wide(m_tree / "none.ini")); },
        [&] { return holder->Get() != nullptr ? 0 : geoerr::OutOfMemory; },
        [&](const Outcome& o) {
            // After a null answer the holder has no manager and no limit, so GetMaxBuffers() is
            // -1. The two checks must come before SetMaxBuffers(100), after which the limit reads
            // 100.
            if (!o.threw && o.result != 0) {
                EXPECT_EQ(holder->Peek(), nullptr);
                EXPECT_EQ(holder->GetMaxBuffers(), -1);
                EXPECT_EQ(holder->SetMaxBuffers(100), 0); // a later Get makes the manager
                EXPECT_EQ(holder->GetMaxBuffers(), 100);
            }
            // Destroys the holder and any manager it made, before the next run builds its own.
            holder.reset();
        });
    ExpectBoundary(outcomes);
    EXPECT_TRUE(Answered(outcomes, geoerr::OutOfMemory,
                         "Not enough memory to create CDataAccessManager_Impl in "
                         "DataAccessManagerHolder::Get()"));
}

// The lookup of a file's pages is allocated when the file is opened and again when it grows. Both
// places are made to fail, and neither may leave the file half changed.
TEST_F(OutOfMemoryTest, FilePageLookupThatCannotGrowLeavesTheFileAsItWas) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("f.lv1"), {{3, Zeros(1000)}}));
    // Opening: the file stays closed.
    int32_t file = -1;
    const WideString path = Path("f.lv1");
    auto outcomes = FailEachAllocation(
        m_log, [] {},
        [&] {
            // File ids may be above 0, while the outcome treats 0 as success. The id is therefore
            // kept in `file` and only its sign goes into the result.
            file = m_cache->OpenFile(path, false);
            return file >= 0 ? 0 : -1;
        },
        [&](const Outcome& o) {
            // A run that got the file open closes it here; in either case no file may remain in
            // use before the next run starts.
            if (file >= 0) {
                m_cache->CloseFile(file);
            }
            EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0)
                << "allocation " << o.allocation;
        });
    // The file holds little more than its 1000 bytes and fits into one page, hence an array of
    // size 1.
    EXPECT_TRUE(Answered(outcomes, -1,
                         "Not enough memory to create BufferSlot Array of size 1 in "
                         "FileData::ResizeLookup"));

    // Growing to three pages of 2^18 bytes and a bit: four entries, and the size stays.
    file = m_cache->OpenFile(Path("f.lv1"), false);
    ASSERT_GE(file, 0);
    const int32_t size = m_cache->GetFileSize(file);
    // 3 * 262144 + 10 = 786442 bytes: three full pages and a fourth for the last 10 bytes, which
    // is the size 4 in the text below.
    const int32_t grown = 3 * (1 << 18) + 10;
    outcomes = FailEachAllocation(
        m_log, [] {}, [&] { return m_cache->ResizeFile(file, grown); },
        [&](const Outcome& o) {
            // A refused growth must leave the old size. After a successful one the file is cut
            // back to it, so the next run starts from the same size and has the growth to do
            // again.
            if (o.result == geoerr::OutOfMemory) {
                EXPECT_EQ(m_cache->GetFileSize(file), size);
            } else if (o.result == 0) {
                ASSERT_EQ(m_cache->ResizeFile(file, size), 0);
            }
        });
    EXPECT_TRUE(Answered(outcomes, geoerr::OutOfMemory,
                         "Not enough memory to create BufferSlot Array of size 4 in "
                         "FileData::ResizeLookup"));
    EXPECT_EQ(m_cache->CloseFile(file), 0);
}

// Adds a string pool over section 3 of a file, with cache pages of 4096 bytes. At that size a few
// names of ordinary test length cross page boundaries, and such names need memory of their own.
class OutOfMemoryPoolTest : public OutOfMemoryTest {
protected:
    void SetUp() override {
        OutOfMemoryTest::SetUp();
        // The page size is set right after the cache is made, before a test has opened a file
        // through it.
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    void TearDown() override { ClosePool(); }
    // A pool of kind 0 on section 3 of the file, assigned and not yet accessed.
    void OpenPool(const Bytes& section, bool writable) {
        // The checks in this helper and in AssignPool() end only the helper that holds them, so
        // the caller goes on after a failed one and its own next check reports the consequences.
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path("names.lv1"), {{3, section}}));
        m_frame = std::make_unique<FileFrame>(!writable, m_cache.get());
        ASSERT_EQ(m_frame->Open(Path("names.lv1")), 0);
        AssignPool();
    }
    // Replaces the pool but keeps the frame open, so a test can repeat Access() on a fresh pool
    // without writing the file again. The former pool should be closed by then.
    void AssignPool() {
        m_pool = std::make_unique<StringPool>(m_cache.get(), 0);
        ASSERT_EQ(m_pool->AssignSection(readerkind::StringPool0, m_frame->GetFileId(),
                                        m_frame->GetSectionOffset(3), m_frame->GetSectionEnd(3)),
                  0);
        ASSERT_EQ(m_pool->Finalize(), 0);
    }
    // Undoes the steps in reverse: end the access, close the pool, drop it, and last drop the
    // frame whose file the pool reads. With no pool it does nothing but drop the frame, so
    // TearDown may call it again.
    void ClosePool() {
        if (m_pool) {
            if (m_pool->IsAccessed()) {
                m_pool->Unaccess();
            }
            m_pool->Close();
        }
        m_pool.reset();
        m_frame.reset();
    }

    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<StringPool> m_pool;
};

// Names of 1500 bytes: every page boundary of 4096 bytes falls inside one, so the divided
// strings outgrow their first 2048 bytes.
Bytes LongNames(int count) {
    // Name i is 1500 times the letter 'a' + i and a zero byte, and starts at 1501 * i. Eight names
    // therefore run from 'a' to 'h' in 12008 bytes.
    Bytes section;
    for (int i = 0; i < count; ++i) {
        section.insert(section.end(), 1500, static_cast<uint8_t>('a' + i));
        section.push_back(0);
    }
    return section;
}

// The page boundaries lie at section bytes 3968 and 8064, inside the names 'c' (3002 to 4502) and
// 'f' (7505 to 9005). The two together take 3002 bytes, so the 2048 bytes at the start have to
// grow during Access().
TEST_F(OutOfMemoryPoolTest, PageTableAndDividedStringsAnswerOutOfMemoryWithTheirTexts) {
    OpenPool(LongNames(8), false);
    const auto outcomes = FailEachAllocation(
        m_log, [&] { AssignPool(); }, [&] { return m_pool->Access(); },
        [&](const Outcome& o) {
            if (o.result == 0 && !o.threw) {
                // What a failed run left must not show in a later one.
                EXPECT_EQ(std::string(m_pool->GetString(1501 * 7).CStr()), std::string(1500, 'h'))
                    << o.allocation;
                m_pool->Unaccess();
            }
            // Closed after a failed access too; Unaccess() belongs only to an access that
            // succeeded.
            m_pool->Close();
        });
    for (const Outcome& o : outcomes) {
        EXPECT_FALSE(o.threw) << "allocation " << o.allocation;
        EXPECT_TRUE(o.result == 0 || o.result == geoerr::OutOfMemory) << o.result;
    }
    // Eight names of 1501 bytes after the 128-byte frame header: three pages.
    EXPECT_TRUE(Answered(outcomes, geoerr::OutOfMemory,
                         "Not enough memory to create StringPage of size 3 in "
                         "StringPool::StringPagesInit()"));
    // Only the end of the line is compared, which leaves the number of bytes in front of it open.
    EXPECT_TRUE(
        Answered(outcomes, geoerr::OutOfMemory, "Byte in StringPool::ReAllocDevidedStrings()"));
}

// InsertString() touches the section, the fill and the memory for divided strings. The test fails
// the allocations behind the last of these and checks that the other two have not moved.
TEST_F(OutOfMemoryPoolTest, RefusedInsertKeepsTheFillAndTheSection) {
    // The section's pages hold 3968, 4096, 4096 and 128 bytes. The second name crosses the
    // first boundary and takes 1501 bytes of the divided strings' first 2048; the last one
    // crosses the second boundary and needs more.
    const std::vector<std::string> names = {std::string(3000, 'a'), std::string(1500, 'b'),
                                            std::string(2500, 'c')};
    const std::string name(1900, 'z'); // from 7003 to 8903, across 8064
    // Builds the pool anew in a section of 12288 zero bytes. The fill after the three names is
    // 3001 + 1501 + 2501 = 7003, each name counted with its zero byte.
    auto fresh = [&] {
        ClosePool();
        OpenPool(Zeros(3 * 4096), true);
        ASSERT_EQ(m_pool->Create(SCreateParams()), 0);
        ASSERT_EQ(m_pool->Access(), 0);
        for (const std::string& text : names) {
            ASSERT_NE(m_pool->InsertString(text), StringPool::kNoString);
        }
        ASSERT_EQ(m_pool->Fill(), 7003);
    };
    fresh();
    const auto outcomes = FailEachAllocation(
        m_log, [] {},
        [&] {
            // InsertString() has no code to return, only kNoString, so the code is supplied here.
            // That the cause really was memory is proved by the logged texts at the end.
            return m_pool->InsertString(name) == StringPool::kNoString ? geoerr::OutOfMemory : 0;
        },
        [&](const Outcome& o) {
            // After a refusal the pool is not rebuilt: the next run inserts into the same one, so
            // anything a failure left behind also gets in the way there.
            if (o.result != 0) {
                EXPECT_EQ(m_pool->Fill(), 7003) << o.allocation;
                // Starts as 1, so the check for 0 can hold only if the read stored a byte. An
                // insert that wrote the name before it failed would have left a 'z' at this place.
                uint8_t byte = 1;
                ASSERT_EQ(m_cache->ReadBytes(m_frame->GetFileId(), &byte,
                                             m_frame->GetSectionOffset(3) + 7003, 1),
                          0);
                EXPECT_EQ(byte, 0) << "allocation " << o.allocation << " left bytes past the fill";
                return;
            }
            // The name now lies across a page boundary and must still read as one string. The pool
            // is then rebuilt, because this insert moved the fill beyond 7003.
            EXPECT_EQ(std::string(m_pool->GetString(7003).CStr()), name);
            fresh();
        });
    for (const Outcome& o : outcomes) {
        EXPECT_FALSE(o.threw) << "allocation " << o.allocation;
    }
    EXPECT_TRUE(Answered(outcomes, geoerr::OutOfMemory,
                         " StringPool::InsertString(): ERROR in line "
                         "ReAllocDevidedStrings->E_GAC_OUTOFMEMORY."));
    EXPECT_TRUE(
        Answered(outcomes, geoerr::OutOfMemory, "Byte in StringPool::ReAllocDevidedStrings()"));
}

// File sections of the tile set's kinds, as a ".gcd" file numbers them.
const std::map<int32_t, int32_t> kSectionOfKind = {
    {gcdkind::ListA, 2},  {gcdkind::DataA, 1},  {gcdkind::ListB, 12},
    {gcdkind::DataB, 11}, {gcdkind::ListC, 19}, {gcdkind::DataC, 18},
};

// Each case builds a small tile set in memory sections of a new file, puts one tile in and then
// fails the allocations of one operation that hands out a tile handle.
TEST_F(OutOfMemoryTest, TileHandlesOfTheGcdTileSetsAnswerWithTheirTexts) {
    struct Case {
        int32_t version;
        const char* operation;
        int32_t code; // of the operation when its handle cannot be made
        const char* text;
    };
    const Case cases[] = {
        {1, "GetTileByID", geoerr::NoMemoryGiven,
         "Not enough memory to create GcdTileData_v1 in GcdTileSetImpl_v1::GetTileByID()"},
        {2, "GetTileByID", geoerr::OutOfMemory,
         "Not enough memory to create GcdTileData_v2 in GcdTileSetImpl_v2::GetTileByID()"},
        {2, "MoveFirst", -1,
         "Not enough memory to create GcdTileData_v2 in GcdTileSetImpl_v2::MoveFirst()"},
        {2, "InsertTile", geoerr::OutOfMemory,
         "Not enough memory to create _GcdTileData_v2 in GcdTileSetImpl_v2::InsertTile()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.operation);
        // This first set only works out how large the sections for 8 tiles and 512 data bytes must
        // be. The set under test is made further down, on the file with those sections.
        GcdTileSet sizer(m_cache.get(), false);
        ASSERT_EQ(sizer.ChooseImpl(c.version), 0);
        SCreateParams params;
        params.nTiles = 8;
        params.nTileDataBytes = 512;
        SectionSizes sizes;
        ASSERT_EQ(sizer.Impl()->SizesFromParams(sizes, params), 0);
        std::map<int32_t, Bytes> sections;
        for (const auto& [kind, id] : kSectionOfKind) {
            // A kind the version does not use has size 0 and gets no section. The frame answers a
            // negative offset for it later, and SetMemory() is skipped for that kind.
            if (sizes.size[kind] > 0) {
                sections[id] = Zeros(static_cast<size_t>(sizes.size[kind]));
            }
        }
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path("tiles.gcd"), sections));
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Open(Path("tiles.gcd")), 0);
        GcdTileSet set(m_cache.get(), false);
        ASSERT_EQ(set.ChooseImpl(c.version), 0);
        GcdTileSetImpl& impl = *set.Impl();
        for (const auto& [kind, id] : kSectionOfKind) {
            if (frame.GetSectionOffset(id) >= 0) {
                ASSERT_EQ(impl.SetMemory(kind, frame.GetFileId(), frame.GetSectionOffset(id),
                                         frame.GetSectionEnd(id)),
                          0);
            }
        }
        ASSERT_EQ(impl.Create(SCreateParams()), 0);
        ASSERT_EQ(impl.Access(false), 0);
        const Bytes record = {4, 0, 4, 0};
        GcdHandlePtr handle;
        // Puts in the tile that GetTileByID looks up and that gives MoveFirst something to find.
        ASSERT_EQ(impl.InsertTile(0x00010001, record.data(), 4, handle), 0);
        // Made here, outside the failing part. Comparing it inside the call compares the text
        // rather than pointers and adds no allocation to those being counted.
        const std::string operation = c.operation;
        // Counts up with each insert, so a run never meets a tile number that an earlier run has
        // already put in.
        uint32_t next = 0x00020001;
        const auto outcomes = FailEachAllocation(
            m_log, [&] { handle.reset(); },
            [&]() -> int32_t {
                if (operation == "GetTileByID") {
                    return impl.GetTileByID(handle, 0x00010001);
                }
                if (operation == "MoveFirst") {
                    // MoveFirst answers only true or false; false becomes -1, the code that its
                    // case expects.
                    return impl.MoveFirst(handle, 0, 10, 10, 0) ? 0 : -1;
                }
                return impl.InsertTile(next++, record.data(), 4, handle);
            },
            [](const Outcome&) {});
        EXPECT_TRUE(Answered(outcomes, c.code, c.text));
        // The handle goes first, then the access, the set and last the frame that holds the set's
        // sections.
        handle.reset();
        impl.Unaccess(false);
        impl.Close();
        frame.Close();
    }
}

} // namespace
