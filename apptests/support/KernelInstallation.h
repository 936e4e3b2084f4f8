#pragma once
// The kernel as an installation lays it out, for the programs whose suites need its country
// coding tables (the kernel's, the sweep): the build's kernel folder linked file by file into a
// folder of the test's own, with the coding tables that an installation carries beside the
// server.
//
// There is one installation for the whole process, made on first use and removed when the
// process ends. The loader knows a loaded library by its file: once the kernel is loaded, a
// second folder of links (or the build folder itself) registers and runs the image already
// loaded, under the name of the folder it was first loaded from, and the kernel takes its own
// folder from that name. So every suite of a program registers this one server, and the folder
// stays as long as the kernel stays loaded (the registered modules stay loaded until the process
// ends).

#include <string>

namespace kernelapp {

// The installation's server, libcorvane.so, made on first use.
const std::string& InstalledKernel();

} // namespace kernelapp
