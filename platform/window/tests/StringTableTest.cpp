/*
 * Registers a small string table under a made-up module handle and reads it back through
 * LoadStringW: copied, cut short, by pointer, and as no text once the entry or the table is
 * absent.
 */
#include "platform/window/StringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The address of a static gives a handle that is unique in the process and the same on each call,
// without loading a module.
HMODULE FakeModule() {
    static int marker = 0;
    return reinterpret_cast<HMODULE>(&marker);
}

TEST(StringTable, LoadStringCopiesCutsAndPoints) {
    const platform::window::StringResource entries[] = {{7, u"Tour %d"}, {8, u""}};
    platform::window::RegisterStringTable(FakeModule(), entries, 2);
    char16_t buffer[16] = {u'x'};
    EXPECT_EQ(LoadStringW(FakeModule(), 7, buffer, 16), 7);
    EXPECT_EQ(std::u16string(buffer), u"Tour %d");
    // Four units hold three characters and the terminator.
    EXPECT_EQ(LoadStringW(FakeModule(), 7, buffer, 4), 3); // cut to the buffer
    EXPECT_EQ(std::u16string(buffer), u"Tou");
    const char16_t* direct = nullptr;
    // A size of 0 asks for a pointer to the stored text instead of a copy, so the buffer argument
    // is really the address of a pointer.
    EXPECT_EQ(LoadStringW(FakeModule(), 7, reinterpret_cast<LPWSTR>(&direct), 0), 7);
    EXPECT_EQ(std::u16string(direct), u"Tour %d");
    // Missing ids, modules without a table and empty strings read as no text.
    for (const UINT id : {8u, 9u}) {
        // A non-empty start shows that the call itself writes the terminator.
        buffer[0] = u'x';
        EXPECT_EQ(LoadStringW(FakeModule(), id, buffer, 16), 0);
        EXPECT_EQ(buffer[0], 0);
    }
    EXPECT_EQ(LoadStringW(nullptr, 7, buffer, 16), 0);
    EXPECT_EQ(LoadStringW(FakeModule(), 7, nullptr, 16), 0);
    platform::window::UnregisterStringTable(FakeModule());
    EXPECT_EQ(LoadStringW(FakeModule(), 7, buffer, 16), 0);
}

} // namespace
