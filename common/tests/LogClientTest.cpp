/*
 * Exercises the logging client in three settings: with no library to load, on recording fakes, and
 * on the logging library itself. A message first asks the library's gate and reaches the write
 * entry only if the gate is open; otherwise it answers 1 as if it had succeeded. The fakes keep
 * what they were handed in a record that the tests read and steer. The last test goes through the
 * free functions and their shared loader, and compares the lines in the log file.
 */
#include "common/log/LogClient.h"
#include "common/log/LogLoader.h"
#include "common/text/Utf8String.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextCodec.h"
#include "platform/jotlog/tests/lib/FakeJotlog.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Callers append names directly, so the folder text has to end with its separator.
std::string BinFolder() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName());
}

// Gives the path of the module that was really loaded, as UTF-8, so that tests can tell which
// candidate name won. The returned length bounds the text; no terminator is searched for.
std::string ModuleFile(HMODULE module) {
    char16_t name[4096];
    const DWORD length = GetModuleFileNameW(module, name, 4096);
    return platform::fs::Utf16ToUtf8(std::u16string_view(name, length));
}

// A missing file gives no lines, the same as an empty one.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Turns a variadic call into the va_list address that FormatV takes. The list stays open until the
// loader, and the library behind it, have returned.
uint8_t Format(LogLoader& loader, const char* channel, int32_t level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const uint8_t result = loader.FormatV(channel, level, format, &arguments);
    va_end(arguments);
    return result;
}

// A loader on one of the recording stand-ins in bin/LogFake/, with its record cleared.
class LogClientOnFake : public ::testing::Test {
protected:
    void Load(const char* name) {
        // The name list ends with a null pointer. It is a local array while the loader lives on,
        // so the names may be read only during construction.
        const char* const names[] = {name, nullptr};
        m_loader = std::make_unique<LogLoader>(names);
        ASSERT_TRUE(m_loader->Loaded());
        auto recordOf = reinterpret_cast<FakeLogRecordOfFunction>(
            GetProcAddress(m_loader->Module(), "FakeLogRecordOf"));
        ASSERT_NE(recordOf, nullptr);
        // The record is handed out by the library that m_loader holds, so it is used only while
        // that loader exists. Reset leaves the gate closed; tests that expect writes open it
        // first.
        m_record = recordOf();
        m_record->Reset();
    }

    std::unique_ptr<LogLoader> m_loader;
    FakeLogRecord* m_record = nullptr;
};

TEST(LogClient, WithoutTheLibraryMessagesSucceedAndQueriesAnswerZero) {
    // None of the names can be loaded: a plain name, one in a subfolder and an absolute path.
    const char* const names[] = {"nolog.dll", "bin\\nolog.dll", "/nowhere/jotlog.dll", nullptr};
    LogLoader loader(names);
    EXPECT_FALSE(loader.Loaded());
    // Messages answer 1 without a library so that callers see no failure, whereas queries and
    // configuration calls answer 0.
    EXPECT_EQ(Format(loader, "CVN.KE", 50, "Recordset %s was still open!", "rs"), 1);
    EXPECT_EQ(loader.Text("CVN.KE", 50, "text"), 1);
    const Utf8String text("text");
    EXPECT_EQ(loader.Utf8Channel(&text, 0, &text), 1);
    EXPECT_EQ(loader.Write(&text, 0, &text, nullptr, 0), 1);
    EXPECT_EQ(loader.Gate(), 0);
    EXPECT_EQ(loader.ConfigureOutput(1, "0,/tmp/x.log,,,,", 0), 0);
    EXPECT_EQ(loader.IsEnabled(), 0);
    EXPECT_EQ(loader.SetIniFile("/tmp/jotlog.ini"), 0);
    EXPECT_EQ(loader.Entry(36), nullptr);
}

TEST_F(LogClientOnFake, AClosedGateKeepsMessagesFromTheWriteEntry) {
    Load("LogFake\\fakelog.dll");
    const Utf8String text("text");
    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "%s", "a"), 1);
    EXPECT_EQ(m_loader->Text("CVN.KE", 50, "b"), 1);
    EXPECT_EQ(m_loader->Utf8Channel(&text, 50, &text), 1);
    EXPECT_EQ(m_record->writes, 0);
    // Three messages cause three gate calls, one each, whichever form of the call was used.
    EXPECT_EQ(m_record->gateCalls, 3);

    // The gate is asked afresh for every message.
    m_record->gate = 1;
    // 5 is the answer of the fake's write entry. It tells a message that was passed on apart from
    // one held back, which answers 1.
    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "Recordset %s was still open!", "rs"), 5);
    EXPECT_EQ(m_record->writes, 1);
    m_record->gate = 0;
    EXPECT_EQ(m_loader->Text("CVN.KE", 50, "c"), 1);
    EXPECT_EQ(m_record->writes, 1);
}

TEST_F(LogClientOnFake, HandsOverChannelLevelFormatAndArgumentsUnchanged) {
    Load("LogFake\\fakelog.dll");
    m_record->gate = 1;

    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "Recordset %s was still open!", "rs"), 5);
    EXPECT_EQ(m_record->channel, "CVN.KE");
    EXPECT_EQ(m_record->level, 50);
    EXPECT_EQ(m_record->format, "Recordset %s was still open!");
    EXPECT_TRUE(m_record->hadArguments);
    EXPECT_EQ(m_record->firstArgument, "rs");
    EXPECT_EQ(m_record->flag, 0);

    // A line that starts with a number is recorded with that number, not read as a text.
    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "%lu layers in %s", 12UL, "x"), 5);
    EXPECT_EQ(m_record->firstArgument, "12");
    // The "%%" takes no argument, so the first argument belongs to "%5d" and is recorded as 7,
    // without the padding.
    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "100%% done, %5d left", 7), 5);
    EXPECT_EQ(m_record->firstArgument, "7");

    // Texts go over as the format with no argument list; UTF-8 bytes stay as they are.
    EXPECT_EQ(m_loader->Text("Router", 20, "100% of %s in Z\xC3\xBCrich"), 5);
    EXPECT_EQ(m_record->channel, "Router");
    EXPECT_EQ(m_record->level, 20);
    EXPECT_EQ(m_record->format, "100% of %s in Z\xC3\xBCrich");
    EXPECT_FALSE(m_record->hadArguments);

    const Utf8String channel = Utf8String::FromUtf8("gelib");
    const Utf8String text = Utf8String::FromUtf8("%d%%");
    EXPECT_EQ(m_loader->Utf8Channel(&channel, 300, &text), 5);
    EXPECT_EQ(m_record->channel, "gelib");
    EXPECT_EQ(m_record->format, "%d%%");
    EXPECT_FALSE(m_record->hadArguments);

    // The option is the last argument here, after the descriptor, and the record shows each value
    // arriving in its own place.
    EXPECT_EQ(m_loader->ConfigureOutput(1, "0,C:\\log.txt,,,,", 3), 1);
    EXPECT_EQ(m_record->kind, 1);
    EXPECT_EQ(m_record->option, 3);
    EXPECT_EQ(m_record->descriptor, "0,C:\\log.txt,,,,");
    EXPECT_EQ(m_record->reserved, 0);

    EXPECT_EQ(m_loader->IsEnabled(), 9);
    EXPECT_EQ(m_loader->SetIniFile("/etc/cartavion/jotlog.ini"), 1);
    EXPECT_EQ(m_record->configurationFile, "/etc/cartavion/jotlog.ini");
}

TEST_F(LogClientOnFake, ALibraryWithoutTheGatePassesNoMessage) {
    // This fake has a write entry but none for the gate, ordinal 36. A missing gate counts as a
    // closed one, so messages answer 1 and nothing is written.
    Load("LogFake\\fakelognogate.dll");
    EXPECT_NE(m_loader->Entry(50), nullptr);
    EXPECT_EQ(m_loader->Entry(36), nullptr);
    EXPECT_EQ(Format(*m_loader, "CVN.KE", 50, "%s", "a"), 1);
    EXPECT_EQ(m_loader->Text("CVN.KE", 50, "b"), 1);
    EXPECT_EQ(m_record->writes, 0);
    // The other entries still answer.
    EXPECT_EQ(m_loader->IsEnabled(), 9);
    EXPECT_EQ(m_loader->Entry(0), nullptr);
    EXPECT_EQ(m_loader->Entry(67), nullptr);
}

TEST(LogClient, TakesTheFirstNameThatLoads) {
    TempTree tree;
    const std::string fake = BinFolder() + "LogFake/libfakelog.so";
    const std::string debugName = tree / "jotlogd.dll";
    const std::string releaseName = tree / "jotlog.dll";
    // Only the debug copy exists at first, so the loader falls through to the second name. Once
    // the release copy is there too, the first name wins. The .dll names are mapped to lib*.so in
    // the same folder.
    const char* const names[] = {releaseName.c_str(), debugName.c_str(), nullptr};

    std::filesystem::copy_file(fake, tree / "libjotlogd.so");
    {
        // The inner block ends this loader before the second one is made, so the second does its
        // own search.
        LogLoader loader(names);
        ASSERT_TRUE(loader.Loaded());
        EXPECT_EQ(ModuleFile(loader.Module()), tree / "libjotlogd.so");
    }
    std::filesystem::copy_file(fake, tree / "libjotlog.so");
    {
        LogLoader loader(names);
        ASSERT_TRUE(loader.Loaded());
        EXPECT_EQ(ModuleFile(loader.Module()), tree / "libjotlog.so");
    }
}

// The setting names an absolute library path that is tried before the usual names; a relative
// one is ignored, and the usual names are found in the module's own folder.
TEST(LogClient, TriesTheAbsolutePathOfTheSettingFirst) {
    const std::string fake = BinFolder() + "LogFake/libfakelog.so";
    // The relative setting names a file that does exist under the bin folder, which shows that it
    // is skipped for being relative and not for being absent. An absolute path that fails to load
    // falls back to the usual names.
    const struct {
        std::string setting;
        std::string loaded;
    } cases[] = {
        {fake, fake},
        {"LogFake/libfakelog.so", BinFolder() + "libjotlog.so"},
        {BinFolder() + "missing.so", BinFolder() + "libjotlog.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        setenv("CARTAVION_JOTLOG", c.setting.c_str(), 1);
        LogLoader loader;
        // The setting is read while the loader is constructed. It is removed before the first
        // check that can leave the test, so it cannot leak into later ones.
        unsetenv("CARTAVION_JOTLOG");
        ASSERT_TRUE(loader.Loaded());
        EXPECT_EQ(ModuleFile(loader.Module()), c.loaded);
    }
}

// The calls of a component server go to its one loader, which finds bin/libjotlog.so beside
// the program; configured, the library writes the lines to its file.
TEST(LogClient, AConfiguredLibraryWritesTheExpectedLines) {
    ASSERT_NE(LogLoader::Instance(), nullptr);
    EXPECT_EQ(LogLoader::Instance(), LogLoader::Instance());
    ASSERT_TRUE(LogLoader::Instance()->Loaded());

    TempTree tree;
    // Level 50 lets the first message through and drops the one at 100.
    tree.File("jotlog.ini", "file = client.log\nlevel = 50\n");
    ASSERT_EQ(LogSetIniFile((tree / "jotlog.ini").c_str()), 1);
    EXPECT_EQ(LogIsEnabled(), 1);

    EXPECT_EQ(LogFormat("CVN.KE", 50, "Recordset %s was still open! %d", "rs", 3), 1);
    EXPECT_EQ(LogFormat("CVN.KE", 100, "filtered by level"), 1);
    EXPECT_EQ(LogText("CVN.KE", 20, "name with %s and %n"), 1);
    // The default forms carry neither channel nor level, and come out as "-" and 0.
    EXPECT_EQ(LogFormatDefault("default %d", 1), 1);
    EXPECT_EQ(LogTextDefault("plain %s"), 1);
    const Utf8String channel = Utf8String::FromUtf8("gelib");
    const Utf8String text = Utf8String::FromUtf8("utf8 %d");
    EXPECT_EQ(LogUtf8Channel(&channel, 30, &text), 1);
    EXPECT_EQ(LogUtf8(&text), 1);

    const auto lines = Lines(tree / "client.log");
    // Seven messages were sent and six lines are expected, in the order of the calls. Texts sent
    // without arguments keep their %s, %n and %d.
    const std::vector<std::string> expected = {
        " CVN.KE 50 Recordset rs was still open! 3",
        " CVN.KE 20 name with %s and %n",
        " - 0 default 1",
        " - 0 plain %s",
        " gelib 30 utf8 %d",
        " - 0 utf8 %d",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(EndsWith(lines[i], expected[i])) << lines[i];
    }

    // An output set through the client replaces the file.
    const std::string descriptor = "0," + (tree / "second.log") + ",,,,";
    EXPECT_EQ(LogConfigureOutput(1, descriptor.c_str(), 0), 1);
    EXPECT_EQ(LogText("CVN.KE", 40, "moved"), 1);
    ASSERT_EQ(Lines(tree / "second.log").size(), 1u);
    // The count of the first file is unchanged, so "moved" went to the new output alone and not to
    // both.
    EXPECT_EQ(Lines(tree / "client.log").size(), expected.size());

    tree.File("off.ini", "enabled = 0\n");
    ASSERT_EQ(LogSetIniFile((tree / "off.ini").c_str()), 1);
    EXPECT_EQ(LogIsEnabled(), 0);
}

} // namespace
