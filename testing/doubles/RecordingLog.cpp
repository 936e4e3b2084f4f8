#include "testing/doubles/RecordingLog.h"

#include "common/log/LogLoader.h"
#include "platform/base/Environment.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/FileSystem.h"

namespace fixtures {

std::string TestProgramFolder() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName());
}

std::string RecordingLogPath() {
    return TestProgramFolder() + "LogFake/libfakelog.so";
}

void UseRecordingLog() {
    platform::base::SetEnvironment("CARTAVION_JOTLOG", RecordingLogPath());
}

FakeLogRecord* CurrentLogRecord() {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr || !loader->Loaded()) {
        return nullptr;
    }
    const auto recordOf = reinterpret_cast<FakeLogRecordOfFunction>(
        GetProcAddress(loader->Module(), "FakeLogRecordOf"));
    return recordOf != nullptr ? recordOf() : nullptr;
}

FakeLogRecord* FreshLogRecord() {
    FakeLogRecord* record = CurrentLogRecord();
    if (record == nullptr) {
        return nullptr;
    }
    record->Reset();
    record->gate = 1;
    return record;
}

} // namespace fixtures
