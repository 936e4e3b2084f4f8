#pragma once
// The map control as a host embeds it: created by its class id, activated in place in a
// top-level window of the test's own, opened on a map through its data dictionary and drawn
// into a bitmap as a saved picture is. Failures are GoogleTest failures; Control() is null
// when the control could not be made.

#include "interfaces/map/MapControlInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace apphost {

// A picture, top row first, as 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFU;
    }
    // The colour most of the picture shows, and how many pixels show it.
    std::pair<uint32_t, size_t> Ground() const;
    // Whether a pixel within radius of (x, y) shows another colour than colour.
    bool DiffersNear(int x, int y, int radius, uint32_t colour) const;
};

class EmbeddedMap {
public:
    EmbeddedMap(int width, int height);
    ~EmbeddedMap();
    EmbeddedMap(const EmbeddedMap&) = delete;
    EmbeddedMap& operator=(const EmbeddedMap&) = delete;

    IMapControl* Control() const noexcept { return m_control.Get(); }
    IOleObject* Ole() const noexcept { return m_ole.Get(); }
    // The host lets go of the control without closing it (as from inside one of its events);
    // the host's window stays.
    void LetGo() noexcept {
        m_control.Reset();
        m_ole.Reset();
    }

    // Opens the map of the folder's map.ini and shows all of it; false on failure.
    bool Open(const std::string& mapFolder);
    // One paint of the window run to its end on this thread, then the control's picture.
    Picture Draw();
    // Dispatches this thread's messages, waiting up to the given time for the next one (the
    // results of calculations that the control's components report come through them).
    static void PumpMessages(int milliseconds);
    // The pixel of a point in map units, in the view as it stands.
    POINT Pixel(POINT mapUnits) const;

private:
    HWND m_host = nullptr;
    HWND m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
};

} // namespace apphost
