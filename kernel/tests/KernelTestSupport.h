#pragma once
// Shared helpers of the kernel tests: a temporary folder, the logging library's recording
// stand-in that the whole test program logs into (the program sets CARTAVION_JOTLOG before its
// first test), and the thread's error info read back.

#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kerneltest {

using fixtures::FreshLogRecord;
using fixtures::TakeThreadError;
using fixtures::ThreadError;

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
    ScratchFolder m_folder;
    std::string m_root;
};

} // namespace kerneltest
