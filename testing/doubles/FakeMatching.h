#pragma once
// Stand-ins for road matching tests: the kernel's transform with geodecimal positions equal to
// the map positions (IdentityTransform.h), and a gmock map matcher.

#include "routing/mapmatching/MapMatcher.h"
#include "testing/doubles/IdentityTransform.h"

#include <gmock/gmock.h>

namespace rtg::testing {

class MockMatcher : public MapMatcher {
public:
    MOCK_METHOD(int32_t, Init, (RtgMapData*, const MapMatcherConfig*), (override));
    MOCK_METHOD(int32_t, MatchPosition, (const MapMatcherInput&, MapMatcherOutput&), (override));
    MOCK_METHOD(int32_t, SetConfig, (const MapMatcherConfig&), (override));
    MOCK_METHOD(int32_t, Reset, (), (override));
    MOCK_METHOD(int32_t, Reserved, (), (override));
};

} // namespace rtg::testing
