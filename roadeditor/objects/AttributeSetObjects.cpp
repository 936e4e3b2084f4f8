/*
 * Lets a COM host read, edit and store attribute sets. An attribute-set object holds its own copy
 * of one record: its getters and setters work on that copy alone, and an edit reaches the core
 * when the host passes the object to the manager's UpdateAttributeSet. The manager forwards to the
 * borrowed core, turns negative results into exceptions with CheckCore and fills new objects from
 * the records it gets back. Guarded ends the path by turning exceptions into an HRESULT with error
 * info. SetCore has to run before the manager's calls can succeed.
 */
#include "roadeditor/objects/RoadEditorObjects.h"

#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "platform/com/OwnedVariant.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/objects/ObjectSupport.h"
#include "roadeditor/objects/ResultArray.h"

#include <string>

using reobjects::Guarded;

// Both attribute-set classes name IAttributeSet in their error info.
namespace {

// Zero seconds gives the date 0.0 instead of an instant around 1 January 1970; 86400 gives 2
// January 1970, shifted to local time.
DATE ShownTime(int32_t seconds) {
    return seconds == 0 ? 0.0 : reobjects::LocalOleDate(seconds);
}

} // namespace

// --- CoAttributeSet

CoAttributeSet::CoAttributeSet() {
    CountObjectLifetime("CoAttributeSet", true);
}

CoAttributeSet::~CoAttributeSet() {
    CountObjectLifetime("CoAttributeSet", false);
}

HRESULT CoAttributeSet::get_ID(LONG* id) {
    if (id == nullptr) {
        return E_POINTER;
    }
    *id = m_record.ID;
    return S_OK;
}

HRESULT CoAttributeSet::get_Name(BSTR* name) {
    if (name == nullptr) {
        return E_POINTER;
    }
    // Widen allocates and can throw, so it runs in the guard; the plain number and date getters do
    // without one. The string belongs to the caller.
    return Guarded(IID_IAttributeSet, [&] {
        *name = reobjects::Widen(m_record.Name);
        return S_OK;
    });
}

HRESULT CoAttributeSet::put_Name(BSTR name) {
    return Guarded(IID_IAttributeSet, [&] {
        // A null BSTR becomes the empty name. Just the object's copy changes here.
        m_record.Name = reobjects::Narrow(name);
        return S_OK;
    });
}

HRESULT CoAttributeSet::get_Description(BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IAttributeSet, [&] {
        *description = reobjects::Widen(m_record.Description);
        return S_OK;
    });
}

HRESULT CoAttributeSet::put_Description(BSTR description) {
    return Guarded(IID_IAttributeSet, [&] {
        m_record.Description = reobjects::Narrow(description);
        return S_OK;
    });
}

HRESULT CoAttributeSet::get_CreationTime(DATE* time) {
    if (time == nullptr) {
        return E_POINTER;
    }
    *time = ShownTime(m_record.CreationTime);
    return S_OK;
}

HRESULT CoAttributeSet::get_LastModifiedTime(DATE* time) {
    if (time == nullptr) {
        return E_POINTER;
    }
    *time = ShownTime(m_record.LastModifiedTime);
    return S_OK;
}

// --- CoAttributeSetManager

RoadEditor& CoAttributeSetManager::Core() {
    // Each method that needs the core comes through here inside its guard, so a manager without
    // SetCore answers E_FAIL and no null pointer is followed.
    if (m_core == nullptr) {
        throw reobjects::NotAttached();
    }
    return *m_core;
}

HRESULT CoAttributeSetManager::HandOut(int32_t result, const AttributeSetRecord& record,
                                       IAttributeSet** set) {
    // Tested before CheckCore, so that a missing set is the answer S_FALSE without error info and
    // not a failure. Nothing is written to the out parameter in that case.
    if (result == reerr::kAttributeSetMissing) {
        return S_FALSE;
    }
    reobjects::CheckCore(result);
    // The ComPtr releases the object if copying the record throws; Detach then passes the
    // reference to the caller.
    ComPtr<CoAttributeSet> object = MakeComObject<CoAttributeSet>();
    object->Record() = record;
    *set = object.Detach();
    return S_OK;
}

HRESULT CoAttributeSetManager::CreateAttributeSet(BSTR name, BSTR description,
                                                  IAttributeSet** newSet) {
    if (newSet == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IAttributeSet, [&] {
        AttributeSetRecord record;
        record.Name = reobjects::Narrow(name);
        record.Description = reobjects::Narrow(description);
        // The record given to the core is the one copied into the new object below, so anything
        // the core fills in reaches the host.
        reobjects::CheckCore(Core().CreateAttributeSet(record));
        ComPtr<CoAttributeSet> object = MakeComObject<CoAttributeSet>();
        object->Record() = record;
        *newSet = object.Detach();
        return S_OK;
    });
}

HRESULT CoAttributeSetManager::DeleteAttributeSet(LONG id) {
    return Guarded(IID_IAttributeSet, [&] {
        reobjects::CheckCore(Core().DeleteAttributeSet(id));
        return S_OK;
    });
}

HRESULT CoAttributeSetManager::UpdateAttributeSet(IAttributeSet** set) {
    // Both levels are checked because the inner pointer is used below. Unlike the plain null
    // checks of the other methods, this one also leaves error info.
    if (set == nullptr || *set == nullptr) {
        return reobjects::Report(E_POINTER, IID_IAttributeSet, "Invalid pointer");
    }
    return Guarded(IID_IAttributeSet, [&] {
        // The record is reachable through this class but not through IAttributeSet, so another
        // implementation of the interface is refused with E_INVALIDARG.
        auto* object = dynamic_cast<CoAttributeSet*>(*set);
        if (object == nullptr) {
            throw reobjects::ArgumentError("An attribute set of this module expected");
        }
        // The core works on a copy, and the object takes it back after success. If the update
        // fails, the object keeps the host's edits as they were.
        AttributeSetRecord record = object->Record();
        reobjects::CheckCore(Core().UpdateAttributeSet(record));
        object->Record() = record;
        return S_OK;
    });
}

HRESULT CoAttributeSetManager::GetAttributeSet(LONG id, IAttributeSet** set) {
    if (set == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IAttributeSet, [&] {
        AttributeSetRecord record;
        // HandOut takes the record by reference, so it sees what the core call wrote, whichever
        // argument is evaluated first.
        return HandOut(Core().GetAttributeSet(id, record), record, set);
    });
}

HRESULT CoAttributeSetManager::GetAttributeSetByName(BSTR name, IAttributeSet** set) {
    if (set == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IAttributeSet, [&] {
        AttributeSetRecord record;
        return HandOut(Core().GetAttributeSetByName(reobjects::Narrow(name), record), record, set);
    });
}

HRESULT CoAttributeSetManager::GetAllAttributeSets(VARIANT* sets) {
    if (sets == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IAttributeSet, [&] {
        AttributeSetRecords records;
        reobjects::CheckCore(Core().GetAllAttributeSets(records));
        VARIANT result;
        // Five fields per row, matching the five SetAt calls below; a field added there needs this
        // number raised. With no records the accessor is null, the loop is skipped and the host
        // gets VT_EMPTY.
        auto array = MakeResultArray(result, 5, static_cast<int32_t>(records.size()));
        for (size_t i = 0; array && i < records.size(); ++i) {
            const auto row = static_cast<int32_t>(i);
            const AttributeSetRecord& r = records[i];
            OwnedVariant owned;
            VARIANT& v = owned.Get();
            v.vt = VT_I4;
            v.lVal = r.ID;
            array->SetAt(v, easfID, row);
            v.vt = VT_BSTR;
            v.bstrVal = reobjects::Widen(r.Name);
            array->SetAt(v, easfName, row);
            owned = OwnedVariant(); // the text goes before the cell is used again
            v.vt = VT_BSTR;
            v.bstrVal = reobjects::Widen(r.Description);
            array->SetAt(v, easfDescription, row);
            owned = OwnedVariant(); // the text goes before the cell is used again
            // Both times travel as plain doubles holding OLE dates. A double owns no memory, so
            // the cell is reused for the second one without being reset.
            v.vt = VT_R8;
            v.dblVal = reobjects::LocalOleDate(r.CreationTime);
            array->SetAt(v, easfCreationTime, row);
            v.dblVal = reobjects::LocalOleDate(r.LastModifiedTime);
            array->SetAt(v, easfLastModifiedTime, row);
        }
        // The accessor is let go before the array is handed over. The out parameter is written
        // last, so an earlier exception leaves it untouched.
        array.reset();
        *sets = result;
        return S_OK;
    });
}

HRESULT CoAttributeSetManager::GenerateLayerFiles(LONG attributeSetID, BSTR path, BSTR baseName) {
    const HRESULT hr = Guarded(IID_IAttributeSet, [&] {
        // Lengths are in UTF-16 units and bound the texts in the trace line; a null BSTR counts as
        // 0. A text shorter than its bound is taken whole by substr.
        const int pathLength = path == nullptr ? 0 : static_cast<int>(SysStringLen(path));
        const int nameLength = baseName == nullptr ? 0 : static_cast<int>(SysStringLen(baseName));
        const AnsiString narrowPath = reobjects::Narrow(path);
        const AnsiString narrowName = reobjects::Narrow(baseName);
        // The line is formatted once and written as it stands.
        const std::string pathText = narrowPath.IsEmpty() ? std::string() : narrowPath.CStr();
        // CStr is not read for an empty text, since std::string must not be built from a null
        // pointer.
        const std::string nameText = narrowName.IsEmpty() ? std::string() : narrowName.CStr();
        const std::string line =
            "--> CoAttributeSetManager::GenerateLayerFiles: " + std::to_string(attributeSetID) +
            "/" + pathText.substr(0, static_cast<size_t>(pathLength)) + "/" +
            nameText.substr(0, static_cast<size_t>(nameLength));
        LogText(reobjects::kLogChannel, loglevel::Trace, line.c_str());
        // Checked after the opening trace line, so a call on a manager without a builder still
        // shows in the log.
        if (m_builder == nullptr) {
            throw reobjects::NotAttached();
        }
        reobjects::CheckCore(
            m_builder->GenerateLayerFiles(narrowPath, narrowName, attributeSetID, 0));
        return S_OK;
    });
    // Stands outside the guarded body, which returns an HRESULT even after an exception, so the
    // closing line follows failed calls too.
    LogText(reobjects::kLogChannel, loglevel::Trace,
            "<-- CoAttributeSetManager::GenerateLayerFiles");
    return hr;
}
