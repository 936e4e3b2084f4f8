// Popup menus: items, and tracking answered by the installed chooser, with the menu loop's
// messages and the chosen command as the owner receives them.

#include "platform/window/Menu.h"

#include "testing/doubles/RecordingWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using fixtures::MessageRecorder;
using platform::window::MenuRequest;

// Gives each test an owner window, a menu of three items and a chooser that logs the request and
// answers with choice. A test sets choice before tracking, as the chooser reads it at the moment
// it is asked.
class MenuTest : public ::testing::Test {
protected:
    MenuTest() {
        m_owner = CreateWindowExW(0, m_recorder.ClassName(), u"owner", WS_OVERLAPPED | WS_VISIBLE,
                                  0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        m_menu = CreatePopupMenu();
        AppendMenuW(m_menu, MF_STRING, 7, u"Seven");
        AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(m_menu, MF_STRING | MF_GRAYED, 8, u"Eight");
        platform::window::SetMenuChooser([this](const MenuRequest& request) {
            requests.push_back(request);
            return choice;
        });
    }
    ~MenuTest() override {
        // The chooser holds a pointer to this fixture and is installed outside it, so it is
        // removed first; a later menu would otherwise call into a destroyed object.
        platform::window::SetMenuChooser({});
        DestroyMenu(m_menu);
        DestroyWindow(m_owner);
        // Takes what is still posted off the thread's queue, so the next test does not start with
        // it. The recorder is a member and is still alive here.
        Pump();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    // Boils the recording down to one number per message: the item id for a WM_COMMAND, the
    // message number for the two loop messages. Choosing 7 reads as enter, exit, 7.
    std::vector<UINT> Loop() const {
        std::vector<UINT> seen;
        for (const auto& m : m_recorder.Of({WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND})) {
            seen.push_back(m.message == WM_COMMAND ? static_cast<UINT>(m.wParam) : m.message);
        }
        return seen;
    }

    MessageRecorder m_recorder;
    HWND m_owner = nullptr;
    HMENU m_menu = nullptr;
    std::vector<MenuRequest> requests;
    UINT choice = 0;
};

TEST_F(MenuTest, ItemsAsAppended) {
    EXPECT_TRUE(IsMenu(m_menu));
    EXPECT_EQ(GetMenuItemCount(m_menu), 3);
    EXPECT_EQ(GetMenuItemID(m_menu, 0), 7U);
    // A separator has no id and answers -1. So does position 3, which is past the end of the three
    // items at 0 to 2.
    EXPECT_EQ(GetMenuItemID(m_menu, 1), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(m_menu, 3), static_cast<UINT>(-1));
}

TEST_F(MenuTest, TheChoiceArrivesAsCommandAfterTheMenuLoop) {
    choice = 7;
    EXPECT_EQ(TrackPopupMenuEx(m_menu, TPM_RIGHTBUTTON, 30, 40, m_owner, nullptr), TRUE);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].owner, m_owner);
    EXPECT_EQ(requests[0].screen.x, 30);
    EXPECT_EQ(requests[0].items[0].text, u"Seven");
    // The loop's messages are sent; the command is posted.
    EXPECT_EQ(Loop(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
    Pump();
    EXPECT_EQ(Loop(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP, 7}));
}

TEST_F(MenuTest, DismissalDisabledAndUnknownItemsSendNoCommand) {
    // 0 stands for a menu dismissed without a choice, 8 is the grayed item and 99 is not in the
    // menu. Tracking itself still succeeds, hence TRUE.
    for (const UINT chosen : {0U, 8U, 99U}) {
        choice = chosen;
        EXPECT_EQ(TrackPopupMenuEx(m_menu, TPM_RIGHTBUTTON, 0, 0, m_owner, nullptr), TRUE);
    }
    // A command would be posted, so the queue has to be drained before its absence proves
    // anything.
    Pump();
    EXPECT_TRUE(m_recorder.Of({WM_COMMAND}).empty());
    choice = 7;
    // With TPM_RETURNCMD the id is the return value and no WM_COMMAND follows, even for an enabled
    // item.
    EXPECT_EQ(TrackPopupMenuEx(m_menu, TPM_RETURNCMD, 0, 0, m_owner, nullptr), 7);
    Pump();
    EXPECT_TRUE(m_recorder.Of({WM_COMMAND}).empty());
}

TEST_F(MenuTest, DestroyedMenusAndMissingOwnersAreRefused) {
    HMENU gone = CreatePopupMenu();
    EXPECT_EQ(DestroyMenu(gone), TRUE);
    EXPECT_EQ(AppendMenuW(gone, MF_STRING, 1, u"x"), FALSE);
    // Read straight after the failed append, before another call can change the last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(TrackPopupMenuEx(gone, 0, 0, 0, m_owner, nullptr), FALSE);
    EXPECT_EQ(TrackPopupMenuEx(m_menu, 0, 0, 0, nullptr, nullptr), FALSE);
    // Both refusals come before the chooser is asked, so no request was logged.
    EXPECT_TRUE(requests.empty());
}

} // namespace
