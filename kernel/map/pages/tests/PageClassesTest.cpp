// The kernel serves the nine pages of the map view and its interactors under their classes,
// each with its title and its dialog's size before it is ever activated.

#include "kernel/map/interactors/SelectInteractor.h"
#include "kernel/map/interactors/TemporaryInteractor.h"
#include "kernel/map/interactors/ZoomInteractor.h"
#include "kernel/map/pages/InteractorPages.h"
#include "kernel/map/view/ExtMapView.h"
#include "kernel/tools/KernelModule.h"
#include "platform/com/Memory.h"
#include "platform/window/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Compares class IDs by value through the entry's pointer and returns null when the kernel serves
// no such class; the test asserts on that before it uses the entry.
const ClassEntry* EntryOf(const CLSID& clsid) {
    const auto classes = kernel::KernelClasses();
    const auto found = std::find_if(classes.begin(), classes.end(),
                                    [&](const ClassEntry& entry) { return *entry.clsid == clsid; });
    return found == classes.end() ? nullptr : &*found;
}

TEST(PageClasses, EveryPageIsServedWithItsTitleAndSize) {
    // One row per page. The sizes are in dialog units, not pixels, so they do not depend on the
    // dialog font's measurements.
    const struct {
        const CLSID* clsid;
        const char16_t* description;
        const char16_t* title;
        SIZE units;
    } pages[] = {
        {&maps::CLSID_MapViewPropertyPage,
         u"Cartavion5.Kernel.MapView.PropertyPage",
         u"Darstellung",
         {181, 225}},
        {&maps::CLSID_NavigationPropertyPage,
         u"Cartavion5.Kernel.MapView.Navigation.PropertyPage",
         u"Navigation",
         {151, 257}},
        {&maps::CLSID_MapViewPropertyPage2,
         u"Cartavion5.Kernel.MapView.PropertyPage2",
         u"Drucken",
         {210, 188}},
        {&mappages::CLSID_InteractorScalePropertyPage,
         u"Cartavion5.Kernel.ScaleInteractor.PropertyPage",
         u"Maßstab/Kompaß",
         {162, 219}},
        {&mappages::CLSID_InteractorScalePropertyPage2,
         u"Cartavion5.Kernel.ScaleInteractor.PropertyPage2",
         u"Copyright",
         {201, 223}},
        {&interactors::CLSID_InteractorZoomPropertyPage,
         u"Cartavion5.Kernel.ZoomInteractor.PropertyPage",
         u"Zoomen",
         {169, 176}},
        {&mappages::CLSID_InteractorScrollPropertyPage,
         u"Cartavion5.Kernel.ScrollInteractor.PropertyPage",
         u"Scrollen",
         {146, 136}},
        {&interactors::CLSID_InteractorSelectPropertyPage,
         u"Cartavion5.Kernel.SelectInteractor.PropertyPage",
         u"Selektion",
         {196, 151}},
        {&interactors::CLSID_InteractorTemporaryPropertyPage,
         u"Cartavion5.Kernel.TemporaryInteractor.PropertyPage",
         u"Temporäre Objekte",
         {159, 161}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(std::string(page.description, page.description + 10));
        const ClassEntry* entry = EntryOf(*page.clsid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::u16string(entry->registration.description), page.description);
        ComPtr<IPropertyPage> created;
        // Created through the entry's own factory, as a client would get it, with no outer object
        // for aggregation.
        ASSERT_EQ(entry->create(nullptr, IID_IPropertyPage, created.PutVoid()), S_OK);
        PROPPAGEINFO info{};
        // Asked of a fresh page with no site, no objects and no window, so title and size must
        // come from its resources or constants.
        ASSERT_EQ(created->GetPageInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.pszTitle), page.title);
        // With left and top at 0, the converted right and bottom are the page's width and height
        // in pixels. The null dialog must match the font basis the page uses for its own size, or
        // the two results drift apart.
        RECT units{0, 0, page.units.cx, page.units.cy};
        MapDialogRect(nullptr, &units);
        EXPECT_EQ(info.size.cx, units.right);
        EXPECT_EQ(info.size.cy, units.bottom);
        // The title is allocated by the page and owned by the caller, so it is freed here, after
        // the last comparison that reads it.
        CoTaskMemFree(info.pszTitle);
        // The pages bring no help of their own and have to say so with a failure code.
        EXPECT_TRUE(FAILED(created->Help(nullptr)));
    }
}

} // namespace
