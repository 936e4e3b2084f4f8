// Key symbols to virtual keys.

#include "platform/x11/X11Keys.h"

#include "platform/window/Window.h"

#include <X11/keysym.h>

namespace platform::x11 {
namespace {

// Maps an X key symbol to a virtual key in two stages. Symbols that lie in consecutive runs are
// turned by their offset from the start of the run, and the rest are looked up one by one in a
// table. A symbol found by neither stage gives 0. Left and right modifiers share one virtual key,
// so the modifier test needs only three comparisons.
constexpr int kFirstLetterKey = 'A';
constexpr int kFirstDigitKey = '0';
constexpr int kNumpadZero = 0x60;
constexpr int kFunctionKeys = 12;

struct KeyPair {
    uint64_t keysym;
    int virtualKey;
};

// Several symbols may share a virtual key, so the table only works in this direction. Meta counts
// as Alt.
constexpr KeyPair kNamedKeys[] = {
    {XK_BackSpace, VK_BACK},    {XK_Tab, VK_TAB},          {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},        {XK_End, VK_END},
    {XK_Home, VK_HOME},         {XK_Left, VK_LEFT},        {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},       {XK_Down, VK_DOWN},        {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},     {XK_KP_Add, VK_ADD},       {XK_KP_Subtract, VK_SUBTRACT},
    {XK_Shift_L, VK_SHIFT},     {XK_Shift_R, VK_SHIFT},    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},       {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},       {XK_Meta_R, VK_MENU},      {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},          {XK_KP_Right, VK_RIGHT},   {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},    {XK_KP_Next, VK_NEXT},     {XK_KP_Home, VK_HOME},
    {XK_KP_End, VK_END},        {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE},
};

} // namespace

int VirtualKeyFromKeysym(uint64_t keysym) {
    if (keysym >= XK_a && keysym <= XK_z) {
        return kFirstLetterKey + static_cast<int>(keysym - XK_a);
    }
    // XK_a and XK_A both give 'A'; the case of the symbol is lost here.
    if (keysym >= XK_A && keysym <= XK_Z) {
        return kFirstLetterKey + static_cast<int>(keysym - XK_A);
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return kFirstDigitKey + static_cast<int>(keysym - XK_0);
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return kNumpadZero + static_cast<int>(keysym - XK_KP_0);
    }
    // The upper bound is exclusive: XK_F12 gives VK_F1 + 11, while XK_F13 falls through to the
    // table and ends as 0.
    if (keysym >= XK_F1 && keysym < XK_F1 + kFunctionKeys) {
        return VK_F1 + static_cast<int>(keysym - XK_F1);
    }
    for (const KeyPair& pair : kNamedKeys) {
        if (pair.keysym == keysym) {
            return pair.virtualKey;
        }
    }
    return 0;
}

bool IsModifierKey(int virtualKey) {
    return virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU;
}

} // namespace platform::x11
