/*
 * Checks the owner of a dlopen handle: loading, symbol lookup, unloading, the error kept after a
 * failed load, and passing the handle on by move, Adopt and Release.
 */
#include "platform/base/SharedObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using platform::base::SharedObject;

TEST(SharedObject, LoadsLooksUpAndUnloads) {
    SharedObject math("libm.so.6");
    ASSERT_TRUE(math.Loaded()) << math.Error();
    const auto cosine = math.Function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(math.Symbol("no_such_symbol_here"), nullptr);
    EXPECT_TRUE(math.Unload());
    EXPECT_FALSE(math.Loaded());
    // A lookup after Unload gives null; the pointer in cosine must likewise not be called any
    // more.
    EXPECT_EQ(math.Symbol("cos"), nullptr);
}

TEST(SharedObject, MissingFileLeavesTheHolderEmptyWithTheReason) {
    const SharedObject missing("/nonexistent/libnothing.so");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_FALSE(missing.Error().empty());
}

TEST(SharedObject, AdoptAndReleaseHandOverTheReference) {
    SharedObject adopted = SharedObject::Adopt(dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(adopted.Loaded());
    SharedObject moved(std::move(adopted));
    EXPECT_FALSE(adopted.Loaded()); // NOLINT(bugprone-use-after-move): the moved-from state
    // Release empties the holder without closing, so the test now owns the reference and has to
    // call dlclose itself.
    void* handle = moved.Release();
    EXPECT_FALSE(moved.Loaded());
    EXPECT_EQ(dlclose(handle), 0);
    EXPECT_TRUE(SharedObject::Program().Loaded());
}

} // namespace
