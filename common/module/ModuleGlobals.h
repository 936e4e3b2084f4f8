#pragma once
// Module start-up: the process-wide values a component server fixes when it is loaded and
// that the rest of the base library reads afterwards.
//
//   module folder   the component server's own folder (ending with "\") when the marker file
//                   "QOR.Logistics.Cartavion.manifest" lies in it or the folder is named
//                   "_CARTAVI" (any case); otherwise the common program files folder joined
//                   with "cartavi" (no trailing "\")
//   process folder  the folder of the host program, ending with "\"
//   root folder     the default value of the registry key
//                   HKEY_LOCAL_MACHINE\SOFTWARE\Nord&Vale\Cartavion\5.00.000\RootDirectory,
//                   else the process folder; "/" turned into "\", no trailing "\"
//   NT flag         always true here
//   GDI16 flag      the number at the start of the default value of the key GDI16 beside
//                   RootDirectory is not 0 (missing or not a number: false)
//   popup-menu property entry flag
//                   the default value of the key UsePopupMenuPropertyEntry beside it: missing
//                   or empty gives true, otherwise true exactly for the text "1"
//   screen resolution  horizontal pixels per inch of the display
//   Global Interface Table  the process's table, or null when it cannot be created
//
// Paths use "\" inside the system; the platform's file functions accept it.
//
// Settings (environment variables, read at each start-up):
//   CARTAVION_SCREEN_DPI            the screen resolution; a positive decimal number, anything
//                                   else gives 96
//   CARTAVION_COMMON_PROGRAM_FILES  the common program files folder; "/opt" when unset or empty
//
// When to call: a component server calls InitModuleGlobals from its load handler (an ELF
// constructor in its own sources), before any other thread of the system exists, and
// ReleaseGlobalInterfaceTable as the last step of its unload handler. Code that reads a value
// before any start-up ran (a host that links the base library directly) runs the start-up
// then, once. InitModuleGlobals rewrites every value; no other thread may read them while it
// runs. Afterwards the values are constant and any thread may read them without locking.
//
// The start-up never fails: every failure falls back to the default described above.

#include "common/bstr/ExtPath.h"

#include <cstdint>

class IGlobalInterfaceTable;

// Computes every value, registers the library versions of this module (once) and creates the
// Global Interface Table (releasing one held from an earlier start-up).
void InitModuleGlobals();
// Releases the Global Interface Table and sets it to null (nothing when it is null), and drops
// this module's library version registrations.
void ReleaseGlobalInterfaceTable();

// True when a file search for the path finds at least one entry that is not a folder; false
// for an empty path or when nothing matches. A path without wildcards ("*", "?") is looked up
// directly, which needs no descriptor (a process out of descriptors still finds its files).
bool IsExistingFile(const ExtBSTR& path);

// The version text of the map data and routing platform, "5.0.85.4". Constant, never null.
const char* PlatformVersion();

// The platform context flag: 0 until the kernel's (or the routing module's) load handler sets
// it to 1. One value per process (kept by the platform library), whichever module sets it. The map
// data library copies it as its multi-thread flag when it builds objects that threads may share,
// and locks only when it is set.
struct PlatformContext {
    uint8_t m_multiThreaded = 0;

    // Fills the record's flag with the current value.
    static void Get(PlatformContext& out) noexcept;
    // The load handler's switch; set before other threads exist.
    static void Set(uint8_t multiThreaded) noexcept;
};

// Read access to the values. Each returns a copy (the paths) or the value itself.
class ModuleGlobals {
public:
    static ExtPath ModuleDirectory();
    static ExtPath ProcessDirectory();
    static ExtPath RootDirectory();
    static bool IsNT();
    static bool UseGDI16();
    static bool UsePopupMenuPropertyEntry();
    static int32_t ScreenResolution();
    // Borrowed: the start-up holds the reference until ReleaseGlobalInterfaceTable. Null when
    // the table could not be created or after its release.
    static IGlobalInterfaceTable* GlobalInterfaceTable();
};
