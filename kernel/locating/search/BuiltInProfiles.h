#pragma once
// The six search profiles the kernel carries (resources of type "PROFILE"), compiled into the
// library from the XML documents beside the sources. Each is a profile document in UTF-8 with
// CR LF line ends; hosts load them as text into the engine's parameters and sort order.
// Constant data: any thread may read it.

#include <cstdint>
#include <span>
#include <string_view>

struct BuiltInProfile {
    int32_t id;            // the resource identifier
    const char* name;      // the file name an overlay on disk would have
    std::string_view text; // the document's bytes
};

// The six profiles in ascending identifier order: 125 "cvn_choice.xml", 443 "Profile.xml",
// 451 "cvn_bestmatch.xml", 452 "cvn_choice_exactpc.xml", 453 "cvn_bestmatch_exactpc.xml",
// 464 "cvn_base.xml".
std::span<const BuiltInProfile> BuiltInProfiles() noexcept;
// The profile of that identifier, or null.
const BuiltInProfile* FindBuiltInProfile(int32_t id) noexcept;
