/*
 * Checks streams and storages through their COM interfaces. One parameterised fixture runs the
 * same stream tests on a memory stream and on a file stream in a scratch folder, and separate
 * tests cover how file paths are opened. The storage tests build small trees in memory and read
 * them back through an enumerator. ComPtr variables are often reused: ReleaseAndGetAddressOf drops
 * the earlier object before the next call fills the pointer.
 */
#include "platform/com/Memory.h"
#include "platform/com/Storage.h"
#include "platform/com/tests/ComTestSupport.h"
#include "testing/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The same behaviour is asked of the memory stream and the file stream.
enum class Kind { Memory, File };

// The parameter picks the stream that SetUp creates; the test bodies see only IStream and cannot
// tell the kinds apart.
class StreamTest : public comtest::LiveObjectsTest, public ::testing::WithParamInterface<Kind> {
protected:
    // The base class is set up first and torn down last, so the stream lives wholly between the
    // two base calls.
    void SetUp() override {
        LiveObjectsTest::SetUp();
        if (GetParam() == Kind::Memory) {
            // Attach takes over the reference the function returns without adding one; a plain
            // assignment would leave one reference too many.
            m_stream.Attach(SHCreateMemStream(nullptr, 0));
        } else {
            m_folder.emplace("streamtest");
            const std::u16string path = com_path(m_folder->File("data.bin"));
            ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READWRITE | STGM_CREATE,
                                            m_stream.ReleaseAndGetAddressOf()),
                      S_OK);
        }
        ASSERT_TRUE(m_stream);
    }
    // The stream is released before the folder object, because the file it has open lies in that
    // folder.
    void TearDown() override {
        m_stream = nullptr;
        m_folder.reset();
        LiveObjectsTest::TearDown();
    }
    // Widens each char to one UTF-16 unit, which is right for ASCII paths only.
    static std::u16string com_path(const std::string& text) {
        return std::u16string(text.begin(), text.end());
    }
    // Moves and returns the new position, so Seek(0, STREAM_SEEK_CUR) asks where the stream stands
    // without moving it.
    uint64_t Seek(int64_t move, DWORD origin, HRESULT expected = S_OK) {
        ULARGE_INTEGER position{0};
        EXPECT_EQ(m_stream->Seek(LARGE_INTEGER{move}, origin, &position), expected);
        return position.QuadPart;
    }

    ComPtr<IStream> m_stream;
    std::optional<ScratchFolder> m_folder;
};

TEST_P(StreamTest, SeeksReadsAndReportsItsSize) {
    ULONG count = 0;
    ASSERT_EQ(m_stream->Write("0123456789", 10, &count), S_OK);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(Seek(0, STREAM_SEEK_CUR), 10u);
    // Four bytes before the end of ten is position 6, which leaves "6789" for a read that asks for
    // 8.
    EXPECT_EQ(Seek(-4, STREAM_SEEK_END), 6u);
    char buffer[8] = {};
    ASSERT_EQ(m_stream->Read(buffer, 8, &count), S_OK);
    EXPECT_EQ(count, 4u); // read past the end: what is there, and success
    EXPECT_EQ(std::string(buffer, 4), "6789");
    ASSERT_EQ(m_stream->Read(buffer, 8, &count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Seek(3, STREAM_SEEK_SET), 3u);
    // Before the start: refused, the position stays.
    m_stream->Seek(LARGE_INTEGER{-4}, STREAM_SEEK_CUR, nullptr);
    // 3 - 4 would be -1. The position query that follows must still give 3 after two refused
    // moves.
    EXPECT_EQ(m_stream->Seek(LARGE_INTEGER{-4}, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Seek(0, STREAM_SEEK_CUR), 3u);
    // The origins are 0, 1 and 2, so 7 names none of them and is refused even with a move of 0.
    EXPECT_EQ(m_stream->Seek(LARGE_INTEGER{0}, 7, nullptr), STG_E_INVALIDFUNCTION);

    STATSTG stat;
    // STATFLAG_NONAME leaves the name out, so there is no allocated name to free afterwards.
    ASSERT_EQ(m_stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST_P(StreamTest, WritingPastTheEndFillsTheGapWithZeros) {
    // Seeking beyond the end is allowed. The write of 2 bytes at position 4 then makes the size 6,
    // with bytes 0 to 3 as the gap.
    EXPECT_EQ(Seek(4, STREAM_SEEK_SET), 4u);
    ASSERT_EQ(m_stream->Write("ab", 2, nullptr), S_OK);
    Seek(0, STREAM_SEEK_SET);
    char buffer[6];
    ULONG count = 0;
    m_stream->Read(buffer, 6, &count);
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(std::memcmp(buffer, "\0\0\0\0ab", 6), 0);
    // SetSize also cuts: the 6 bytes become 3, as the seek to the end shows.
    ASSERT_EQ(m_stream->SetSize(ULARGE_INTEGER{3}), S_OK);
    EXPECT_EQ(Seek(0, STREAM_SEEK_END), 3u);
}

TEST_P(StreamTest, CloneSharesTheBytesWithItsOwnPosition) {
    m_stream->Write("abcdef", 6, nullptr);
    Seek(2, STREAM_SEEK_SET);
    ComPtr<IStream> clone;
    // The clone starts at the original's position, 2, so it reads 'c' and its write replaces 'd'
    // at position 3. The original still stands at 2 and reads 'c' and then the 'X'.
    ASSERT_EQ(m_stream->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    char c = 0;
    clone->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'c');
    clone->Write("X", 1, nullptr);
    m_stream->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'c'); // the original's position did not move with the clone's
    m_stream->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'X'); // but it sees the clone's write

    ComPtr<IStream> target;
    target.Attach(SHCreateMemStream(nullptr, 0));
    // CopyTo starts at the current position, so without this rewind the bytes already read would
    // be missing from the copy. It stops at the end of the source: 100 bytes are asked for and 6
    // are counted.
    Seek(0, STREAM_SEEK_SET);
    ULARGE_INTEGER read{0};
    ULARGE_INTEGER written{0};
    ASSERT_EQ(m_stream->CopyTo(target.Get(), ULARGE_INTEGER{100}, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 6u);
    EXPECT_EQ(written.QuadPart, 6u);
}

// The function gives the last part of each test name, as in
// Kinds/StreamTest.SeeksReadsAndReportsItsSize/Memory. Names made here may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamTest, ::testing::Values(Kind::Memory, Kind::File),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                             return kind.param == Kind::Memory ? "Memory" : "File";
                         });

TEST(FileStream, ReportsMissingFilesAndFolders) {
    ComPtr<IStream> stream;
    // The three calls tell three failures apart: the folder is absent, only the file is absent,
    // and the path names a folder. The pointer must be null after them.
    EXPECT_EQ(SHCreateStreamOnFileW(u"/nonexistent-folder/x.bin", STGM_READ,
                                    stream.ReleaseAndGetAddressOf()),
              STG_E_PATHNOTFOUND);
    EXPECT_EQ(SHCreateStreamOnFileW(u"/tmp/nonexistent-file-of-streamtest.bin", STGM_READ,
                                    stream.ReleaseAndGetAddressOf()),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(SHCreateStreamOnFileW(u"/tmp", STGM_READ, stream.ReleaseAndGetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_FALSE(stream);
}

// A file stream finds its file as every other file opener does: "\\" separates, and a name
// that does not exist as spelled is looked up without regard to case.
TEST(FileStream, OpensPathsThroughThePlatformPathMapping) {
    const ScratchFolder scratch("streamtest");
    const std::string& folder = scratch.Path();
    std::filesystem::create_directory(folder + "/Maps");
    std::ofstream(folder + "/Maps/Data.bin", std::ios::binary) << "abc";
    std::u16string root(folder.begin(), folder.end());
    // Turns the separators of the whole root around, so the first row uses backslashes throughout
    // and the second mixes both kinds.
    std::replace(root.begin(), root.end(), u'/', u'\\');
    struct Case {
        std::u16string path;
        DWORD mode;
        HRESULT expected;
        std::string content; // read back from the stream
    };
    // The rows cover the exact spelling, another case for folder and file, a new file in a folder
    // spelled in another case, and a folder that is absent under any spelling.
    const Case cases[] = {
        {root + u"\\Maps\\Data.bin", STGM_READ, S_OK, "abc"},
        {root + u"/MAPS/data.BIN", STGM_READ, S_OK, "abc"},
        {root + u"\\maps\\New.bin", STGM_CREATE | STGM_READWRITE, S_OK, ""},
        {root + u"\\Absent\\x.bin", STGM_READ, STG_E_PATHNOTFOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        ComPtr<IStream> stream;
        ASSERT_EQ(SHCreateStreamOnFileW(c.path.c_str(), c.mode, stream.ReleaseAndGetAddressOf()),
                  c.expected);
        // A row that expects a failure leaves the pointer null and has nothing to read.
        if (!stream) {
            continue;
        }
        char buffer[8] = {};
        ULONG count = 0;
        ASSERT_EQ(stream->Read(buffer, sizeof buffer, &count), S_OK);
        EXPECT_EQ(std::string(buffer, count), c.content);
    }
    // Creation must use the existing folder "Maps". On a case-sensitive file system a second
    // folder "maps" would show that the spelling was taken literally.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/Maps/New.bin"))
        << "created in the folder as found on disk";
    EXPECT_FALSE(std::filesystem::exists(folder + "/maps"));
    std::filesystem::remove_all(folder);
}

TEST(MemoryStream, ReadOnlyStreamFromStorageRefusesWrites) {
    ComPtr<IStorage> storage;
    ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(u"Detail", STGM_CREATE | STGM_READWRITE, 0, 0,
                                    stream.ReleaseAndGetAddressOf()),
              S_OK);
    stream->Write("abc", 3, nullptr);
    // The pointer argument is evaluated before the call, so the writable stream is already
    // released when the element is opened for exclusive use. The lookup also has to find "Detail"
    // under "detail".
    ASSERT_EQ(storage->OpenStream(u"detail", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                  stream.ReleaseAndGetAddressOf()),
              S_OK);
    // Starts at 1 so that the 0 below proves the refused write set the count.
    ULONG written = 1;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
}

class StorageTest : public comtest::LiveObjectsTest {
protected:
    void SetUp() override {
        LiveObjectsTest::SetUp();
        ASSERT_EQ(CreateMemoryStorage(m_storage.ReleaseAndGetAddressOf()), S_OK);
    }
    void TearDown() override {
        m_storage = nullptr;
        LiveObjectsTest::TearDown();
    }
    // The defaulted comparison lets a test compare whole lists, so names, types, sizes and order
    // are checked together.
    struct Entry {
        std::u16string name;
        DWORD type;
        uint64_t size;
        bool operator==(const Entry&) const = default;
    };
    // Lists the direct children only; a nested storage appears as one entry of its own. Each name
    // arrives in task memory that the caller owns, so it is copied into the entry and then freed.
    // The loop ends at the first result other than S_OK.
    static std::vector<Entry> Elements(IStorage* storage) {
        std::vector<Entry> entries;
        ComPtr<IEnumSTATSTG> elements;
        EXPECT_EQ(storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf()), S_OK);
        STATSTG stat;
        ULONG fetched = 0;
        while (elements->Next(1, &stat, &fetched) == S_OK) {
            entries.push_back({stat.pwcsName, stat.type, stat.cbSize.QuadPart});
            CoTaskMemFree(stat.pwcsName);
        }
        return entries;
    }

    ComPtr<IStorage> m_storage;
};

TEST_F(StorageTest, EnumeratesItsElementsInCreationOrder) {
    ComPtr<IStream> stream;
    ASSERT_EQ(m_storage->CreateStream(u"Map", STGM_CREATE | STGM_READWRITE, 0, 0,
                                      stream.ReleaseAndGetAddressOf()),
              S_OK);
    stream->Write("12345", 5, nullptr);
    ComPtr<IStorage> sub;
    ASSERT_EQ(m_storage->CreateStorage(u"Layer", STGM_CREATE | STGM_READWRITE, 0, 0,
                                       sub.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(m_storage->CreateStream(u"View", STGM_CREATE | STGM_READWRITE, 0, 0,
                                      stream.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(Elements(m_storage.Get()), (std::vector<Entry>{{u"Map", STGTY_STREAM, 5},
                                                             {u"Layer", STGTY_STORAGE, 0},
                                                             {u"View", STGTY_STREAM, 0}}));

    // Skip, Clone and Reset of the enumerator.
    ComPtr<IEnumSTATSTG> elements;
    m_storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf());
    // Two steps lead to "View", the last of three. The clone takes over that place, so its request
    // for 2 yields 1 with S_FALSE, and only stats[0] holds a name to free.
    EXPECT_EQ(elements->Skip(2), S_OK);
    ComPtr<IEnumSTATSTG> clone;
    ASSERT_EQ(elements->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    STATSTG stats[2];
    ULONG fetched = 0;
    EXPECT_EQ(clone->Next(2, stats, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(std::u16string(stats[0].pwcsName), u"View");
    CoTaskMemFree(stats[0].pwcsName);
    // The clone's read did not move this enumerator: one element is left, fewer than the 5 to
    // skip. Reset then makes the first element available again.
    EXPECT_EQ(elements->Skip(5), S_FALSE);
    EXPECT_EQ(elements->Reset(), S_OK);
    // The fetched count may be null only because a single element is asked for.
    EXPECT_EQ(elements->Next(1, stats, nullptr), S_OK);
    CoTaskMemFree(stats[0].pwcsName);
}

TEST_F(StorageTest, NamesAndModes) {
    ComPtr<IStream> stream;
    ASSERT_EQ(m_storage->CreateStream(u"Detail", STGM_CREATE | STGM_READWRITE, 0, 0,
                                      stream.ReleaseAndGetAddressOf()),
              S_OK);
    // Without STGM_CREATE an existing element is not replaced, and names that differ only in case
    // count as the same.
    EXPECT_EQ(
        m_storage->CreateStream(u"DETAIL", STGM_READWRITE, 0, 0, stream.ReleaseAndGetAddressOf()),
        STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(
        m_storage->OpenStream(u"Missing", nullptr, STGM_READ, 0, stream.ReleaseAndGetAddressOf()),
        STG_E_FILENOTFOUND);
    ComPtr<IStorage> sub;
    EXPECT_EQ(m_storage->OpenStorage(u"Detail", nullptr, STGM_READ, nullptr, 0,
                                     sub.ReleaseAndGetAddressOf()),
              STG_E_FILENOTFOUND); // a stream, not a storage
    // The last name has 32 characters, one more than the 31 a storage element name may have.
    const char16_t* badNames[] = {u"",    u"a\\b", u"a/b",
                                  u"a:b", u"a!b",  u"12345678901234567890123456789012"};
    for (const char16_t* name : badNames) {
        EXPECT_EQ(m_storage->CreateStream(name, STGM_CREATE | STGM_READWRITE, 0, 0,
                                          stream.ReleaseAndGetAddressOf()),
                  STG_E_INVALIDNAME);
    }
    EXPECT_EQ(m_storage->RenameElement(u"Detail", u"Level"), S_OK);
    // The old name must be gone after the rename, while the next line finds "Level" through
    // another case.
    EXPECT_EQ(m_storage->DestroyElement(u"Detail"), STG_E_FILENOTFOUND);
    EXPECT_EQ(m_storage->DestroyElement(u"level"), S_OK);
    EXPECT_TRUE(Elements(m_storage.Get()).empty());
}

TEST_F(StorageTest, CopyToCopiesTheTreeDeeply) {
    ComPtr<IStorage> sub;
    m_storage->CreateStorage(u"Layer", STGM_CREATE | STGM_READWRITE, 0, 0,
                             sub.ReleaseAndGetAddressOf());
    ComPtr<IStream> stream;
    sub->CreateStream(u"Data", STGM_CREATE | STGM_READWRITE, 0, 0, stream.ReleaseAndGetAddressOf());
    stream->Write("xyz", 3, nullptr);
    ComPtr<IStorage> copy;
    ASSERT_EQ(CreateMemoryStorage(copy.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_storage->CopyTo(0, nullptr, nullptr, copy.Get()), S_OK);
    // The stream stands at 3, so the original grows to 7 bytes. A copy that shared its bytes would
    // then report 7 below instead of 3.
    stream->Write("more", 4, nullptr); // changes after the copy stay in the original
    ASSERT_EQ(
        copy->OpenStorage(u"Layer", nullptr, STGM_READ, nullptr, 0, sub.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(Elements(sub.Get()), (std::vector<Entry>{{u"Data", STGTY_STREAM, 3}}));
}

} // namespace
