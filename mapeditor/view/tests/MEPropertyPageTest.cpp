// The map editor's empty property page: its title and size, what dirties it, and Apply's
// store-and-load round over the edited view.

#include "mapeditor/view/MEPropertyPage.h"

#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "platform/com/Memory.h"
#include "testing/PageDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_fakes::PageDriver;

// An edited object that counts how often the page asks it for the view.
class CountingObject final : public ComObject<CountingObject, IUnknown> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMEView) {
            ++viewRequests;
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    int viewRequests = 0;
};

void SendCommand(HWND dialog, int notification) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1000, notification), 0);
}

TEST(MEPropertyPage, TitleAndSizeComeFromTheModuleTextAndTheEmptyDialog) {
    auto page = MakeComObject<CMEPropertyPage>();
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"Title");
    EXPECT_GT(info.size.cx, info.size.cy);
    EXPECT_GT(info.size.cy, 0);
    CoTaskMemFree(info.pszTitle);
}

TEST(MEPropertyPage, AClickDirtiesTheLoadedPageAndApplyStoresThenLoads) {
    auto object = MakeComObject<CountingObject>();
    auto page = MakeComObject<CMEPropertyPage>();
    PageDriver driver(page.Get(), {object.Get()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(object->viewRequests, 1); // loaded
    // A clean page applies without touching the view.
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(object->viewRequests, 1);
    // Only notification 0 (a click) counts as a change.
    SendCommand(driver.Dialog(), EN_CHANGE);
    EXPECT_FALSE(driver.Dirty());
    SendCommand(driver.Dialog(), 0);
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(object->viewRequests, 3); // stored, then loaded again
    EXPECT_FALSE(driver.Dirty());
    EXPECT_EQ(driver.Statuses(), (std::vector<DWORD>{PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_CLEAN}));
}

} // namespace
