#pragma once
// The small creatable tools of the kernel (libcorvane.so): the logger, the geo tool and the
// alias manager. Hosts, scripts and other component servers create them by class id and call
// them through these interfaces, so identifiers and method order are a binary contract: never
// reorder.
//
// Every method returns an HRESULT; a null out pointer gives E_POINTER before anything happens.
// Texts are BSTRs; an in BSTR stays the caller's, an out BSTR belongs to the caller afterwards.

#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

inline constexpr CLSID CLSID_Logger = MakeGuid("CD3025DA-13C3-4F41-9196-1C43FF4B4F09");
inline constexpr CLSID CLSID_GeoTool = MakeGuid("E71587C9-7227-4134-8F64-A3AE26287538");
inline constexpr CLSID CLSID_AliasManager = MakeGuid("0C8628AE-03F1-42E2-AA94-0635825105CC");

inline constexpr IID IID_IAliasManager = MakeGuid("41F5D61D-3227-4162-998E-301BA3D6E623");
inline constexpr IID IID_ILogging = MakeGuid("38C28EA9-BC78-4D7A-AC5A-5B623F2550DB");
inline constexpr IID IID_IPolygon = MakeGuid("76983F31-B98C-459A-96EB-96302132AA6A");

// Levels of log messages; a message is written when its level is at or below the one a
// channel is configured for.
enum ELogLevels : int32_t {
    ellFATAL = 0,
    ellERROR = 20,
    ellWARN = 30,
    ellSTATUS = 40,
    ellINFO = 50,
    ellDEBUG = 200,
    ellTRACE = 300,
    ellALL = 999,
};

// The process's log, for hosts and scripts: one object per process, whatever the number of
// creation requests. Without the outside logging library the puts give E_INVALIDARG, Log
// S_OK and IsLogEnabled VARIANT_FALSE. Dispatch ids: IniFilePath 0, LogFilePath 1, Log 2,
// IsLogEnabled 3. Any thread may call.
class ILogging : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILogging;
    using Base = IDispatch;

    // The logging library's configuration file; E_INVALIDARG when the library refuses it.
    virtual HRESULT put_IniFilePath(BSTR path) = 0;
    // E_NOTIMPL.
    virtual HRESULT get_IniFilePath(BSTR* path) = 0;
    // Sends the log to the file at path; E_INVALIDARG when the library refuses it.
    virtual HRESULT put_LogFilePath(BSTR path) = 0;
    // E_NOTIMPL.
    virtual HRESULT get_LogFilePath(BSTR* path) = 0;
    // Writes text as it stands (a "%" has no special meaning) on channel at level.
    virtual HRESULT Log(BSTR channel, ELogLevels level, BSTR text) = 0;
    // Whether the log is on; the same answer for every channel and level.
    virtual HRESULT IsLogEnabled(BSTR channel, ELogLevels level, VARIANT_BOOL* enabled) = 0;

protected:
    ~ILogging() = default;
};

// Point and rectangle in polygon, for integer coordinates with y growing upward. The polygon
// is count points, closed implicitly; null points with a count above 0 give E_POINTER. The
// rectangle is left, top, right, bottom with top >= bottom. Dispatch ids: ContainsPoint 1,
// ContainsRectangle 2. Stateless: any thread may call.
class IPolygon : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IPolygon;
    using Base = IDispatch;

    // Even-odd rule; a point on a right or upper edge is outside.
    virtual HRESULT ContainsPoint(const POINT* points, LONG count, LONG x, LONG y,
                                  VARIANT_BOOL* contains) = 0;
    // True when the rectangle lies inside the polygon, touching none of its points or edges.
    virtual HRESULT ContainsRectangle(const POINT* points, LONG count, LONG left, LONG top,
                                      LONG right, LONG bottom, VARIANT_BOOL* contains) = 0;

protected:
    ~IPolygon() = default;
};

// Rewrites free texts by alias files before they are searched. Each file holds lines
// "pattern=replacement"; files apply in list order (positions 0..count-1). Failures fill the
// thread's error info: an invalid position gives 0x80070585 (HRESULT_FROM_WIN32 of error
// 1413) with the list unchanged, an unreadable file the platform's error as a result code.
// Used by one thread at a time.
class IAliasManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAliasManager;
    using Base = IUnknown;

    virtual HRESULT get_CountFiles(LONG* count) = 0;
    // position -1 appends, 0..count-1 inserts before that entry. The file is read whole now.
    virtual HRESULT InsertFile(LONG position, BSTR fileName) = 0;
    // A new copy of the file name as it was inserted.
    virtual HRESULT GetFile(LONG position, BSTR* fileName) = 0;
    virtual HRESULT RemoveFile(LONG position) = 0;
    // Replaces *text (freed) by the rewritten text (a new BSTR).
    virtual HRESULT Apply(BSTR* text) = 0;

protected:
    ~IAliasManager() = default;
};
