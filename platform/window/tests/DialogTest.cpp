// Headless dialogs: templates, the dialog procedure's messages, the controls' notifications
// and the user's actions, the modal loop with queued steps, and the choosers.

#include "platform/window/Dialog.h"
#include "platform/window/Choosers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The address of a function-local static is non-null and stays the same for the whole run, so it
// serves as a module handle that no other object shares. Templates are registered, looked up and
// unregistered under this one value.
HMODULE FakeModule() {
    static int marker = 0;
    return reinterpret_cast<HMODULE>(&marker);
}

constexpr int kCheck = 10;
constexpr int kRadioA = 11;
constexpr int kRadioB = 12;
constexpr int kRadioC = 13;
constexpr int kEdit = 20;
constexpr int kSecret = 21;
constexpr int kReadOnly = 22;
constexpr int kCombo = 30;
constexpr int kScroll = 40;
constexpr int kTrack = 41;

// The order and the style flags carry meaning. The check box is the first item with WS_TABSTOP, so
// it is offered the initial focus. WS_GROUP on A opens a group that B joins, and WS_GROUP on C
// closes that group and opens another. Inserting or reordering rows changes what the focus and
// radio tests see. Positions and sizes are in dialog units. The modal test builds its dialog from
// the same rows.
constexpr DialogItem kItems[] = {
    {kCheck, WC_BUTTONW, u"Sichtbar", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 4, 80, 10},
    {kRadioA, WC_BUTTONW, u"A", BS_AUTORADIOBUTTON | WS_GROUP, 4, 16, 40, 10},
    {kRadioB, WC_BUTTONW, u"B", BS_AUTORADIOBUTTON, 4, 28, 40, 10},
    {kRadioC, WC_BUTTONW, u"C", BS_AUTORADIOBUTTON | WS_GROUP, 4, 40, 40, 10},
    {kEdit, WC_EDITW, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, 60, 16, 40, 12},
    {kSecret, WC_EDITW, nullptr, ES_PASSWORD, 60, 30, 40, 12},
    {kReadOnly, WC_EDITW, u"5.12", ES_READONLY, 60, 44, 40, 12},
    {kCombo, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST | CBS_SORT, 4, 60, 80, 60},
    {kScroll, WC_SCROLLBARW, nullptr, SBS_HORZ, 4, 80, 80, 10},
    {kTrack, TRACKBAR_CLASSW, nullptr, 0, 4, 92, 80, 10},
};
// WS_CHILD makes the frame the dialog's parent rather than its owner, and the dialog goes away
// with it.
constexpr DialogTemplate kTemplate{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 200, 120, nullptr, kItems};

// What RecordingProc writes down for a test. The dialog gets its address as the init parameter, so
// the record has to outlive every message the dialog can still send.
struct Seen {
    std::vector<std::pair<int, int>> commands; // id, code
    // The position is the unsigned high word of wParam widened to int, so a bar at -1 is recorded
    // as 0xFFFF.
    std::vector<std::pair<int, int>> scrolls;  // code, position
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    // Zero means IDOK is recorded but ends nothing; another value is passed to EndDialog and
    // becomes the result of the modal call.
    INT_PTR endOnOk = 0;
};

// The record is found through a function-local static that WM_INITDIALOG sets, so all dialogs
// using this procedure share it and the latest one initialised redirects the recording for the
// others. The init parameter must point to a Seen, as it is written to at once; the calls in the
// tests that pass 0 name templates that were never registered and do not get this far.
INT_PTR RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static Seen* seen = nullptr;
    if (message == WM_INITDIALOG) {
        seen = reinterpret_cast<Seen*>(lParam);
        seen->initParam = lParam;
        seen->initFocus = reinterpret_cast<HWND>(wParam);
        // TRUE leaves the focus to the dialog manager, which gives it to the control named in
        // wParam.
        return TRUE;
    }
    // Controls may notify while the dialog is still being built, before any record is known.
    if (seen == nullptr) {
        return FALSE;
    }
    if (message == WM_COMMAND) {
        seen->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (LOWORD(wParam) == IDOK && seen->endOnOk != 0) {
            EndDialog(hwnd, seen->endOnOk);
        }
        return TRUE;
    }
    if (message == WM_HSCROLL) {
        seen->scrolls.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public ::testing::Test {
protected:
    // The order matters: the frame needs its class, the dialog needs the frame as parent, and the
    // template has to be registered before CreateDialogParamW looks it up by module and id.
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DialogTestFrame";
        // The result is not checked because the class is never unregistered, so every test after
        // the first finds the name taken. What counts is that the frame can be made, which is
        // asserted below.
        RegisterClassW(&wc);
        m_frame = CreateWindowExW(0, u"DialogTestFrame", u"", WS_OVERLAPPED, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_frame, nullptr);
        platform::window::RegisterDialogTemplate(FakeModule(), 135, &kTemplate);
        m_dialog = CreateDialogParamW(FakeModule(), MAKEINTRESOURCEW(135), m_frame, RecordingProc,
                                      reinterpret_cast<LPARAM>(&m_seen));
        ASSERT_NE(m_dialog, nullptr);
        // Drops whatever the controls told while they were made, so each test can compare the
        // whole list with its own actions. The init parameter and focus are kept for the template
        // test.
        m_seen.commands.clear();
    }
    // Only the frame is destroyed by hand, since the child dialog and its controls go with it.
    // Templates are dropped by module and not by id, which also covers the one the modal test
    // adds.
    void TearDown() override {
        DestroyWindow(m_frame);
        platform::window::UnregisterDialogTemplates(FakeModule());
    }
    HWND Item(int id) { return GetDlgItem(m_dialog, id); }

    Seen m_seen;
    HWND m_frame = nullptr;
    HWND m_dialog = nullptr;
};

TEST_F(DialogTest, TemplateMakesAChildDialogWithItsControlsInDialogUnits) {
    EXPECT_EQ(m_seen.initParam, reinterpret_cast<LPARAM>(&m_seen));
    EXPECT_EQ(m_seen.initFocus, Item(kCheck)); // the first tab stop
    EXPECT_EQ(GetParent(m_dialog), m_frame);
    EXPECT_NE(GetWindowLongPtrW(m_dialog, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    RECT rect{};
    ASSERT_TRUE(GetClientRect(m_dialog, &rect));
    EXPECT_EQ(rect.right, 300);  // 200 units * 6 / 4
    EXPECT_EQ(rect.bottom, 195); // 120 units * 13 / 8
    EXPECT_EQ(platform::window::DialogTemplateSize(kTemplate).cx, 300);
    ASSERT_TRUE(GetWindowRect(Item(kEdit), &rect));
    EXPECT_EQ(GetDlgCtrlID(Item(kEdit)), kEdit);
    EXPECT_EQ(GetDlgItem(m_dialog, 999), nullptr);
    // Nothing is registered under 136. The creation fails at the lookup, and the last error is
    // read straight afterwards, before another call can replace it.
    EXPECT_EQ(CreateDialogParamW(FakeModule(), MAKEINTRESOURCEW(136), m_frame, RecordingProc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(DialogTest, ButtonsCheckBoxesAndRadioGroups) {
    // The box has an auto style, so the control flips its own state; RecordingProc only records
    // the click and sets nothing.
    EXPECT_TRUE(platform::window::ClickControl(Item(kCheck)));
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kCheck), BST_CHECKED);
    // Setting a check tells nothing; a click tells BN_CLICKED.
    CheckDlgButton(m_dialog, kCheck, BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kCheck), BST_UNCHECKED);
    // The state changed twice, checked by the click and unchecked by the call, yet a single
    // notification was recorded.
    EXPECT_EQ(m_seen.commands, (std::vector<std::pair<int, int>>{{kCheck, BN_CLICKED}}));

    // C is checked first so that the clicks on A and B have something to disturb. B's click clears
    // A, which shares its group, and has to leave C alone.
    CheckDlgButton(m_dialog, kRadioC, BST_CHECKED);
    EXPECT_TRUE(platform::window::ClickControl(Item(kRadioA)));
    EXPECT_TRUE(platform::window::ClickControl(Item(kRadioB)));
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioA), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioB), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, kRadioC), BST_CHECKED); // another group

    // A disabled button refuses the click.
    EnableWindow(Item(kCheck), FALSE);
    // The radio clicks above left their own BN_CLICKED entries, which would hide whether the
    // refused clicks told anything.
    m_seen.commands.clear();
    EXPECT_FALSE(platform::window::ClickControl(Item(kCheck)));
    // This refusal has a different reason: the edit is enabled, but it is not a button.
    EXPECT_FALSE(platform::window::ClickControl(Item(kEdit)));
    EXPECT_TRUE(m_seen.commands.empty());
}

TEST_F(DialogTest, EditsTellChangesAndFocus) {
    // Typing first gives the control the focus and then changes the text, hence EN_SETFOCUS before
    // EN_CHANGE in the list below.
    EXPECT_TRUE(platform::window::TypeText(Item(kEdit), u"45"));
    EXPECT_TRUE(SetDlgItemTextW(m_dialog, kEdit, u"45")); // unchanged: no EN_CHANGE
    EXPECT_TRUE(platform::window::LeaveControl(Item(kEdit)));
    EXPECT_EQ(m_seen.commands,
              (std::vector<std::pair<int, int>>{
                  {kEdit, EN_SETFOCUS}, {kEdit, EN_CHANGE}, {kEdit, EN_KILLFOCUS}}));
    BOOL translated = FALSE;
    EXPECT_EQ(GetDlgItemInt(m_dialog, kEdit, &translated, TRUE), 45u);
    EXPECT_TRUE(translated);

    // Numbers: signed, blanks, junk, empty.
    struct Case {
        // A failed conversion yields 0, the same as a text of "0", so value and ok have to be
        // checked together.
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // Blanks around the number are accepted. The result is a UINT even for signed reads, so -7
    // comes back as 4294967289. Without the signed flag a minus sign is a failure, not a wrap. The
    // last two cases sit at the limits: 4294967295 is the largest UINT and fits, while 2147483648
    // is one above the largest int and fails when read as signed.
    for (const Case& c :
         {Case{u" -7 ", TRUE, static_cast<UINT>(-7), TRUE}, Case{u"-7", FALSE, 0, FALSE},
          Case{u"4x", TRUE, 0, FALSE}, Case{u"", TRUE, 0, FALSE},
          Case{u"4294967295", FALSE, 4294967295u, TRUE}, Case{u"2147483648", TRUE, 0, FALSE}}) {
        SetDlgItemTextW(m_dialog, kEdit, c.text);
        EXPECT_EQ(GetDlgItemInt(m_dialog, kEdit, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.ok);
    }
    SetDlgItemInt(m_dialog, kEdit, static_cast<UINT>(-3), TRUE);
    char16_t buffer[16]{};
    // The length counts the two characters of "-3" without the terminator.
    EXPECT_EQ(GetDlgItemTextW(m_dialog, kEdit, buffer, 16), 2u);
    EXPECT_EQ(std::u16string(buffer), u"-3");

    // A read-only edit refuses typing, and a password edit holds its text as any other.
    EXPECT_FALSE(platform::window::TypeText(Item(kReadOnly), u"6.0"));
    EXPECT_TRUE(platform::window::TypeText(Item(kSecret), u"geheim"));
    // Four characters are still those of "5.12"; the refused "6.0" would have left three.
    EXPECT_EQ(GetDlgItemTextW(m_dialog, kReadOnly, buffer, 16), 4u);
    // Clearing the flag at run time is enough: the same typing that was refused above now
    // succeeds.
    SendDlgItemMessageW(m_dialog, kReadOnly, EM_SETREADONLY, FALSE, 0);
    EXPECT_TRUE(platform::window::TypeText(Item(kReadOnly), u"6.0"));
}

// The entries are added out of order, and CBS_SORT places them as Deutsch 0, englisch 1,
// Französisch 2, Landessprache 3. Case is ignored: compared by code unit, the lower-case
// "englisch" would come last. The indexes used in the rest of the test depend on this order.
TEST_F(DialogTest, ComboBoxSortsFindsAndSelects) {
    for (const char16_t* text : {u"Landessprache", u"englisch", u"Deutsch", u"Französisch"}) {
        SendDlgItemMessageW(m_dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // CB_GETLBTEXT is given no buffer size, so the array must hold the longest entry and its
    // terminator. Keep that in mind when adding longer texts.
    auto entry = [&](int index) {
        char16_t buffer[32]{};
        SendDlgItemMessageW(m_dialog, kCombo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(buffer));
        return std::u16string(buffer);
    };
    EXPECT_EQ(entry(0), u"Deutsch");
    EXPECT_EQ(entry(1), u"englisch");
    EXPECT_EQ(entry(3), u"Landessprache");
    // A start index of -1 searches from the first entry. The exact search needs the whole text but
    // ignores case.
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"ENGLISCH")),
              1);
    // Unlike the exact search, this one matches a beginning, so "fr" finds "Französisch" at 2. It
    // also selects the entry, which then shows as the control's own text.
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"fr")),
              2);
    char16_t buffer[32]{};
    GetDlgItemTextW(m_dialog, kCombo, buffer, 32);
    EXPECT_EQ(std::u16string(buffer), u"Französisch");
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"x")),
              CB_ERR);
    SendDlgItemMessageW(m_dialog, kCombo, CB_SETITEMDATA, 0, 0x0407);
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_GETITEMDATA, 0, 0), 0x0407);
    EXPECT_TRUE(m_seen.commands.empty()); // only the user's choice tells
    // This stands for the user choosing an entry and so notifies the parent. Index 9 is past the
    // four entries: the call fails and adds no second CBN_SELCHANGE.
    EXPECT_TRUE(platform::window::SelectComboItem(Item(kCombo), 0));
    EXPECT_FALSE(platform::window::SelectComboItem(Item(kCombo), 9));
    EXPECT_EQ(m_seen.commands, (std::vector<std::pair<int, int>>{{kCombo, CBN_SELCHANGE}}));
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_GETCURSEL, 0, 0), 0);
    // Emptying the list also drops the selection made above, so the current index becomes CB_ERR
    // and not a stale 0.
    SendDlgItemMessageW(m_dialog, kCombo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(DialogTest, ScrollAndTrackBarsTellTheirParent) {
    // MAKELPARAM packs both ends into 16-bit words, -1 as 0xFFFF. The control has to read them
    // back as signed for the minimum to be -1 again.
    SendDlgItemMessageW(m_dialog, kTrack, TBM_SETRANGE, TRUE, MAKELPARAM(-1, 10));
    // Position 40 lies above the range -1 to 10 and is clamped to 10.
    SendDlgItemMessageW(m_dialog, kTrack, TBM_SETPOS, TRUE, 40);
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kTrack, TBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kTrack, TBM_GETRANGEMIN, 0, 0), -1);
    // The track bar clamps -5 to its minimum and moves itself before the parent is told, unlike
    // the scroll bar below.
    EXPECT_TRUE(platform::window::ScrollControl(Item(kTrack), -5));
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kTrack, TBM_GETPOS, 0, 0), -1);

    // The minimum travels in wParam and the maximum in lParam, giving a range of 0 to 100.
    SendDlgItemMessageW(m_dialog, kScroll, SBM_SETRANGE, 0, 100);
    EXPECT_TRUE(platform::window::ScrollControl(Item(kScroll), 30));
    EXPECT_EQ(SendDlgItemMessageW(m_dialog, kScroll, SBM_GETPOS, 0, 0), 0); // the parent sets it
    // Both kinds of bar report through WM_HSCROLL. The first entry carries the clamped -1 as an
    // unsigned word, not the -5 that was asked for.
    EXPECT_EQ(m_seen.scrolls, (std::vector<std::pair<int, int>>{{TB_THUMBPOSITION, 0xFFFF},
                                                                {SB_THUMBPOSITION, 30}}));
    // An edit is no bar, so there is nothing to scroll.
    EXPECT_FALSE(platform::window::ScrollControl(Item(kEdit), 3));
}

// Records each notification code in the vector passed as init parameter and vetoes leaving tab 1.
// A dialog procedure's return value only says whether the message was handled, so the veto itself
// travels in DWLP_MSGRESULT.
INT_PTR TabFrameProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    static std::vector<UINT>* codes = nullptr;
    if (message == WM_INITDIALOG) {
        codes = reinterpret_cast<std::vector<UINT>*>(lParam);
        return TRUE;
    }
    if (message == WM_NOTIFY && codes != nullptr) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        codes->push_back(header->code);
        // Refuses to leave tab 1.
        const LRESULT keep = header->code == TCN_SELCHANGING &&
                             SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0) == 1;
        // Written for every notification, also when it is 0; otherwise the 1 from an earlier
        // refusal would still be standing for the next one.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, keep);
        return TRUE;
    }
    return FALSE;
}

TEST(TabControl, TabsAndTheDisplayArea) {
    static constexpr DialogItem kTabs[] = {
        {5, WC_TABCONTROLW, nullptr, WS_TABSTOP, 0, 0, 200, 100}};
    constexpr DialogTemplate kFrame{WS_POPUP, 0, 0, 0, 220, 120, u"Eigenschaften", kTabs};
    std::vector<UINT> codes;
    HWND frame = CreateDialogIndirectParamW(nullptr, &kFrame, nullptr, TabFrameProc,
                                            reinterpret_cast<LPARAM>(&codes));
    ASSERT_NE(frame, nullptr);
    HWND tabs = GetDlgItem(frame, 5);
    // Index 99 is past the end, so each tab is appended and the titles keep this order.
    for (const char16_t* title : {u"Darstellung", u"Navigation", u"Drucken"}) {
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char16_t*>(title), 0, 0, 7};
        SendMessageW(tabs, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    char16_t text[32]{};
    // Here the text pointer is an output buffer, and the 32 after it tells the control how many
    // characters fit.
    TCITEMW read{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 32, 0, 0};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(std::u16string(text), u"Drucken");
    EXPECT_EQ(read.lParam, 7);
    // The first tab inserted became the current one by itself. The code list compared below shows
    // that this told the parent nothing.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);

    // Leaving tab 0 is allowed, so the parent gets TCN_SELCHANGING and then TCN_SELCHANGE.
    EXPECT_TRUE(platform::window::SelectTab(tabs, 1));
    EXPECT_TRUE(platform::window::SelectTab(tabs, 2)); // refused by the parent
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // The third code has no TCN_SELCHANGE after it: the refused change stopped after the question.
    // SelectTab still returned true, so its result says that the tab exists, not that it was
    // reached.
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING}));
    // Three tabs end at index 2, so 3 names none.
    EXPECT_FALSE(platform::window::SelectTab(tabs, 3));

    // The control's own size in pixels: 200 units * 6 / 4 = 300 and 100 units * 13 / 8 = 162,
    // rounded down.
    RECT area{0, 0, 300, 162};
    // FALSE turns the control's rectangle into the display area: the row of tabs takes 24 from the
    // top and the border 4 from the right. TRUE below goes the other way and has to restore the
    // rectangle exactly.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 24);
    EXPECT_EQ(area.right, 296);
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.bottom, 162);
    SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
    // TabFrameProc keeps pointing at the local vector, so the frame has to be gone before the test
    // returns.
    DestroyWindow(frame);
}

// What the last TVN_SELCHANGEDW told of the new and the old item.
TVITEMW g_selectedNew{};
TVITEMW g_selectedOld{};

// Pairs each notification with the item it concerns. TVN_SELCHANGEDW names its item in a larger
// structure, and the cast to NMTREEVIEWW holds for that code only. The click notices are read as a
// bare NMHDR, so their item is found from the cursor.
INT_PTR TreeFrameProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    static std::vector<std::pair<UINT, HTREEITEM>>* seen = nullptr;
    if (message == WM_INITDIALOG) {
        seen = reinterpret_cast<std::vector<std::pair<UINT, HTREEITEM>>*>(lParam);
        return TRUE;
    }
    if (message == WM_NOTIFY && seen != nullptr) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        HTREEITEM item = nullptr;
        if (header->code == TVN_SELCHANGEDW) {
            const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            item = change->itemNew.hItem;
            // Whole structures are copied because the one behind lParam belongs to the sender,
            // while the test reads the values after the click has returned.
            g_selectedNew = change->itemNew;
            g_selectedOld = change->itemOld;
        } else {
            // Where the cursor is, as a frame finds the clicked row.
            TVHITTESTINFO hit{};
            // This works only if ClickTreeItem has moved the cursor onto the row before it
            // notifies. The position is in screen coordinates and the hit test expects the tree's
            // client coordinates, hence the conversion.
            GetCursorPos(&hit.pt);
            ScreenToClient(header->hwndFrom, &hit.pt);
            item = reinterpret_cast<HTREEITEM>(
                SendMessageW(header->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        }
        seen->emplace_back(header->code, item);
        return TRUE;
    }
    return FALSE;
}

TEST(TreeView, ItemsRowsSelectionBoldAndClicks) {
    static constexpr DialogItem kTree[] = {{6, WC_TREEVIEWW, nullptr, WS_TABSTOP, 0, 0, 100, 100}};
    constexpr DialogTemplate kFrame{WS_POPUP, 0, 0, 0, 220, 120, nullptr, kTree};
    std::vector<std::pair<UINT, HTREEITEM>> seen;
    HWND frame = CreateDialogIndirectParamW(nullptr, &kFrame, nullptr, TreeFrameProc,
                                            reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(frame, nullptr);
    HWND tree = GetDlgItem(frame, 6);
    // TVI_LAST puts the row after its siblings, so the order of calls is the order of rows. The
    // data value is what later identifies the item in the selection notice.
    auto insert = [&](HTREEITEM parent, const char16_t* text, LPARAM data) {
        TVINSERTSTRUCTW row{parent, TVI_LAST, {}};
        row.item.mask = TVIF_TEXT | TVIF_PARAM;
        row.item.pszText = const_cast<char16_t*>(text);
        row.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    };
    HTREEITEM view = insert(TVI_ROOT, u"Kartenansicht", 1);
    HTREEITEM towns = insert(view, u"Orte", 2);
    HTREEITEM streets = insert(view, u"Straßen", 3);
    ASSERT_NE(streets, nullptr);
    // The count includes the two children, although their parent is still collapsed.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(view))),
              towns);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(towns))),
              streets);

    // A collapsed parent hides its children from the rows.
    EXPECT_FALSE(platform::window::ClickTreeItem(tree, streets, platform::window::TreeClick::left));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(view));
    EXPECT_TRUE(platform::window::ClickTreeItem(tree, streets, platform::window::TreeClick::left));
    // A right click reports the row but does not select it, so the selection stays on streets.
    // That is why the double click that follows still has a change to report.
    EXPECT_TRUE(platform::window::ClickTreeItem(tree, towns, platform::window::TreeClick::right));
    EXPECT_TRUE(platform::window::ClickTreeItem(tree, towns, platform::window::TreeClick::twice));
    using Notices = std::vector<std::pair<UINT, HTREEITEM>>;
    // A selection change is told before the click that caused it, so a parent handling NM_CLICK
    // already finds the new selection. The double click gives the whole series: the change, a
    // single click, then NM_DBLCLK.
    EXPECT_EQ(seen, (Notices{{TVN_SELCHANGEDW, streets},
                             {NM_CLICK, streets},
                             {NM_RCLICK, towns},
                             {TVN_SELCHANGEDW, towns},
                             {NM_CLICK, towns},
                             {NM_DBLCLK, towns}}));
    // The selection change names both items with their data and state, as the parent finds
    // the chosen row's object by its data.
    EXPECT_EQ(g_selectedNew.mask, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    EXPECT_EQ(g_selectedNew.lParam, 2);
    EXPECT_EQ(g_selectedNew.state & TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_EQ(g_selectedOld.hItem, streets);
    EXPECT_EQ(g_selectedOld.lParam, 3);
    EXPECT_EQ(g_selectedOld.state & TVIS_SELECTED, 0U);

    // The state mask names TVIS_BOLD alone, so the other state bits keep their values. The
    // selection made by the double click therefore survives, and reading back gives both bits.
    TVITEMW bold{TVIF_STATE, towns, TVIS_BOLD, TVIS_BOLD, nullptr, 0, 0, 0, 0, 0};
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold));
    char16_t text[32]{};
    TVITEMW read{TVIF_STATE | TVIF_TEXT | TVIF_PARAM, towns, 0, 0xFF, text, 32, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.state, TVIS_BOLD | TVIS_SELECTED);
    EXPECT_EQ(std::u16string(text), u"Orte");
    EXPECT_EQ(read.lParam, 2);

    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(view)); // with its children
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    // The selected item was a child of the deleted one, so no caret item may remain.
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
    DestroyWindow(frame);
}

TEST(StatusBarAndImageList, PartsTextsAndImages) {
    static constexpr DialogItem kBar[] = {{7, STATUSCLASSNAMEW, nullptr, 0, 0, 100, 200, 12}};
    constexpr DialogTemplate kFrame{WS_POPUP, 0, 0, 0, 220, 120, nullptr, kBar};
    // This dialog has no procedure at all; the control messages work without one.
    HWND frame = CreateDialogIndirectParamW(nullptr, &kFrame, nullptr, nullptr, 0);
    ASSERT_NE(frame, nullptr);
    // Right edges of the parts: the first ends at pixel 100, and -1 lets the second run to the end
    // of the bar.
    const int edges[] = {100, -1};
    EXPECT_TRUE(SendDlgItemMessageW(frame, 7, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges)));
    EXPECT_TRUE(SendDlgItemMessageW(frame, 7, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(u"Bereit")));
    // With two parts the valid indexes are 0 and 1.
    EXPECT_FALSE(SendDlgItemMessageW(frame, 7, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(u"x")));
    char16_t text[16]{};
    // The low word is the length, 6 for "Bereit", and the high word the drawing type, which is 0
    // here, so the whole result equals 6.
    EXPECT_EQ(SendDlgItemMessageW(frame, 7, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_EQ(std::u16string(text), u"Bereit");
    EXPECT_EQ(SendDlgItemMessageW(frame, 7, SB_GETPARTS, 0, 0), 2);
    DestroyWindow(frame);

    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    ASSERT_NE(list, nullptr);
    // A strip is cut into images of the list's width. 48 / 16 gives three, so the first strip
    // starts at index 0 and the second at 3. The narrow bitmap holds no full image (8 / 16 = 0),
    // so adding it fails and the count stays 6, which is also beyond the initial capacity of 4.
    HBITMAP strip = CreateBitmap(48, 16, 1, 32, nullptr);
    HBITMAP narrow = CreateBitmap(8, 16, 1, 32, nullptr);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 3);
    EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    // The bitmaps remain the caller's after being added, so they are deleted here apart from the
    // list.
    DeleteObject(strip);
    DeleteObject(narrow);
    EXPECT_TRUE(ImageList_Destroy(list));
    // A list whose images have no width cannot be made.
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
}

// Has no state of its own. It shares RecordingProc's record, so opening the modal dialog moves the
// recording from the fixture's m_seen to the record passed with the call.
INT_PTR ModalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return RecordingProc(hwnd, message, wParam, lParam);
}

// DialogBoxParamW returns only once the dialog has ended, so the user's actions are queued
// beforehand and run inside its loop. The lambdas and the record refer to locals of this test,
// which stay alive because the loop runs within it.
TEST_F(DialogTest, ModalLoopRunsQueuedStepsUntilEndDialog) {
    constexpr DialogTemplate kModal{WS_POPUP, 0, 0, 0, 100, 50, u"Frage", kItems};
    platform::window::RegisterDialogTemplate(FakeModule(), 7, &kModal);
    Seen seen;
    seen.endOnOk = 42;
    HWND seenDialog = nullptr;
    platform::window::QueueDialogStep([&](HWND dialog) {
        seenDialog = dialog;
        EXPECT_FALSE(IsWindowEnabled(m_frame)); // the owner is disabled meanwhile
        platform::window::ClickControl(GetDlgItem(dialog, kCheck));
    });
    // The template has no IDOK control; the command is sent as if one had been clicked.
    // RecordingProc then calls EndDialog with 42, which becomes the result below.
    platform::window::QueueDialogStep(
        [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    EXPECT_EQ(DialogBoxParamW(FakeModule(), MAKEINTRESOURCEW(7), m_frame, ModalProc,
                              reinterpret_cast<LPARAM>(&seen)),
              42);
    // By the time the call returns, the dialog is destroyed and its owner enabled again.
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_TRUE(IsWindowEnabled(m_frame));
    EXPECT_EQ(seen.commands.front(), (std::pair<int, int>{kCheck, BN_CLICKED}));

    // With no steps left, the loop cancels a dialog that does not end itself.
    EXPECT_EQ(DialogBoxParamW(FakeModule(), MAKEINTRESOURCEW(7), m_frame, ModalProc,
                              reinterpret_cast<LPARAM>(&seen)),
              IDCANCEL);
    // No template 8 is registered. The result is -1 and not IDCANCEL, so a dialog that could not
    // be made can be told from one that was cancelled.
    EXPECT_EQ(DialogBoxParamW(FakeModule(), MAKEINTRESOURCEW(8), m_frame, ModalProc, 0), -1);
}

// The choosers and the locale are set for the whole process, not per test, so each is put back at
// the end of its part. Without that, later tests would depend on the order in which they run.
TEST(Choosers, AnswerThroughTheInstalledChooserOrCancel) {
    COLORREF custom[16]{};
    CHOOSECOLORW color{sizeof(CHOOSECOLORW), nullptr, nullptr, 0x123456, custom,
                       CC_RGBINIT,           0,       nullptr, nullptr};
    EXPECT_FALSE(ChooseColorW(&color)); // nothing installed
    platform::window::SetColorChooser([](CHOOSECOLORW& c) {
        c.rgbResult = 0x00FF00;
        return true;
    });
    EXPECT_TRUE(ChooseColorW(&color));
    EXPECT_EQ(color.rgbResult, 0x00FF00u);
    // Changes the colour and still reports a cancel, to show that the caller's structure is
    // written only when the chooser returns true.
    platform::window::SetColorChooser([](CHOOSECOLORW& c) {
        c.rgbResult = 0x0000FF;
        return false;
    });
    EXPECT_FALSE(ChooseColorW(&color));
    EXPECT_EQ(color.rgbResult, 0x00FF00u); // a cancel leaves the structure alone
    platform::window::SetColorChooser({});

    LOGFONTW font{};
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof(choose);
    choose.lpLogFont = &font;
    // The result comes back in two places: the height through the pointer into the caller's
    // LOGFONTW and the size in the structure itself. The size counts tenths of a point, so 100 is
    // 10 points. A negative height is a character height, and 10 points at 96 dpi are 10 * 96 /
    // 72, about 13.
    platform::window::SetFontChooser([](CHOOSEFONTW& c) {
        c.lpLogFont->lfHeight = -13;
        c.iPointSize = 100;
        return true;
    });
    EXPECT_TRUE(ChooseFontW(&choose));
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(choose.iPointSize, 100);
    platform::window::SetFontChooser({});

    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    platform::window::SetUserDefaultLocale(0x0409);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    // Restores the default that the first check of this part expects.
    platform::window::SetUserDefaultLocale(0x0407);
}

} // namespace
