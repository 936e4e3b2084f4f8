#pragma once
// The thin layer through which the map data, address search, string and logging code reach
// the operating system: a critical section, atomic counters, file and folder tests, a
// wildcard matcher, folder listings, a millisecond clock and library loading. Each call goes
// straight to the platform; none keeps state or an error code, failure is the false or null
// result. Paths may use "/" or "\"; a leading one makes a path absolute, and an element that
// does not exist as spelled is found case-insensitively. Any thread may call the functions.

#include "common/text/WideString.h"
#include "platform/base/StdioFile.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/sync/CriticalSection.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// A recursive lock (the owning thread may enter again). It has no constructor or destructor
// of its own: owners call Initialize and Delete.
class CriticalSection {
public:
    void Initialize() { InitializeCriticalSection(&m_section); }
    void Delete() { DeleteCriticalSection(&m_section); }
    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

// The new value.
int32_t AtomicIncrement(volatile int32_t* value);
int32_t AtomicDecrement(volatile int32_t* value);
// Stores exchange when *destination equals comparand; the previous value.
int32_t AtomicCompareExchange(volatile int32_t* destination, int32_t exchange, int32_t comparand);

// Splits a path into drive ("C:" when the second character is ":"), directory (with its
// trailing separator), file name and extension (with its leading "."). No part is cut.
void SplitPath(const WideString& path, WideString& drive, WideString& directory,
               WideString& fileName, WideString& extension);

// Creates one folder; false when it exists already or its parent is missing.
bool MakeDirectory(const WideString& path);
bool DirectoryExists(const WideString& path);
// True for an existing entry that is not a folder.
bool FileExists(const WideString& path);
// The process's current folder, whatever its length; empty when it cannot be read.
WideString GetCurrentDir();

// Case-sensitive match of whole texts: "*" matches any run of units (also none), "?" exactly
// one unit, every other unit itself. No length limit. A mismatch lets the last star take one
// more unit and tries the rest again, so a star gives units back when the rest of the pattern
// repeats itself ("*aa" matches "aaa") and a "?" after a star stands for any unit ("*?b"
// matches "ab"); a match that jumps from a star to the next occurrence of the unit after it,
// without giving units back, would refuse both.
bool WildcardMatch(const WideString& pattern, const WideString& text);

// The C run time's stream for a path and a mode text ("rb", "wb", "w+b" ...); empty on failure.
platform::base::StdioFile OpenFile(const WideString& path, const WideString& mode);

struct FileEntry {
    WideString name; // without folder
    uint64_t size = 0;
    uint8_t directory = 0; // 1 for a folder
};

// Chooses the entries a listing drops.
class FileFilter {
public:
    virtual ~FileFilter() = default;
    // True drops the entry; the default keeps everything.
    virtual bool Exclude(const FileEntry& entry) const;
};

// Empties the list, then adds every entry the platform's folder search returns for the
// pattern, in its order ("." and ".." included where the pattern matches them) unless the
// filter excludes it. A pattern that finds nothing, also in a folder that is not there, leaves
// the list empty and answers true; false (the list empty) when the folder is there but cannot
// be listed (no descriptor left, no right to read it): ListingFailure then says so.
bool ListFiles(const WideString& pattern, std::vector<FileEntry>& list);
bool ListFiles(const WideString& pattern, std::vector<FileEntry>& list, const FileFilter& filter);
// Right after a ListFiles that answered false: "<folder>: cannot be listed: <reason>", the
// folder being the pattern's up to its last separator.
std::string ListingFailure(const WideString& pattern);
// The reason a system call of the file layer left in the last error, in words ("too many open
// files", "access denied", ...).
std::string LastErrorText();

// Milliseconds from the performance counter, or from the tick count when there is none.
uint64_t GetMilliseconds();

// Loads a library by path ("name.dll" is found as libname.so, then name.so, in the folder
// given or else the folder of the module that calls this); null on failure.
HMODULE LoadDynamicLibrary(const WideString& path);
// True when the platform released the reference.
bool FreeDynamicLibrary(HMODULE module);
// An exported function by name; null when missing.
FARPROC GetLibraryProc(HMODULE module, const char* name);

namespace os_detail {
// count / frequency in milliseconds, without the overflow of count * 1000 for large counts.
uint64_t CounterToMilliseconds(int64_t count, int64_t frequency);
} // namespace os_detail
