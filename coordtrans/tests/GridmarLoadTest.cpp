/*
 * Opens the coordinate library at run time and calls it only through looked-up function pointers,
 * by name in the first test and by ordinal in the second. Both tests use one helper and stop if
 * the load failed, before any lookup. The coordinate type stays in the library between calls, so
 * the order of calls in the first test matters.
 */
#include "coordtrans/Gridmar.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "testing/BuildPaths.h"

#include <gtest/gtest.h>

namespace {

using platform::dynlib::Library;

// The library opened the way the kernel opens it: "gridmar.dll" from the kernel's folder.
Library LoadGridmar() {
    return Library(platform::dynlib::LoadLibraryFrom(
        u"gridmar.dll", fixtures::FromProgramFolder(GRIDMAR_LIBRARY_DIR)));
}

} // namespace

TEST(GridmarLoad, ByModuleNameFromFolderThenFunctionsByName) {
    const Library lib = LoadGridmar();
    ASSERT_TRUE(lib.Loaded());
    const auto ext = lib.Proc<ExtKoorTransFn>("ExtKoorTrans");
    const auto distance = lib.Proc<MercatorLuftlinieFn>("MercatorLuftlinie");
    const auto setType = lib.Proc<SetCoorTypeFn>("SetCoorType");
    ASSERT_NE(ext, nullptr);
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(setType, nullptr);

    EXPECT_EQ(setType(2), 0);
    double x = 0.0;
    double y = 0.0;
    int16_t zone = 32767;
    EXPECT_EQ(ext(1, 85000, 495000, &x, &y, &zone), 0);
    EXPECT_NEAR(x, 3463786.2049, 1e-4);
    EXPECT_NEAR(y, 5484793.8839, 1e-4);
    EXPECT_EQ(zone, 3);
    // On the plane the points are 5000 apart (3000 by 4000); the expected distance is shorter
    // because Mercator stretches lengths away from the equator, here about 1.48 times.
    EXPECT_NEAR(distance(100000, 6000000, 103000, 6004000), 3383.945, 1e-3);

    // A refused type keeps the library's type.
    EXPECT_EQ(setType(3), -10);
    EXPECT_EQ(ext(1, 85000, 495000, &x, &y, &zone), 0);
    EXPECT_NEAR(x, 3463786.2049, 1e-4);
}

TEST(GridmarLoad, OrdinalsBindTheSameFunctionsAsTheNames) {
    const Library lib = LoadGridmar();
    ASSERT_TRUE(lib.Loaded());
    // Listed in ordinal order: ordinal n belongs to entry n - 1.
    const char* names[] = {"SetCoorType", "KoorTrans",   "ExtKoorTrans",
                           "DezInMinSec", "MinSecInDez", "MercatorLuftlinie"};
    for (WORD ordinal = 1; ordinal <= 6; ++ordinal) {
        SCOPED_TRACE(names[ordinal - 1]);
        // Checked first because two failed lookups would compare equal below.
        EXPECT_NE(lib.Proc<FARPROC>(ordinal), nullptr);
        EXPECT_EQ(lib.Proc<FARPROC>(ordinal), lib.Proc<FARPROC>(names[ordinal - 1]));
    }
    EXPECT_EQ(lib.Proc<FARPROC>(WORD{7}), nullptr);

    // The tour sequencing library's binding: ordinal 3 converts, ordinal 6 measures.
    const auto ext = lib.Proc<ExtKoorTransFn>(WORD{3});
    double x = 0.0;
    double y = 0.0;
    int16_t zone = 32767;
    ext(33, 85000, 495000, &x, &y, &zone);
    EXPECT_NEAR(x, 945156.8765, 1e-4);
}
