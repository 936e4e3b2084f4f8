#include "routing/base/tests/RoutingTestSupport.h"

#include "common/log/LogLoader.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace rtgtest {

namespace {

std::string BinFolder() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

// The program logs into the recording stand-in from its first log call on.
class FakeLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("CARTAVION_JOTLOG", (BinFolder() + "LogFake/libfakelog.so").c_str(), 1);
    }
};

const ::testing::Environment* const kFakeLog =
    ::testing::AddGlobalTestEnvironment(new FakeLogEnvironment);

std::u16string TakeText(BSTR text) {
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

} // namespace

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
    text = nullptr;
    info->GetHelpFile(&text);
    error.helpFile = TakeText(text);
    info->GetHelpContext(&error.helpContext);
    return error;
}

} // namespace rtgtest
