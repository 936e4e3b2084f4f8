// The logging library as the base library's logging client binds it: by ordinal, handed the
// base library's own string objects, whose layout the library reads.
#include "common/text/Utf8String.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/jotlog/JotlogInterface.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <string>
#include <vector>

using platform::dynlib::Library;

namespace {

// Reads whole lines with their newline stripped. A file that cannot be opened gives an empty
// vector, so a log that was never created shows up as a wrong line count and not as an error here.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Log lines are compared by their end, which leaves out whatever the library puts before the
// channel. The size test comes first because text.size() - suffix.size() is unsigned and would
// wrap for a text shorter than the suffix.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The library as a client binds it: by ordinal, with Utf8String objects of the base library.
class JotlogLibrary : public ::testing::Test {
protected:
    // Runs before each test. A failed ASSERT here makes the test framework skip the test body, so
    // the tests call the entry pointers without checking them again.
    void SetUp() override {
        m_library = Library(LoadLibraryW(u"jotlog.dll"));
        ASSERT_TRUE(m_library.Loaded());
        m_gate = m_library.Proc<jotlog::GateEntry>(jotlog::kGateOrdinal);
        m_write = m_library.Proc<jotlog::WriteEntry>(jotlog::kWriteOrdinal);
        m_configure = m_library.Proc<jotlog::ConfigureEntry>(jotlog::kConfigureOrdinal);
        m_enabled = m_library.Proc<jotlog::EnabledEntry>(jotlog::kEnabledOrdinal);
        m_setFile =
            m_library.Proc<jotlog::SetConfigurationFileEntry>(jotlog::kSetConfigurationFileOrdinal);
        ASSERT_TRUE(m_gate && m_write && m_configure && m_enabled && m_setFile);
    }

    // Writes a configuration file into the temporary folder and hands it to the library.
    uint8_t Configure(const std::string& text) {
        m_tree.File("jotlog.ini", text);
        // A relative log path in the text, such as out.log, is resolved beside this configuration
        // file, which is why the tests read the log back from m_tree.
        return m_setFile((m_tree / "jotlog.ini").c_str());
    }

    // Passes the arguments on as the address of a va_list. That pointer is not null even when no
    // arguments follow the format, so the library still expands the format.
    uint8_t Write(const char* channel, int32_t level, const char* format, ...) {
        const Utf8String channelText = Utf8String::FromUtf8(channel);
        const Utf8String formatText = Utf8String::FromUtf8(format);
        va_list arguments;
        va_start(arguments, format);
        // Both string objects and the argument list live in this frame, and va_end may run only
        // after the library has returned.
        const uint8_t result = m_write(&channelText, level, &formatText, &arguments, 0);
        va_end(arguments);
        return result;
    }

    // Same entry as Write, but with a null argument list, which tells the library to take the text
    // literally.
    uint8_t WriteText(const char* channel, int32_t level, const char* text) {
        const Utf8String channelText = Utf8String::FromUtf8(channel);
        const Utf8String formatText = Utf8String::FromUtf8(text);
        return m_write(&channelText, level, &formatText, nullptr, 0);
    }

    // Members are destroyed in reverse order, so the library object goes before the temporary
    // folder that holds its log files. Keep m_tree declared first.
    TempTree m_tree;
    Library m_library;
    jotlog::GateEntry m_gate = nullptr;
    jotlog::WriteEntry m_write = nullptr;
    jotlog::ConfigureEntry m_configure = nullptr;
    jotlog::EnabledEntry m_enabled = nullptr;
    jotlog::SetConfigurationFileEntry m_setFile = nullptr;
};

TEST_F(JotlogLibrary, WritesFormattedLinesThatPassTheFilters) {
    // The level is an inclusive upper limit: 50 passes and 51 is dropped. Channels match
    // regardless of case, so geoaccess passes through the GeoAccess entry.
    ASSERT_EQ(Configure("file = out.log\nlevel = 50\nchannels = CVN.KE, GeoAccess\n"), 1);
    EXPECT_EQ(m_gate(), 1);
    EXPECT_EQ(m_enabled(), 1);

    EXPECT_EQ(Write("CVN.KE", 50, "Recordset %s was still open! (%d)", "rs", 7), 1);
    // The newline at the end of this format must not add an empty line to the log; the count of
    // three below would catch it.
    EXPECT_EQ(Write("geoaccess", 20, "Could not open File %s\n", "a.lv1"), 1);
    // A filtered message also answers 1, so the result does not tell whether a line was written.
    // That shows only in the file.
    EXPECT_EQ(Write("CVN.KE", 51, "too detailed"), 1);
    EXPECT_EQ(Write("Router", 0, "other channel"), 1);
    // Long enough to show that the expanded text is not cut at a small fixed buffer; the whole of
    // it is compared below.
    const std::string longText(3000, 'x');
    EXPECT_EQ(Write("CVN.KE", 40, "long %s end", longText.c_str()), 1);

    // The log is read while the library still has it configured, so a line has to be in the file
    // by the time the write entry returns.
    const auto lines = Lines(m_tree / "out.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(EndsWith(lines[0], " CVN.KE 50 Recordset rs was still open! (7)")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], " geoaccess 20 Could not open File a.lv1")) << lines[1];
    EXPECT_TRUE(EndsWith(lines[2], " CVN.KE 40 long " + longText + " end"));
}

// A text handed over without an argument list is never read as a format.
TEST_F(JotlogLibrary, WritesATextWithoutArgumentsAsItStands) {
    ASSERT_EQ(Configure("file = out.log\n"), 1);
    EXPECT_EQ(WriteText("CVN.KE", 50, "100% done, %s %n %d"), 1);
    // Null channel and null text are accepted: the channel is written as "-" and the text as
    // nothing, giving the line that ends in " - 0 ".
    EXPECT_EQ(m_write(nullptr, 0, nullptr, nullptr, 0), 1);

    const auto lines = Lines(m_tree / "out.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[0], " CVN.KE 50 100% done, %s %n %d")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], " - 0 ")) << lines[1];
}

TEST_F(JotlogLibrary, TheGateFollowsTheConfigurationAndAFailedOneChangesNothing) {
    ASSERT_EQ(Configure("enabled = 0\nfile = out.log\n"), 1);
    EXPECT_EQ(m_gate(), 0);
    EXPECT_EQ(m_enabled(), 0);
    // The gate is the switch; the write entry itself still writes what it is given.
    EXPECT_EQ(WriteText("A", 0, "written"), 1);
    EXPECT_EQ(Lines(m_tree / "out.log").size(), 1u);

    // This text has no enabled line, yet the gate opens again. A new configuration therefore
    // starts from the defaults and does not inherit enabled = 0 from the one before.
    ASSERT_EQ(Configure("file = out.log\n"), 1);
    EXPECT_EQ(m_gate(), 1);
    // Refused: a missing file, an unreadable line, a log file that cannot be opened.
    EXPECT_EQ(m_setFile((m_tree / "missing.ini").c_str()), 0);
    EXPECT_EQ(m_setFile(nullptr), 0);
    // The first line is valid and would close the gate if lines took effect one by one. The gate
    // check further down proves that a refused file is dropped as a whole.
    EXPECT_EQ(Configure("enabled = 0\nlevel = high\n"), 0);
    // A regular file named blocker makes the path blocker/out.log impossible to open, whatever
    // rights the test process has.
    m_tree.File("blocker", "a file where a folder would have to be");
    EXPECT_EQ(Configure("enabled = 0\nfile = blocker/out.log\n"), 0);
    EXPECT_EQ(m_gate(), 1);
    EXPECT_EQ(WriteText("A", 0, "still here"), 1);
    // Two lines are "written" from the first configuration and "still here" from now, so
    // configuring the same log file again appends to it and does not empty it.
    EXPECT_EQ(Lines(m_tree / "out.log").size(), 2u);
}

TEST_F(JotlogLibrary, ConfiguresAFileOutputFromADescriptor) {
    ASSERT_EQ(Configure("level = 30\n"), 1);
    EXPECT_EQ(m_gate(), 0); // no output yet

    // The path is the second of the comma-separated fields.
    const Utf8String descriptor =
        Utf8String::FromUtf8(("0," + (m_tree / "set.log") + ",,,,").c_str());
    EXPECT_EQ(m_configure(jotlog::kOutputFile, 0, &descriptor, 0), 1);
    EXPECT_EQ(m_gate(), 1);
    EXPECT_EQ(WriteText("CVN.KE", 30, "kept"), 1);
    // Setting an output by descriptor keeps the level from the configuration file: 30 is written,
    // 31 is dropped although the call answers 1.
    EXPECT_EQ(WriteText("CVN.KE", 31, "above the configured level"), 1);
    const auto lines = Lines(m_tree / "set.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(EndsWith(lines[0], " CVN.KE 30 kept"));

    // Refusals answer 0: a file output whose path field is empty, the output kind 7 even with a
    // good descriptor, and a null descriptor.
    const Utf8String noPath = Utf8String::FromUtf8("0,,,,,");
    EXPECT_EQ(m_configure(jotlog::kOutputFile, 0, &noPath, 0), 0);
    EXPECT_EQ(m_configure(7, 0, &descriptor, 0), 0);
    EXPECT_EQ(m_configure(jotlog::kOutputFile, 0, nullptr, 0), 0);
}

TEST_F(JotlogLibrary, WritesToStandardErrorAsConfigured) {
    // The cases share one loaded library, so their order matters: the second configuration has to
    // remove the console output of the first, or the gate would not be closed when the descriptor
    // case begins.
    const struct {
        const char* configuration;
        bool byDescriptor;
    } cases[] = {{"console = 1\n", false}, {"level = 50\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        ASSERT_EQ(Configure(c.configuration), 1);
        if (c.byDescriptor) {
            EXPECT_EQ(m_gate(), 0);
            const Utf8String descriptor = Utf8String::FromUtf8("");
            ASSERT_EQ(m_configure(jotlog::kOutputConsole, 0, &descriptor, 0), 1);
        }
        EXPECT_EQ(m_gate(), 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Write("Router", 30, "to the console %d", 42), 1);
        // Fetching the text also ends the capture, so it has to happen once per round before the
        // next round starts another.
        const std::string output = ::testing::internal::GetCapturedStderr();
        // The format has no newline, so the one expected at the end comes from the library.
        EXPECT_TRUE(EndsWith(output, " Router 30 to the console 42\n")) << output;
    }
}

} // namespace
