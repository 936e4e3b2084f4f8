#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The protocol between a data access object and the objects that interpret the sections of
// its file (tile sets, string pools, the global information, small blocks). The data access
// object offers each section of its file to its readers in the order they registered; a
// reader takes a section of a kind it serves and answers geoerr::SectionNotUsed for any other kind.
//
// Reader kinds run from 0 to 16; each data access object maps them to the section ids of its
// file. Every operation of this base answers 0 (so a reader that does not override
// AssignSection takes every section offered to it) and the open test answers false.

#include <cstdint>

// Reader kinds that more than one object uses.
namespace readerkind {
inline constexpr int32_t kCount = 17;
inline constexpr int32_t FrameHeader = 0; // the frame's own header, in a new file's sizes
inline constexpr int32_t MetaInfo = 1;
inline constexpr int32_t TileTable = 2;
inline constexpr int32_t TileData = 3;
inline constexpr int32_t StringPool0 = 4;
inline constexpr int32_t StringPool1 = 10;
inline constexpr int32_t Block128 = 11;
inline constexpr int32_t GlobalInfo = 12;
inline constexpr int32_t CommonMetaInfo = 13;
} // namespace readerkind

// Section sizes of a new file, by reader kind.
struct SectionSizes {
    int32_t size[readerkind::kCount] = {};
};

// What a new file is made for; each section object reads its part.
struct SCreateParams {
    int32_t nTiles = 0;           // tile table entries
    int32_t nTileDataBytes = 0;   // bytes of tile data
    int32_t nPool0Bytes = 0;      // string pool of kind 0 (without the reserved byte)
    int32_t nPool1Bytes = 0;      // string pool of kind 1
    uint8_t bReserveEmpty = 0;    // kind 0 pool keeps offset 0 for the empty string
    int32_t nGlobalDataBytes = 0; // bytes of all global information areas
    int32_t nGlobalAreas = 0;     // planned number of global information areas
    int32_t nBlockBytes = 0;      // the 128-byte block (0 for none)
    int32_t nUseCaseVersion = 0;  // the use-case version the file is made for
};

class SectionReader {
public:
    SectionReader() = default;
    virtual ~SectionReader() = default;
    SectionReader(const SectionReader&) = delete;
    SectionReader& operator=(const SectionReader&) = delete;

    // Adds the sizes this reader needs for a new file.
    virtual int32_t GetSizes(SectionSizes& /*sizes*/, const SCreateParams& /*params*/) { return 0; }
    // The parameters that the given sizes allow (the reverse of GetSizes).
    virtual int32_t GetParams(const SectionSizes& /*sizes*/, SCreateParams& /*params*/) {
        return 0;
    }
    // The sizes this reader's sections use now.
    virtual int32_t GetUsedSizes(SectionSizes& /*sizes*/) { return 0; }
    // Takes the section when it serves the kind; geoerr::SectionNotUsed otherwise.
    virtual int32_t AssignSection(int32_t /*kind*/, int32_t /*fileId*/, int32_t /*begin*/,
                                  int32_t /*end*/) {
        return 0;
    }
    virtual int32_t InitNew(const SCreateParams& /*params*/) { return 0; }
    virtual int32_t Finalize() { return 0; }
    virtual int32_t Release() { return 0; }
    virtual bool IsOpen() const { return false; }
    virtual int32_t Access() { return 0; }
    virtual int32_t Unaccess() { return 0; }
    virtual int32_t Reset() { return 0; }
};
