#pragma once
// The recordsets of the route lister's geo connection. The recordset over route lists and its
// query language belong to the routing view, which builds on the lister; the view installs the
// factory here, and the lister's IGeoConnection::Execute asks it for each new recordset. Until
// one is installed Execute answers E_NOTIMPL. Any thread may call.

#include "platform/com/Variant.h"

#include <functional>

class IGeoRecordset;

namespace rtg {

class CRouteLister;

// Makes a new, closed recordset over the routes of lister (one reference in *out).
using ListerRecordsetFactory = std::function<HRESULT(CRouteLister& lister, IGeoRecordset** out)>;

// The factory the listers use; an empty one restores "none" (E_NOTIMPL).
void SetListerRecordsetFactory(ListerRecordsetFactory factory);
ListerRecordsetFactory CurrentListerRecordsetFactory();

} // namespace rtg
