#pragma once
// A temporary folder for one test, removed with everything in it at the end; files are
// written from byte strings typed in the tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/text/WideString.h"

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "text-XXXXXX").string();
        m_root = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // Writes the bytes to the file and returns its path as the components pass it.
    WideString Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return WideString::FromUtf8(Path(name).c_str());
    }

private:
    std::string m_root;
};
