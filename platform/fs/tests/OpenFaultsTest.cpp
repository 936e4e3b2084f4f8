// The file layer's open faults: each of the platform's opens fails when it is the one chosen,
// as the system would fail it, and is counted and recorded while armed.

#include "platform/base/OpenFaults.h"
#include "platform/base/SharedObject.h"
#include "platform/base/StdioFile.h"
#include "platform/base/WholeFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/MappedRegion.h"
#include "platform/fs/ShareReadFile.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

namespace faults = platform::base::openfaults;

// The armed fault and its records are shared by the whole process, not held by the fixture, so
// each test has to leave them reset for the next one.
class OpenFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete before a test arms a fault.
        std::ofstream(m_scratch.Path() + "/data.bin") << "bytes";
        std::ofstream(m_scratch.Path() + "/other.bin") << "other";
    }
    // Runs after a failed ASSERT as well, so an armed fault does not outlive its test.
    void TearDown() override { faults::Reset(); }

    std::string Path(const std::string& name) const { return m_scratch.Path() + "/" + name; }

    ScratchFolder m_scratch{"open-faults"};
};

// Each opener of the platform, with what its caller sees of a refused open.
struct Opener {
    const char* what;
    faults::OpenKind kind;
    // Opens the scratch folder's "data.bin" (or lists the folder); true when it opened.
    std::function<bool(const std::string& folder)> open;
    // The error its caller reads after a refusal (errno or the last error), and its value.
    std::function<long()> error;
    // A long holds both an errno value and a last error, so one comparison serves both kinds of
    // opener.
    long expected;
};

std::vector<Opener> Openers() {
    // These read the error when called, not when the table is built, so the test must call them
    // right after the refused open.
    const auto lastError = [] { return static_cast<long>(GetLastError()); };
    const auto systemError = [] { return static_cast<long>(errno); };
    return {
        {"whole-file read", faults::OpenKind::File,
         [](const std::string& folder) {
             const auto file = platform::base::ReadWholeFile(folder + "/data.bin");
             // This reader hands its error back in the result, so it is copied to errno, where the
             // shared systemError looks for it.
             errno = file.error;
             return file.status == platform::base::WholeFile::Status::Read;
         },
         systemError, EMFILE},
        {"stdio stream", faults::OpenKind::File,
         [](const std::string& folder) {
             return platform::base::OpenStdioFile((folder + "/data.bin").c_str(), "rb") != nullptr;
         },
         systemError, EMFILE},
        {"mapped file", faults::OpenKind::File,
         [](const std::string& folder) {
             return platform::fs::OpenExistingFile(folder + "/data.bin", true).Valid();
         },
         lastError, ERROR_TOO_MANY_OPEN_FILES},
        {"shared-read file", faults::OpenKind::File,
         [](const std::string& folder) {
             return platform::fs::OpenShareRead(folder + "/data.bin",
                                                platform::fs::ShareOpen::ReadExisting)
                 .Valid();
         },
         systemError, EMFILE},
        {"folder listing", faults::OpenKind::Folder,
         [](const std::string& folder) {
             WIN32_FIND_DATAW entry;
             const std::u16string pattern = platform::fs::Utf8ToUtf16(folder + "/*.bin");
             const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
             if (search == INVALID_HANDLE_VALUE) {
                 return false;
             }
             // A search that did open is closed here, since the test repeats the opener and would
             // otherwise leave handles behind.
             FindClose(search);
             return true;
         },
         lastError, ERROR_TOO_MANY_OPEN_FILES},
    };
}

TEST_F(OpenFaultsTest, EachOpenerFailsTheNamedOpenAsTheSystemWouldAndOpensTheNextOne) {
    for (const Opener& opener : Openers()) {
        SCOPED_TRACE(opener.what);
        // A listing is matched by the folder it opens, not by the pattern, hence the folder's path
        // as the name.
        const std::string name =
            opener.kind == faults::OpenKind::Folder ? m_scratch.Path() : "data.bin";
        faults::FailNamed(name);
        EXPECT_FALSE(opener.open(m_scratch.Path()));
        // Must come before the next open, which may replace the error.
        EXPECT_EQ(opener.error(), opener.expected);
        // The second open of the name goes ahead: only the first was chosen.
        EXPECT_TRUE(opener.open(m_scratch.Path()));
        const std::vector<faults::Open> opens = faults::Recorded();
        // Two calls of the opener give exactly two records, so an opener that retried or opened a
        // second file inside would be noticed.
        ASSERT_EQ(opens.size(), 2U);
        EXPECT_TRUE(opens[0].refused);
        EXPECT_FALSE(opens[1].refused);
        EXPECT_EQ(opens[0].kind, opener.kind);
        EXPECT_EQ(faults::RefusedCount(), 1U);
        // After the reset the same open succeeds and leaves no record, because recording goes on
        // only while a fault is armed.
        faults::Reset();
        EXPECT_TRUE(opener.open(m_scratch.Path()));
        EXPECT_TRUE(faults::Recorded().empty());
    }
}

// What the callers of the last-error openers read: a descriptor shortage, not a missing file
// or folder.
TEST_F(OpenFaultsTest, ARefusedOpenReadsAsADescriptorShortageNotAsAMissingFile) {
    // With 0 every open of the name is refused, so the one setting covers both OpenExistingFile
    // and ReadWholeFile below.
    faults::FailNamed("data.bin", 0);
    EXPECT_FALSE(platform::fs::OpenExistingFile(Path("data.bin"), true).Valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    const platform::base::WholeFile file = platform::base::ReadWholeFile(Path("data.bin"));
    EXPECT_EQ(file.status, platform::base::WholeFile::Status::Failed);
    EXPECT_EQ(file.error, EMFILE);

    faults::FailNamed(m_scratch.Path(), 0);
    WIN32_FIND_DATAW entry;
    const std::u16string pattern = platform::fs::Utf8ToUtf16(Path("*"));
    // A listing could also fail with a missing folder or no match; the shortage must not be
    // reported as either.
    EXPECT_EQ(FindFirstFileW(pattern.c_str(), &entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));

    // The third argument replaces the usual EMFILE. No such library was ever written to the
    // folder, so finding the text of ENFILE in the message shows that the fault, and not the
    // absent file, caused the failure.
    faults::FailNamed("libnothing.so", 0, ENFILE);
    const platform::base::SharedObject library(Path("libnothing.so"));
    EXPECT_FALSE(library.Loaded());
    EXPECT_NE(library.Error().find("libnothing.so"), std::string::npos) << library.Error();
    EXPECT_NE(library.Error().find(std::strerror(ENFILE)), std::string::npos) << library.Error();
}

TEST_F(OpenFaultsTest, TheNthOpenFailsCountedOverEveryKindOfOpen) {
    // One counter runs across all kinds: the mapped-file open is 1, the whole-file read 2, the
    // listing 3 and refused, the stdio stream 4 and let through.
    faults::FailNth(3);
    EXPECT_TRUE(platform::fs::OpenExistingFile(Path("data.bin"), true).Valid());
    EXPECT_EQ(platform::base::ReadWholeFile(Path("other.bin")).bytes, "other");
    // The third: a listing.
    WIN32_FIND_DATAW entry;
    const std::u16string pattern = platform::fs::Utf8ToUtf16(Path("*.bin"));
    EXPECT_EQ(FindFirstFileW(pattern.c_str(), &entry), INVALID_HANDLE_VALUE);
    EXPECT_NE(platform::base::OpenStdioFile(Path("data.bin").c_str(), "rb"), nullptr);
    const std::vector<faults::Open> opens = faults::Recorded();
    // A refused open is recorded like the others and keeps its place, so the index in the list is
    // the open's number less one.
    ASSERT_EQ(opens.size(), 4U);
    EXPECT_EQ(opens[0].path, Path("data.bin"));
    EXPECT_EQ(opens[1].path, Path("other.bin"));
    // A folder is recorded without its final "/".
    EXPECT_EQ(opens[2].path, m_scratch.Path());
    EXPECT_EQ(opens[2].kind, faults::OpenKind::Folder);
    EXPECT_TRUE(opens[2].refused);
    EXPECT_FALSE(opens[3].refused);
}

// The name must cover whole path elements at the end of the path: "deu.rtg" fits
// "/map/Town.twn/deu.rtg" but not ".../xdeu.rtg", where an "x" and no separator stands before it.
// Letter case counts, unlike in the file calls, and an empty name matches nothing.
TEST_F(OpenFaultsTest, ANameMatchesItsPathAndPathsEndingInItAtASeparator) {
    const struct {
        const char* path;
        const char* name;
        bool matches;
    } cases[] = {
        {"/map/Town.twn/deu.rtg", "deu.rtg", true},
        {"/map/Town.twn/deu.rtg", "Town.twn/deu.rtg", true},
        {"/map/Town.twn/deu.rtg", "/map/Town.twn/deu.rtg", true},
        {"/map/Town.twn/xdeu.rtg", "deu.rtg", false},
        {"/map/Town.twn/deu.rtg", "DEU.RTG", false},
        {"/map/Town.twn", "Town.twn", true},
        {"/map/Town.twn/deu.rtg", "Town.twn", false},
        {"deu.rtg", "deu.rtg", true},
        {"/map/deu.rtg", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " / " + c.name);
        EXPECT_EQ(faults::NameMatches(c.path, c.name), c.matches);
    }
    // Every occurrence (0) and a later one by its number; "\\" and a final "/" in the name as
    // in the path.
    faults::FailNamed(m_scratch.Path() + "\\", 2);
    WIN32_FIND_DATAW entry;
    const std::u16string pattern = platform::fs::Utf8ToUtf16(Path("*.bin"));
    for (const bool opens : {true, false, true}) {
        const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
        EXPECT_EQ(search != INVALID_HANDLE_VALUE, opens);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
        }
    }
    faults::FailNamed("data.bin", 0);
    EXPECT_FALSE(platform::fs::OpenExistingFile(Path("data.bin"), true).Valid());
    EXPECT_FALSE(platform::fs::OpenExistingFile(Path("data.bin"), true).Valid());
    EXPECT_TRUE(platform::fs::OpenExistingFile(Path("other.bin"), true).Valid());
    // The refusal from the listing loop is not included, as arming a new fault starts the count
    // afresh: two refused opens of "data.bin" and none of "other.bin".
    EXPECT_EQ(faults::RefusedCount(), 2U);
}

} // namespace
