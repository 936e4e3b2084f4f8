#include "coordtrans/Gridmar.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Holds a library opened the way the kernel opens it: by file name from a folder.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const { return dlsym(m_handle, name); }

private:
    void* m_handle;
};

} // namespace

TEST(GridmarLoad, ByFileNameFromFolderThenFunctionsByName) {
    const LoadedLibrary lib(std::string(GRIDMAR_LIBRARY_DIR) + "/libgridmar.so");
    ASSERT_TRUE(lib.IsOpen()) << dlerror();
    const auto ext = reinterpret_cast<ExtKoorTransFn>(lib.Symbol("ExtKoorTrans"));
    const auto distance = reinterpret_cast<MercatorLuftlinieFn>(lib.Symbol("MercatorLuftlinie"));
    const auto setType = reinterpret_cast<SetCoorTypeFn>(lib.Symbol("SetCoorType"));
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
    EXPECT_NEAR(distance(100000, 6000000, 103000, 6004000), 3383.945, 1e-3);

    // A refused type keeps the library's type.
    EXPECT_EQ(setType(3), -10);
    EXPECT_EQ(ext(1, 85000, 495000, &x, &y, &zone), 0);
    EXPECT_NEAR(x, 3463786.2049, 1e-4);
}

TEST(GridmarLoad, OrdinalTableNamesTheExports) {
    const LoadedLibrary lib(std::string(GRIDMAR_LIBRARY_DIR) + "/libgridmar.so");
    ASSERT_TRUE(lib.IsOpen()) << dlerror();
    const auto* table = static_cast<const GridmarOrdinal*>(lib.Symbol("gridmarOrdinalTable"));
    ASSERT_NE(table, nullptr);
    const char* names[] = {"SetCoorType", "KoorTrans",   "ExtKoorTrans",
                           "DezInMinSec", "MinSecInDez", "MercatorLuftlinie"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(table[i].ordinal, i + 1);
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_EQ(reinterpret_cast<void*>(table[i].function), lib.Symbol(names[i]));
    }
    EXPECT_EQ(table[6].ordinal, 0);
    EXPECT_EQ(table[6].function, nullptr);

    // Ordinal 3 binds the same function as the name.
    const auto ext = reinterpret_cast<ExtKoorTransFn>(table[2].function);
    double x = 0.0;
    double y = 0.0;
    int16_t zone = 32767;
    ext(33, 85000, 495000, &x, &y, &zone);
    EXPECT_NEAR(x, 945156.8765, 1e-4);
}
