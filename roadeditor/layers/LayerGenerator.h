#pragma once
// The layer generator: a road-editor layer in memory (property values of nodes, segments and
// teleporters by country and tile), checked against the bit width of each property code,
// merged with other layers, written as a layer file (LayerFileFormat.h) and read back, and
// dumped as text for diagnosis.
//
// Results: 0 success; for the set operations 1 when an existing property was replaced or
// combined; the negative codes of relayererr otherwise. A failed property operation changes
// nothing. Open and Merge give -1041 when the file cannot be read in full and -1 when it is
// malformed (Open then keeps the countries read so far, Merge merges nothing); the reader never
// reads past the end of the data.
//
// Flush stamps the layer's last modification time (the current time when a property changed
// since the last written file, else the generation time) and writes the whole file; the change
// counts as written only when the file was opened, written and closed, so a failed Flush keeps
// it marked and the next Flush stamps it again.
//
// A generator owns its layers and everything in them; it shares nothing with other generators,
// so generators on different threads need no lock. One generator belongs to one thread at a
// time.

#include "common/text/AnsiString.h"
#include "kernel/network/RtgMapData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace relayererr {
inline constexpr int32_t kMalformed = -1;
inline constexpr int32_t kShortRead = -1041;
inline constexpr int32_t kNodeCode = -6011;
inline constexpr int32_t kNodeValue = -6012;
inline constexpr int32_t kSegmentCode = -6013;
inline constexpr int32_t kSegmentValue1 = -6014;
inline constexpr int32_t kSegmentValue2 = -6015;
inline constexpr int32_t kTeleporterCode = -6016;
inline constexpr int32_t kTeleporterValue = -6017;
inline constexpr int32_t kCountryArray = -6031;
inline constexpr int32_t kNodeArray = -6032;
inline constexpr int32_t kSegmentArray = -6033;
inline constexpr int32_t kTeleporterArray = -6034;
inline constexpr int32_t kNoGenerationTime = -6035;
inline constexpr int32_t kNoModificationTime = -6036;
inline constexpr int32_t kNoCountry = -6041;
inline constexpr int32_t kNoTile = -6042;
inline constexpr int32_t kNoNode = -6043;
inline constexpr int32_t kNoSegment = -6044;
inline constexpr int32_t kNoTeleporter = -6045;
inline constexpr int32_t kNoNodeProperty = -6046;
inline constexpr int32_t kNoSegmentProperty = -6047;
inline constexpr int32_t kNoTeleporterProperty = -6048;
inline constexpr int32_t kOpenFailed = -6051;
inline constexpr int32_t kCloseFailed = -6061;
inline constexpr int32_t kTileTooLarge = -6062;
} // namespace relayererr

struct REPrgNodeElement {
    uint8_t code = 0;
    uint8_t value = 0;
};
struct REPrgSegmentElement {
    uint8_t code = 0;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
};
struct REPrgTeleporterElement {
    uint8_t code = 0;
    uint16_t value = 0;
};

// One element: its index in the tile and its properties; a non-empty list ends with the end
// element (code 255, values 0), and new properties go in before it.
template <typename Element> struct REPrgElement {
    uint16_t index = 0;
    std::vector<Element> properties;
};
using REPrgNode = REPrgElement<REPrgNodeElement>;
using REPrgSegment = REPrgElement<REPrgSegmentElement>;
using REPrgTeleporter = REPrgElement<REPrgTeleporterElement>;

struct REPrgTile {
    uint32_t number = 0;
    std::vector<REPrgNode> nodes;             // in order of first use; Flush sorts them
    std::vector<REPrgSegment> segments;       // ascending index
    std::vector<REPrgTeleporter> teleporters; // in order of first use; Flush sorts them
};

struct CREPrgCountry {
    uint16_t code = 0;
    std::vector<REPrgTile> tiles; // ascending tile number
};

class CLayerGenerator {
public:
    class CLayer {
    public:
        AnsiString layerPath;
        AnsiString layerName;
        AnsiString identifier;
        int32_t generationTime = 0;
        int32_t considerationTime = 0;
        int32_t duration = 0;
        bool modified = false;
        int32_t lastModificationTime = 0;
        std::vector<CREPrgCountry> countries; // in order of first use; Flush sorts them

        // The path of a file name: used as it is when absolute, else after the layer path.
        std::string Resolve(const AnsiString& fileName) const;
    };

    CLayerGenerator() = default;

    int32_t SetLayerPath(const AnsiString& path);
    int32_t Create(const AnsiString& layerName, const AnsiString& identifier,
                   int32_t considerationTime);
    int32_t Open(const AnsiString& fileName, const AnsiString& identifier);
    int32_t Merge(const AnsiString& fileName, int32_t mergeMode);
    int32_t Flush();
    int32_t Dump(const AnsiString& fileName, bool omitTimes);
    int32_t GetLayerFormatVersion(AnsiString& text) const;
    int32_t GetLayerGeneratorVersion(AnsiString& text) const;
    int32_t GetLastModificationTime(AnsiString& text, int32_t& time) const;
    int32_t GetGenerationTime(AnsiString& text, int32_t& time) const;
    int32_t GetCountryCount() const;
    int32_t GetCountryCodes(int16_t capacity, int16_t* codes) const;
    int32_t QueryCountry(int16_t code, const AnsiString& text) const;
    int32_t SetNodeProperty(const CUniqueID& id, int8_t code, int32_t value);
    int32_t SetSegmentProperty(const CUniqueID& id, int8_t code, uint16_t value1, uint16_t value2,
                               int32_t mergeMode);
    int32_t SetTeleporterProperty(const CUniqueID& id, int8_t code, uint16_t value);
    int32_t RemoveNodeProperty(const CUniqueID& id, int8_t code);
    int32_t RemoveSegmentProperty(const CUniqueID& id, int8_t code);
    int32_t RemoveTeleporterProperty(const CUniqueID& id, int8_t code);
    int32_t GetNodePropertyCount(const CUniqueID& id, int32_t& count) const;
    int32_t GetSegmentPropertyCount(const CUniqueID& id, int32_t& count) const;
    int32_t GetTeleporterPropertyCount(const CUniqueID& id, int32_t& count) const;
    int32_t GetNodeProperties(const CUniqueID& id, int8_t capacity, int8_t* codes,
                              int16_t* values) const;
    int32_t GetSegmentProperties(const CUniqueID& id, int8_t capacity, int16_t* codes,
                                 int16_t* values1, int16_t* values2) const;
    int32_t GetTeleporterProperties(const CUniqueID& id, int8_t capacity, int16_t* codes,
                                    int16_t* values) const;

    // The working layer (read-only), for diagnosis and tests.
    const CLayer& WorkingLayer() const noexcept { return m_layer; }
    bool IsModified() const noexcept { return m_layer.modified; }

    // Reads layer file bytes into a layer in place of its countries; 0 or -1.
    static int32_t Load(const uint8_t* data, size_t size, CLayer& layer);
    // The bytes Flush writes for a layer (sorting it first); 0 or kTileTooLarge.
    static int32_t Serialize(CLayer& layer, std::vector<std::vector<uint8_t>>& buffers);

private:
    int32_t ReadFile(const AnsiString& fileName, CLayer& layer);

    CLayer m_layer;
    CLayer m_scratch;
    bool m_open = false;
};

// The object callers hold: owns one generator and forwards every operation to it.
class CLayerGeneratorFunc {
public:
    CLayerGeneratorFunc() : m_generator(std::make_unique<CLayerGenerator>()) {}
    CLayerGeneratorFunc(const CLayerGeneratorFunc&) = delete;
    CLayerGeneratorFunc& operator=(const CLayerGeneratorFunc&) = delete;
    virtual ~CLayerGeneratorFunc() = default;

    virtual int32_t SetLayerPath(const AnsiString& path) { return m_generator->SetLayerPath(path); }
    virtual int32_t Create(const AnsiString& name, const AnsiString& identifier, int32_t time) {
        return m_generator->Create(name, identifier, time);
    }
    virtual int32_t Open(const AnsiString& fileName, const AnsiString& identifier) {
        return m_generator->Open(fileName, identifier);
    }
    virtual int32_t Merge(const AnsiString& fileName, int32_t mode) {
        return m_generator->Merge(fileName, mode);
    }
    virtual int32_t Flush() { return m_generator->Flush(); }
    virtual int32_t Dump(const AnsiString& fileName, bool omitTimes) {
        return m_generator->Dump(fileName, omitTimes);
    }
    virtual int32_t GetLayerFormatVersion(AnsiString& text) {
        return m_generator->GetLayerFormatVersion(text);
    }
    virtual int32_t GetLayerGeneratorVersion(AnsiString& text) {
        return m_generator->GetLayerGeneratorVersion(text);
    }
    virtual int32_t GetLastModificationTime(AnsiString& text, int32_t& time) {
        return m_generator->GetLastModificationTime(text, time);
    }
    virtual int32_t GetGenerationTime(AnsiString& text, int32_t& time) {
        return m_generator->GetGenerationTime(text, time);
    }
    virtual int32_t GetCountryCount() { return m_generator->GetCountryCount(); }
    virtual int32_t GetCountryCodes(int16_t capacity, int16_t* codes) {
        return m_generator->GetCountryCodes(capacity, codes);
    }
    virtual int32_t QueryCountry(int16_t code, const AnsiString& text) {
        return m_generator->QueryCountry(code, text);
    }
    virtual int32_t SetNodeProperty(const CUniqueID& id, int8_t code, int32_t value) {
        return m_generator->SetNodeProperty(id, code, value);
    }
    virtual int32_t SetSegmentProperty(const CUniqueID& id, int8_t code, uint16_t value1,
                                       uint16_t value2, int32_t mode) {
        return m_generator->SetSegmentProperty(id, code, value1, value2, mode);
    }
    virtual int32_t SetTeleporterProperty(const CUniqueID& id, int8_t code, uint16_t value) {
        return m_generator->SetTeleporterProperty(id, code, value);
    }
    virtual int32_t RemoveNodeProperty(const CUniqueID& id, int8_t code) {
        return m_generator->RemoveNodeProperty(id, code);
    }
    virtual int32_t RemoveSegmentProperty(const CUniqueID& id, int8_t code) {
        return m_generator->RemoveSegmentProperty(id, code);
    }
    virtual int32_t RemoveTeleporterProperty(const CUniqueID& id, int8_t code) {
        return m_generator->RemoveTeleporterProperty(id, code);
    }
    virtual int32_t GetNodePropertyCount(const CUniqueID& id, int32_t& count) {
        return m_generator->GetNodePropertyCount(id, count);
    }
    virtual int32_t GetSegmentPropertyCount(const CUniqueID& id, int32_t& count) {
        return m_generator->GetSegmentPropertyCount(id, count);
    }
    virtual int32_t GetTeleporterPropertyCount(const CUniqueID& id, int32_t& count) {
        return m_generator->GetTeleporterPropertyCount(id, count);
    }
    virtual int32_t GetNodeProperties(const CUniqueID& id, int8_t capacity, int8_t* codes,
                                      int16_t* values) {
        return m_generator->GetNodeProperties(id, capacity, codes, values);
    }
    virtual int32_t GetSegmentProperties(const CUniqueID& id, int8_t capacity, int16_t* codes,
                                         int16_t* values1, int16_t* values2) {
        return m_generator->GetSegmentProperties(id, capacity, codes, values1, values2);
    }
    virtual int32_t GetTeleporterProperties(const CUniqueID& id, int8_t capacity, int16_t* codes,
                                            int16_t* values) {
        return m_generator->GetTeleporterProperties(id, capacity, codes, values);
    }

    CLayerGenerator& Generator() noexcept { return *m_generator; }

private:
    std::unique_ptr<CLayerGenerator> m_generator;
};
