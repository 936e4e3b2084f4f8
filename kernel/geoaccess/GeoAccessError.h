#pragma once
// Result codes of the map data access library: 0 for success, a negative code from one
// catalogue for each failure. The texts serve log lines only.

#include <cstdint>

class WideString;

// The catalogue: name, code and message text of every result code, ordered from 0 downwards;
// -1004 and -1022 are not used. The named constants and the texts are both made from it.
// clang-format off
#define GEOACCESS_ERRORS(X) \
    X(NoError, 0, "No error") \
    X(Unknown, -1000, "Unknown error") \
    X(VersionMismatch, -1001, "Version mismatch") \
    X(NotImplemented, -1002, "Not yet implemented") \
    X(FileNotFound, -1003, "File not found") \
    X(CannotModify, -1005, "Cannot modify (write protected or wrong version") \
    X(NoMetaInfo, -1006, "There is no MetaInfo available") \
    X(NoStringList, -1007, "There is no StringList available") \
    X(NotOpen, -1008, "The file is not open") \
    X(BadFileFrame, -1009, "Eror while reading file frame") \
    X(FileTooSmall, -1010, "File is too small") \
    X(TooManySections, -1011, "Too many sections in this frame") \
    X(SectionExists, -1012, "Section exists already") \
    X(NoSuchSection, -1013, "Section doesnt exist") \
    X(SectionTooSmall, -1014, "Section is too small") \
    X(TileTooLarge, -1015, "Tile is too large") \
    X(BadTileSetFormat, -1016, "There is an error in the tile set format") \
    X(NoSuchTile, -1017, "There is no such tile in this file") \
    X(NoSpaceForTile, -1018, "No space for a new tile entry in the TileSet") \
    X(TileExists, -1019, "The tile already exists") \
    X(BadTileLinkFormat, -1020, "TileLinkVector encountered a wrong data format") \
    X(NoSuchElement, -1021, "The requested element was not found") \
    X(AlreadyOpen, -1023, "the object is already open") \
    X(NoSectionSizes, -1024, "Could'nt determine sizes of file sections") \
    X(NoMemoryGiven, -1025, "Please give the TileSet some memory using SetMemory()") \
    X(SectionShared, -1026, "FileSection cannot be shared among tilesets") \
    X(BadDescVector, -1027, "Problem in desc vector format") \
    X(CachePointerNotInitialized, -1028, "CachePointer wasn't initialized before access") \
    X(CachePointerStillInitialized, -1029, "CachePointer wasn't uninitialized before initializing again") \
    X(CachePointerLockedTwice, -1030, "CachePointer is already locked, you can't lock it twice") \
    X(CachePointerStillLocked, -1031, "CachePointer has to be unlocked first") \
    X(CachePointerNotLocked, -1032, "CachePointer was not locked") \
    X(CachePointerTooLarge, -1033, "CachePointer is bigger than blocksize of a cachebuffer") \
    X(CannotRemap, -1034, "Could not remap the file") \
    X(OutOfMemory, -1035, "Could not allocate memory") \
    X(NotFound, -1036, "The Object was not found") \
    X(ReadLargerThanBuffer, -1037, "The requested read size was larger than the cache buffer") \
    X(CannotOpenFile, -1038, "Could not open file") \
    X(SeekFailed, -1039, "fseek() schlug fehl") \
    X(WriteFailed, -1040, "fwrite() schlug fehl") \
    X(ReadFailed, -1041, "fread() schlug fehl") \
    X(BuffersStillOpen, -1042, "file cannot be closed because there are still open buffers") \
    X(EndOfData, -1043, "EOF condition, there is no current record") \
    X(BadMapFileName, -1044, "Invalid map file name") \
    X(CannotReadHeader, -1045, "Could not read header file") \
    X(CannotReadColIdx, -1046, "Could not read colidx file") \
    X(CannotReadTileIdx, -1047, "Could not read tileidx file") \
    X(CannotOpenTileIdx, -1048, "Could not open tileidx file") \
    X(CannotReadTileData, -1049, "Could not read tile data file") \
    X(CannotOpenTileData, -1050, "Could not open tile data file") \
    X(CannotInitMarkedTileSet, -1051, "Could not initialize marked tile set") \
    X(NoServerHeader, -1052, "Could not obtain header information from server") \
    X(CannotInsertTile, -1053, "Could not insert tile") \
    X(CannotWriteHeader, -1054, "Could not write header file") \
    X(CannotWriteColIdx, -1055, "Could not write colidx file") \
    X(CannotWriteLv, -1056, "Could not write lv file") \
    X(CannotWriteTile, -1057, "Could not write tile file") \
    X(CannotWriteTidx, -1058, "Could not write tidx file") \
    X(BadServerTile, -1059, "Received malformed tile response from server") \
    X(BadServerHeaderResponse, -1060, "Received malformed header response from server") \
    X(CannotOpenGcd, -1061, "Could not open *.gcd File") \
    X(CannotOpenLv1, -1062, "Could not open *.lv1 File") \
    X(BadTileData, -1063, "The format of the tile data is wrong") \
    X(NoSuchAddressLink, -1064, "There is no such AddressLink") \
    X(InvalidServerHeader, -1065, "Received invalid header from server") \
    X(InvalidServerData, -1066, "Received invalid data format, maybe connected to wrong server, try to reopen the current website") \
    X(ServerDataUpdated, -1067, "Data has just been updated on the server, please shut down all your browser windows and reopen the current website") \
    X(NoSuchArea, -1068, "Area in GlobalInfo does not exist") \
    X(FileTruncated, -1069, "The file size is less than indicated in FileFrame. Was the file truncated?") \
    X(NoRegionAlias, -1070, "No Regionalias information available (might be wrong or not available type)") \
    X(BadTileCategory, -1071, "The Tile Category is invalid. The valid range must be supplied as params[pkTileCategories] during TileSet::Create()") \
    X(TileCategoriesUnordered, -1072, "The Tile Category must be ordered ascendingly") \
    X(NoLanguageInfo, -1073, "There is no Information about the string's language") \
    X(LanguageIndexUsed, -1074, "LanguageIndex is already used in string") \
    X(NoCacheDirectory, -1075, "Could not evaluate cache directory") \
    X(StringTooLong, -1076, "String is too long") \
    X(ReadOnly, -1077, "Writing not possible, because file is marked as readonly") \
    X(FileNotEmpty, -1078, "File is not empty, but an initial filling is started") \
    X(AccessNeedsOpen, -1079, "internal for communication between base/sub-classes when Access() requires opening (or Unaccess() closing)") \
    X(BadBlockId, -1080, "The BlockID is invalid. The 0 is not valid . The ranges can either be possitive or negative but not 0. Number of count must be the size of \"iBlocks\" at initialization.") \
    X(LimitReached, -1081, "Limit reached (e.g. in CPreloadJob::Execute()") \
    X(SectionNotUsed, -1082, "This section is not used here") \
    X(OutOfRange, -1083, "The parameter is out of range") \
    X(CannotOpenGcx, -1084, "Could not open *.gcx File") \
    X(CannotReadBuffer, -1085, "Could not read buffer") \
    X(NoElement, -1086, "searching for an object returned no element.") \
    X(CategoriesDiffer, -1087, "Categories passed to InitializeWithDescTiles() and InitializedWithTiles() dont match") \
    X(SearchNotSupported, -1088, "CGeoSearch cannot perform this Search") \
    X(NegativeRefCount, -1089, "Refcounting problem, refcount is negitve") \
    X(LanguageTwice, -1090, "Language already exists or is defined twice with different value") \
    X(InconsistentType, -1091, "Error while reading or writing because of inconsistent datatypes") \
    X(WrongDataType, -1092, "wrong method, because data doesn't fit in intern data type (Please look for your delivered values)") \
    X(BadKeyValueFormat, -1093, "key-value format is invalid") \
    X(ValueSkipped, -1094, "value could not be read, but readerhelper was advanced correctly") \
    X(UnknownModelRecord, -1095, "model record is unknown or could not be determined") \
    X(BadEncodingMode, -1096, "Encoding mode not known by current version of CWriterHelper") \
    X(BadAttributeMode, -1097, "Attribute encoding mode not known by current version of CWriterHelper") \
    X(CannotWriteBuffer, -1098, "Could not write to buffer e.g.because the begin is after the end") \
    X(NoVectorElements, -1099, "No vector elements to process") \
    X(UnknownAttribute, -1100, "Attribute number unknown") \
    X(EndOfTile, -1101, "End of the tile is reached (doesn't necessarily mean an error)   ") \
    X(InvalidData, -1102, "The data is invalid or corrupt") \
    X(AlreadyExists, -1103, "The Object already exists") \
    X(TooFewTeleporters, -1104, "The request did not contain enough international teleporters") \
    X(FerryPolygonCrosses, -1105, "The traced ferry polygon has a crossing (which isn't allowed)") \
    X(NoTownCountry, -1106, "Searching for town countryid in overview (LV6+LV7) returned no element") \
    X(Truncated, -1107, "The string was truncated.")
// clang-format on

namespace geoerr {
#define GEOACCESS_ERROR_CONSTANT(name, code, text) inline constexpr int32_t name = code;
GEOACCESS_ERRORS(GEOACCESS_ERROR_CONSTANT)
#undef GEOACCESS_ERROR_CONSTANT

// A null block given to the combined transport reader. It has no text of its own.
inline constexpr int32_t NullBlock = -1120;
// The address search's code for a failure of the map data (see ReportGeoAccessError).
inline constexpr int32_t AddressSearchDataFailure = -4300;
} // namespace geoerr

// The message text of a code; "unknown code" for every code without one. Never null, never
// allocates; the text lives as long as the program. Any thread.
const char* GeoAccessErrorText(int32_t code) noexcept;

// Keeps the 8-bit text (each byte widened to one unit) as the library's process-wide last
// error text, replacing the previous one. A null text empties it. Any thread.
void SetGeoAccessErrorText(const char* text);
// A copy of the kept text (empty until the first SetGeoAccessErrorText).
WideString GetGeoAccessErrorText();

// The address search's relay for codes of this library: 0 gives 0 and logs nothing; any other
// code logs "GeoAccess error description: <text>" on "ZudoradaZev" at level 20 and returns
// -4300 for -1000 (the address search's code for a failure of the map data), else the code.
int32_t ReportGeoAccessError(int32_t code);
