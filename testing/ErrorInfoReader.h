#pragma once
// The calling thread's error info read back by a test: what a component method left in the
// thread's slot. Test programs only; each thread reads its own slot.

#include "platform/com/Guid.h"

#include <string>

namespace fixtures {

// What the thread's error info held; `present` is false when the slot was empty.
struct ThreadError {
    bool present = false;
    IID iid{};
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
    DWORD helpContext = 0xFFFFFFFF;
};

// Takes the calling thread's error info out of its slot (the slot is empty afterwards).
ThreadError TakeThreadError();

} // namespace fixtures
