#pragma once
// Maps for the reverse locating tests: drawn as sketches, written by the map fixture builder
// into a temporary folder and opened through a data access manager the test lends to the
// reverse locating library (and takes back when done).

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "testing/TempTree.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <memory>
#include <string>
#include <utility>

// The linker takes coordinates from grid row 8192 on; the maps lie near the equator.
inline constexpr mapfixture::BuildOptions kLinkable{.originColumn = 16384, .originRow = 16384};

class ReverseMapFolder {
public:
    // The sample map's sketch when the sketch is empty.
    explicit ReverseMapFolder(const std::string& sketch = std::string())
        : m_manager(std::make_unique<CDataAccessManager_Impl>(
              WideString::FromUtf8((m_tree / "none.ini").c_str()))) {
        SetReverseLocatingDataAccess(m_manager.get());
        m_sketch = mapfixture::ParseSketch(sketch.empty() ? mapfixture::SampleMapSketch() : sketch);
        m_built = mapfixture::BuildMap(m_sketch, Folder(), *m_manager->GetFileCache(), kLinkable);
    }
    ~ReverseMapFolder() { SetReverseLocatingDataAccess(nullptr); }
    ReverseMapFolder(const ReverseMapFolder&) = delete;
    ReverseMapFolder& operator=(const ReverseMapFolder&) = delete;

    std::string Folder() const { return m_tree / ""; }
    Utf8String Path() const { return Utf8String::FromUtf8(Folder().c_str()); }
    // The grid position of a sketch node.
    std::pair<int32_t, int32_t> At(char id) const {
        return mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kLinkable);
    }
    CDataAccessManager_Impl* Manager() const { return m_manager.get(); }
    const mapfixture::BuiltMap& Built() const { return m_built; }
    const TempTree& Tree() const { return m_tree; }

private:
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
};
