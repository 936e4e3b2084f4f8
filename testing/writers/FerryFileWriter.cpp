#include "testing/writers/FerryFileWriter.h"

#include "kernel/geoaccess/records/StringPool.h"
#include "testing/writers/Lv1LevelWriter.h"

#include <map>

namespace fixtures {

namespace {

std::map<uint32_t, Lv1Tile> Encode(StringPool& pool, const std::vector<const FerryPiece*>& pieces) {
    std::map<uint32_t, Lv1Tile> tiles;
    for (const FerryPiece* piece : pieces) {
        LineRecordV1 line;
        line.k = piece->type;
        line.points = piece->points;
        if (piece->startFlag || piece->startMark != 0) {
            line.startMarker =
                static_cast<uint8_t>((piece->startFlag ? 0x80 : 0) | (piece->startMark & 0x3F));
        }
        if (piece->endFlag || piece->endMark != 0) {
            line.endMarker =
                static_cast<uint8_t>((piece->endFlag ? 0x80 : 0) | (piece->endMark & 0x3F));
        }
        if (!piece->name.empty()) {
            line.nameWord = static_cast<uint32_t>(pool.InsertString(piece->name)) & 0x1FFFFFF;
        }
        const std::vector<uint8_t> bytes = EncodeLineV1(line);
        std::vector<uint8_t>& out = tiles[piece->tile].lines;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return tiles;
}

} // namespace

std::vector<std::string> WriteFerryFiles(FileCache& cache, const std::string& folder,
                                         const std::string& letters,
                                         const std::vector<FerryPiece>& pieces) {
    std::vector<std::string> paths;
    for (uint16_t level = 0; level < 5; ++level) {
        std::vector<const FerryPiece*> own;
        for (const FerryPiece& piece : pieces) {
            if (piece.level == level) {
                own.push_back(&piece);
            }
        }
        std::string path = folder;
        path += "/f_";
        path += letters;
        path += ".lv";
        path += std::to_string(level + 1);
        WriteLv1Level(
            cache, path, 900 + level, [&own](StringPool& pool) { return Encode(pool, own); },
            Lv1Room{64, 1 << 16, 1 << 14});
        paths.push_back(path);
    }
    return paths;
}

void WriteNationalFerries(FileCache& cache, const std::string& path, uint16_t dataSetId,
                          const std::vector<FerryPiece>& pieces) {
    std::vector<const FerryPiece*> all;
    all.reserve(pieces.size());
    for (const FerryPiece& piece : pieces) {
        all.push_back(&piece);
    }
    WriteLv1Level(
        cache, path, dataSetId, [&all](StringPool& pool) { return Encode(pool, all); },
        Lv1Room{64, 1 << 16, 1 << 14});
}

} // namespace fixtures
