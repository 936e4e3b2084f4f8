#pragma once
// Shared helpers of the routing base tests: the logging library's recording stand-in that the
// whole test program logs into, and the thread's error info read back.

#include "platform/com/Guid.h"
#include "platform/jotlog/tests/lib/FakeJotlog.h"

#include <string>

namespace rtgtest {

// The record of the recording stand-in (bin/LogFake/), cleared and with its gate open; null
// when the stand-in did not load.
FakeLogRecord* FreshLogRecord();

struct ThreadError {
    bool present = false;
    IID iid{};
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    DWORD helpContext = 0xFFFFFFFF;
};

// Takes the calling thread's error info out of its slot.
ThreadError TakeThreadError();

} // namespace rtgtest
