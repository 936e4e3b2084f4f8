#pragma once
// Where tests leave what a person looks at afterwards (pictures, listed rows): the folder that
// the setting CARTAVION_TEST_ARTEFACTS names, else <temporary folder>/cartavion-artefacts; made
// when missing. Never the test program's own folder, which CI keeps clean.

#include "platform/base/Environment.h"

#include <filesystem>
#include <optional>
#include <string>

namespace fixtures {

inline std::string TestArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    return folder.string();
}

} // namespace fixtures
