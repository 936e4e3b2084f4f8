#pragma once
// The map object record: the values a writer assembles from an object array before it stores
// an object, its point list text KOO and its bounding box.
//
// An object array is a VARIANT of type VT_ARRAY | VT_VARIANT holding a two-dimensional array:
// row 0 the EFilterType ids, row 1 the values; coordinate entries follow ftOBJECTPOINT (two)
// and ftNUMBEROFPOINTS (2n) and carry only a value. ReadObjectArray converts the values in
// place (NormalizeInputData) and reads the entries in order. It answers E_FAIL, with the
// record unusable, for an input that is no such array, an array without ftOBJECTTYPE, a
// negative point count, or a point entry that is missing or no number. A value that does not
// convert to its attribute's type leaves the attribute at its default.
//
// Texts are kept as the caller gave them; Description and TextOut are cut to the given
// lengths. An apostrophe stays an apostrophe (it is not turned into a backtick to keep it out
// of statement text): every writer binds the texts as parameters, so no character of them
// reaches the SQL, and a search for a description or text with an apostrophe finds the
// object that was stored with it. Pure functions; any thread may call them.

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kUnsetTextOut[] = u"< ??????? >";

struct MapObjectRecord {
    int32_t id = 0;
    int32_t objectType = fsNONE;
    // The empty box until points or a reference point are given.
    int32_t left = INT32_MAX;
    int32_t top = INT32_MIN;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MAX;
    int32_t numberOfPoints = 0;
    std::vector<int32_t> points; // x1, y1, x2, y2, ...
    bool hasReferencePoint = false;
    int32_t referenceX = 0;
    int32_t referenceY = 0;
    int32_t geoFlag = 0;
    int32_t penColor = 0;
    int32_t brushColor = 0xFFFFFF;
    int32_t penWidth = 1;
    int32_t penStyle = pstSOLID;
    int32_t fillStyle = flSOLID;
    std::u16string objectGroup;
    std::u16string description;
    std::u16string textOut;
    int32_t textColor = -1; // -1: no text colour (stored as null where the column allows)
    int32_t bkColor = -1;
    int32_t textAlign = taLEFT;
    uint8_t objectAlign = oaHLEFT | oaVTOP;
    std::u16string textFont;
    std::u16string imagefile;
    int32_t stretch = 0;
    int32_t layer = 0;
    int32_t note = 0; // rotation angle, 0 to 359

    // "x1,y1,x2,y2,..." (empty without points).
    std::u16string Koo() const;
};

// Fills the record from an object array (see above); the bounding box is computed.
HRESULT ReadObjectArray(VARIANT& data, int32_t descriptionLength, int32_t textOutLength,
                        MapObjectRecord& record);
