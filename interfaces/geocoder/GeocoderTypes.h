#pragma once
// The enumerations of the geocoder's published contract: result columns of both row
// layouts, classifications and match characteristics of a result, the search flags of a
// result, the additional flags of the geocoder's flag word, country text forms, the info
// distribution bits, the decision of a coordinate search and the table-run notifications.
// The coordinate formats are the system's shared ECoordFormat (interfaces/map/MapInterfaces.h).

#include <cstdint>

// The columns of a result row in the column-id layout; colMAXCOUNT is the column count.
enum EColId : int32_t {
    colREFTABLE = 0,
    colREFPNTID = 1,
    colXCOORD = 2,
    colYCOORD = 3,
    colLKZ = 4,
    colPLZ = 5,
    colTOWN = 6,
    colTOWN2 = 7,
    colSTREET = 8,
    colHOUSENR = 9,
    colSearchFlags = 10,
    colGoodness = 11,
    colHNrPos = 12,
    colREFPNTIDHIGH = 13,
    colREFPNTIDLOW = 14,
    colPOPULATION = 15,
    colDISTANCEFROMTOWNCENTER = 16,
    colANGLEFROMTOWNCENTER = 17,
    colADDRESSCLASSIFICATION = 18,
    colCARTAVIONCOUNTRYCODE = 19,
    colExtPOSTCODECLASSIFICATION = 20,
    colExtTOWNCLASSIFICATION = 21,
    colExtSTREETCLASSIFICATION = 22,
    colExtHOUSENRCLASSIFICATION = 23,
    colExtADDRESSCLASSIFICATION = 24,
    colPOSTCODECHARACTERISTICS = 25,
    colTOWNCHARACTERISTICS = 26,
    colSTREETCHARACTERISTICS = 27,
    colHOUSENRCHARACTERISTICS = 28,
    colMAXCOUNT = 29,
};

// The columns of a result row in the result-property layout; erpMaxCount is the count.
enum EResultProperty : int32_t {
    erpXCoord = 0,
    erpYCoord = 1,
    erpCountryCode = 2,
    erpPostCode = 3,
    erpLocation = 4,
    erpDistrict = 5,
    erpStreet = 6,
    erpHouseNo = 7,
    erpHouseNoPosition = 8,
    erpPopulation = 9,
    erpPostCodeClassification = 10,
    erpLocationClassification = 11,
    erpStreetClassification = 12,
    erpHouseNoClassification = 13,
    erpAddressClassification = 14,
    erpPostCodeCharacteristics = 15,
    erpLocationCharacteristics = 16,
    erpStreetCharacteristics = 17,
    erpHouseNoCharacteristics = 18,
    erpMaxCount = 19,
};

// The quality class of a result part.
enum EClassification : int32_t {
    clNotClassified = 0,
    clNoResult = 1,
    clNoInput = 2,
    clLow = 3,
    clMedium = 4,
    clHigh = 5,
    clPartiallyExact = 6,
    clExact = 7,
};

// How an input part matched, as bits.
enum ECharacteristics : int32_t {
    cEmpty = 0,
    cMatchExact = 1,
    cMatchQualityLow = 2,
    cInputIsPrefixOfResult = 4,
    cMatchLength = 8,
    cMatchExceptSeparators = 16,
    cMatchQualityHigh = 32,
    cMatchQualityMedium = 64,
    cInputIsPhoneticPrefixOfResult = 128,
    cInputIsPrefixOfMultiwordResult = 256,
    cInputIsPrefixOfPhoneticMultiwordResult = 512,
    cMatchExceptAbbreviations = 1024,
    cMatchExceptAffixes = 2048,
    cResultWordsIncludeInput = 4096,
    cInputWordsIncludeResult = 8192,
    cMatchRepresentativePostalCode = 16384,
    cCityFieldPermutation = 32768,
    cMatchExactExceptAdditions = 65536,
};

// The search-flag bits of a result.
enum EGeoflags : int32_t {
    GCF_NULL = 0,
    GCF_GEOCODED = 1,
    GCF_AUTOMATIC = 2,
    GCF_MANUALMOVED = 4,
    GCF_PHONETICSEARCHUSED = 8,
    GCF_ADDRESSCORRECTED = 16,
    GCF_IGNORE = 32,
    GCF_AUTOMOVED = 64,
    GCF_STREETIGNORED = 128,
    GCF_HNREXACT = 256,
    GCF_BESTMATCHONLY = 512,
    GCF_TOWN2IGNORED = 1024,
    GCF_TOWNIGNORED = 2048,
};

// What the caller of a coordinate search states about its input.
enum EInfoDistribution : int32_t {
    idLKZCORRECT = 1,
    idPLZCORRECT = 2,
};

// The decision of a coordinate search.
enum furtherResultProcessing : int32_t {
    frpSKIP = 0,
    frpACCEPT = 1,
    frpUSERREQUEST = 2,
};

// The form of country texts.
enum ECountryCodeType : int32_t {
    cctCCPlate = 0,
    cctIso2 = 1,
    cctIso3 = 2,
};

// The bits of the geocoder's flag word that its flag methods set and read.
enum EAdditionalFlags : int32_t {
    afPhoneticSearch = 8,
    afBestmatch = 131072,
    afFuzzySearch = 262144,
    afIgnorePostcodeFilter = 524288,
    afChoiceWithoutHNoListing = 1048576,
    afCitySearch = 2097152,
    afPCExact = 4194304,
    afCCExact = 16777216,
};

// The message ids of the table-run notification.
enum ENotifyID : int32_t {
    GCN_STARTSEARCH = 1,
    GCN_TODOCOUNT = 2,
    GCN_DONECOUNT = 10,
    GCN_GEOCODEDCOUNT = 20,
    GCN_CURRENTTASK = 30,
    GCN_PROTGEOCODED = 40,
    GCN_PROTHNREXACT = 41,
    GCN_PROTSTREETEXACT = 42,
    GCN_PROTTOWNEXACT = 43,
    GCN_PROTCACHERES = 44,
    GCN_PROTDURATION = 50,
    GCN_PROTDURINITFINDARA = 51,
    GCN_PROTDURINITDB = 52,
    GCN_PROTDURDBREAD = 53,
    GCN_PROTDURDBWRITE = 54,
    GCN_PROTDURGEOCODE = 55,
    GCN_PROTDURTWSEARCH = 56,
    GCN_USERBREAK = 98,
    GCN_FINISHSEARCH = 99,
};
