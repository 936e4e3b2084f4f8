/*
 * Builds the whole report in a local string and appends it to the caller's text in one step at the
 * end. WriteSearchReport fixes the order of the sections and writes their headings; the Append
 * helpers add the bodies. A null source leaves its heading without a body, except that the
 * database format line is written even then, with empty fields. Field sets are listed through
 * Enumerate, and ValueOf picks the getter by the type of the entry. Only the fetch of a single
 * result checks a return code.
 */
#include "kernel/locating/search/SearchReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/EngineVersion.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"

namespace {

constexpr const char* kLine = "--------------------------------------------------\n";

// CStr may give null, and building a std::string from a null pointer is undefined, so null becomes
// the empty string here.
std::string Text(const Utf8String& value) {
    const char* units = value.CStr();
    return units == nullptr ? std::string() : std::string(units);
}

// Counts bytes and never cuts: a name of 6 bytes gets 34 blanks, while one of 40 or more stays as
// it is and pushes its value to the right.
std::string Padded(const std::string& name) {
    std::string padded = name;
    if (padded.size() < 40) {
        padded.append(40 - padded.size(), ' ');
    }
    return padded;
}

// The value of one entry as text: longs in decimal, bools as 0 or 1, texts as stored.
std::string ValueOf(const CTypedFieldSet& set, const ParameterInfo& entry) {
    // Each local starts as false, 0 or empty, so that is what gets printed if a getter leaves it
    // untouched. Types other than bool and long are all read as text.
    switch (entry.type) {
    case ptBOOL: {
        bool value = false;
        set.GetBool(entry.name, value);
        return value ? "1" : "0";
    }
    case ptLONG: {
        int32_t value = 0;
        set.GetLong(entry.name, value);
        return std::to_string(value);
    }
    default: {
        Utf8String value;
        set.GetString(entry.name, value);
        return Text(value);
    }
    }
}

// One line per entry: the name padded to 40 characters, ": " and the value.
void AppendEntries(const CTypedFieldSet* set, std::string& out) {
    if (set == nullptr) {
        return;
    }
    std::vector<ParameterInfo> entries;
    set->Enumerate(entries);
    for (const ParameterInfo& entry : entries) {
        out += Padded(Text(entry.name)) + ": " + ValueOf(*set, entry) + "\n";
    }
}

void AppendDatabases(CAddressDatabaseList* list, std::string& out) {
    if (list == nullptr) {
        return;
    }
    std::vector<int32_t> handles;
    list->GetDatabaseHandles(handles);
    for (int32_t handle : handles) {
        // The list hands out signed handles but its getters are called with an unsigned id, hence
        // the cast.
        const auto id = static_cast<uint32_t>(handle);
        Utf8String name;
        list->GetDatabaseName(id, name);
        int32_t major = 0;
        int32_t minor = 0;
        int32_t revision = 0;
        list->GetDatabaseDataVersion(id, major, minor, revision);
        WideString directory;
        list->GetDatabaseDirectory(id, directory);
        out += Text(name) + " " + std::to_string(major) + "." + std::to_string(minor) + "." +
               std::to_string(revision) + " " + Text(Utf8String(directory)) + "\n";
    }
}

void AppendDatabaseFormat(const CTypedFieldSet* input, std::string& out) {
    static const char* const kFields[] = {"Country", "PostalCode", "City",
                                          "City2",   "Street",     "HouseNr"};
    for (const char* field : kFields) {
        Utf8String value;
        if (input != nullptr) {
            input->GetString(Utf8String(field), value);
        }
        out += Text(value);
        // Compares pointers, not texts: field is a copy of the array element, so only the last
        // entry matches. A full address reads like DE~10115~Berlin~~Invalidenstrasse~5~~~ with
        // City2 empty; a null input gives eight tildes.
        out += field == kFields[5] ? "~~~\n" : "~";
    }
}

void AppendResults(CResultSet* results, std::string& out) {
    if (results == nullptr) {
        return;
    }
    int32_t count = 0;
    results->GetResultCount(count);
    for (int32_t i = 0; i < count; ++i) {
        out += "\nResult " + std::to_string(i) + " --------------------------\n";
        const CResultFieldSet* result = nullptr;
        // A result that cannot be fetched keeps its numbered heading, so the numbers still match
        // the zero-based indexes of the result set.
        if (results->GetResult(static_cast<uint32_t>(i), result) != 0 || result == nullptr) {
            continue;
        }
        std::vector<ParameterInfo> fields;
        result->Enumerate(fields);
        for (const ParameterInfo& field : fields) {
            // Fields share one line and each ends in a comma and a blank. No line break follows
            // the last one; the next result starts with its own.
            out += Text(field.name) + ": " + ValueOf(*result, field) + ", ";
        }
    }
}

} // namespace

int32_t WriteSearchReport(const SearchReportSources& sources, Utf8String& text) {
    std::string out = "Locating Engine Version " + std::to_string(kEngineVersionMajor) + "." +
                      std::to_string(kEngineVersionMinor) + "." +
                      std::to_string(kEngineVersionRevision) + "\n";
    out += "List of Integration Units\n";
    out += kLine;
    AppendDatabases(sources.Databases, out);
    out += "\nInput address\n";
    out += kLine;
    AppendEntries(sources.InputAddress, out);
    out += "\nInput address in AddressDBFormat\n";
    out += kLine;
    AppendDatabaseFormat(sources.InputAddress, out);
    out += "\nSearch parameters\n";
    out += kLine;
    AppendEntries(sources.Parameters, out);
    // The statistics go in as they are, without a heading or a rule line.
    out += Text(sources.Statistics);
    out += "\nResult parameters\n";
    out += kLine;
    // The result set is itself a typed field set, so its own entries are listed here and its
    // single results further down.
    AppendEntries(sources.Results, out);
    out += "\nResult list\n";
    // This row of dashes has no line break, unlike kLine, because every result heading begins with
    // one.
    out.append(50, '-');
    AppendResults(sources.Results, out);
    text.Append(Utf8String::FromUtf8(out.c_str()));
    return 0;
}
