#pragma once
// Parameter files for the tests: a header line "[Version]" with the version text, and the
// sections given as text, written into a private folder.

#include "common/text/WideString.h"
#include "routing/engine/params/ParamManager.h"
#include "testing/ScratchFolder.h"

#include <fstream>
#include <sstream>
#include <string>

namespace rtg::params::testing {

class ParamFiles {
public:
    ParamFiles() : m_folder("paramfile") {}

    // Writes the text as a file of that name and answers its path.
    WideString Write(const std::string& name, const std::string& text) {
        const std::string path = m_folder.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return WideString::FromUtf8(path.c_str());
    }
    // A file of the current version followed by the body.
    WideString Versioned(const std::string& body) {
        return Write("params" + std::to_string(m_count++) + ".ini",
                     "[Version]\nVersion = 2.0.0.0\n\n" + body);
    }
    const ScratchFolder& Folder() const { return m_folder; }

private:
    ScratchFolder m_folder;
    int32_t m_count = 0;
};

// The whole text the manager writes.
inline std::string WrittenText(ParamManager& manager) {
    std::ostringstream out;
    manager.WriteSections(out, std::string());
    return out.str();
}

// The value of a qualified name, empty when unknown.
inline std::string ValueOf(ParamManager& manager, const std::string& name) {
    std::string value;
    manager.GetValue(name, value);
    return value;
}

} // namespace rtg::params::testing
