#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/model/AMSchema.h"

#include <gtest/gtest.h>

namespace addressmonitor {
namespace {

TEST(AMModelText, PlaceholderTakesTheCharacterInFront) {
    EXPECT_EQ(ReplaceIndexPlaceholder(u"SELECT * FROM %IndexTab% WHERE X > 0", u"T"),
              u"SELECT * FROM T  WHERE X > 0");
    EXPECT_EQ(ReplaceIndexPlaceholder(u"%IndexTab%", u"T"), u" T ");
}

} // namespace
} // namespace addressmonitor
