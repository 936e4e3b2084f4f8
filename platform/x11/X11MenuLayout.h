#pragma once
// Where the items of a popup menu drawn on the display lie: one column of items, text
// items kItemHeight pixels high and separators kSeparatorHeight, inside a margin.

#include "platform/window/Menu.h"

#include <functional>
#include <vector>

namespace platform::x11 {

inline constexpr int kMenuMargin = 3;
inline constexpr int kItemHeight = 20;
inline constexpr int kSeparatorHeight = 7;
inline constexpr int kTextIndent = 10;
inline constexpr int kMinimumMenuWidth = 120;

struct MenuLayout {
    std::vector<int> tops; // each item's top, from the menu's top edge
    int width = 0;
    int height = 0;
};

// The layout of the items; textWidth gives the pixel width of an item's text.
MenuLayout LayOutMenu(const std::vector<window::MenuItem>& items,
                      const std::function<int(const window::MenuItem&)>& textWidth);

// The index of the item at a point inside the menu, -1 outside every item.
int MenuItemAt(const MenuLayout& layout, const std::vector<window::MenuItem>& items, int x, int y);

// Whether the item can be chosen (neither a separator nor greyed nor disabled).
bool IsChoosable(const window::MenuItem& item);

} // namespace platform::x11
