/*
 * Tests a pool of zero-terminated names kept in section 3 of a small file, checking both the
 * offsets and counters it answers and the exact bytes it leaves behind. Writing tests start with
 * NewPool, insert names, then close the pool to compare the section or open it again. Reading
 * tests hand ReadPool a section built byte by byte. The fixture holds one frame and one pool at a
 * time, so opening another file closes the previous pool.
 */
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The literal is split because a hex escape takes in every hex digit that follows: with the e
// directly behind it, \x9F would be read as \x9Fe.
const std::string kHauptstrasse = "Hauptstra\xC3\x9F"
                                  "e";
const std::string kBahnhofstrasse = "Bahnhofstra\xC3\x9F"
                                    "e";

std::string Text(const Utf8String& text) {
    return text.CStr();
}

class StringPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        // Exponent 12 gives 4096-byte pages, the size that the boundary offsets in the tests below
        // are worked out from.
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    ~StringPoolTest() override { ClosePool(); }
    WideString Path(const char* name) const { return Wide(m_tree / name); }

    // Binds a pool of kind 0 to section 3 of the file and opens a use period.
    void OpenPool(const char* name, bool writable) {
        ClosePool();
        m_frame = std::make_unique<FileFrame>(!writable, m_cache.get());
        ASSERT_EQ(m_frame->Open(Path(name)), 0);
        m_pool = std::make_unique<StringPool>(m_cache.get(), 0);
        ASSERT_EQ(m_pool->AssignSection(readerkind::StringPool0, m_frame->GetFileId(),
                                        m_frame->GetSectionOffset(3), m_frame->GetSectionEnd(3)),
                  0);
        ASSERT_EQ(m_pool->Finalize(), 0);
    }
    void NewPool(const char* name, size_t size, bool reserve) {
        // The 0xAA filler shows up bytes that were never written: zeros expected behind the last
        // name cannot come from the fresh file.
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path(name), {{3, Bytes(size, 0xAA)}}));
        OpenPool(name, true);
        SCreateParams params;
        params.bReserveEmpty = reserve ? 1 : 0;
        ASSERT_EQ(m_pool->Create(params), 0);
        ASSERT_EQ(m_pool->Access(), 0);
    }
    void ReadPool(const char* name, const Bytes& section) {
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path(name), {{3, section}}));
        OpenPool(name, false);
        ASSERT_EQ(m_pool->Access(), 0);
    }
    // Ends the use period, then closes and destroys the pool while its frame still exists. Both
    // pointers end up null, so a test body, OpenPool and the destructor can call it one after
    // another.
    void ClosePool() {
        if (m_pool) {
            m_pool->Unaccess();
            m_pool->Close();
        }
        m_pool.reset();
        m_frame.reset();
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<StringPool> m_pool;
};

TEST_F(StringPoolTest, NamesAreStoredCompressedAsTheLayoutSaysAndReadBack) {
    NewPool("names.lv1", 32, true);
    // Offset 0 holds the reserved empty string, so names start at 1. Haupt takes 5 bytes, the code
    // for its ending 2 and the terminator 1, which puts the next name at 9. That one is a code
    // alone, 3 bytes, so the third starts at 12 and its 8 bytes bring the fill to 20.
    EXPECT_EQ(m_pool->InsertString(kHauptstrasse), 1);
    EXPECT_EQ(m_pool->InsertString(kBahnhofstrasse), 9);
    EXPECT_EQ(m_pool->InsertString(std::string("Am Wald")), 12);
    EXPECT_EQ(m_pool->Fill(), 20);
    EXPECT_EQ(m_pool->Inserted(), 3);
    // Savings count UTF-8 bytes without terminators: kHauptstrasse has 12 and is stored in 7,
    // kBahnhofstrasse has 14 and is stored in 2.
    EXPECT_EQ(m_pool->SavedBytes(), 5 + 12);
    ClosePool();

    const Bytes expected = Bytes{0, 'H', 'a', 'u', 'p', 't', 0x14, 51, 0, 0x14, 50, 0} +
                           TextBytes("Am Wald") + Zeros(13);
    EXPECT_EQ(ReadSection(*m_cache, Path("names.lv1"), 3), expected);

    OpenPool("names.lv1", false);
    ASSERT_EQ(m_pool->Access(), 0);
    EXPECT_EQ(m_pool->Fill(), 20);
    EXPECT_EQ(Text(m_pool->GetString(1)), kHauptstrasse);
    EXPECT_EQ(Text(m_pool->GetString(9)), kBahnhofstrasse);
    EXPECT_EQ(Text(m_pool->GetString(12)), "Am Wald");
    EXPECT_EQ(Text(m_pool->GetString(0)), "");
    EXPECT_EQ(Text(m_pool->GetString(20)), "");
    EXPECT_EQ(Text(m_pool->GetString(-4)), "");
}

TEST_F(StringPoolTest, EqualNameIsStoredOnceAndCountedAsDuplicate) {
    NewPool("dup.lv1", 64, false);
    const int32_t first = m_pool->InsertString(kHauptstrasse);
    EXPECT_EQ(m_pool->InsertString(std::string("Zeile")), 8);
    // Found through the sorted index, then through the last inserted name.
    EXPECT_EQ(m_pool->InsertString(kHauptstrasse), first);
    EXPECT_EQ(m_pool->InsertString(kHauptstrasse), first);
    EXPECT_EQ(m_pool->Duplicates(), 2);
    EXPECT_EQ(m_pool->Inserted(), 2);
    EXPECT_EQ(m_pool->Fill(), 14);
}

// Names go into the views of the pool's locked pages: those of a file open for reading only
// are never written (they are not writable).
TEST_F(StringPoolTest, PoolOfAFileOpenForReadingStoresNothing) {
    ReadPool("read.lv1", TextBytes(std::string("Ort\0", 4)) + Zeros(60));
    EXPECT_EQ(m_pool->InsertString(std::string("Neu")), StringPool::kNoString);
    EXPECT_EQ(m_pool->Fill(), 4);
    EXPECT_EQ(Text(m_pool->GetString(0)), "Ort");
    ClosePool();
    EXPECT_EQ(ReadSection(*m_cache, Path("read.lv1"), 3),
              TextBytes(std::string("Ort\0", 4)) + Zeros(60));
}

TEST_F(StringPoolTest, FullSectionRefusesTheNameAndKeepsTheFill) {
    NewPool("full.lv1", 10, false);
    // Eight letters and the terminator use 9 of the 10 bytes; the one left is too small even for
    // x, which needs 2.
    EXPECT_EQ(m_pool->InsertString(std::string("abcdefgh")), 0);
    EXPECT_EQ(m_pool->InsertString(std::string("xy")), StringPool::kNoString);
    EXPECT_EQ(m_pool->Fill(), 9);
    EXPECT_EQ(m_pool->InsertString(std::string("x")), StringPool::kNoString);
    EXPECT_EQ(m_pool->Fill(), 9);
}

TEST_F(StringPoolTest, OwnFixWordListReplacesTheBuiltInOne) {
    // The list takes 16 bytes and its terminator lies at 16, so names start at 17. Code 50 stands
    // for the first word and 51 for the second; with Weg alone, 51 has no word and both its bytes
    // stay in the text.
    ReadPool("own.lv1", TextBytes("FIXWORDLIST#Weg#") + Bytes{0} + TextBytes("Am ") +
                            Bytes{0x14, 50, 0, 'X', 0x14, 51, 0} + Zeros(8));
    EXPECT_EQ(m_pool->FixWords(), std::vector<std::string>{"Weg"});
    EXPECT_EQ(Text(m_pool->GetString(17)), "Am Weg");
    EXPECT_EQ(Text(m_pool->GetString(23)), "X\x14"
                                           "3");

    // The list may follow an empty string at offset 0.
    ReadPool("own1.lv1", Bytes{0} + TextBytes("FIXWORDLIST#Ring#Platz#") + Bytes{0, 0x14, 51, 0});
    EXPECT_EQ(m_pool->FixWords(), (std::vector<std::string>{"Ring", "Platz"}));
    EXPECT_EQ(Text(m_pool->GetString(25)), "Platz");

    // Without a list of its own the pool takes the built-in words.
    ReadPool("builtin.lv1", Bytes{'A', 0x14, 50, 0, 0x14, 56, 0, 0x14, 57, 0});
    // Seven words take the codes 50 to 56, so 56 still expands and 57 is the first to read back
    // unchanged.
    EXPECT_EQ(m_pool->FixWords().size(), 7u);
    EXPECT_EQ(Text(m_pool->GetString(0)), "A" + kBahnhofstrasse);
    EXPECT_EQ(Text(m_pool->GetString(4)), "dorf");
    EXPECT_EQ(Text(m_pool->GetString(7)), "\x14"
                                          "9");
}

TEST_F(StringPoolTest, InsertedFixWordListIsStoredFirstAndUsed) {
    NewPool("setlist.lv1", 64, false);
    // Set before the first insert: the list and its terminator fill offsets 0 to 18, and the name
    // at 19 is already packed with code 50 for Gasse.
    m_pool->SetFixWords("FIXWORDLIST#Gasse#");
    EXPECT_EQ(m_pool->InsertString(std::string("Lange Gasse")), 19);
    ClosePool();
    const Bytes expected = TextBytes("FIXWORDLIST#Gasse#") + Bytes{0} + TextBytes("Lange ") +
                           Bytes{0x14, 50, 0} + Zeros(36);
    EXPECT_EQ(ReadSection(*m_cache, Path("setlist.lv1"), 3), expected);
}

// The section starts at 128; with 4096-byte pages the boundary lies at section offset 3968.
TEST_F(StringPoolTest, NameCrossingAPageBoundaryReadsBackWhole) {
    NewPool("cross.lv1", 6000, false);
    // The terminator at 3964 leaves 3 bytes before the boundary, so Grenzweg is stored as Gre on
    // one page and nzweg on the next.
    EXPECT_EQ(m_pool->InsertString(std::string(3964, 'x')), 0);
    EXPECT_EQ(m_pool->InsertString(std::string("Grenzweg")), 3965);
    EXPECT_EQ(m_pool->InsertString(std::string("Nachbar")), 3974);
    EXPECT_EQ(Text(m_pool->GetString(3965)), "Grenzweg");
    EXPECT_EQ(m_pool->InsertString(std::string("Grenzweg")), 3965);
    ClosePool();

    OpenPool("cross.lv1", false);
    ASSERT_EQ(m_pool->Access(), 0);
    EXPECT_EQ(m_pool->Fill(), 3982);
    EXPECT_EQ(Text(m_pool->GetString(3965)), "Grenzweg");
    EXPECT_EQ(Text(m_pool->GetString(3974)), "Nachbar");
    EXPECT_EQ(Text(m_pool->GetString(0)), std::string(3964, 'x'));
    // Inside the crossing name's tail: part of a name, never bytes outside the page.
    EXPECT_EQ(Text(m_pool->GetString(3970)), "weg");
}

// Every name crossing a boundary is copied whole into the divided strings, which outgrow their
// first 2048 bytes here; each insert still answers its offset.
TEST_F(StringPoolTest, InsertsThatGrowTheDividedStringsReturnTheirOffsets) {
    NewPool("grow.lv1", 30000, false);
    std::vector<int32_t> offsets;
    for (char letter = 'a'; letter < 'a' + 9; ++letter) {
        const int32_t offset = m_pool->InsertString(std::string(3000, letter));
        ASSERT_NE(offset, StringPool::kNoString);
        offsets.push_back(offset);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i], static_cast<int32_t>(i * 3001));
        EXPECT_EQ(Text(m_pool->GetString(offsets[i])),
                  std::string(3000, static_cast<char>('a' + i)));
    }
    // The name made of c runs from 6002 to 9002 across the boundary at 8064, so a repeat has to be
    // recognised among the divided names too.
    EXPECT_EQ(m_pool->InsertString(std::string(3000, 'c')), offsets[2]);
    ClosePool();
    OpenPool("grow.lv1", false);
    ASSERT_EQ(m_pool->Access(), 0);
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(Text(m_pool->GetString(offsets[i])),
                  std::string(3000, static_cast<char>('a' + i)));
    }
}

// Page boundaries lie at 3968 and 8064, so the offsets include the last byte of a page and the
// first of the next. A lone zero at 8999 does not rescue a name read from 8000 or earlier: it
// still comes back empty.
TEST_F(StringPoolTest, DamagedNamesReadAsEmptyWithoutReadingOutsideTheirPages) {
    struct Case {
        const char* name;
        Bytes section;
        std::vector<int32_t> offsets;
    } cases[] = {
        {"no terminator", Bytes(9000, 'a'), {0, 100, 3967, 3968, 5000, 8999}},
        {"tail without terminator", Bytes{'o', 'k', 0} + Bytes(8997, 'b'), {0, 3, 3967, 4000}},
        {"terminator only at the section end", Bytes(8999, 'c') + Bytes{0}, {0, 3968, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadPool("damaged.lv1", c.section);
        for (int32_t offset : c.offsets) {
            const std::string text = Text(m_pool->GetString(offset));
            // Only the second case has a zero at index 2, behind ok; that intact name must survive
            // the damage after it.
            if (offset == 0 && c.section[2] == 0) {
                EXPECT_EQ(text, "ok");
            } else {
                EXPECT_EQ(text, "") << offset;
            }
        }
        // ReadPool writes the file before OpenPool closes the previous pool, and every case uses
        // the same file name, so the pool has to be closed here.
        ClosePool();
    }
}

TEST_F(StringPoolTest, MultiLanguageReadsOfAName) {
    // Texts and language codes alternate with byte 7 between them, and index 0 is the pair of Wien
    // and D. The literal is broken after each 7 because D and E would count as hex digits of the
    // escape.
    ReadPool("ml.lv1", TextBytes("Wien\x07"
                                 "D\x07"
                                 "Vienna\x07"
                                 "E") +
                           Bytes{0});
    Utf8String text;
    bool found = false;
    EXPECT_EQ(m_pool->GetLanguageText(0, 'E', text, found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(Text(text), "Vienna");
    int32_t language = 0;
    EXPECT_EQ(m_pool->GetTextByIndex(0, 0, text, language), 0);
    EXPECT_EQ(Text(text), "Wien");
    EXPECT_EQ(language, 'D');
    std::vector<int32_t> languages;
    EXPECT_EQ(m_pool->GetLanguages(0, languages), 0);
    EXPECT_EQ(languages, (std::vector<int32_t>{'D', 'E'}));
    MultiLanguageString names;
    EXPECT_EQ(m_pool->GetMultiLanguageString(StringPool::kNoString, names), geoerr::EndOfData);
}

TEST_F(StringPoolTest, SectionBindingChecksKindAndBounds) {
    // A pool of kind 1 refuses a kind 0 section, a negative start and an end before the start.
    // None of these calls binds anything, so Access still has no section to work on.
    StringPool pool(m_cache.get(), 1);
    EXPECT_EQ(pool.AssignSection(readerkind::StringPool0, 0, 0, 10), geoerr::SectionNotUsed);
    EXPECT_EQ(pool.AssignSection(readerkind::StringPool1, 0, -1, 10), geoerr::SectionTooSmall);
    EXPECT_EQ(pool.AssignSection(readerkind::StringPool1, 0, 20, 10), geoerr::SectionTooSmall);
    EXPECT_EQ(pool.Access(), geoerr::NoMemoryGiven);
    ReadPool("busy.lv1", Bytes{'a', 0});
    EXPECT_EQ(m_pool->AssignSection(readerkind::StringPool0, 0, 0, 10), geoerr::AlreadyOpen);
}

} // namespace
