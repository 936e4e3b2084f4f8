#pragma once
// The classes the platform library itself serves (found before the registry).

#include "platform/com/ClassFactory.h"

namespace com {
HRESULT CreateGlobalInterfaceTable(IUnknown* outer, REFIID riid, void** ppv) noexcept;
HRESULT CreateCategoryManager(IUnknown* outer, REFIID riid, void** ppv) noexcept;
// The creator of a database access class (connection, recordset, command, the Jet engine),
// or null when clsid is none of them. Served by platform/ado.
CreateInstanceFn FindDatabaseClass(REFCLSID clsid) noexcept;
} // namespace com
