#pragma once
// The class table of a deliverable: every class its module registers, with the interfaces
// that the class's description lists for it. A row is checked as an application meets the
// class: created by its class id, asked for each listed interface (one object identity
// behind all of them), created inside an outer object (which the class factory refuses
// unless the class is aggregatable) and released to its end. The leak checker sees what a release
// leaves behind.

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace apphost {

struct InterfaceEntry {
    const char* name;
    IID iid;
    // Why the class does not answer this interface yet, when it does not: the title of the
    // open issue that names it, or the reason it is left. The row checks that it is still
    // missing, so the entry is turned on when it comes.
    const char* knownMissing = nullptr;
    // Served by another object that the class holds, as its description says: the answer's
    // IUnknown is that object's.
    bool otherIdentity = false;
};

struct ClassRow {
    const char* name; // the class as its description names it
    CLSID clsid;
    std::vector<InterfaceEntry> interfaces;
    // A process-wide single object: every creation hands out the same instance, which the
    // module keeps, so the last release of the test is not the object's last.
    bool singleton = false;
    // What a host calls before its last release (an embedded control is closed), or null.
    void (*close)(IUnknown* object) = nullptr;
    // The class may be created inside an outer object, as its description says: its factory
    // then hands out the inner IUnknown, and its interfaces count on the outer object.
    bool aggregatable = false;
};

// GoogleTest prints a row by its name.
inline void PrintTo(const ClassRow& row, std::ostream* out) {
    *out << row.name;
}

// Checks one row (GoogleTest failures name the class and the interface).
void CheckClassRow(const ClassRow& row);

// Checks that the rows are exactly the classes that the module registered: none missing from
// the table, none in the table that the module does not register.
void CheckTableCoversModule(const std::string& modulePath, const std::vector<ClassRow>& rows);

// A GoogleTest name of a row ("Kernel_MapControl" for a row named
// "Cartavion5.Kernel.MapControl").
std::string RowTestName(const ClassRow& row);
struct RowName {
    std::string operator()(const ::testing::TestParamInfo<ClassRow>& info) const {
        return RowTestName(info.param);
    }
};

} // namespace apphost

// An interface entry of an interface published in interfaces/: its name and IID_<name>.
#define APP_INTERFACE(name)                                                                        \
    ::apphost::InterfaceEntry {                                                                    \
#name, IID_##name                                                                          \
    }

// The class table's cases of a deliverable: one test per row, named after the class, in the
// suite Suite whose set-up (Fixture) registers the module.
#define APP_CLASS_TABLE(Suite, Fixture, rows)                                                      \
    class Suite : public Fixture, public ::testing::WithParamInterface<::apphost::ClassRow> {};    \
    TEST_P(Suite, IsCreatedByItsClassIdAndAnswersItsInterfaces) {                                  \
        ::apphost::CheckClassRow(GetParam());                                                      \
    }                                                                                              \
    INSTANTIATE_TEST_SUITE_P(Registered, Suite, ::testing::ValuesIn(rows), ::apphost::RowName())
