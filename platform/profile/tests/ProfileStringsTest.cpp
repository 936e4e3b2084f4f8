/*
 * Exercises the profile string functions on real files in temporary folders: a test writes the
 * bytes of an ini file, calls the read or write functions and compares the returned text, the last
 * error or the bytes left on disk. Read wraps the wide read call and checks its terminator, so
 * read and write tests share it. WriteInChild runs a write in a forked process in which file modes
 * bind, because root would pass over them. Child processes report through a pipe or their exit
 * status, since a failed expectation in a child would not be counted in the parent.
 */
#include "platform/profile/ProfileStrings.h"
#include "platform/fs/TextCodec.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::fs::Utf8ToUtf16;

// Returns the raw bytes, so that line ends and encoding are compared exactly. A file that cannot
// be opened gives an empty string, which fails any comparison with non-empty content.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text file in UTF-16 little-endian with its byte-order mark.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    // The low byte goes first: ö is U+00F6 and becomes F6 00, € is U+20AC and becomes AC 20.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Drops the rights to read and write past file modes, which root holds, so that the modes
// bind this process as they bind any user. Nothing changes for a process without them.
bool DropFileModeOverride() {
    // Version 3 of the call passes the capability sets as two 32-bit words, hence the array of
    // two. Process id 0 in the header means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // A capability number is split into a word and a bit: CAP_DAC_READ_SEARCH is 2, so it sits in
    // word 0 under the mask 1u << 2. Clearing the effective bit is enough, because the kernel
    // checks that set on file access.
    for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    // Giving up rights needs no privilege, so this step works for an ordinary user too.
    return syscall(SYS_capset, &header, data) == 0;
}

// What a write in a child process answered.
struct ChildWrite {
    // -1 is neither TRUE nor FALSE, so a child that never answered cannot pass for a write that
    // was refused.
    BOOL result = -1;
    DWORD error = 0;
};

// Runs one write in a child process without the file mode override; a child that hangs is
// ended after ten seconds and answers result -1.
ChildWrite WriteInChild(const std::function<BOOL()>& write) {
    // The child sends its ChildWrite through this pipe; the parent reads it and then reaps the
    // child.
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The default action of SIGALRM ends the process. A write that blocks, for example on
        // opening a FIFO with no other end, therefore ends here; its end of the pipe closes with
        // it and the parent's read returns.
        alarm(10);
        ChildWrite answer;
        if (DropFileModeOverride()) {
            answer.result = write();
            // Fetched directly after the write, before another call can change the last error.
            answer.error = GetLastError();
        }
        // The scope operator is needed because the parameter named write hides the system call.
        const bool sent = ::write(channel[1], &answer, sizeof answer) == sizeof answer;
        // _exit runs neither exit handlers nor destructors, so the child's copies of the test's
        // objects do not clean up what the parent still uses, and buffered output is not printed
        // twice.
        _exit(sent ? 0 : 1);
    }
    // The parent has to drop its own write end before reading. Otherwise the read would wait
    // forever when the child dies without an answer, since the pipe would still have a writer.
    close(channel[1]);
    ChildWrite answer;
    // End of file or a short read falls back to the initial values, so a partly filled answer is
    // never returned.
    if (child < 0 || read(channel[0], &answer, sizeof answer) != sizeof answer) {
        answer = ChildWrite{};
    }
    close(channel[0]);
    int status = 0;
    if (child > 0) {
        // Only reaps the child; its status is not looked at because the answer, or its absence,
        // already tells the outcome.
        waitpid(child, &status, 0);
    }
    return answer;
}

// Calls the wide read function and returns exactly the units it counted. The size must be at least
// 1, because the check below reads the unit at the returned count.
std::u16string Read(const std::u16string& file, const char16_t* section, const char16_t* key,
                    const char16_t* def = u"<default>", DWORD size = 1000) {
    // The filler makes a missing terminator visible: a zero-filled buffer would hide it.
    std::u16string buffer(size, u'#');
    const DWORD count =
        GetPrivateProfileStringW(section, key, def, buffer.data(), size, file.c_str());
    // The count leaves out the terminator. With size 5 and the value 0123456789 the count is 4,
    // and unit 4 must be zero.
    EXPECT_EQ(buffer[count], u'\0');
    return buffer.substr(0, count);
}

// One ini text, written with LF and with CR LF line ends.
const char* const kIni = "; comment = not a key\n"
                         "[General]\n"
                         "Name = Value  \n"
                         "Quoted = \"  spaced  \"\n"
                         "OneQuote = \"abc\n"
                         "Inner = a \"b\" c\n"
                         "Empty =\n"
                         "dup=first\n"
                         "DUP=second\n"
                         "no equals sign here\n"
                         " [ Spaced Section ] trailing\n"
                         " Key With Space = x\n"
                         "[general]\n"
                         "Name=second section\n"
                         "Other=only in the second\n"
                         "[Long]\n"
                         "Text=0123456789\n";

// Expects text with bare LF ends; a line that already ended in CR LF would get a second CR.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

TEST(ProfileRead, TableOfIniTexts) {
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        DWORD size;
        std::u16string expected;
    };
    // Sections of the same name are not merged: Other stands only in the second [general], so
    // looking it up gives the default. A default is cut by the same rule as a value, so size 4
    // leaves three units and the zero, 012.
    const Case cases[] = {
        {u"General", u"Name", u"d", 1000, u"Value"},
        {u"GENERAL", u"name", u"d", 1000, u"Value"},        // case-insensitive
        {u"  General ", u" Name\t", u"d", 1000, u"Value"},  // blanks around ignored
        {u"General", u"Quoted", u"d", 1000, u"  spaced  "}, // one pair of quotes removed
        {u"General", u"OneQuote", u"d", 1000, u"\"abc"},    // an unpaired quote stays
        {u"General", u"Inner", u"d", 1000, u"a \"b\" c"},
        {u"General", u"Empty", u"d", 1000, u""},    // present but empty
        {u"General", u"dup", u"d", 1000, u"first"}, // first key wins
        {u"General", u"Other", u"d", 1000, u"d"},   // first section wins
        {u"General", u"no equals sign here", u"d", 1000, u"d"},
        {u"; comment ", u"x", u"d", 1000, u"d"},
        {u"Spaced Section", u"key with space", u"d", 1000, u"x"},
        {u"General", u"Missing", u"fallback  ", 1000, u"fallback"},
        {u"Missing", u"Name", nullptr, 1000, u""},
        {u"Long", u"Text", u"d", 5, u"0123"}, // cut to size - 1
        {u"Long", u"Text", u"d", 1, u""},
        {u"General", u"Missing", u"0123456789", 4, u"012"},
    };
    TempTree tree;
    // Both variants must give identical answers; a CR left at the end of a line would show up in
    // the values of the second one.
    const std::pair<const char*, std::string> variants[] = {{"lf.ini", kIni},
                                                            {"crlf.ini", WithCrLf(kIni)}};
    for (const auto& [name, text] : variants) {
        tree.File(name, text);
        const std::u16string file = Utf8ToUtf16(tree / name);
        for (const Case& c : cases) {
            // Names the file and the row in a failure message, since all rows fail at the same
            // source line. The texts are converted because the message is a narrow stream.
            SCOPED_TRACE(testing::Message()
                         << name << " [" << platform::fs::Utf16ToUtf8(c.section) << "] "
                         << platform::fs::Utf16ToUtf8(c.key) << " size " << c.size);
            EXPECT_EQ(Read(file, c.section, c.key, c.def, c.size), c.expected);
        }
    }
    EXPECT_EQ(Read(Utf8ToUtf16(tree / "none.ini"), u"General", u"Name"), u"<default>");
    EXPECT_EQ(Read(Utf8ToUtf16(tree / "LF.INI"), u"General", u"Name"), u"Value")
        << "file name looked up case-insensitively";
}

TEST(ProfileRead, ListsSectionsAndKeysWithNullNames) {
    TempTree tree;
    tree.File("a.ini", "[One]\na=1\nb=2\n[Two]\n");
    const std::u16string file = Utf8ToUtf16(tree / "a.ini");
    char16_t buffer[32];
    DWORD count = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 32, file.c_str());
    // The expected list contains zeros, so its length is given explicitly. One and Two take four
    // units each with their zeros, which makes the count 8; unit 8 is the zero that ends the list.
    EXPECT_EQ(std::u16string(buffer, count + 1), std::u16string(u"One\0Two\0\0", 9));
    count = GetPrivateProfileStringW(u"one", nullptr, u"", buffer, 32, file.c_str());
    EXPECT_EQ(std::u16string(buffer, count + 1), std::u16string(u"a\0b\0\0", 5));
    // Of six units, two are kept for the closing zeros. The other four take One and its zero, so
    // nothing of Two remains and the count is 6 - 2 = 4.
    count = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 6, file.c_str());
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"One\0\0\0", 6));
    // With five units only three are left for the list, so the zero after One is already the first
    // of the two closing zeros.
    count = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 5, file.c_str());
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"One\0\0", 5));
}

TEST(ProfileRead, AnsiFilesReadAsUtf8WhenValidElseCodePage1252) {
    TempTree tree;
    // The literals are split before the letter e because a hex escape takes in every hex digit
    // that follows. In the second file DF opens a two-byte UTF-8 sequence but e cannot continue
    // it, so the bytes are not valid UTF-8 and code page 1252 applies, where 80 is the euro sign.
    const std::pair<const char*, std::string> files[] = {
        {"utf8.ini", "[Stra\xC3\x9F"
                     "e]\nOrt=K\xC3\xB6ln \xE2\x82\xAC\n"},
        {"cp1252.ini", "[Stra\xDF"
                       "e]\nOrt=K\xF6ln \x80\n"},
        {"bom.ini", "\xEF\xBB\xBF[Stra\xC3\x9F"
                    "e]\nOrt=K\xC3\xB6ln \xE2\x82\xAC\n"},
        {"utf16.ini", Utf16Le(u"[Straße]\r\nOrt=Köln €\r\n")},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        tree.File(name, bytes);
        // Matching without case does not turn ß into ss, so STRASSE is a different section, while
        // STRAßE matches Straße.
        EXPECT_EQ(Read(Utf8ToUtf16(tree / name), u"STRASSE", u"ort"), u"<default>");
        EXPECT_EQ(Read(Utf8ToUtf16(tree / name), u"STRAßE", u"ort"), u"Köln €");
    }
}

TEST(ProfileRead, NumbersTakeLeadingDigits) {
    TempTree tree;
    tree.File("n.ini", "[N]\nCount=42\nNeg=-5\nJunk=abc\nMixed=12abc\nQuoted=\"7\"\nHuge="
                       "99999999999\n");
    const std::u16string file = Utf8ToUtf16(tree / "n.ini");
    // Quotes are removed before the digits are read, so "7" gives 7, and Mixed stops at the first
    // letter. Huge does not fit 32 bits and gives the largest UINT instead of a wrapped number.
    // Junk and the missing None both give the default 17.
    const std::pair<const char16_t*, UINT> cases[] = {
        {u"Count", 42}, {u"Neg", 0},   {u"Junk", 17},          {u"Mixed", 12},
        {u"Quoted", 7}, {u"None", 17}, {u"Huge", 0xFFFFFFFFu},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(platform::fs::Utf16ToUtf8(key));
        EXPECT_EQ(GetPrivateProfileIntW(u"n", key, 17, file.c_str()), expected);
    }
    // The default differs from the stored number, so 42 can only come from the file.
    EXPECT_EQ(GetPrivateProfileIntA("N", "Count", 1, (tree / "n.ini").c_str()), 42u);
}

TEST(ProfileWrite, TableOfEditsKeepsEveryOtherLine) {
    // The last section also matches A when case is ignored, and it has a key y as well. Its line
    // y=other must survive the edits of A, which belong to the first match.
    const std::string before = "; head comment\r\n"
                               "[A]\r\n"
                               "x = 1\r\n"
                               "; inside A\r\n"
                               "y=2\r\n"
                               "\r\n"
                               "[B]\r\n"
                               "z=3\r\n"
                               "[a]\r\n"
                               "y=other\r\n";
    struct Case {
        const char* name;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string after;
    };
    // A replaced line keeps the key as the file spells it, so writing Y gives y=9. A new key goes
    // after y=2 but before the blank line, which stays the separator to [B]. Deleting [B] takes
    // its header and z=3 and leaves that blank line, as it belongs to the section above.
    const Case cases[] = {
        {"replace in place", u"a", u"Y", u"9",
         "; head comment\r\n[A]\r\nx = 1\r\n; inside A\r\ny=9\r\n\r\n[B]\r\nz=3\r\n[a]\r\n"
         "y=other\r\n"},
        {"append at the end of the section", u"A", u"new", u"v w",
         "; head comment\r\n[A]\r\nx = 1\r\n; inside A\r\ny=2\r\nnew=v w\r\n\r\n[B]\r\nz=3\r\n"
         "[a]\r\ny=other\r\n"},
        {"new section at the end", u"C", u"k", u"",
         "; head comment\r\n[A]\r\nx = 1\r\n; inside A\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[a]\r\n"
         "y=other\r\n[C]\r\nk=\r\n"},
        {"null value deletes the key", u"A", u"x", nullptr,
         "; head comment\r\n[A]\r\n; inside A\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[a]\r\ny=other\r\n"},
        {"null key deletes the section", u"B", nullptr, nullptr,
         "; head comment\r\n[A]\r\nx = 1\r\n; inside A\r\ny=2\r\n\r\n[a]\r\ny=other\r\n"},
        {"deleting what is missing changes nothing", u"B", u"none", nullptr, before},
    };
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, so no row depends on the edit before it.
        tree.File("w.ini", before);
        // The name differs in case from the file on disk. The write has to find the existing file,
        // since a second file W.INI would leave w.ini unchanged and fail the comparison.
        const std::u16string file = Utf8ToUtf16(tree / "W.INI");
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(ReadAll(tree / "w.ini"), c.after);
    }
}

TEST(ProfileWrite, CreatesTheFileAndWritesCrLf) {
    TempTree tree;
    const std::u16string file = Utf8ToUtf16(tree / "new.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", file.c_str()));
    EXPECT_EQ(ReadAll(tree / "new.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Read(file, u"s", u"K"), u"v");

    tree.File("lf.ini", "[S]\nk=1\n");
    // A write normalises the whole file: the line k=1, which the edit does not concern, also
    // changes from LF to CR LF.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"2", Utf8ToUtf16(tree / "lf.ini").c_str()));
    EXPECT_EQ(ReadAll(tree / "lf.ini"), "[S]\r\nk=1\r\nj=2\r\n");
}

TEST(ProfileWrite, RelativeNamesResolveAgainstTheCurrentFolder) {
    TempTree tree;
    const std::string previous = std::filesystem::current_path().string();
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    // EXPECT rather than ASSERT, because a failing ASSERT would leave the test here with the
    // current folder still changed.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"rel.ini"));
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(ReadAll(tree / "rel.ini"), "[S]\r\nk=v\r\n");
}

TEST(ProfileWrite, KeepsTheFileEncoding) {
    TempTree tree;
    // F6 cannot stand before l in UTF-8, so the file counts as code page 1252 from the start.
    tree.File("cp.ini", "[S]\nOrt=K\xF6ln\n");
    const std::u16string file = Utf8ToUtf16(tree / "cp.ini");
    // ü is FC in the code page, so the new text fits and the encoding stays.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Neu", u"Müller", file.c_str()));
    EXPECT_EQ(ReadAll(tree / "cp.ini"), "[S]\r\nOrt=K\xF6ln\r\nNeu=M\xFCller\r\n");
    // A text outside the code page turns the whole file into UTF-8, keeping every text.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Stadt", u"Москва", file.c_str()));
    // The line that was already there is converted too: its ö changes from F6 to C3 B6. Leaving
    // the old byte would make the file invalid as UTF-8 and turn the new text into wrong letters
    // on the next read.
    EXPECT_EQ(ReadAll(tree / "cp.ini"), "[S]\r\nOrt=K\xC3\xB6ln\r\nNeu=M\xC3\xBCller\r\nStadt="
                                        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\r\n");
    EXPECT_EQ(Read(file, u"S", u"Ort"), u"Köln");

    tree.File("w.ini", Utf16Le(u"[S]\r\n"));
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"S", u"k", u"\u00E9", Utf8ToUtf16(tree / "w.ini").c_str()));
    // The comparison covers the byte-order mark, which has to stay once and at the front.
    EXPECT_EQ(ReadAll(tree / "w.ini"), Utf16Le(u"[S]\r\nk=\u00E9\r\n"));
}

TEST(ProfileWrite, RefusesTextsThatWouldBreakTheLinesAndMissingFolders) {
    TempTree tree;
    tree.File("x.ini", "[S]\r\nk=v\r\n");
    const std::u16string file = Utf8ToUtf16(tree / "x.ini");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // The first row would smuggle in a section of its own if the line breaks were written as they
    // are. The break at the end of "S\n" is refused as well, not trimmed like a blank.
    const Case cases[] = {
        {u"S", u"k", u"v\r\n[Injected]\r\nx=1"},
        {u"S", u"k", u"v\nw"},
        {u"S", u"a=b", u"v"},
        {u"S", u"[T]", u"v"},
        {u"S]x", u"k", u"v"},
        {u"S\n", u"k", u"v"},
        {nullptr, u"k", u"v"},
    };
    for (const Case& c : cases) {
        // Clears the error, so that the code left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(ReadAll(tree / "x.ini"), "[S]\r\nk=v\r\n");
    // Three null texts succeed although a null section alone is refused in the table above.
    EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_FALSE(
        WritePrivateProfileStringW(u"S", u"k", u"v", Utf8ToUtf16(tree / "no/such/x.ini").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A write reads the whole file first; when the file is there but that read fails, the write is
// refused and the file kept, instead of being replaced by one that holds only the new key.
TEST(ProfileWrite, LeavesAFileThatCannotBeReadUntouched) {
    const std::string content = "[Keep]\r\nold=1\r\n";
    // make puts the obstacle at the path, and kept tells afterwards whether it is still there as
    // it was.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> kept;
    };
    const Case cases[] = {
        {"no read permission",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary) << content;
             chmod(path.c_str(), 0200);
         },
         [&](const std::string& path) {
             // The owner needs the read permission back before the content can be compared.
             chmod(path.c_str(), 0600);
             return ReadAll(path) == content;
         }},
        {"a folder in its place", [](const std::string& path) { mkdir(path.c_str(), 0700); },
         [](const std::string& path) { return std::filesystem::is_directory(path); }},
        {"a FIFO in its place", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
         [](const std::string& path) { return std::filesystem::is_fifo(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the count of entries below exact.
        TempTree tree;
        const std::string path = tree / "x.ini";
        c.make(path);
        const std::u16string file = Utf8ToUtf16(path);
        const ChildWrite answer = WriteInChild(
            [&] { return WritePrivateProfileStringW(u"New", u"k", u"v", file.c_str()); });
        EXPECT_EQ(answer.result, FALSE);
        EXPECT_EQ(answer.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(c.kept(path));
        // The only entry may be the obstacle itself; a temporary file left by an abandoned
        // replacement would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no file left beside it";
    }
}

// Writers in several processes edit one file at once, each adding its own keys: the file's lock
// makes each edit read the text that the one before wrote, so no key is lost.
TEST(ProfileWrite, WritersInSeveralProcessesLoseNothing) {
    TempTree tree;
    const std::u16string file = Utf8ToUtf16(tree / "shared.ini");
    constexpr int kProcesses = 4;
    constexpr int kKeys = 30;
    // Process 2 and key 7 give k2_7, so no two writers share a key.
    auto keyOf = [](int process, int k) {
        return Utf8ToUtf16("k" + std::to_string(process) + "_" + std::to_string(k));
    };
    // The children wait on a pipe that the parent closes once all are running.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            // A child that kept its own copy of the write end would wait for itself, because the
            // read ends only when the last write end is closed.
            close(start[1]);
            char byte;
            (void)!read(start[0], &byte, 1);
            // Ends a child that is stuck waiting for the lock; the parent then sees a signal
            // instead of a normal exit and fails.
            alarm(60);
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                failures +=
                    !WritePrivateProfileStringW(u"S", keyOf(p, k).c_str(), u"v", file.c_str());
            }
            // At most 30 failures can be counted, which fits the eight bits of an exit status.
            _exit(failures);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    // Closing the last write end is the start signal: the read returns in all children at about
    // the same time, which makes their writes overlap.
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    int lost = 0;
    for (int p = 0; p < kProcesses; ++p) {
        for (int k = 0; k < kKeys; ++k) {
            // Counts the losses, so a failure gives one line with the number out of 120 instead of
            // one for each key.
            lost += Read(file, u"S", keyOf(p, k).c_str(), u"lost") != u"v";
        }
    }
    EXPECT_EQ(lost, 0) << "of " << kProcesses * kKeys;
}

TEST(ProfileNarrow, TakesUtf8AndNeverCutsInsideACharacter) {
    TempTree tree;
    const std::string file = tree / "n.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Sect", "Key",
                                           "Gr\xC3\xBC\xC3\x9F"
                                           "e",
                                           file.c_str()));
    char buffer[16];
    // The text is G, r, C3 BC, C3 9F and e, which makes seven bytes; the narrow form counts bytes,
    // not characters.
    EXPECT_EQ(GetPrivateProfileStringA("sect", "key", "", buffer, 16, file.c_str()), 7u);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC\xC3\x9F"
                         "e");
    // Four bytes leave room for three and the zero. The third would be C3, the first half of ü, so
    // the text ends after two.
    EXPECT_EQ(GetPrivateProfileStringA("sect", "key", "", buffer, 4, file.c_str()), 2u);
    EXPECT_STREQ(buffer, "Gr");
    EXPECT_EQ(GetPrivateProfileStringA("sect", "none", "d\xC3\xA9", buffer, 16, file.c_str()), 3u);
    EXPECT_STREQ(buffer, "d\xC3\xA9");
}

} // namespace
