// Showing a window on a display from a headless process: nothing is loaded without a
// display, and the platform library itself never needs the display's client library.

#include "platform/window/DisplayBackend.h"
#include "platform/base/Environment.h"
#include "testing/doubles/RecordingWindow.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a 64-bit ELF shared object, read from its section headers.
std::vector<std::string> NeededLibraries(const std::string& path) {
    // A file that cannot be opened reads as zero bytes, so the size check below returns an empty
    // list rather than an error.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        return needed;
    }
    Elf64_Ehdr header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    // Headers are copied out with memcpy because the byte buffer gives no promise of alignment for
    // the ELF structures. An entry lies at e_shoff plus its index times e_shentsize.
    const auto section = [&](size_t index) {
        Elf64_Shdr entry{};
        std::memcpy(&entry, bytes.data() + header.e_shoff + index * header.e_shentsize,
                    sizeof entry);
        return entry;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) {
            continue;
        }
        // The dynamic section's sh_link is the section index of its string table, and the d_val of
        // a DT_NEEDED entry is a byte offset into that table.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        // The bound asks for a whole entry, so a remainder shorter than Elf64_Dyn at the section's
        // end is not read.
        for (size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, bytes.data() + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NEEDED) {
                needed.emplace_back(bytes.data() + strings.sh_offset + entry.d_un.d_val);
            }
        }
    }
    return needed;
}

TEST(DisplayBackend, WithoutADisplayTheWindowStaysHeadlessAndNothingIsLoaded) {
    fixtures::MessageRecorder recorder;
    // The environment belongs to the whole process, so the old value is kept and put back for the
    // tests that follow; a variable that was unset stays unset.
    const std::optional<std::string> saved = platform::base::ReadEnvironment("DISPLAY");
    platform::base::ClearEnvironment("DISPLAY");
    HWND window = CreateWindowExW(0, recorder.ClassName(), u"headless", WS_VISIBLE, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    std::string reason;
    EXPECT_FALSE(platform::window::ShowOnDisplay(window, &reason));
    EXPECT_EQ(reason, "no display (DISPLAY is not set)");
    EXPECT_FALSE(platform::window::DisplayBackendLoaded());
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
    if (saved) {
        platform::base::SetEnvironment("DISPLAY", *saved);
    }
}

TEST(DisplayBackend, ThePlatformLibraryDoesNotNeedTheDisplaysClientLibrary) {
    Dl_info info{};
    // dladdr maps the function's address to the object that contains it, so the file examined is
    // the one this process is running with.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&platform::window::ShowOnDisplay), &info), 0);
    const std::vector<std::string> needed = NeededLibraries(info.dli_fname);
    // An unreadable file gives an empty list, and the loop below would then pass without having
    // checked anything.
    ASSERT_FALSE(needed.empty()) << info.dli_fname;
    for (const std::string& name : needed) {
        // A substring search also catches names with a version suffix, such as libX11.so.6.
        EXPECT_EQ(name.find("libX11"), std::string::npos) << name;
    }
}

} // namespace
