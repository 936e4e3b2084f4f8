#pragma once
// A temporary folder for one test, removed with everything in it at the end; files are
// written from byte strings typed in the tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/text/WideString.h"
#include "testing/ScratchFolder.h"

class TempFolder {
public:
    TempFolder() : m_folder("text"), m_root(m_folder.Path()) {}

    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // Writes the bytes to the file and returns its path as the components pass it.
    WideString Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return WideString::FromUtf8(Path(name).c_str());
    }

private:
    ScratchFolder m_folder;
    std::string m_root;
};
