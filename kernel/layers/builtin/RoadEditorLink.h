#pragma once
// The street layer's link to the road editor's network state object.
//
// Enable(true) without a link creates the road editor's NetState class, hands it the kernel's
// data access manager and the map model, and links it to the road-editor database of the
// layer folder (the drive and folder of the model's path, upper-cased): the connection string
// under "DB" in section "Database" of "RoadEditor.ini" there, or, when that is missing or
// empty, the file "RoadEditor.mdb" there. Enabling an existing link only hands over the data
// access manager and map model again. Enable(false) unlinks the database and drops the link.
// A model path without a folder (an unopened model, a bare file name) links nothing: E_ABORT,
// since the settings file and the database would otherwise be the working folder's.
// A failing road-editor call answers E_ABORT with its error text as the thread's error info
// for IStreetModel (a link created so far stays held); any other failure answers E_FAIL.
//
// The connection string may carry credentials: it is handed to the road editor only and never
// written to a log line or an error text.
//
// One thread at a time (the street model's connection lock serialises its callers).

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComPtr.h"

#include <cstdint>
#include <string>

namespace builtinlayers {

class RoadEditorLink {
public:
    // The held network state with a new reference, or null.
    HRESULT GetNetState(INetState** out) const noexcept;
    // Unlinks the held object's database and holds the new one's INetState (null when it has
    // none). E_INVALIDARG for null.
    HRESULT PutNetState(IUnknown* netState) noexcept;
    bool Linked() const noexcept { return static_cast<bool>(m_netState); }
    bool Enabled() const noexcept { return m_enabled; }

    // modelPath: the layer's path (a file or a folder ending in a separator); manager: the
    // kernel's data access manager, handed over as a raw pointer; mapModel may be null.
    HRESULT Enable(bool enable, const std::u16string& modelPath, intptr_t manager,
                   IUnknown* mapModel) noexcept;

    // The upper-cased drive and folder of a path, with its trailing separator.
    static std::u16string LayerFolder(const std::u16string& modelPath);

private:
    HRESULT Unlink() noexcept;

    ComPtr<INetState> m_netState;
    bool m_enabled = false;
};

} // namespace builtinlayers
