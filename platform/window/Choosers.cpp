/*
 * Answers the colour and font choosers and the locale query from one process-wide record that the
 * setters fill. A chooser call copies the installed function under the lock and hands it to Run,
 * which writes the result back only on a confirm.
 */
#include "platform/window/Choosers.h"

#include <atomic>
#include <mutex>

namespace platform::window {
namespace {

constexpr LCID kGerman = 0x0407;

struct Choosers {
    std::mutex lock;
    std::function<bool(CHOOSECOLORW&)> color; // guarded by lock
    std::function<bool(CHOOSEFONTW&)> font;   // guarded by lock
    // Atomic, so the locale is read and set without the lock.
    std::atomic<LCID> locale{kGerman};
};

Choosers& AllChoosers() {
    static Choosers choosers;
    return choosers;
}

// Runs the chooser on a copy, so that a cancel leaves the caller's structure as it was.
template <typename Choose> BOOL Run(const std::function<bool(Choose&)>& installed, Choose* choose) {
    if (choose == nullptr || choose->lStructSize != sizeof(Choose) || !installed) {
        return FALSE;
    }
    // The copy is shallow: lpCustColors and lpLogFont in it still point to the caller's memory.
    Choose copy = *choose;
    if (!installed(copy)) {
        return FALSE;
    }
    *choose = copy;
    return TRUE;
}

} // namespace

void SetColorChooser(std::function<bool(CHOOSECOLORW&)> chooser) {
    Choosers& choosers = AllChoosers();
    const std::lock_guard<std::mutex> guard(choosers.lock);
    choosers.color = std::move(chooser);
}

void SetFontChooser(std::function<bool(CHOOSEFONTW&)> chooser) {
    Choosers& choosers = AllChoosers();
    const std::lock_guard<std::mutex> guard(choosers.lock);
    choosers.font = std::move(chooser);
}

void SetUserDefaultLocale(LCID locale) {
    AllChoosers().locale = locale;
}

} // namespace platform::window

BOOL ChooseColorW(CHOOSECOLORW* choose) {
    // Held as a copy so that the lock is free while the chooser runs; the function may then
    // install another chooser or open one itself without blocking on the mutex.
    std::function<bool(CHOOSECOLORW&)> chooser;
    {
        platform::window::Choosers& choosers = platform::window::AllChoosers();
        const std::lock_guard<std::mutex> guard(choosers.lock);
        chooser = choosers.color;
    }
    return platform::window::Run(chooser, choose);
}

BOOL ChooseFontW(CHOOSEFONTW* choose) {
    std::function<bool(CHOOSEFONTW&)> chooser;
    {
        platform::window::Choosers& choosers = platform::window::AllChoosers();
        const std::lock_guard<std::mutex> guard(choosers.lock);
        chooser = choosers.font;
    }
    return platform::window::Run(chooser, choose);
}

LCID GetUserDefaultLCID() {
    return platform::window::AllChoosers().locale;
}
