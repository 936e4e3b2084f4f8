#include "kernel/tests/KernelTestSupport.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <cstdlib>

namespace kerneltest {

namespace {

// Every test of the program logs into the recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

} // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kernel-XXXXXX").string();
    m_root = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void TempFolder::CopyFromBin(const std::string& binFile, const std::string& name) const {
    std::filesystem::copy_file(fixtures::TestProgramFolder() + binFile, Path(name),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace kerneltest
