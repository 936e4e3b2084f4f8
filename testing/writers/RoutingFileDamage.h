#pragma once
// Damages a routing data file (".rtg", a version-4 section container) in place, as one bad word
// of a copied map would, for tests of what the readers and the route make of it. The file is
// edited byte by byte; sections and records are found through the file's own frame and tile
// list (RtgDataAccess.h, TileSetCategorySorted.h).
//
//     fixtures::DamageTileRecord(folder + "/deu.rtg", mapfixture::SampleMapTile(1, 0));
//
// Every function throws std::runtime_error for a file it cannot read or change, or that lacks
// what it is asked to damage.

#include <cstdint>
#include <string>

namespace fixtures {

// The file offset where the network record of the tile begins (its length prefix).
int64_t TileRecordOffset(const std::string& path, uint32_t tile);

// Overwrites the network record header of the tile so that its link references end past the
// record (the record keeps its length and its neighbours stay untouched): a reader of the tile
// finds a header that does not fit the record.
void DamageTileRecord(const std::string& path, uint32_t tile);

// Overwrites the description record header of the tile so that its link values end past the
// record (the record keeps its length): a reader of the tile's node positions finds a header
// that does not fit the record.
void DamageDescriptionRecord(const std::string& path, uint32_t tile);

// Sets the tile's link value (its running index steps to the neighbours at x - 1 and x + 1) to
// 0, as a damaged word of the tile links does: a step along it no longer reaches the neighbour.
void DamageTileLink(const std::string& path, uint32_t tile);

// The two functions below read only the version-4 frame, so they damage any map data file of
// that container (".gcd" and ".lv1" as well as ".rtg").

// Inverts every bit of the 16-bit word at `offset` bytes into the section of id `section`.
void InvertSectionWord(const std::string& path, int32_t section, int32_t offset);

// Gives the section of id `from` the id `to` in the file's frame, as a damaged word of the
// frame's section list does: the section is then missing under its own id.
void RenumberSection(const std::string& path, int32_t from, int32_t to);

// Changes the last letter of the key of the first "key=" line of a settings file ("Rtg.ini")
// to its neighbour in the alphabet ("left=" becomes "lefu="), as one damaged byte of a copied
// file does: the value is then read under a key nobody asks for.
void DamageIniKey(const std::string& path, const std::string& key);

} // namespace fixtures
