// Popup menu geometry.

#include "platform/x11/X11MenuLayout.h"

#include <algorithm>

namespace platform::x11 {

// Stacks the items in one pass, noting each top before adding that item's height; the hit test
// then walks those tops with the same heights, so both calls need the same items. Separators add
// height but never width. A hit says nothing about whether the item may be chosen, which is a
// separate check on its flags.
MenuLayout LayOutMenu(const std::vector<window::MenuItem>& items,
                      const std::function<int(const window::MenuItem&)>& textWidth) {
    MenuLayout layout;
    int top = kMenuMargin;
    int widest = 0;
    for (const window::MenuItem& item : items) {
        layout.tops.push_back(top);
        if ((item.flags & MF_SEPARATOR) != 0) {
            top += kSeparatorHeight;
        } else {
            top += kItemHeight;
            widest = std::max(widest, textWidth(item));
        }
    }
    layout.width = std::max(kMinimumMenuWidth, widest + 2 * (kTextIndent + kMenuMargin));
    layout.height = top + kMenuMargin;
    return layout;
}

int MenuItemAt(const MenuLayout& layout, const std::vector<window::MenuItem>& items, int x, int y) {
    // The side margins belong to no item, and the right bound is exclusive.
    if (x < kMenuMargin || x >= layout.width - kMenuMargin) {
        return -1;
    }
    for (size_t i = 0; i < items.size() && i < layout.tops.size(); ++i) {
        const int height = (items[i].flags & MF_SEPARATOR) != 0 ? kSeparatorHeight : kItemHeight;
        if (y >= layout.tops[i] && y < layout.tops[i] + height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsChoosable(const window::MenuItem& item) {
    return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

} // namespace platform::x11
