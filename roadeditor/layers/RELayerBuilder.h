#pragma once
// The layer builder: turns the attributes of one attribute set that are valid at a
// consideration time into a road-editor layer file with its info file, reusing an existing
// layer whose info still matches; builds a layer from other layer files; finds layer files by
// their info; keeps the number of layer files in the layer folder down; writes one layer file
// per validity period for export.
//
// Results: 0 built, 1 an up-to-date layer was kept, -5203 built with refused ferry properties
// (the layer and its info exist), or a negative code of reerr (-5115 no such attribute set,
// -5201, -5202, -5504 and the database codes) with its description stored as the last error
// description. Nothing is thrown. A layer file whose write fails gets no info file (-5202), so
// a partly written file is built again at the next request rather than kept as up to date.
//
// Paths: the layer folder always ends in a separator once set ("/" is added when it ends in
// neither "/" nor "\"). Layer files are addressed by name relative to it.
//
// Threads: one mutex, held for a whole operation, so the net state's thread and the routing
// worker may share a builder; it is innermost (callers take their locks first). The map data
// and a borrowed database access belong to the caller and outlive the builder.

#include "common/text/AnsiString.h"
#include "roadeditor/database/REDBAccess.h"
#include "roadeditor/layers/LayerGenerator.h"
#include "roadeditor/layers/RELayerInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class NetAccess;
class RtgMapData;

class RELayerBuilder {
public:
    RELayerBuilder();
    RELayerBuilder(const RELayerBuilder&) = delete;
    RELayerBuilder& operator=(const RELayerBuilder&) = delete;
    virtual ~RELayerBuilder();

    virtual int32_t Init(const AnsiString& initString, const RtgMapData* mapData);
    virtual int32_t Exit();
    virtual int32_t SetLayerPath(const AnsiString& folder);
    virtual int32_t BuildLayer(const AnsiString& name, int32_t attributeSet, int32_t time,
                               uint8_t force, int32_t extendedCodes);
    // From layer files: the only source valid at the time is copied, several are merged. A
    // copy that fails gives -5202 "Failed to create layer file <path>" and writes no info, so
    // the file it should have replaced is never taken as built from the sources.
    virtual int32_t BuildLayer(const AnsiString& name, const std::vector<RELayerInfo>& sources,
                               int32_t time, int32_t unused);
    virtual int32_t SearchLayerForDB(int32_t attributeSet, int32_t time, AnsiString& name);
    virtual int32_t SearchLayerForLayerFiles(const std::vector<RELayerInfo>& sources, int32_t time,
                                             AnsiString& name);
    virtual int32_t FindAttributeSetLayers(const AnsiString& folder, const AnsiString& setName,
                                           std::vector<RELayerInfo>& list);
    virtual int32_t LimitLayers(int32_t maximum);
    // One layer file per validity period (and one for the attributes without a period) in the
    // folder. Every file is attempted; the first that could not be written gives the result.
    virtual int32_t GenerateLayerFiles(const AnsiString& folder, const AnsiString& prefix,
                                       int32_t attributeSet, int32_t extendedCodes);
    virtual int32_t InitWithDBAccess(REDBAccess* access, const RtgMapData* mapData);

    const AnsiString& LayerFolder() const noexcept { return m_folder; }

    // For tests only: the generator in use (null before Init) and a replacement for it.
    CLayerGeneratorFunc* GeneratorForTesting() noexcept { return m_generator.get(); }
    void SetGeneratorForTesting(std::unique_ptr<CLayerGeneratorFunc> generator);

private:
    enum class Mode { kNormal, kSinglePeriod };
    template <typename Body> int32_t Run(Body&& body);
    RELayerInfo MakeLayerInfoFromDB(int32_t attributeSet, int32_t time);
    int32_t WriteLayer(RELayerInfo& info, int32_t time, int32_t extendedCodes, Mode mode,
                       int32_t period);
    AnsiString FindMatching(const RELayerInfo& reference, int32_t time) const;
    REDBAccessADO& Db();

    std::recursive_mutex m_mutex; // held for every operation
    AnsiString m_folder;
    std::unique_ptr<CLayerGeneratorFunc> m_generator;
    std::unique_ptr<NetAccess> m_net;
    const RtgMapData* m_mapData = nullptr; // borrowed
    REDBAccess* m_access = nullptr;
    std::unique_ptr<REDBAccess> m_owned;
    bool m_borrowed = false;
};

RELayerBuilder* CreateLayerBuilder();
void DestroyLayerBuilder(RELayerBuilder*& builder);
