#pragma once
// What an application's developer knows of the late-bound members from the published headers
// (interfaces/): the dual interfaces (those that derive from IDispatch) with their interface
// ids, and the names of their members with the most arguments a late-bound call of each
// takes. The headers are read as text, so that an interface published later is swept without
// a change here.

#include "platform/com/Guid.h"

#include <string>
#include <vector>

namespace sweep {

struct DualInterfaceId {
    std::string name;
    IID iid{};
};

struct MemberName {
    std::u16string name; // as a late-bound caller spells it: get_/put_/putref_ taken off
    int arguments = 0;   // the most arguments of any declaration of that name
};

struct PublishedInterfaces {
    std::vector<DualInterfaceId> dualInterfaces; // in the order of the headers
    std::vector<MemberName> members;             // one entry a name, sorted
};

// Reads every .h below folder. Throws std::runtime_error when the folder holds no header.
PublishedInterfaces ReadPublishedInterfaces(const std::string& folder);

} // namespace sweep
