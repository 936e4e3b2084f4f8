#pragma once
// RtgMapDataUse: binds a routing map data set to the calling thread while the object lives, so
// that RtgMapData::Current() on this thread (and so the network's cursors, which read the
// current set) answers this set, whatever another thread or router made the process-wide one.
// A router binds its own set for each of its calls; two routers in one process then search on
// their own map data. A null set binds nothing. Bindings nest: the previous one comes back when
// the object goes. A stack object of one thread.

class RtgMapData;

class RtgMapDataUse {
public:
    explicit RtgMapDataUse(RtgMapData* set) noexcept;
    ~RtgMapDataUse();
    RtgMapDataUse(const RtgMapDataUse&) = delete;
    RtgMapDataUse& operator=(const RtgMapDataUse&) = delete;
    RtgMapDataUse(RtgMapDataUse&&) = delete;
    RtgMapDataUse& operator=(RtgMapDataUse&&) = delete;

private:
    RtgMapData* m_previous;
    bool m_bound;
};
