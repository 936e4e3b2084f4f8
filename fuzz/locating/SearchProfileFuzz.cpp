// Random profile texts loaded into a parameter set and a sort order: loading must never crash,
// read out of bounds or leave the set with other names than it was built with. Each input is
// loaded as it stands and then, to reach past the parser into the sections, spliced into one of
// the built-in profiles (over what the first load left): byte 0 picks the profile, bytes 1 and
// 2 the place, the rest replaces the bytes there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/xml/XmlLib.h"
#include "fuzz/FuzzSeeds.h"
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

// The set every input loads into, kept for the run: a copy of the built set whose values are
// put back to the built ones before each input, through the places of the values (found once),
// which leaves it as a fresh copy would be (its names and fixed values never change).
class WorkingSet : public CLocatingParameters {
public:
    explicit WorkingSet(const CLocatingParameters& built) : CLocatingParameters(built) {
        // A copy that goes at once, as each input's copy went before the set was kept.
        { const CLocatingParameters gone(built); }
        Keep(m_bools, m_boolSlots);
        Keep(m_longs, m_longSlots);
        Keep(m_strings, m_stringSlots);
    }
    CLocatingParameters& Reset() {
        for (const auto& [slot, value] : m_boolSlots) {
            *slot = value;
        }
        for (const auto& [slot, value] : m_longSlots) {
            *slot = value;
        }
        for (const auto& [slot, value] : m_stringSlots) {
            *slot = value;
        }
        return *this;
    }

private:
    template <typename T>
    static void Keep(CParameterMap<T>& map, std::vector<std::pair<T*, T>>& slots) {
        for (const auto& [name, value] : map.Entries()) {
            slots.emplace_back(map.Slot(name), value);
        }
    }

    std::vector<std::pair<bool*, bool>> m_boolSlots;
    std::vector<std::pair<int32_t*, int32_t>> m_longSlots;
    std::vector<std::pair<Utf8String*, Utf8String>> m_stringSlots;
};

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
    // Building the set (155 names registered one by one) and copying it are the costly part
    // of an input, so it is built and copied once, and every input loads into the copy after
    // it has been given the built values again; both texts load into the same copy.
    static const CLocatingParameters built;
    static WorkingSet working(built);
    CLocatingParameters& parameters = working.Reset();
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

// The built-in profiles as they stand, and a splice into one of them (byte 0 the profile,
// bytes 1 and 2 the place).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto profiles = BuiltInProfiles();
    std::vector<fuzzseeds::Seed> seeds;
    for (size_t i = 0; i < profiles.size() && i < 2; ++i) {
        seeds.emplace_back(std::string(profiles[i].text));
    }
    fuzzseeds::Write({seeds.front(), seeds.back(), "\x00\x00\x40<!-- spliced --><x a=\"1\"/>"});
    return 0;
}
