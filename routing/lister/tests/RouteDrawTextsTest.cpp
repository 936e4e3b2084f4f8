// The quick-info texts the route's drawing data fills from the route's template.

#include "routing/lister/results/RouteDrawTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), SysStringLen(text.Get())) : u"";
}

TEST(RouteDrawTexts, QuickInfoTemplates) {
    struct Case {
        const char16_t* pattern;
        int32_t metres;
        int32_t seconds;
        double startDate; // OLE date, local time
        bool metric;
        const char16_t* expected;
    };
    constexpr double kDec17th2026 = 46373.0;
    const std::vector<Case> cases{
        {u"@1 km, @2 h", 12500, 3725, 0.0, true, u"12.5 km, 1:02 h"},
        {u"@1 mi", 10000, 0, 0.0, false, u"6.215 mi"},
        {u"at @3D.M.Y H:m@ and @1", 0, 3725, kDec17th2026 + 0.5, true,
         u"at 17.12.2026 13:02 and 1"},
        {u"@3y/M/D", 0, 0, 36585.0, true, u"0/2/29"}, // a leap day
        // The clock carries into the next day, month and year.
        {u"@3D.M.Y H:m", 0, 120, kDec17th2026 + 14 + (23.0 * 60 + 59) / 1440, true,
         u"1.1.2027 0:01"},
        {u"plain text", 1, 1, 0.0, true, u"plain text"},
        {u"@3H:m Uhr \u00fcber", 0, 0, 0.25, true, u"6:00 Uhr \u00fcber"},
        {u"@x@2", 0, 59, 0.0, true, u"0:00"}, // an unknown selector is skipped
        {u"end@", 0, 0, 0.0, true, u"end"},
        // A start date that names no day of the calendar (the host's date is not checked) has
        // no clock time: its part stays empty, the text before it stands.
        {u"at @3D.M.Y H:m", 0, 0, 1e300, true, u"at "},
        {u"at @3D.M.Y H:m", 0, 0, -1e300, true, u"at "},
        {u"at @3D.M.Y H:m", 0, 0, std::numeric_limits<double>::quiet_NaN(), true, u"at "},
        {u"@3D.M.Y", 0, 0, 2958465.0, true, u"31.12.9999"}, // the last day an OLE date names
        {u"@3D.M.Y", 0, 0, -657434.0, true, u"1.1.100"},    // and the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(rtg::QuickInfoText(ExtBSTR(c.pattern), c.metres, c.seconds, c.startDate,
                                          c.metric)),
                  c.expected)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
}

} // namespace
