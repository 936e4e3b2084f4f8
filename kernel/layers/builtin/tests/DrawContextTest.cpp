/*
 * Loads the kernel server library from the test program's own folder and calls three DrawContext
 * members through their mangled names, checking the handle each leaves behind.
 */
#include "kernel/layers/builtin/export/DrawContext.h"

#include "platform/base/SharedObject.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The kernel server's own code, called through its exported symbols (a constructor and an
// assignment take the object as their first argument).
TEST(DrawContext, IsExportedByTheKernelServerAndCarriesTheHandle) {
    platform::base::SharedObject server(platform::fs::FolderOf(platform::fs::ProcessFileName()) +
                                        "libcorvane.so");
    ASSERT_TRUE(server.Loaded()) << server.Error();
    using DefaultCtor = void (*)(DrawContext*);
    using HandleCtor = void (*)(DrawContext*, HDC);
    using Assign = DrawContext* (*)(DrawContext*, const DrawContext*);
    // In these names C1 marks a complete-object constructor and aS the assignment operator; a
    // changed signature changes the symbol, and the checks below stop the test before a null call.
    const auto makeDefault = reinterpret_cast<DefaultCtor>(server.Symbol("_ZN11DrawContextC1Ev"));
    const auto makeWith = reinterpret_cast<HandleCtor>(server.Symbol("_ZN11DrawContextC1EP5HDC__"));
    const auto assign = reinterpret_cast<Assign>(server.Symbol("_ZN11DrawContextaSERKS_"));
    ASSERT_NE(makeDefault, nullptr);
    ASSERT_NE(makeWith, nullptr);
    ASSERT_NE(assign, nullptr);

    alignas(DrawContext) unsigned char empty[sizeof(DrawContext)];
    // The filler makes sure that a null handle comes from the constructor, not from memory that
    // happened to be zero.
    std::memset(empty, 0xAB, sizeof(empty));
    makeDefault(reinterpret_cast<DrawContext*>(empty));
    EXPECT_EQ(reinterpret_cast<DrawContext*>(empty)->Get(), nullptr);

    // An arbitrary value that is compared, never drawn with.
    const auto dc = reinterpret_cast<HDC>(uintptr_t{0x1234});
    alignas(DrawContext) unsigned char holding[sizeof(DrawContext)];
    makeWith(reinterpret_cast<DrawContext*>(holding), dc);
    EXPECT_EQ(reinterpret_cast<DrawContext*>(holding)->Get(), dc);

    // Left holds null at this point, so finding dc afterwards proves the copy.
    DrawContext* left = reinterpret_cast<DrawContext*>(empty);
    EXPECT_EQ(assign(left, reinterpret_cast<DrawContext*>(holding)), left);
    EXPECT_EQ(left->Get(), dc);
}

} // namespace
