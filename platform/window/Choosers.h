#pragma once
// The common choosers of colour and font, and the user's locale, headless. No person sits at
// the screen: a chooser answers through the function that the host (or a test) installed,
// which either fills the structure and confirms or cancels. Without an installed function a
// chooser cancels. The locale is the one set last (German, 0x0407, until one is set).
//
// Threads: any thread may call; an installed function runs on the caller's thread.

#include "platform/gdi/GdiTypes.h"
#include "platform/window/Window.h"

#include <functional>

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOSCRIPTSEL = 0x00800000;
constexpr DWORD CF_NOVERTFONTS = 0x01000000;
constexpr WORD SCREEN_FONTTYPE = 0x2000;

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;     // the start colour with CC_RGBINIT, the chosen one after
    COLORREF* lpCustColors; // 16 custom colours, which the chooser may change
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
};

struct CHOOSEFONTW {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont; // the start font with CF_INITTOLOGFONTSTRUCT, the chosen one after
    INT iPointSize;      // tenths of a point, set by the chooser
    DWORD Flags;
    COLORREF rgbColors; // with CF_EFFECTS
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};

// TRUE when the installed chooser confirmed; FALSE when it cancelled, none is installed, or
// the structure is null or its lStructSize wrong (the structure is then left as it was).
BOOL ChooseColorW(CHOOSECOLORW* choose);
BOOL ChooseFontW(CHOOSEFONTW* choose);
LCID GetUserDefaultLCID();

namespace platform::window {

// The function that answers the choosers: true confirms what it wrote into the structure,
// false cancels. An empty function removes the chooser.
void SetColorChooser(std::function<bool(CHOOSECOLORW&)> chooser);
void SetFontChooser(std::function<bool(CHOOSEFONTW&)> chooser);
void SetUserDefaultLocale(LCID locale);

} // namespace platform::window
