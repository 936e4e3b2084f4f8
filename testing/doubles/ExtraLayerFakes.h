#pragma once
// Test doubles of the layer modules the map control hands its extra layers to: presenters of
// the address monitor (IAMPresenter), the map editor (IMEPresenter3) and a CAD viewer
// (ICADViewerPresenter), the address monitor's schema object (served under CLSID_AMSchema
// while an ExtraAMSchemaClass lives) and the layer model they hand back, which answers the
// address monitor's filter manager. Every call is recorded, with the presenter's name, in one
// shared log. Test threads only.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <string>
#include <vector>

namespace fixtures {

struct ExtraLayerCall {
    std::u16string who;  // the presenter's name, "schema" or "model"
    std::string member;  // the member called
    std::u16string text; // its path, connection text or name
    LONG mode = 0;       // put_ExtraPath's mode
};
using ExtraLayerLog = std::vector<ExtraLayerCall>;

inline std::u16string ExtraText(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

// A layer model as the modules hand it back; DefineFilter is recorded with the filter's name,
// and its mode is 1 when both filter arguments were VT_NULL.
class ExtraLayerModel : public ComObject<ExtraLayerModel, ILayerModel, IAMGraphicalFilterManager> {
public:
    explicit ExtraLayerModel(ExtraLayerLog& log) : m_log(log) {}

    HRESULT DefineFilter(BSTR name, VARIANT* conditions, VARIANT* properties, INT) override {
        const bool nulls = conditions != nullptr && properties != nullptr &&
                           conditions->vt == VT_NULL && properties->vt == VT_NULL;
        m_log.push_back({u"model", "DefineFilter", ExtraText(name), nulls ? 1 : 0});
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(RemoveFilter(BSTR))
    CARTAVION_FAKE_NOT_USED(get_FilterNames(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_Filter(BSTR, VARIANT*, VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))

private:
    ExtraLayerLog& m_log;
};

// The presenter part of the doubles. A call is recorded and answered with pathAnswer
// (put_ExtraPath) or createAnswer (the creation members), and a new model when the answer is
// S_OK. Presenters of one map presenter need different model classes.
template <class Derived, class... Interfaces>
class ExtraPresenterBase : public ComObject<Derived, ILayerPresenter, Interfaces...> {
public:
    ExtraPresenterBase(ExtraLayerLog& log, std::u16string name, const CLSID& modelClass)
        : m_log(log), m_name(std::move(name)), m_modelClass(modelClass) {}

    HRESULT get_LayerModelCLSID(CLSID* out) override {
        *out = m_modelClass;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_LayerViewCLSID(CLSID*))
    CARTAVION_FAKE_NOT_USED(Locate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(Unlocate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(LocateLayerModel(IMapModel*, BSTR))
    CARTAVION_FAKE_NOT_USED(UnlocateLayerModel(IMapModel*, BSTR))

    HRESULT put_ExtraPath(IMapPresenter* mapPresenter, BSTR path, LONG mode,
                          ILayerModel** model) override {
        return Answer("put_ExtraPath", mapPresenter, ExtraText(path), mode, pathAnswer, model);
    }

    HRESULT pathAnswer = S_OK;
    HRESULT createAnswer = S_OK;
    // The map presenter of the last call.
    ComPtr<IMapPresenter> caller;

protected:
    HRESULT Answer(const char* member, IMapPresenter* mapPresenter, std::u16string text, LONG mode,
                   HRESULT answer, ILayerModel** model) {
        m_log.push_back({m_name, member, std::move(text), mode});
        caller = mapPresenter;
        *model = nullptr;
        if (answer == S_OK) {
            *model = MakeComObject<ExtraLayerModel>(m_log).Detach();
        }
        return answer;
    }

private:
    ExtraLayerLog& m_log;
    std::u16string m_name;
    CLSID m_modelClass;
};

class ExtraAMPresenter : public ExtraPresenterBase<ExtraAMPresenter, IAMPresenter> {
public:
    using ExtraPresenterBase::ExtraPresenterBase;
};

class ExtraMEPresenter : public ExtraPresenterBase<ExtraMEPresenter, IMEPresenter3> {
public:
    using ExtraPresenterBase::ExtraPresenterBase;
    CARTAVION_FAKE_NOT_USED(get_RootDir(BSTR*))
    CARTAVION_FAKE_NOT_USED(DeleteMEModel(IMapPresenter*, BSTR))
    HRESULT put_ExtraTemporaryModel(IMapPresenter* mapPresenter, BSTR name, BSTR, LONG mode,
                                    ILayerModel** model) override {
        return Answer("put_ExtraTemporaryModel", mapPresenter, ExtraText(name), mode, createAnswer,
                      model);
    }
    HRESULT CreateNewMEModel(IMapPresenter* mapPresenter, BSTR, BSTR, BSTR path, BOOL insert,
                             ILayerModel** model) override {
        return Answer("CreateNewMEModel", mapPresenter, ExtraText(path), insert, createAnswer,
                      model);
    }
};

// The creation is recorded with its path and, as the mode, the database type.
class ExtraCADPresenter : public ExtraPresenterBase<ExtraCADPresenter, ICADViewerPresenter> {
public:
    using ExtraPresenterBase::ExtraPresenterBase;
    HRESULT CreateNewLayer(IMapPresenter* mapPresenter, BSTR path, BSTR, BSTR, BSTR, BSTR, BSTR,
                           BSTR, BSTR, EDBType dbType, ILayerModel** model) override {
        return Answer("CreateNewLayer", mapPresenter, ExtraText(path), dbType, createAnswer, model);
    }
};

// The schema object: put_SchemaName and CreateGeoIndex recorded with the path they got;
// CreateGeoIndex leaves the path as it is.
class ExtraAMSchema : public ComObject<ExtraAMSchema, IAMSchema_5_5_0_10> {
public:
    HRESULT put_SchemaName(BSTR, BSTR, BSTR path) override {
        log->push_back({u"schema", "put_SchemaName", ExtraText(path), 0});
        return S_OK;
    }
    HRESULT CreateGeoIndex(BSTR* path) override {
        log->push_back({u"schema", "CreateGeoIndex", ExtraText(*path), 0});
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(CreateDefaultSchema(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_SchemaName(BSTR*, BSTR*, BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Columns(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_Columns(VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_References(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_References(VARIANT*))
    CARTAVION_FAKE_NOT_USED(UpdateGeoIndex(BSTR, VARIANT*))
    CARTAVION_FAKE_NOT_USED(DeleteGeoIndex(BSTR))
    CARTAVION_FAKE_NOT_USED(ReorgGeoIndex(BSTR))
    CARTAVION_FAKE_NOT_USED(put_ActiveDatabase(BSTR, BSTR, BSTR))

    // The log of the schema objects created while the class is served.
    static inline ExtraLayerLog* log = nullptr;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return MakeComObject<ExtraAMSchema>()->QueryInterface(riid, ppv);
    }
};

// Serves the schema class into log while it lives.
class ExtraAMSchemaClass {
public:
    explicit ExtraAMSchemaClass(ExtraLayerLog& log) { ExtraAMSchema::log = &log; }
    ~ExtraAMSchemaClass() { ExtraAMSchema::log = nullptr; }
    ExtraAMSchemaClass(const ExtraAMSchemaClass&) = delete;
    ExtraAMSchemaClass& operator=(const ExtraAMSchemaClass&) = delete;

private:
    mapfakes::ClassRegistration m_class{CLSID_AMSchema, &ExtraAMSchema::Create};
};

} // namespace fixtures
