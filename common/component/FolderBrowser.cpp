/*
 * Offers the window layer's folder prompt to callers with a fixed character buffer, which is
 * emptied before the prompt so that a failure never leaves old text behind.
 */
#include "common/component/FolderBrowser.h"

#include "platform/window/Prompts.h"

#include <algorithm>
#include <string>

bool BrowseForFolder(HWND owner, const char16_t* title, const char16_t* initialFolder,
                     char16_t* result, size_t resultLength) {
    if (result == nullptr || resultLength == 0) {
        return false;
    }
    result[0] = u'\0';
    std::u16string folder = initialFolder != nullptr ? initialFolder : u"";
    // Equal length fails too, since the terminator needs a unit.
    if (!platform::window::BrowseFolder(owner, title != nullptr ? title : u"", folder) ||
        folder.size() >= resultLength) {
        return false;
    }
    std::copy(folder.begin(), folder.end(), result);
    result[folder.size()] = u'\0';
    return true;
}
