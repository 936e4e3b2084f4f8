// Found in place of GoogleTest's own header by every benchmark: benchmarks never use GoogleTest
// (the release build has none). Check with the project's own means (testing/FixtureCheck.h)
// and use plain hand-written fakes.
#error "a benchmark includes <gtest/gtest.h>: benchmarks never use GoogleTest or GoogleMock"
