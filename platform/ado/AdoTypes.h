#pragma once
// The numbers of the database access objects: enumerations with the values clients were
// compiled against, the class and interface ids, and the result codes every failure maps to.

#include "platform/com/Guid.h"

// Connection and recordset states.
enum ObjectStateEnum : LONG { adStateClosed = 0, adStateOpen = 1 };

enum CursorTypeEnum : LONG {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : LONG {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : LONG { adUseNone = 1, adUseServer = 2, adUseClient = 3 };

// Command types and execute options are combined into one options word ("adCmdText |
// adExecuteNoRecords"), so they are plain numbers rather than two enumerations.
using CommandTypeEnum = LONG;
inline constexpr LONG adCmdUnspecified = -1;
inline constexpr LONG adCmdUnknown = 8;
inline constexpr LONG adCmdText = 1;
inline constexpr LONG adCmdTable = 2;
inline constexpr LONG adCmdStoredProc = 4;
inline constexpr LONG adCmdFile = 256;
inline constexpr LONG adCmdTableDirect = 512;

using ExecuteOptionEnum = LONG;
inline constexpr LONG adOptionUnspecified = -1;
inline constexpr LONG adAsyncExecute = 0x10;
inline constexpr LONG adAsyncFetch = 0x20;
inline constexpr LONG adAsyncFetchNonBlocking = 0x40;
inline constexpr LONG adExecuteNoRecords = 0x80;

using ConnectOptionEnum = LONG;
inline constexpr LONG adConnectUnspecified = -1;
inline constexpr LONG adAsyncConnect = 0x10;

enum GetRowsOptionEnum : LONG { adGetRowsRest = -1 };

enum AffectEnum : LONG { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

enum BookmarkEnum : LONG { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };

enum SearchDirectionEnum : LONG { adSearchForward = 1, adSearchBackward = -1 };

// Filter values other than a criterion text.
enum FilterGroupEnum : LONG { adFilterNone = 0 };

// Attributes of a field appended to a recordset without a connection.
using FieldAttributeEnum = LONG;
inline constexpr LONG adFldUnspecified = -1;
inline constexpr LONG adFldMayBeNull = 0x40;
inline constexpr LONG adFldIsNullable = 0x20;

// Schema rowsets of OpenSchema.
enum SchemaEnum : LONG { adSchemaColumns = 4, adSchemaTables = 20 };

// Column attributes of the data definition objects.
using ColumnAttributesEnum = LONG;
inline constexpr LONG adColFixed = 1;
inline constexpr LONG adColNullable = 2;

enum ParameterDirectionEnum : LONG {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

enum DataTypeEnum : LONG {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// Class ids the components create the objects by.
inline constexpr CLSID CLSID_Connection = MakeGuid("00000514-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Recordset = MakeGuid("00000535-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Command = MakeGuid("00000507-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_JetEngine = MakeGuid("DE88C160-FF2C-11D1-BB6F-00C04FAE22DA");

// The data definition objects (catalogue, tables, columns, indexes).
inline constexpr CLSID CLSID_Catalog = MakeGuid("00000602-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Table = MakeGuid("00000609-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Column = MakeGuid("0000061B-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Index = MakeGuid("0000061E-0000-0010-8000-00AA006D2EA4");

inline constexpr IID IID__Catalog = MakeGuid("00000603-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Table = MakeGuid("00000610-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Tables = MakeGuid("00000611-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Column = MakeGuid("0000061C-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Columns = MakeGuid("0000061D-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Index = MakeGuid("0000061F-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Indexes = MakeGuid("00000620-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Properties = MakeGuid("00000504-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Property = MakeGuid("00000503-0000-0010-8000-00AA006D2EA4");

inline constexpr IID IID__Connection = MakeGuid("00000550-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Recordset = MakeGuid("00000556-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Command = MakeGuid("B08400BD-F9D1-4D02-B856-71D5DBA123E9");
inline constexpr IID IID_Fields = MakeGuid("00000564-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Field = MakeGuid("00000569-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_Parameters = MakeGuid("0000050D-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID__Parameter = MakeGuid("0000050C-0000-0010-8000-00AA006D2EA4");
inline constexpr IID IID_IJetEngine = MakeGuid("9F63D980-FF25-11D1-BB6F-00C04FAE22DA");

// Result codes. Every backend's failure maps to one of these (see the backend seam).
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = com::detail::Code(0x80040E14);
inline constexpr HRESULT DB_E_INTEGRITYVIOLATION = com::detail::Code(0x80040E2F);
inline constexpr HRESULT DB_E_ABORTLIMITREACHED = com::detail::Code(0x80040E31);
// Busy, locked, serialisation failure or deadlock: the statement may succeed when retried.
inline constexpr HRESULT DB_E_RETRYLATER = com::detail::Code(0x8004D01D);
inline constexpr HRESULT adErrInvalidArgument = com::detail::Code(0x800A0BB9);
inline constexpr HRESULT adErrNoCurrentRecord = com::detail::Code(0x800A0BCD);
inline constexpr HRESULT adErrIllegalOperation = com::detail::Code(0x800A0C93);
inline constexpr HRESULT adErrFeatureNotAvailable = com::detail::Code(0x800A0CB3);
inline constexpr HRESULT adErrItemNotFound = com::detail::Code(0x800A0CC1);
inline constexpr HRESULT adErrObjectClosed = com::detail::Code(0x800A0E78);
inline constexpr HRESULT adErrObjectOpen = com::detail::Code(0x800A0E79);
inline constexpr HRESULT adErrProviderNotFound = com::detail::Code(0x800A0E7A);
// A connection that cannot be opened or was lost; clients reconnect on it.
inline constexpr HRESULT adErrInvalidConnection = com::detail::Code(0x800A0E7D);
