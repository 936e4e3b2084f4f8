/*
 * Serves the embedded profile documents from one static table of views over the linked byte
 * arrays, so no text is copied and the pointers handed out stay valid while the program runs.
 */
#include "kernel/locating/search/BuiltInProfiles.h"

#include <array>
#include <cstddef>

// Written by the build from profiles/*.xml (EmbedProfiles.cmake), in the order below.
extern const unsigned char kProfileBytes_0[];
extern const size_t kProfileSize_0;
extern const unsigned char kProfileBytes_1[];
extern const size_t kProfileSize_1;
extern const unsigned char kProfileBytes_2[];
extern const size_t kProfileSize_2;
extern const unsigned char kProfileBytes_3[];
extern const size_t kProfileSize_3;
extern const unsigned char kProfileBytes_4[];
extern const size_t kProfileSize_4;
extern const unsigned char kProfileBytes_5[];
extern const size_t kProfileSize_5;

namespace {

std::string_view Bytes(const unsigned char* bytes, size_t size) {
    // The length comes from the size alone; readers must not count on a terminating zero.
    return {reinterpret_cast<const char*>(bytes), size};
}

const std::array<BuiltInProfile, 6>& Table() {
    // Built on the first call, which C++ makes thread-safe. Bytes and size of a row must carry the
    // same number, and a further profile needs its declarations, its row and the array size
    // changed together.
    static const std::array<BuiltInProfile, 6> table = {{
        {125, "cvn_choice.xml", Bytes(kProfileBytes_0, kProfileSize_0)},
        {443, "Profile.xml", Bytes(kProfileBytes_1, kProfileSize_1)},
        {451, "cvn_bestmatch.xml", Bytes(kProfileBytes_2, kProfileSize_2)},
        {452, "cvn_choice_exactpc.xml", Bytes(kProfileBytes_3, kProfileSize_3)},
        {453, "cvn_bestmatch_exactpc.xml", Bytes(kProfileBytes_4, kProfileSize_4)},
        {464, "cvn_base.xml", Bytes(kProfileBytes_5, kProfileSize_5)},
    }};
    return table;
}

} // namespace

std::span<const BuiltInProfile> BuiltInProfiles() noexcept {
    return Table();
}

const BuiltInProfile* FindBuiltInProfile(int32_t id) noexcept {
    // Only an equal identifier counts: 451 gives the third row, 450 gives null.
    for (const BuiltInProfile& profile : Table()) {
        if (profile.id == id) {
            return &profile;
        }
    }
    return nullptr;
}
