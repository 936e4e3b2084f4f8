#pragma once
// The map editor module's property page: an empty page (the view keeps no settings a user
// edits here), which a frame shows beside the layer pages. Loading and storing only look at
// the first edited object's IMEView; a click (command notification 0) after the page was
// loaded marks it dirty, and Apply stores, loads again and reports the page clean.
//
// Threads: apartment-threaded, like every page.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/com/Guid.h"

inline constexpr CLSID CLSID_MEPropertyPage = MakeGuid("B2E67BD0-C273-466A-A5A4-EF5BDC8F81FF");

class CMEPropertyPage final : public PropertyPage<CMEPropertyPage> {
public:
    CMEPropertyPage();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;
};
