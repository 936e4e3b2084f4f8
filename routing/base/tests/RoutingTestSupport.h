#pragma once
// Shared helpers of the routing base tests: the logging library's recording stand-in that the
// whole test program logs into, and the thread's error info read back.

#include "testing/ErrorInfoReader.h"
#include "testing/doubles/RecordingLog.h"

namespace rtgtest {

using fixtures::FreshLogRecord;
using fixtures::TakeThreadError;
using fixtures::ThreadError;

} // namespace rtgtest
