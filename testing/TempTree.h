#pragma once
// A temporary folder for one test with writers for the files and folders in it: a
// ScratchFolder (so made, and failing loudly, as that says) named "fs-test-XXXXXX", removed
// with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ScratchFolder.h"

class TempTree {
public:
    TempTree() : m_folder("fs-test") {}

    // The root folder, without a final "/".
    const std::string& Root() const { return m_folder.Path(); }
    std::string operator/(const std::string& relative) const { return Root() + "/" + relative; }

    void File(const std::string& relative, const std::string& content = "") const {
        const std::string path = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void Folder(const std::string& relative) const {
        std::filesystem::create_directories(*this / relative);
    }

private:
    ScratchFolder m_folder;
};
