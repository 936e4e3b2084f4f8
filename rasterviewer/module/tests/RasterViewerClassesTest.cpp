/*
 * Checks the class table entry by entry, in table order, against the expected ids, descriptions
 * and category counts, and then that the Locator maps the raster keyword to the presenter class.
 */
#include "rasterviewer/module/RasterViewerClasses.h"

#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "kernel/map/Locator.h"

#include <gtest/gtest.h>

namespace rasterviewer {
namespace {

TEST(RasterViewerClasses, ServesModelViewPresenterAndPagesWithTheirDescriptions) {
    const auto classes = RasterViewerClasses();
    // The loop below indexes expected by the table's size, so a different count has to stop the
    // test here.
    ASSERT_EQ(classes.size(), 5U);
    struct Expected {
        const CLSID* clsid;
        std::u16string description;
        size_t categories;
    };
    const Expected expected[] = {
        {&CLSID_RVModel, u"Cartavion5.RasterViewer.Model", 0},
        {&CLSID_RVView, u"Cartavion5.RasterViewer.View", 0},
        {&CLSID_RVPresenter, u"Cartavion5.RasterViewer.Presenter", 1},
        {&CLSID_RasterViewPropertyPage, u"Cartavion5.RasterViewer.PropertyPage", 0},
        {&CLSID_RasterViewPropertyPage2, u"Cartavion5.RasterViewer.PropertyPage2", 0}};
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(*classes[i].clsid, *expected[i].clsid);
        EXPECT_EQ(std::u16string(classes[i].registration.description), expected[i].description);
        EXPECT_EQ(std::u16string(classes[i].registration.threadingModel), u"Apartment");
        ASSERT_EQ(classes[i].registration.categories.size(), expected[i].categories);
    }
    // Entry 2 is the presenter; the loop has already asserted that it has one category, so index 0
    // exists.
    EXPECT_EQ(classes[2].registration.categories[0], maps::CATID_LayerModulePresenterCategory);
    EXPECT_EQ(maps::PresenterClassFromKeyword(ExtBSTR(u"RASTERVIEWER")), CLSID_RVPresenter);
}

} // namespace
} // namespace rasterviewer
