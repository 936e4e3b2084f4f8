#pragma once
// The waypoint linker object: it holds the routing map data, the toll library's country
// information and one parameter set. A parameter set is checked before it is taken; a refused
// set leaves the previous one in place.
//
// Ownership: the routing map data and the country information are borrowed and must outlive
// their use; the toll flag handler is owned. One thread at a time.

#include "kernel/network/CountryInfo.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/TollFlagHandler.h"

#include <cstdint>
#include <memory>

class RtgMapData;

class CLinkerImpl {
public:
    // SetCountryInfo was given no object.
    static constexpr int32_t kNoCountryInfo = -1000;

    CLinkerImpl() = default;
    CLinkerImpl(const CLinkerImpl&) = delete;
    CLinkerImpl& operator=(const CLinkerImpl&) = delete;
    virtual ~CLinkerImpl() = default;

    // Exit, then takes the map data, makes it the process's current routing map data and
    // creates the toll flag handler; 0.
    int32_t Init(RtgMapData* mapData);
    // Forgets the map data and destroys the toll flag handler; 0.
    int32_t Exit();
    // Stores the object (also a null one); 0, or kNoCountryInfo for null.
    int32_t SetCountryInfo(CCountryInfo* info);
    // Logs the set, switches toll flag reading on when toll or vignette segments are
    // excluded, checks the set (CheckLinkerParameter) and takes it; the check's code otherwise.
    int32_t SetParams(const LinkerParameter& parameters);
    // Copies the current set out; linkerr::NullArgument for a null target.
    int32_t GetParams(LinkerParameter* parameters) const;

    int32_t GetSearchedTileCount() const { return m_searchedTiles; }
    int32_t GetProjectionCount() const { return m_projections; }
    int32_t GetNodeDistanceCount() const { return m_nodeDistances; }

    const RtgMapData* MapData() const { return m_pMapData; }
    const TollFlagHandler* TollFlags() const { return m_tollFlags.get(); }
    // The vehicle type of the taken set; car for an unknown type.
    int32_t VehicleProfile() const { return m_vehicleProfile; }

private:
    RtgMapData* m_pMapData = nullptr;       // borrowed
    CCountryInfo* m_pCountryInfo = nullptr; // borrowed
    LinkerParameter m_parameters;
    std::unique_ptr<TollFlagHandler> m_tollFlags;
    int32_t m_vehicleProfile = 0;
    int32_t m_searchedTiles = 0;
    int32_t m_projections = 0;
    int32_t m_nodeDistances = 0;
};

// A new linker with default parameters and no map data.
CLinkerImpl* CreateLinker();
// Destroys the linker and nulls the pointer.
void DestroyLinker(CLinkerImpl** linker);
