#pragma once
// IMEBoundQuery: how the map editor view reads its model's layer database with statements whose
// values are bound to "?" markers (object IDs of a selection, the current filter's name, the
// graphical filter's values), so that no value is pasted into a statement. Private to the map
// editor module: absent from its published interfaces.
//
// The statement holds the table placeholders of the model's queries. The result is a
// read-only recordset. E_FAIL while the model uses its temporary data set, which takes
// criteria only (the view builds those from IDs it holds as integers); E_FAIL with error info
// for a database failure; E_POINTER for a null out-pointer.

#include "mapeditor/view/GraphicalFilter.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <span>
#include <string>

inline constexpr IID IID_IMEBoundQuery = MakeGuid("6E1F3C52-8A47-4D19-B0E6-2F95C7A4D801");

class IMEBoundQuery : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEBoundQuery;
    using Base = IUnknown;

    virtual HRESULT QueryBound(const std::u16string& sqlTemplate,
                               std::span<const meview::BoundValue> values,
                               IUnknown** recordset) = 0;

protected:
    ~IMEBoundQuery() = default;
};
