/*
 * Registers the log environment during static initialisation, before the tests run, and fills
 * temporary folders with given bytes or with files from the test program's folder.
 */
#include "kernel/tests/KernelTestSupport.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <cstdlib>

namespace kerneltest {

namespace {

// Every test of the program logs into the recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

} // namespace

TempFolder::TempFolder() : m_folder("kernel"), m_root(m_folder.Path()) {}

TempFolder::~TempFolder() = default;

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void TempFolder::CopyFromBin(const std::string& binFile, const std::string& name) const {
    std::filesystem::copy_file(fixtures::TestProgramFolder() + binFile, Path(name),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace kerneltest
