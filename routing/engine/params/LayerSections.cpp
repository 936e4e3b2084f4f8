// The toll, layer access, toll scenario, road-editor, dynamic and feature layer sections of the
// engine parameter file.
//
// "ActivateLog" is an on/off switch of the toll library (SCIOptions::m_Logging is a bool): any
// non-zero number turns logging on, and the section writes it back as 1 or 0.

#include "routing/engine/params/LayerSections.h"

#include "kernel/network/SegmentAttributeCodes.h"
#include "routing/base/MalusValue.h"
#include "routing/toll/TollText.h"

#include <cstdlib>

namespace rtg::params {

namespace {

// Maps the toll, layer access, scenario, road-editor, dynamic and feature layer sections of the
// parameter file to the blocks that hold their values. Four of the sections list their items once
// in Items, and each Custom item there pairs a function that produces the text with one that takes
// it back. The road-editor and dynamic sections leave Items empty and exchange keys with a
// ParamVisitor directly, because their key names are assembled at run time or depend on other
// keys. Some setters merge into what is already held, so a block has to be reset before a file is
// read over it.
const std::vector<EnumName> kTollVehicles = {
    {"CAR", tollvehicle::Car},           {"VAN", tollvehicle::Van},
    {"LKW", tollvehicle::Truck},         {"MOT", tollvehicle::Motorcycle},
    {"BIK", tollvehicle::Bicycle},       {"CAM", tollvehicle::Camper},
    {"BUS", tollvehicle::Bus},           {"PKW", tollvehicle::Car, true},
    {"TRUCK", tollvehicle::Truck, true},
};

// The numbers don't follow the names: EURO_EEV takes 6, so EURO_6 is 7 and EURO_7 is 8. Look a
// class up here instead of deriving it from the digit.
const std::vector<EnumName> kEmissionClasses = {
    {"EURO_0", 0}, {"EURO_1", 1},   {"EURO_2", 2}, {"EURO_3", 3}, {"EURO_4", 4},
    {"EURO_5", 5}, {"EURO_EEV", 6}, {"EURO_6", 7}, {"EURO_7", 8},
};

const std::vector<EnumName> kParticleFilters = {{"NONE", 0}, {"INSTALLED", 1}, {"RETROFIT", 2}};
// NONE is -1 here because 0 already means EGR; the particle filters above use 0 for NONE.
const std::vector<EnumName> kEmissionTechnologies = {{"NONE", -1}, {"EGR", 0}, {"SCR", 1}};
const std::vector<EnumName> kFuelTypes = {
    {"EUROSUPER", 0}, {"DIESEL", 1}, {"COMPRESSED_NATURAL_GAS", 2}, {"LIQUEFIED_PETROLEUM_GAS", 3},
    {"E85", 4},
};

// Both ends of a range are included, so {67, 67} matches exactly one code.
bool InRange(int32_t code, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    for (const auto& [low, high] : ranges) {
        if (code >= low && code <= high) {
            return true;
        }
    }
    return false;
}

// Decides which codes have the two MalusDir items. Ferries take 50 to 79 without a gap, while
// segments skip 55 to 59 and 68 to 69: code 55 has a malus as a ferry but none as a segment.
bool IsMalusCode(bool ferry, int32_t code) {
    return ferry ? InRange(code, {{50, 79}, {100, 119}})
                 : InRange(code, {{50, 54}, {60, 67}, {70, 79}, {100, 119}});
}

// Decides which codes have the two MaxLevelDir items. The ranges overlap those of the malus: 70 to
// 79 have both kinds of item, and 67 has both only as a segment.
bool IsLevelCode(bool ferry, int32_t code) {
    return ferry ? InRange(code, {{20, 24}, {70, 79}})
                 : InRange(code, {{20, 44}, {67, 67}, {70, 79}});
}

// Every text is followed by a comma, the last one too: {"A", "B"} gives "A,B,", and an empty list
// gives an empty text. A text that itself contains a comma would come back as two.
std::string JoinTexts(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        out += text + ",";
    }
    return out;
}

// A segment or ferry code that has a name, with the items it has besides ".Enabled".
struct NamedCode {
    // Selects the ferry or segment half of the attribute table and the "Teleporter." or "Segment."
    // key prefix.
    bool ferry;
    int32_t code;
    const char* name; // in the static name table
    bool malus;
    bool level;
};

// The segment codes and then the ferry codes 0..254 that have a name, listed once: every
// read of the section walks them.
const std::vector<NamedCode>& NamedCodes() {
    // Built on the first call and shared by export and import afterwards. The entries keep bare
    // pointers to the names, so the name table must outlive this list.
    static const std::vector<NamedCode> codes = [] {
        std::vector<NamedCode> list;
        // Segments come before ferries, which is also the order in which the export writes them.
        for (const bool ferry : {false, true}) {
            for (int32_t code = 0; code < 255; ++code) {
                const AttributeCodeName& names = AttributeCodeNames::Get(code);
                const char* name = (ferry ? names.ferry : names.segment).CStr();
                // The null test has to come first, since the second test reads through the
                // pointer.
                if (name != nullptr && *name != '\0') {
                    list.push_back(
                        {ferry, code, name, IsMalusCode(ferry, code), IsLevelCode(ferry, code)});
                }
            }
        }
        return list;
    }();
    return codes;
}

} // namespace

// Toll -------------------------------------------------------------------------------------

void TollSection::Reset() {
    m_vehicle = TollVehicleParameter();
    m_options = toll::SCIOptions();
}

// The key texts are the file format. Spellings such as "EmissionTechnologie" and
// "NumberOfPassenger" must stay as they are, or values in existing files would no longer be found
// under them.
void TollSection::Items(ItemIo& io) {
    TollVehicleParameter& v = m_vehicle;
    io.Enum("VehicleType", v.m_VehicleType, kTollVehicles);
    io.Int("TotalWeight", v.m_TotalWeight);
    io.Int("EmptyWeight", v.m_EmptyWeight);
    io.Int("LoadWeight", v.m_LoadWeight);
    io.Int("TrailerWeight", v.m_TrailerWeight);
    io.Short("AxleWeight", v.m_AxleWeight);
    io.Byte("NumberOfAxles", v.m_NumberOfAxles);
    io.Enum("EmissionClass", v.m_EmissionClass, kEmissionClasses);
    io.Enum("ParticleFilterType", v.m_ParticleFilterType, kParticleFilters);
    io.Enum("EmissionTechnologie", v.m_EmissionTechnology, kEmissionTechnologies);
    io.Short("Height", v.m_Height);
    io.Short("Length", v.m_Length);
    io.Short("Width", v.m_Width);
    io.Short("CylinderCapacity", v.m_CylinderCapacity);
    io.Byte("NumberOfPassenger", v.m_NumberOfPassengers);
    io.Enum("FuelType", v.m_FuelType, kFuelTypes);
    io.Real("FuelConsumption", v.m_FuelConsumption);
    io.Byte("BioFuelRatio", v.m_BioFuelRatio);
    // Only the low byte of the number counts: 2 turns logging on and is written back as 1, while
    // 256 leaves 0 in that byte and turns it off.
    io.Custom(
        "ActivateLog", [&] { return std::string(m_options.m_Logging ? "1" : "0"); },
        [&](const std::string& text) { m_options.m_Logging = (TextToInt(text) & 0xFF) != 0; });
    // The file holds a language code as text and the block a 16-bit id; the two toll functions
    // convert in each direction.
    io.Custom(
        "Language", [&] { return toll::LanguageCodeOf(m_options.m_Language); },
        [&](const std::string& text) {
            m_options.m_Language = static_cast<uint16_t>(toll::LanguageIdOf(text));
        });
    io.Text("LogPath", m_options.m_LogPath);
    io.Text("CostFactorsFile", m_options.m_CostFactorsFile);
    io.Short("ParticleReductionClass", v.m_ParticleReductionClass);
    io.Short("HeightAboveFrontAxle", v.m_HeightAboveFrontAxle);
}

// Layer access -----------------------------------------------------------------------------

void LayerAccessSection::Items(ItemIo& io) {
    // These items are taken in but not given out: the producing function returns an empty text
    // whatever the field holds.
    const auto text = [&io](const char* key, std::string& field) {
        io.Custom(
            key, [] { return std::string(); },
            [&field](const std::string& value) { field = value; });
    };
    text("LayerControlIni", m_parameter.LayerControlIni);
    text("DynamicProfile", m_parameter.DynamicProfile);
    text("RELayerName", m_parameter.RELayerName);
    text("REAttributeSet", m_parameter.REAttributeSet);
}

// Toll scenarios ---------------------------------------------------------------------------

void TollScenarioSection::Reset() {
    // The country setter below adds to this list instead of replacing it, so entries of an earlier
    // read would survive without this.
    Entries.clear();
    SelectScenarioByStartTime = false;
}

void TollScenarioSection::Items(ItemIo& io) {
    // Countries come before the ids because the id setter finds its country by position in the
    // list filled here.
    io.Custom(
        "ScenarioCountries",
        [&] {
            std::string out;
            for (const TollScenarioEntry& entry : Entries) {
                if (entry.country != 0xFFFF) {
                    out += std::to_string(entry.country) + ",";
                }
            }
            return out;
        },
        [&](const std::string& text) {
            for (const std::string& field : SplitToEmpty(text, ',')) {
                // Text that doesn't start with a number counts as country 0, and larger numbers
                // wrap to 16 bits: 65585 becomes 49.
                const auto code = static_cast<uint16_t>(std::atoi(field.c_str()));
                bool found = false;
                for (TollScenarioEntry& entry : Entries) {
                    if (entry.country == code) {
                        // A country already listed goes back to id 1 and isn't added again, so
                        // "49,49" yields one entry.
                        entry.id = 1;
                        found = true;
                    }
                }
                if (!found) {
                    Entries.push_back({code, 1});
                }
            }
        });
    io.Custom(
        "ScenarioIDs",
        [&] {
            std::string out;
            for (const TollScenarioEntry& entry : Entries) {
                if (entry.id != -1) {
                    out += std::to_string(entry.id) + ",";
                }
            }
            return out;
        },
        [&](const std::string& text) {
            const std::vector<std::string> fields = SplitToEmpty(text, ',');
            for (size_t i = 0; i < fields.size(); ++i) {
                const int32_t id = std::atoi(fields[i].c_str());
                // Pairs the i-th id with the i-th country: with countries 49 and 43, the ids "2,5"
                // give 49 the id 2 and 43 the id 5. An id beyond the list gets 0xFFFF, the mark
                // for no country, which the country text leaves out.
                const uint16_t code = i < Entries.size() ? Entries[i].country : 0xFFFF;
                bool found = false;
                for (TollScenarioEntry& entry : Entries) {
                    if (entry.country == code) {
                        entry.id = id;
                        found = true;
                    }
                }
                // Reached only for the first surplus id, since a code taken from the list is
                // always found. Further surplus ids find that 0xFFFF entry and overwrite its id,
                // so the last one stays.
                if (!found) {
                    Entries.push_back({code, id});
                }
            }
        });
    io.Flag("SelectScenarioByStartTime", SelectScenarioByStartTime);
}

// Road-editor properties -------------------------------------------------------------------

bool RoadEditorSection::HandleItem(int32_t /*mode*/, int32_t /*index*/, std::string& /*key*/,
                                   std::string& /*value*/) {
    // Accepts any item without looking at it; the values travel through ExportItems and
    // ImportAllItems.
    return true;
}

void RoadEditorSection::Items(ItemIo& /*io*/) {}

bool RoadEditorSection::ExportItems(ParamVisitor& visitor) {
    // One key buffer for all of them, as in ImportAllItems.
    std::string key;
    for (const NamedCode& named : NamedCodes()) {
        const bool ferry = named.ferry;
        const int32_t code = named.code;
        // The code is used directly as the index, so both tables need an entry for every code up
        // to 254.
        const AttributeValueEntry& entry =
            (ferry ? m_table.ferries : m_table.segments)[static_cast<size_t>(code)];
        key.assign(ferry ? "Teleporter." : "Segment.");
        key.append(named.name);
        const size_t prefixLength = key.size();
        const auto put = [&](const char* suffix, const std::string& value) {
            // Cuts off the previous suffix, so that ".MalusDir1" replaces ".Enabled" instead of
            // following it.
            key.resize(prefixLength);
            key.append(suffix);
            visitor.PutItem(key, value);
        };
        put(".Enabled", entry.active ? "true" : "false");
        if (named.malus) {
            const auto malus = ferry ? m_table.GetFerryMalus(code) : m_table.GetSegmentMalus(code);
            put(".MalusDir1", std::to_string(malus.first));
            put(".MalusDir2", std::to_string(malus.second));
        }
        if (named.level) {
            put(".MaxLevelDir1", std::to_string(entry.limit1));
            put(".MaxLevelDir2", std::to_string(entry.limit2));
        }
    }
    return true;
}

bool RoadEditorSection::ImportAllItems(ParamVisitor& visitor) {
    // A visitor without items (a file that leaves the section out) gives every entry what
    // absent keys give, without building the key names of the ~500 entries.
    const bool none = !visitor.SuppliesItems();
    // One key buffer for all of them: "<prefix><name>" stays, the suffix changes.
    std::string key;
    std::string text;
    for (const NamedCode& named : NamedCodes()) {
        AttributeValueEntry& entry =
            (named.ferry ? m_table.ferries : m_table.segments)[static_cast<size_t>(named.code)];
        size_t prefixLength = 0;
        if (!none) {
            key.assign(named.ferry ? "Teleporter." : "Segment.");
            key.append(named.name);
            prefixLength = key.size();
        }
        const auto getItem = [&](const char* suffix, std::string& value) {
            if (none) {
                return false;
            }
            key.resize(prefixLength);
            key.append(suffix);
            return visitor.GetItem(key, value);
        };
        // An absent key switches the entry off. The text is parsed only after a successful read,
        // because the buffer may still hold the value of another key.
        entry.active = getItem(".Enabled", text) && TextToBool(text);
        if (named.malus) {
            // The second direction copies the first only when its text parses to -1. An absent
            // MalusDir2 means 0, so a first malus of 30 on its own gives 30 and 0.
            int16_t first = 0;
            int16_t second = 0;
            if (getItem(".MalusDir1", text)) {
                first = TextToMalus(text);
            }
            if (getItem(".MalusDir2", text)) {
                second = TextToMalus(text);
            }
            entry.malus1 = first;
            entry.malus2 = second == -1 ? first : second;
        }
        if (named.level) {
            int32_t first = 0;
            // Unlike the malus, an absent second level starts at -1 and so copies the first:
            // MaxLevelDir1 of 3 on its own gives 3 and 3.
            int32_t second = -1;
            if (getItem(".MaxLevelDir1", text)) {
                first = TextToInt(text);
            }
            if (getItem(".MaxLevelDir2", text)) {
                second = TextToInt(text);
            }
            entry.limit1 = static_cast<uint16_t>(first);
            // The test for -1 is made on the 32-bit value; after narrowing, -1 would be 65535 and
            // could not be told from a real 65535.
            entry.limit2 = static_cast<uint16_t>(second == -1 ? first : second);
        }
    }
    return true;
}

// Dynamic parameter ------------------------------------------------------------------------

bool DynamicSection::HandleItem(int32_t /*mode*/, int32_t /*index*/, std::string& /*key*/,
                                std::string& /*value*/) {
    return true;
}

void DynamicSection::Items(ItemIo& /*io*/) {}

// Writes the profile as two parallel lists in which the position links a base speed to its mapped
// speed. The points (50, 40) and (100, 80) become the bases 50, 100 and the mapped speeds 40, 80.
bool DynamicSection::ExportItems(ParamVisitor& visitor) {
    std::vector<uint32_t> bases;
    std::vector<uint32_t> mapped;
    for (const SpeedPoint& point : m_parameter.m_Points) {
        bases.push_back(point.baseSpeed);
        mapped.push_back(point.mappedSpeed);
    }
    visitor.PutItem("BaseSpeeds", JoinNumbers(bases, false));
    visitor.PutItem("MappedSpeeds", JoinNumbers(mapped, false));
    visitor.PutItem("LimitDynamicSpeedToStaticSpeed",
                    m_parameter.LimitDynamicSpeedToStaticSpeed ? "true" : "false");
    return true;
}

bool DynamicSection::ImportItems(ParamVisitor& visitor, bool /*currentOnly*/) {
    std::string baseSpeeds;
    std::string mappedSpeeds;
    std::string flag;
    // The presence of BaseSpeeds decides which set of keys is read; when it is there, the
    // vehicle-specific keys further down are not consulted.
    if (visitor.GetItem("BaseSpeeds", baseSpeeds)) {
        visitor.GetItem("MappedSpeeds", mappedSpeeds);
        // A missing or empty flag keeps the current setting. The flag is stored before the lists
        // are checked, so it takes effect even when SetMapping then returns false.
        if (visitor.GetItem("LimitDynamicSpeedToStaticSpeed", flag) && !flag.empty()) {
            m_parameter.LimitDynamicSpeedToStaticSpeed = TextToBool(flag);
        }
        return SetMapping(baseSpeeds, mappedSpeeds);
    }
    std::string vehicle;
    visitor.GetItem("GLVehicleType", vehicle);
    visitor.GetItem("DynStdSpeeds", baseSpeeds);
    // The vehicle text is the key's prefix: "CAR" reads "CARDynCutSpeeds" here and "CARDynSpeeds"
    // below, while the base speeds come from the common "DynStdSpeeds".
    if (visitor.GetItem(vehicle + "DynCutSpeeds", flag) && !flag.empty()) {
        m_parameter.LimitDynamicSpeedToStaticSpeed = TextToBool(flag);
    }
    // Without a vehicle there is no list to choose; that counts as success and leaves the profile
    // as it is.
    if (vehicle.empty()) {
        return true;
    }
    visitor.GetItem(vehicle + "DynSpeeds", mappedSpeeds);
    return SetMapping(baseSpeeds, mappedSpeeds);
}

bool DynamicSection::SetMapping(const std::string& baseSpeeds, const std::string& mappedSpeeds) {
    // An empty text (a list the file leaves out) holds no speeds. Read as one field of 0 it
    // would pair with a one-speed partner, or with another absent list, and map every speed
    // to 0.
    const auto speeds = [](const std::string& text) {
        return text.empty() ? std::vector<std::string>() : SplitAll(text, ',');
    };
    const std::vector<std::string> bases = speeds(baseSpeeds);
    const std::vector<std::string> mapped = speeds(mappedSpeeds);
    // Speeds pair by position, so lists of different length, or two empty ones, are refused before
    // the profile is touched.
    if (bases.size() != mapped.size() || bases.empty()) {
        return false;
    }
    std::vector<SpeedPoint> points;
    for (size_t i = 0; i < bases.size(); ++i) {
        // Each speed keeps only its low byte: 300 becomes 44.
        points.push_back({static_cast<uint8_t>(TextToInt(bases[i]) & 0xFF),
                          static_cast<uint8_t>(TextToInt(mapped[i]) & 0xFF)});
    }
    return m_parameter.SetProfile(points);
}

// Feature layer ----------------------------------------------------------------------------

void FeatureLayerSection::Reset() {
    ThemesToEnable.clear();
    CountriesToDisable.clear();
    PropertiesToDisable.clear();
    RulesToDisable.clear();
    EnableTimeDependency = false;
}

void FeatureLayerSection::Items(ItemIo& io) {
    const auto texts = [&io](const char* key, std::vector<std::string>& list) {
        io.Custom(
            key, [&list] { return JoinTexts(list); },
            [&list](const std::string& text) { list = SplitToEmpty(text, ','); });
    };
    texts("ThemesToEnable", ThemesToEnable);
    io.Custom(
        "CountriesToDisable", [&] { return JoinNumbers(CountriesToDisable, true); },
        [&](const std::string& text) {
            // Needed because the loop only appends; without it a second read would add to the
            // first one's countries.
            CountriesToDisable.clear();
            for (const std::string& field : SplitToEmpty(text, ',')) {
                CountriesToDisable.push_back(static_cast<uint16_t>(TextToInt(field)));
            }
        });
    texts("PropertiesToDisable", PropertiesToDisable);
    texts("RulesToDisable", RulesToDisable);
    io.Flag("EnableTimeDependency", EnableTimeDependency);
}

} // namespace rtg::params
