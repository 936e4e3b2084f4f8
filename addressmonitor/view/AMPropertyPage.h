#pragma once
// The address monitor view's property page: the fonts of the big and the small labels and the
// graphical filter the view paints with, chosen from the filters its model defines.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/com/Guid.h"
#include "platform/gdi/GdiTypes.h"

#include <string>
#include <vector>

inline constexpr CLSID CLSID_AMPropertyPage = MakeGuid("A8B32245-1C01-4F64-9FE5-F66062F85687");

namespace addressmonitor {

// The filter names of a model's list: split at every "/", not trimmed, so that an empty list
// gives one empty name.
std::vector<std::u16string> SplitFilterNames(const std::u16string& names);

class CAMPropertyPage final : public PropertyPage<CAMPropertyPage> {
public:
    CAMPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    LOGFONTW m_bigFont{};
    LOGFONTW m_smallFont{};
    std::vector<std::u16string> m_filterNames;
};

} // namespace addressmonitor
