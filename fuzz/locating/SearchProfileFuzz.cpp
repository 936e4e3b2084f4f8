// Random profile texts loaded into a parameter set and a sort order: loading must never crash,
// read out of bounds or leave the set with other names than it was built with. Each input is
// loaded as it stands and then, to reach past the parser into the sections, spliced into one of
// the built-in profiles (over what the first load left): byte 0 picks the profile, bytes 1 and
// 2 the place, the rest replaces the bytes there.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text/AnsiString.h"
#include "common/xml/XmlLib.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/ParameterProfile.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/SortingOrder.h"

namespace {

void Load(CLocatingParameters& parameters, CSortingOrder& order, const std::string& text) {
    const int32_t result = LoadProfileText(parameters, order, AnsiString(text.c_str()));
    if (result != 0 && result != -4019) {
        __builtin_trap();
    }
    int32_t count = 0;
    parameters.Count(count);
    if (count != 155 || order.Count() > 100000) {
        __builtin_trap();
    }
    // A text that did not load leaves the set much as it was built, and writing it out again
    // would only repeat the same output; what a profile read in full holds is written back.
    if (result == 0) {
        int32_t sortResult = 0;
        ProfileText(parameters, order, sortResult);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The XML platform stays up for the whole run instead of starting for every load.
    static const bool started = XmlLib::Initialize();
    (void)started;
    // An empty text loads as "\0" does. libFuzzer's first call, with no bytes, only tries the
    // target and keeps nothing of what it reached: the set below is built at the first input
    // with bytes, so that its construction counts as covered.
    if (size == 0) {
        return 0;
    }
    // Building the set (155 names registered one by one) is the costly part of an input, so it
    // is built once and every input loads into a copy of it; both texts load into the same copy.
    static const CLocatingParameters built;
    CLocatingParameters parameters(built);
    CSortingOrder order;
    Load(parameters, order, std::string(reinterpret_cast<const char*>(data), size));
    if (size < 3) {
        return 0;
    }
    const auto profiles = BuiltInProfiles();
    std::string text(profiles[data[0] % profiles.size()].text);
    const size_t at = (static_cast<size_t>(data[1]) << 8 | data[2]) % text.size();
    text.replace(at, size - 3, reinterpret_cast<const char*>(data + 3), size - 3);
    Load(parameters, order, text);
    return 0;
}
