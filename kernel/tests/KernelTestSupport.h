#pragma once
// Shared helpers of the kernel tests: a temporary folder, the program's own folder (where the
// built libraries lie), the logging library's recording stand-in that the whole test program
// logs into, and the thread's error info read back.

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/jotlog/tests/lib/FakeJotlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kerneltest {

// The folder of the test program, ending with "/".
std::string BinFolder();

// The recording stand-in of the logging library in bin/LogFake/, which this program's
// logging client loads (the program sets CARTAVION_JOTLOG before its first test).
std::string FakeLogPath();
// Its record, with its gate open, cleared.
FakeLogRecord* FreshLogRecord();

// A temporary folder, removed with everything in it when the holder goes.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // Writes bytes to name; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Copies a file of the program's folder (relative to it) into the folder as name.
    void CopyFromBin(const std::string& binFile, const std::string& name) const;

private:
    std::string m_root;
};

// What the calling thread's error info holds (it is taken out of the slot).
struct ThreadError {
    bool present = false;
    GUID iid{};
    std::u16string source;
    std::u16string description;
};
ThreadError TakeThreadError();

} // namespace kerneltest
