// The code of the test module libgdiresources.so: hands out a bitmap of its own resources, as
// a component hands out its layer icon.

#include "platform/gdi/Resources.h"

extern "C" [[gnu::visibility("default")]] HBITMAP GdiFixtureOwnBitmap(LPCWSTR name) {
    return platform::gdi::LoadOwnBitmap(name);
}
