#pragma once
// The sections of the toll calculation, the layer access texts, the toll scenarios, the
// road-editor attribute table, the dynamic speed mapping and the feature layer.

#include "routing/base/TollVehicleParameter.h"
#include "routing/engine/layers/DynamicParameter.h"
#include "routing/engine/params/ParamSection.h"
#include "routing/toll/TollTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rtg::params {

// "TollParameter": the toll vehicle and the toll library's options.
class TollSection : public ParamSection {
public:
    TollSection() : ParamSection("TollParameter") {}
    void Reset() override;

    TollVehicleParameter& Vehicle() noexcept { return m_vehicle; }
    toll::SCIOptions& Options() noexcept { return m_options; }

protected:
    void Items(ItemIo& io) override;

private:
    TollVehicleParameter m_vehicle;
    toll::SCIOptions m_options;
};

// "LayerAccessParameter": four texts, read as they stand and always written empty.
class LayerAccessSection : public ParamSection {
public:
    LayerAccessSection() : ParamSection("LayerAccessParameter") {}
    void Reset() override { m_parameter = LayerAccessParameter(); }
    LayerAccessParameter& Parameter() noexcept { return m_parameter; }

protected:
    void Items(ItemIo& io) override;

private:
    LayerAccessParameter m_parameter;
};

struct TollScenarioEntry {
    uint16_t country = 0xFFFF;
    int32_t id = -1;
};

// "TollScenarioParameter": a scenario id per country and the start-time selection flag.
class TollScenarioSection : public ParamSection {
public:
    TollScenarioSection() : ParamSection("TollScenarioParameter") {}
    void Reset() override;

    std::vector<TollScenarioEntry> Entries;
    bool SelectScenarioByStartTime = false;

protected:
    void Items(ItemIo& io) override;
};

// "RoadEditorProperties": every named attribute code of both tables, walked as a whole. An
// import sets the whole table: a key not supplied disables its attribute.
class RoadEditorSection : public ParamSection {
public:
    RoadEditorSection() : ParamSection("RoadEditorProperties") {}
    void Reset() override { m_table.Reset(); }
    bool HandleItem(int32_t mode, int32_t index, std::string& key, std::string& value) override;
    bool ExportItems(ParamVisitor& visitor) override;
    bool ImportAllItems(ParamVisitor& visitor) override;

    AttributeValueTable& Table() noexcept { return m_table; }

protected:
    void Items(ItemIo& io) override;

private:
    AttributeValueTable m_table;
};

// "DynamicParameter": the speed mapping as two parallel lists and the limit flag; an older
// form by vehicle type is read when "BaseSpeeds" is absent. An import whose lists do not
// match, or whose points the block refuses, answers false and changes nothing.
class DynamicSection : public ParamSection {
public:
    DynamicSection() : ParamSection("DynamicParameter") {}
    void Reset() override { m_parameter.Reset(); }
    bool HandleItem(int32_t mode, int32_t index, std::string& key, std::string& value) override;
    bool ExportItems(ParamVisitor& visitor) override;
    bool ImportItems(ParamVisitor& visitor, bool currentOnly) override;

    DynamicParameter& Parameter() noexcept { return m_parameter; }

protected:
    void Items(ItemIo& io) override;

private:
    bool SetMapping(const std::string& baseSpeeds, const std::string& mappedSpeeds);

    DynamicParameter m_parameter;
};

// "FeatureLayer": themes to enable, countries, properties and rules to disable, and the
// time-dependency flag.
class FeatureLayerSection : public ParamSection {
public:
    FeatureLayerSection() : ParamSection("FeatureLayer") {}
    void Reset() override;

    std::vector<std::string> ThemesToEnable;
    std::vector<uint16_t> CountriesToDisable;
    std::vector<std::string> PropertiesToDisable;
    std::vector<std::string> RulesToDisable;
    bool EnableTimeDependency = false;

protected:
    void Items(ItemIo& io) override;
};

} // namespace rtg::params
