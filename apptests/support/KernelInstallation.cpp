/*
 * Builds a scratch folder holding the files that lie beside the built kernel server, adds a
 * CodingInfo.ini with two countries and a currency, and hands out the path of the server in that
 * folder.
 */
#include "apptests/support/KernelInstallation.h"

#include "apptests/support/AppHost.h"

#include <filesystem>
#include <fstream>

namespace kernelapp {

namespace {

namespace fs = std::filesystem;

class Installation {
public:
    Installation() {
        const fs::path built = fs::path(apphost::KernelServer()).parent_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
            std::error_code error;
            const fs::path target = fs::path(m_folder.Path()) / entry.path().filename();
            // Hard links cannot cross file systems, so a file that cannot be linked is copied
            // instead.
            fs::create_hard_link(entry.path(), target, error);
            if (error) {
                fs::copy_file(entry.path(), target, error);
            }
        }
        std::ofstream ini(fs::path(m_folder.Path()) / "CodingInfo.ini");
        ini << "[Country1]\nCode=49\nParentCode=0\nPlate=D\nISO2=DE\nISO3=DEU\nName=Germany\n"
               "Name1=7 | Deutschland\nName2=\n"
               "[Country2]\nCode=45\nParentCode=0\nPlate=DK\nISO2=DK\nISO3=DNK\nName=Denmark\n"
               "Name1=\n"
               "[Currency1]\nCode=978\nShortcut=EUR\nName=Euro\nName1=\n";
    }
    std::string Server() const { return m_folder.Path() + "/libcorvane.so"; }

private:
    apphost::ScratchFolder m_folder{"kernel"};
};

} // namespace

const std::string& InstalledKernel() {
    // The path is taken from the installation, so the installation has to be constructed first;
    // later calls return the same string.
    static const Installation installation;
    static const std::string server = installation.Server();
    return server;
}

} // namespace kernelapp
