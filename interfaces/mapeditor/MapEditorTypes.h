#pragma once
// The enumerations of the map editor module's type library, which the map control, the
// address monitor and scripting hosts pass to the module's interfaces.

#include <cstdint>

// Object types.
enum EFilterShape : int32_t {
    fsNONE = 0,
    fsTRIANGLE = 1,
    fsDIAMOND = 2,
    fsPENTAGON = 3,
    fsHEXAGON = 4,
    fsSTAR = 5,
    fsSQUARE = 6,
    fsELLIPSE = 7,
    fsLINE = 8,
    fsARROW = 9,
    fsPOLYGON = 10,
    fsPOLYLINE = 11,
    fsPOINT = 12,
    fsTEXT = 13,
    fsTEXTBOX = 14,
    fsPUSHPIN = 15,
    fsPICTURE = 16,
    fsHIGHLIGHT = 17,
    fsCOUNT = 18,
};

// Attribute ids of an object array (row 0) and the search kinds.
enum EFilterType : int32_t {
    ftID = 0,
    ftGEOFLAG = 1,
    ftPENCOLOR = 2,
    ftBRUSHCOLOR = 3,
    ftPENWIDTH = 4,
    ftPENSTYLE = 5,
    ftFILLSTYLE = 6,
    ftOBJECTGROUP = 7,
    ftDESCRIPTION = 8,
    ftTEXTOUT = 9,
    ftTEXTCOLOR = 10,
    ftBKCOLOR = 11,
    ftTEXTALIGN = 12,
    ftOBJECTALIGN = 13,
    ftTEXTFONT = 14,
    ftIMAGEFILE = 15,
    ftSTRETCH = 16,
    ftLAYER = 17,
    ftMAXSCALE = 18,
    ftOBJECTTYPE = 19,
    ftOBJECTPOINT = 20,
    ftNUMBEROFPOINTS = 21,
    ftNONE = 22,
    ftROTATIONANGLE = 23,
    ftCOUNT = 24,
};

enum EPenStyle : int32_t {
    pstNULL = 10,
    pstDASHDOTDOT = 11,
    pstDOT = 12,
    pstDASH = 13,
    pstDASHDOT = 14,
    pstSOLID = 15,
};

enum EFillStyle : int32_t {
    flNULL = 10,
    flVERTICAL = 11,
    flBDIAGONAL = 12,
    flCROSS = 13,
    flDIAGCROSS = 14,
    flFDIAGONAL = 15,
    flHORIZONTAL = 16,
    flSOLID = 17,
};

enum ETextAlign : int32_t { taLEFT = 1, taCENTER = 2, taRIGHT = 3, taMODIFYSTRING = 7 };

// Bits.
enum EObjectAlign : int32_t {
    oaHLEFT = 1,
    oaHCENTER = 2,
    oaHRIGHT = 4,
    oaVTOP = 8,
    oaVCENTER = 16,
    oaVBOTTOM = 32,
};

enum EObjectSize : int32_t { osGEOGRAPHICAL = 0, osPIXEL = 1 };

// What the writers tell the layer's views afterwards.
enum ERefreshType : int32_t { rtALL = 0, rtCACHE = 1, rtNO = 2 };

enum EFilterCondition : int32_t {
    fcSQL_AND = 1,
    fcSQL_OR = 2,
    fcSQL_LIKE = 3,
    fcSQL_NOT_LIKE = 4,
    fcSQL_IN = 5,
    fcSQL_NOT_IN = 6,
};

// Where along an arrow its head or its quick-info text stands. Other values are kept as given.
enum EArrowPosition : int32_t { eaDefault = 0, eaHead = 1, eaMiddle = 2, eaEnd = 3 };
