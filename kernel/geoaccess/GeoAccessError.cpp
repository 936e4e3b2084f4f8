#include "kernel/geoaccess/GeoAccessError.h"

#include <mutex>

#include "common/log/LogClient.h"
#include "common/text/WideString.h"

namespace {

struct ErrorEntry {
    int32_t code;
    const char* text;
};

// Ordered from 0 downwards; -1004 and -1022 have no text of their own.
constexpr ErrorEntry kErrorTexts[] = {
    {0, "No error"},
    {-1000, "Unknown error"},
    {-1001, "Version mismatch"},
    {-1002, "Not yet implemented"},
    {-1003, "File not found"},
    {-1005, "Cannot modify (write protected or wrong version"},
    {-1006, "There is no MetaInfo available"},
    {-1007, "There is no StringList available"},
    {-1008, "The file is not open"},
    {-1009, "Eror while reading file frame"},
    {-1010, "File is too small"},
    {-1011, "Too many sections in this frame"},
    {-1012, "Section exists already"},
    {-1013, "Section doesnt exist"},
    {-1014, "Section is too small"},
    {-1015, "Tile is too large"},
    {-1016, "There is an error in the tile set format"},
    {-1017, "There is no such tile in this file"},
    {-1018, "No space for a new tile entry in the TileSet"},
    {-1019, "The tile already exists"},
    {-1020, "TileLinkVector encountered a wrong data format"},
    {-1021, "The requested element was not found"},
    {-1023, "the object is already open"},
    {-1024, "Could'nt determine sizes of file sections"},
    {-1025, "Please give the TileSet some memory using SetMemory()"},
    {-1026, "FileSection cannot be shared among tilesets"},
    {-1027, "Problem in desc vector format"},
    {-1028, "CachePointer wasn't initialized before access"},
    {-1029, "CachePointer wasn't uninitialized before initializing again"},
    {-1030, "CachePointer is already locked, you can't lock it twice"},
    {-1031, "CachePointer has to be unlocked first"},
    {-1032, "CachePointer was not locked"},
    {-1033, "CachePointer is bigger than blocksize of a cachebuffer"},
    {-1034, "Could not remap the file"},
    {-1035, "Could not allocate memory"},
    {-1036, "The Object was not found"},
    {-1037, "The requested read size was larger than the cache buffer"},
    {-1038, "Could not open file"},
    {-1039, "fseek() schlug fehl"},
    {-1040, "fwrite() schlug fehl"},
    {-1041, "fread() schlug fehl"},
    {-1042, "file cannot be closed because there are still open buffers"},
    {-1043, "EOF condition, there is no current record"},
    {-1044, "Invalid map file name"},
    {-1045, "Could not read header file"},
    {-1046, "Could not read colidx file"},
    {-1047, "Could not read tileidx file"},
    {-1048, "Could not open tileidx file"},
    {-1049, "Could not read tile data file"},
    {-1050, "Could not open tile data file"},
    {-1051, "Could not initialize marked tile set"},
    {-1052, "Could not obtain header information from server"},
    {-1053, "Could not insert tile"},
    {-1054, "Could not write header file"},
    {-1055, "Could not write colidx file"},
    {-1056, "Could not write lv file"},
    {-1057, "Could not write tile file"},
    {-1058, "Could not write tidx file"},
    {-1059, "Received malformed tile response from server"},
    {-1060, "Received malformed header response from server"},
    {-1061, "Could not open *.gcd File"},
    {-1062, "Could not open *.lv1 File"},
    {-1063, "The format of the tile data is wrong"},
    {-1064, "There is no such AddressLink"},
    {-1065, "Received invalid header from server"},
    {-1066, "Received invalid data format, maybe connected to wrong server, try to reopen the "
            "current website"},
    {-1067, "Data has just been updated on the server, please shut down all your browser windows "
            "and reopen the current website"},
    {-1068, "Area in GlobalInfo does not exist"},
    {-1069, "The file size is less than indicated in FileFrame. Was the file truncated?"},
    {-1070, "No Regionalias information available (might be wrong or not available type)"},
    {-1071, "The Tile Category is invalid. The valid range must be supplied as "
            "params[pkTileCategories] during TileSet::Create()"},
    {-1072, "The Tile Category must be ordered ascendingly"},
    {-1073, "There is no Information about the string's language"},
    {-1074, "LanguageIndex is already used in string"},
    {-1075, "Could not evaluate cache directory"},
    {-1076, "String is too long"},
    {-1077, "Writing not possible, because file is marked as readonly"},
    {-1078, "File is not empty, but an initial filling is started"},
    {-1079, "internal for communication between base/sub-classes when Access() requires opening "
            "(or Unaccess() closing)"},
    {-1080,
     "The BlockID is invalid. The 0 is not valid . The ranges can either be possitive or negative "
     "but not 0. Number of count must be the size of \"iBlocks\" at initialization."},
    {-1081, "Limit reached (e.g. in CPreloadJob::Execute()"},
    {-1082, "This section is not used here"},
    {-1083, "The parameter is out of range"},
    {-1084, "Could not open *.gcx File"},
    {-1085, "Could not read buffer"},
    {-1086, "searching for an object returned no element."},
    {-1087, "Categories passed to InitializeWithDescTiles() and InitializedWithTiles() dont match"},
    {-1088, "CGeoSearch cannot perform this Search"},
    {-1089, "Refcounting problem, refcount is negitve"},
    {-1090, "Language already exists or is defined twice with different value"},
    {-1091, "Error while reading or writing because of inconsistent datatypes"},
    {-1092, "wrong method, because data doesn't fit in intern data type (Please look for your "
            "delivered values)"},
    {-1093, "key-value format is invalid"},
    {-1094, "value could not be read, but readerhelper was advanced correctly"},
    {-1095, "model record is unknown or could not be determined"},
    {-1096, "Encoding mode not known by current version of CWriterHelper"},
    {-1097, "Attribute encoding mode not known by current version of CWriterHelper"},
    {-1098, "Could not write to buffer e.g.because the begin is after the end"},
    {-1099, "No vector elements to process"},
    {-1100, "Attribute number unknown"},
    {-1101, "End of the tile is reached (doesn't necessarily mean an error)   "},
    {-1102, "The data is invalid or corrupt"},
    {-1103, "The Object already exists"},
    {-1104, "The request did not contain enough international teleporters"},
    {-1105, "The traced ferry polygon has a crossing (which isn't allowed)"},
    {-1106, "Searching for town countryid in overview (LV6+LV7) returned no element"},
    {-1107, "The string was truncated."},
};

constexpr const char* kUnknownCode = "unknown code";

// The last error text that a component recorded; guarded by LastErrorLock.
std::mutex& LastErrorLock() {
    static std::mutex lock;
    return lock;
}
WideString& LastErrorText() {
    static WideString text;
    return text;
}

} // namespace

const char* GeoAccessErrorText(int32_t code) noexcept {
    if (code == 0) {
        return kErrorTexts[0].text;
    }
    // Entries 1.. hold -1000 downwards, one per code except the two gaps.
    if (code > -1000 || code < -1107) {
        return kUnknownCode;
    }
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return kUnknownCode;
}

void SetGeoAccessErrorText(const char* text) {
    WideString wide(text); // each byte widened to one unit
    std::lock_guard<std::mutex> guard(LastErrorLock());
    LastErrorText() = wide;
}

WideString GetGeoAccessErrorText() {
    std::lock_guard<std::mutex> guard(LastErrorLock());
    return LastErrorText();
}

int32_t ReportGeoAccessError(int32_t code) {
    if (code == 0) {
        return 0;
    }
    LogFormat("ZudoradaZev", 20, "GeoAccess error description: %s", GeoAccessErrorText(code));
    return code == -1000 ? -4300 : code;
}
