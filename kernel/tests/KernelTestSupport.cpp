#include "kernel/tests/KernelTestSupport.h"

#include "common/log/LogLoader.h"

#include <cstdlib>
#include <unistd.h>

namespace kerneltest {

namespace {

// Every test of the program logs into the recording stand-in: the setting is made before
// the first test, so before the program's logging client looks for its library.
class FakeLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("CARTAVION_JOTLOG", FakeLogPath().c_str(), 1); }
};

const ::testing::Environment* const kFakeLog =
    ::testing::AddGlobalTestEnvironment(new FakeLogEnvironment);

std::u16string TakeText(BSTR text) {
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

} // namespace

std::string BinFolder() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

std::string FakeLogPath() {
    return BinFolder() + "LogFake/libfakelog.so";
}

FakeLogRecord* FreshLogRecord() {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr || !loader->Loaded()) {
        return nullptr;
    }
    const auto recordOf = reinterpret_cast<FakeLogRecordOfFunction>(
        GetProcAddress(loader->Module(), "FakeLogRecordOf"));
    if (recordOf == nullptr) {
        return nullptr;
    }
    FakeLogRecord* record = recordOf();
    record->Reset();
    record->gate = 1;
    return record;
}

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
    std::filesystem::copy_file(BinFolder() + binFile, Path(name),
                               std::filesystem::copy_options::overwrite_existing);
}

ThreadError TakeThreadError() {
    ThreadError error;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
        return error;
    }
    error.present = true;
    info->GetGUID(&error.iid);
    BSTR text = nullptr;
    info->GetSource(&text);
    error.source = TakeText(text);
    text = nullptr;
    info->GetDescription(&text);
    error.description = TakeText(text);
    return error;
}

} // namespace kerneltest
