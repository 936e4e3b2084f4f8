#pragma once
// Creating objects by class id. CoGetClassObject looks for the class
//   1. among the classes registered in this process (CoRegisterClassObject, and the platform's
//      own: the Global Interface Table and the component categories manager), then
//   2. in the registry: the module named by HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
//      (an absolute path) is loaded and asked through its DllGetClassObject.
// A class found nowhere gives REGDB_E_CLASSNOTREG; a registry whose files cannot be read
// REGDB_E_READREGDB; a module that cannot be loaded CO_E_DLLNOTFOUND, one without
// DllGetClassObject CO_E_ERRORINDLL. A registry or module that cannot be read leaves the
// thread's error info naming the class and the file ("the class {...} cannot be created: <file>:
// cannot open shared object file: Too many open files"). Loaded modules stay loaded until
// CoFreeUnusedLibraries finds that their DllCanUnloadNow allows unloading.
//
// All functions may be called from any thread; the class tables are locked inside.

#include "platform/com/Unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// The class factory of rclsid asked for riid. Only in-process classes exist: a context without
// CLSCTX_INPROC_SERVER or CLSCTX_INPROC_HANDLER gives REGDB_E_CLASSNOTREG.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                         void** ppv) noexcept;

// A new object of rclsid asked for riid, through its factory. *ppv is null on failure.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) noexcept;

// Registers a factory of a class linked into the process (it takes precedence over the
// registry); *lpdwRegister receives a cookie for CoRevokeClassObject. The table keeps a
// reference to the factory until it is revoked.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister) noexcept;
// E_INVALIDARG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD dwRegister) noexcept;

// The class id registered for a program id (HKEY_CLASSES_ROOT\<progid>\CLSID, or through its
// CurVer). CO_E_CLASSSTRING for an unknown program id, E_INVALIDARG for null.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) noexcept;

// The program id of a class (HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID) in a new CoTaskMemAlloc
// block. REGDB_E_CLASSNOTREG when the class has none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) noexcept;

// Unloads every module loaded by CoGetClassObject whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries() noexcept;

// Puts an object into its running state. In-process objects run from their creation, so this
// succeeds for every object; E_INVALIDARG for null.
HRESULT OleRun(IUnknown* pUnknown) noexcept;
