/*
 * Runs sample inputs through the configuration parser, the level and channel filter and the
 * extraction of a path from a descriptor, and compares the results with expected values. The tests
 * share no state: the parser gets a fresh configuration for each row, while the filter test fills
 * one by hand without parsing.
 */
#include "platform/jotlog/JotlogConfig.h"
#include "platform/jotlog/JotlogInterface.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(JotlogConfiguration, ReadsKeysAndRefusesLinesItCannotRead) {
    struct Case {
        const char* text;
        bool ok;
        int badLine;
        bool enabled;
        int32_t maxLevel;
        std::vector<std::string> channels;
        const char* file;
        bool console;
    };
    // Rows that leave a setting out pin its default, such as 999 for the level. A * among the
    // channels yields an empty list, an unknown key is accepted, and a semicolon inside a value
    // stays part of it.
    const Case cases[] = {
        {"", true, 0, true, 999, {}, "", false},
        {"# note\n; note\n[jotlog]\n\nENABLED = off\r\nLevel=50\n",
         true,
         0,
         false,
         50,
         {},
         "",
         false},
        {"channels = CVN.KE, GeoAccess ,\nfile = \"/tmp/a b.log\"\nconsole = yes\nother = 1\n",
         true,
         0,
         true,
         999,
         {"CVN.KE", "GeoAccess"},
         "/tmp/a b.log",
         true},
        {"channels = CVN.KE, *\n", true, 0, true, 999, {}, "", false},
        {"file = C:\\logs\\x;1.log\n", true, 0, true, 999, {}, "C:\\logs\\x;1.log", false},
        {"level = -5\n", true, 0, true, -5, {}, "", false},
        {"level = 5\nenabled = maybe\n", false, 2, true, 5, {}, "", false},
        {"level = 50x\n", false, 1, true, 999, {}, "", false},
        {"level = 99999999999\n", false, 1, true, 999, {}, "", false},
        {"level =\n", false, 1, true, 999, {}, "", false},
        {"\n\njust words\n", false, 3, true, 999, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        jotlog::Configuration config;
        int badLine = 0;
        ASSERT_EQ(jotlog::ParseConfiguration(c.text, config, badLine), c.ok);
        if (!c.ok) {
            // Lines count from 1 and blank ones are included, so "\n\njust words\n" reports 3. The
            // remaining columns of a refused row are not compared.
            EXPECT_EQ(badLine, c.badLine);
            continue;
        }
        EXPECT_EQ(config.enabled, c.enabled);
        EXPECT_EQ(config.maxLevel, c.maxLevel);
        EXPECT_EQ(config.channels, c.channels);
        EXPECT_EQ(config.file, c.file);
        EXPECT_EQ(config.console, c.console);
    }
}

TEST(JotlogConfiguration, FiltersByLevelAndChannel) {
    jotlog::Configuration config;
    config.maxLevel = 50;
    config.channels = {"CVN.KE", "Router"};
    // The limit is inclusive: 50 passes and 51 does not.
    EXPECT_TRUE(config.Accepts("CVN.KE", 50));
    EXPECT_TRUE(config.Accepts("router", 0));
    EXPECT_FALSE(config.Accepts("CVN.KE", 51));
    EXPECT_FALSE(config.Accepts("GeoAccess", 20));
    EXPECT_FALSE(config.Accepts("", 20));
    // An empty list lets every channel through, even the unnamed one refused just above.
    config.channels.clear();
    EXPECT_TRUE(config.Accepts("", 20));
}

TEST(JotlogConfiguration, FilePathOfDescriptor) {
    // The path starts after the first comma and loses the trailing commas, but keeps a comma
    // within it. Text without a comma gives no path.
    const std::pair<const char*, const char*> cases[] = {
        {"0,C:\\log.txt,,,,", "C:\\log.txt"},
        {"0,/var/log/a,b.log,,,,", "/var/log/a,b.log"},
        {"1,/tmp/x.log", "/tmp/x.log"},
        {"0,,,,", ""},
        {"/tmp/x.log", ""},
        {"", ""},
    };
    for (const auto& [descriptor, path] : cases) {
        SCOPED_TRACE(descriptor);
        EXPECT_EQ(jotlog::FilePathOfDescriptor(descriptor), path);
    }
}

} // namespace
