#pragma once
// The library's settings and the text of its configuration file.
//
// A configuration file holds one "key = value" per line; keys are case-insensitive, values are
// trimmed and may be enclosed in double quotes. Blank lines, lines starting with "#" or ";"
// and section headers ("[jotlog]") are skipped, unknown keys ignored. Keys:
//   enabled  = 1 | 0 (also true/false, yes/no, on/off): opens or closes the gate (default 1)
//   level    = n: messages with a level above n are dropped (default 999: all); lower levels
//              are more severe (0 fatal, 20 error, 30 warning, 50 information, 300 trace)
//   channels = A, B ...: only these channels are written (case-insensitive); empty or "*":
//              every channel
//   file     = path: append the messages to this file; a relative path is taken from the
//              configuration file's folder
//   console  = 1 | 0: also write the messages to standard error
// Messages reach an output only while the gate is open and there is at least one output.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jotlog {

struct Configuration {
    bool enabled = true;
    int32_t maxLevel = 999;
    std::vector<std::string> channels; // empty: every channel
    std::string file;                  // empty: no file output
    bool console = false;

    bool HasOutput() const { return !file.empty() || console; }
    // Whether a message of this channel and level passes the filters.
    bool Accepts(std::string_view channel, int32_t level) const;
};

// Reads a configuration text into `config` (which starts from its defaults). Returns false,
// with the 1-based number of the offending line in `badLine`, for a line without "=" or a
// value that does not read; `config` is then unspecified.
bool ParseConfiguration(std::string_view text, Configuration& config, int& badLine);

// The path of a file output configured with a descriptor "flag,path,...": the text after the
// first comma with trailing commas dropped; empty when there is none.
std::string FilePathOfDescriptor(std::string_view descriptor);

} // namespace jotlog
