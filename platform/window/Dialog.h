#pragma once
// Dialogs and their controls, headless. A dialog template is a C++ table (DialogTemplate with
// its DialogItem rows: id, class, text, style and place in dialog units); a module registers
// its templates under resource ids, and CreateDialogParamW / DialogBoxParamW find them there.
// The dialog is a window of class "#32770" whose procedure calls the dialog procedure first
// and falls back to the default handling; its controls are child windows of the classes
// below, made from the template's rows in order.
//
// Controls and what they tell their parent (WM_COMMAND with the control id in the low word,
// the code in the high word and the control in lParam):
// - "Button": push buttons, check boxes (BS_CHECKBOX, BS_AUTOCHECKBOX), radio buttons
//   (BS_RADIOBUTTON, BS_AUTORADIOBUTTON; a group runs from a WS_GROUP row to the next) and
//   group boxes. BM_CLICK (or ClickControl) toggles an automatic check box, checks an
//   automatic radio and clears the others of its group, then tells BN_CLICKED. BM_SETCHECK
//   tells nothing.
// - "Edit": ES_PASSWORD, ES_READONLY (EM_SETREADONLY). A text that changes the edit's text
//   tells EN_CHANGE (a text equal to the old one tells nothing); losing the focus tells
//   EN_KILLFOCUS, gaining it EN_SETFOCUS.
// - "ComboBox": CB_ADDSTRING (sorted with CBS_SORT, without regard to case), CB_INSERTSTRING,
//   CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT, CB_SETCURSEL / CB_GETCURSEL,
//   CB_GETLBTEXT / CB_GETLBTEXTLEN, CB_SETITEMDATA / CB_GETITEMDATA, CB_FINDSTRING (prefix,
//   without regard to case), CB_FINDSTRINGEXACT, CB_SELECTSTRING (prefix). The window text is
//   the selected entry's. Only the user's choice (SelectComboItem) tells CBN_SELCHANGE.
// - "ScrollBar" (SBS_HORZ): SBM_SETRANGE / SBM_GETRANGE, SBM_SETPOS / SBM_GETPOS; the user's
//   move (ScrollControl) sends WM_HSCROLL (SB_THUMBPOSITION and the position) to the parent,
//   which sets the position itself.
// - "msctls_trackbar32": TBM_SETRANGE / TBM_SETRANGEMIN / TBM_SETRANGEMAX / TBM_GETRANGEMIN /
//   TBM_GETRANGEMAX, TBM_SETPOS / TBM_GETPOS (clamped to the range), TBM_SETTICFREQ /
//   TicFrequency; the user's move (ScrollControl) sets the position, then sends WM_HSCROLL
//   (TB_THUMBPOSITION).
// - "SysTabControl32": TCM_INSERTITEMW (text and lParam), TCM_GETITEMW, TCM_GETITEMCOUNT,
//   TCM_DELETEALLITEMS, TCM_SETCURSEL / TCM_GETCURSEL (no notification), TCM_ADJUSTRECT.
// - "SysTreeView32": TVM_INSERTITEMW (appended under its parent), TVM_DELETEITEM (TVI_ROOT:
//   all), TVM_EXPAND, TVM_GETNEXTITEM, TVM_SELECTITEM (TVGN_CARET, tells TVN_SELCHANGEDW
//   with the old and the new item's handle, state and lParam), TVM_GETITEMW / TVM_SETITEMW (text,
//   lParam, TVIS_BOLD and TVIS_EXPANDED), TVM_GETCOUNT, TVM_HITTEST.
// - "msctls_statusbar32": SB_SETPARTS / SB_GETPARTS, SB_SETTEXTW / SB_GETTEXTW /
//   SB_GETTEXTLENGTHW by part (the low byte of wParam).
// - "Static": text only.
//
// Dialog units: the dialog font's base units are 6 x 13 pixels (MapDialogRect: x * 6 / 4,
// y * 13 / 8); GetDialogBaseUnits answers the same.
//
// Threads: a dialog and its controls belong to the thread that made them, as every window.
// The template and chooser registries may be used from any thread.

#include "platform/window/Window.h"

#include <functional>
#include <span>

using DLGPROC = INT_PTR (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_NEXTDLGCTL = 0x0028;

constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200; // a sunken edge; the headless window draws none
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_CONTROL = 0x0400;

// Dialog window words (the dialog class's extra bytes).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LONG_PTR));
constexpr int DWLP_USER = static_cast<int>(2 * sizeof(LONG_PTR));

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;

// Edits.
constexpr DWORD ES_RIGHT = 0x0002; // alignment only: the headless edit keeps no layout
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Statics.
constexpr DWORD SS_SUNKEN = 0x1000;

// Combo boxes.
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;

// Scroll bars and track bars.
constexpr DWORD SBS_HORZ = 0x0;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;

// System metrics answered by GetSystemMetrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

// Notifications of WM_NOTIFY: the header every notification starts with.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// Tab controls. The display area lies inside the control, 4 pixels from its sides and 24
// from its top (below the row of tabs); TCM_ADJUSTRECT converts between the two.
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_PARAM = 0x0008;
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
constexpr UINT TCM_GETITEMCOUNT = 0x1304;
constexpr UINT TCM_DELETEALLITEMS = 0x1309;
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr UINT TCM_ADJUSTRECT = 0x1328;
constexpr UINT TCM_GETITEMW = 0x133C;
constexpr UINT TCM_INSERTITEMW = 0x133E;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

// Tree views. Items are numbered handles; the rows are the items whose ancestors are all
// expanded, in tree order, 16 pixels each from the control's top (TVM_HITTEST finds them).
struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFE)))
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter; // only TVI_LAST: appended
    TVITEMW item;
};
struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
constexpr UINT TVM_DELETEITEM = 0x1101;
constexpr UINT TVM_EXPAND = 0x1102;
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETNEXTITEM = 0x110A;
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_HITTEST = 0x1111;
constexpr UINT TVM_INSERTITEMW = 0x1132;
constexpr UINT TVM_GETITEMW = 0x113E;
constexpr UINT TVM_SETITEMW = 0x113F;
constexpr WPARAM TVE_COLLAPSE = 1;
constexpr WPARAM TVE_EXPAND = 2;
constexpr WPARAM TVGN_ROOT = 0;
constexpr WPARAM TVGN_NEXT = 1;
constexpr WPARAM TVGN_PARENT = 3;
constexpr WPARAM TVGN_CHILD = 4;
constexpr WPARAM TVGN_CARET = 9;
constexpr UINT TVHT_ONITEM = 0x0046;
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr int kTreeRowHeight = 16;

// Status bars: texts per part (SB_SETPARTS gives the parts' right edges, up to 256).
constexpr UINT SB_SETTEXTW = WM_USER + 11;
constexpr UINT SB_GETTEXTW = WM_USER + 13;
constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;

// Image lists: images of one size, added from bitmaps (each bitmap adds as many images as
// its width holds). Not tied to a thread; a list is used by one thread at a time.
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_MASK = 0x0001;
// Null for a size below 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// The index of the first image added, -1 for a bitmap that cannot be read or is narrower
// than one image. The bitmaps stay the caller's.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Destroy(HIMAGELIST list);

// Class names of the controls.
inline constexpr const char16_t* WC_BUTTONW = u"Button";
inline constexpr const char16_t* WC_EDITW = u"Edit";
inline constexpr const char16_t* WC_COMBOBOXW = u"ComboBox";
inline constexpr const char16_t* WC_SCROLLBARW = u"ScrollBar";
inline constexpr const char16_t* WC_STATICW = u"Static";
inline constexpr const char16_t* TRACKBAR_CLASSW = u"msctls_trackbar32";
inline constexpr const char16_t* WC_TABCONTROLW = u"SysTabControl32";
inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";
inline constexpr const char16_t* STATUSCLASSNAMEW = u"msctls_statusbar32";

// One control of a dialog template; place and size in dialog units.
struct DialogItem {
    int id;
    const char16_t* className;
    const char16_t* text; // may be null
    DWORD style;          // WS_CHILD and WS_VISIBLE are added
    int x;
    int y;
    int cx;
    int cy;
    DWORD exStyle = 0;
};

// A dialog template; the rows are borrowed and must outlive every dialog made from it.
struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    int x;
    int y;
    int cx;
    int cy;
    const char16_t* title; // may be null
    std::span<const DialogItem> items;
};

namespace platform::window {

// Registers `dialog` (borrowed, normally a static table) as resource `id` of `module`;
// replaces an earlier registration of that id.
void RegisterDialogTemplate(HMODULE module, UINT id, const DialogTemplate* dialog);
void UnregisterDialogTemplates(HMODULE module);
// The template registered as `id` of `module`, or null.
const DialogTemplate* FindDialogTemplate(HMODULE module, UINT id);

// The dialog's size in pixels from its template's dialog units.
SIZE DialogTemplateSize(const DialogTemplate& dialog);

// The steps of the next modal loops: DialogBoxParamW takes one step at a time, each after
// the messages waiting for the dialog's thread were dispatched, and gives it the dialog.
// When the dialog is still open and no step is left, the loop sends WM_COMMAND IDCANCEL (as
// Escape would) and, if the dialog still does not end, ends it with IDCANCEL.
void QueueDialogStep(std::function<void(HWND dialog)> step);
void ClearDialogSteps();

// The user's actions on a control. Each answers false (nothing done) for a window that is not
// a live control of the right class, or one that is disabled (or, for typing, read-only).
bool ClickControl(HWND control);                   // a button
bool TypeText(HWND control, const char16_t* text); // an edit: its whole text replaced
bool LeaveControl(HWND control);                   // the focus moves to the control's parent
bool SelectComboItem(HWND control, int index);     // a combo box; CBN_SELCHANGE
bool ScrollControl(HWND control, int position);    // a scroll bar or track bar; WM_HSCROLL
// The user picks a tab: TCN_SELCHANGING (a non-zero answer keeps the old tab), the
// selection, then TCN_SELCHANGE, both as WM_NOTIFY to the parent.
bool SelectTab(HWND control, int index);
// The user clicks a tree view's row (the virtual cursor moves onto it first, so that the
// parent may hit-test GetCursorPos): a left click selects the item (TVN_SELCHANGEDW when
// the selection changes) and tells NM_CLICK, a right click NM_RCLICK, a double click
// NM_CLICK and NM_DBLCLK. False for an item that is not shown in a row.
enum class TreeClick { left, right, twice };
bool ClickTreeItem(HWND control, HTREEITEM item, TreeClick click);
// The tick frequency last set on a track bar; 0 for another window.
int TicFrequency(HWND control);

} // namespace platform::window

// Makes a modeless dialog from the template registered as `templateName` (MAKEINTRESOURCEW)
// of `instance`, or the template given. Sends WM_INITDIALOG (the focus control in wParam,
// `param` in lParam) after its controls exist. A parent whose template has DS_CONTROL or
// WS_CHILD makes a child dialog. Null with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown
// template.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                                DLGPROC proc, LPARAM param);
// Makes the dialog, disables the owner, runs the modal loop (see QueueDialogStep) until
// EndDialog, destroys the dialog, enables the owner again and answers EndDialog's result; -1
// when the dialog cannot be made.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM param);
// Ends a modal dialog after the current message (a modeless dialog is hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// GetWindow: GW_CHILD the top child of the z-order, GW_HWNDNEXT the sibling below, null when
// there is none.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT command);
// Copies the class name of the window (as it was registered) like GetWindowTextW; 0 for a
// window that is not live.
int GetClassNameW(HWND hwnd, LPWSTR name, int size);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The number in the control's text (leading and trailing blanks allowed); 0 with *translated
// FALSE for no control, no digits, other characters or a value outside the range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the other buttons of first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND dialog, RECT* rect);
int GetSystemMetrics(int index);
