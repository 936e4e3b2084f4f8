#pragma once
// CMEModel, the component class MEModel: the layer model of one map editor layer. It stores
// its objects in its layer database (database mode) or in its in-memory data set (temporary
// mode, while ITemporaryDataSet is switched on).
//
// Writers: every value of an object is bound to its statement, never pasted into it; table
// names come from the layer database. An insert writes the index, area and attribute rows in
// one transaction and takes as its ID one more than the larger of the highest key and the
// highest ID of the index table; an update replaces the object in one transaction, so a failed
// insert leaves the old object. A read-only connection ("FORCEREADONLY=TRUE") refuses every
// writer with "You have only permission to read data!" as error info.
//
// Results: E_POINTER for a null out-pointer, E_FAIL for a failure (a failed call of the
// database or of the data set in the deleters with error info; the inserter without, as hosts
// expect), Null plRecordID: E_POINTER.
//
// put_DBName makes a new layer on disk from the template database the module carries: a
// layer name must be a plain name (no separator, not "." or ".."), else E_INVALIDARG.
//
// Temporary mode: the filter list held in memory (the filters of put_FilterProperties) is
// emptied when the data set is switched off or on and by DeleteAllDataFromDB, which drops the
// data set. The rebuilds the model does of its own accord, after the last object was deleted
// and when it compacts the data set, keep the list: emptying it there would give objects
// inserted afterwards no scale and lose the host's filter without a call that asked for it. A
// failed write of the data set puts its row and its counters back.
//
// Readers: the model's own statements bind every value; a host's query (GetRecordSetByQuery)
// runs read-only, and a text that would write is refused with E_INVALIDARG; it ends at the
// layer's time limit (the connection key "QUERYTIMEOUT=", 60 seconds by default) with E_FAIL
// and a text that says so, the connection serving the next query. In temporary mode
// a query is a filter criterion, or a statement beginning with SELECT whose condition behind
// "WHERE" becomes the criterion. A criterion that only holds the letters of SELECT somewhere (a
// group named "Selection", a text value) stays a criterion: taken for a statement without "WHERE",
// it would make such a group impossible to find.
//
// Searches: in temporary mode the box of the whole layer (GetMinimalBoundingRect without IDs)
// is the box of the data set's objects, as every other search of that mode reads them: the
// layer database holds none of the objects the layer shows then, and a temporary layer may
// have no database at all.
//
// Threads: the model runs on its callers' threads without a lock of its own; a database
// write holds the shared connection's use lock for its run.

#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "kernel/layers/LayerModel.h"
#include "mapeditor/store/GeoIndexDB.h"
#include "mapeditor/store/MESearchContext.h"
#include "mapeditor/store/MapObjectRecord.h"
#include "mapeditor/view/MEBoundQuery.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ErrorInfo.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ExtBSTR;
namespace mestore {
class Bound;

// The coordinates of an object row: its point list text "x0,y0,x1,y1,..." read for `count`
// points (the row's NumberOfPoints), but for no more points than the text has numbers for
// (its comma-separated fields halved, rounded up; one for an empty text), however large a
// damaged row's count. A number that is missing repeats the pair before (0 without one); a
// negative count gives none. Two values per point.
std::vector<int32_t> RowCoordinates(std::u16string_view koo, int32_t count);
} // namespace mestore

// For tests only: the module whose resources hold the layer template (null: the module of this
// code).
void SetLayerTemplateModuleForTesting(HMODULE module) noexcept;

class CMEModel
    : public CLayerModel<CMEModel, ISupportErrorInfo, ITemporaryDataSet, IMEModel2, ILayerCommando,
                         DualInterface<ILayerGeoSearchDispatch>, IMESearchContext, IMEBoundQuery> {
public:
    CMEModel();
    ~CMEModel() override;

    // ILayerModel
    HRESULT put_Path(BSTR newVal) override;
    HRESULT get_Name(BSTR* pVal) override;
    HRESULT get_TotalRect(RECT* pVal) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // ITemporaryDataSet
    HRESULT put_UseTemporaryDataSet(signed char newVal) override;
    HRESULT get_UseTemporaryDataSet(signed char* pVal) override;

    // IMEModel
    HRESULT DeleteGeoDataFromDB(LONG lRecordID, ERefreshType rtRefresh) override;
    HRESULT DeleteAllDataFromDB(ERefreshType rtRefresh) override;
    HRESULT InsertGeoDataToDB(VARIANT varInputData, LONG* plRecordID,
                              ERefreshType rtRefresh) override;
    HRESULT UpdateGeoDataFromDB(VARIANT varInputData, LONG* plRecordID,
                                ERefreshType rtRefresh) override;
    HRESULT ReadGeoDataFromDB(EFilterType ftSearchType, VARIANT varValue,
                              VARIANT* pvarObjects) override;
    HRESULT Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword,
                 LONG lOptions) override;
    HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) override;
    HRESULT GetRecordSetByID(LONG lID, IUnknown** ppiRecordset) override;
    HRESULT put_DBName(BSTR bstrName, BSTR bstrVisiblename, BSTR bstrPath) override;
    HRESULT put_FilterProperties(BSTR bstrName, VARIANT varInputData) override;
    HRESULT get_FilterProperties(BSTR bstrName, VARIANT* varInputData) override;
    // IMEModel2
    HRESULT get_ImagePath(BSTR* bstrImagePath) override;

    // ILayerGeoSearch
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    // ILayerCommando
    HRESULT TextSearch(LONG type, BSTR searchText, VARIANT* vResult) override;
    HRESULT GetDescription(LONG idHigh, LONG idLow, LONG mode, BSTR* description) override;
    HRESULT GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint) override;
    HRESULT GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) override;
    // ILayerGeoSearchDispatch
    HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    std::span<const DispatchName>
    DispatchNames(const ILayerGeoSearchDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const ILayerGeoSearchDispatch* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    // IMESearchContext
    HRESULT SetSearchContext(LONG captureDistance, ITransform* transform,
                             SHORT popupMenuVisible) override;
    // IMEBoundQuery
    HRESULT QueryBound(const std::u16string& sqlTemplate,
                       std::span<const meview::BoundValue> values, IUnknown** recordset) override;

    // Asks the registered map editor views to repaint (rtALL, rtCACHE; rtNO: none).
    void RefreshViews(ERefreshType type);
    std::u16string GetSettingsPath();
    std::u16string GetSettingsSection();

    // For the module's other parts and its tests: the layer database (null before Open) and
    // the data set's counters.
    GeoIndexDB* LayerDatabase() const noexcept { return m_layerDatabase.get(); }
    _Recordset* DataSet() const noexcept { return m_dataSet.Get(); }
    int32_t HighestId() const noexcept { return m_highestId; }
    int32_t RowCount() const noexcept { return m_rowCount; }
    int32_t ChangeCounter() const noexcept { return m_changeCounter; }
    const std::vector<int32_t>& UpdateIds() const noexcept { return m_updateIds; }

    struct FilterEntry {
        std::u16string group;
        double maxScale = 0;
    };

protected:
    const ExtBSTR& GetIniPath() override;
    const ExtBSTR& GetIniSection() override;
    // Every value the data set's inserts, updates and compaction write goes through here, so
    // that a test can make a write fail: rs->PutCollect(field, value).
    virtual void PutDataSetValue(_Recordset* rs, std::u16string_view field, const VARIANT& value);

private:
    bool UsesDataSet() const noexcept { return m_useDataSet; }
    // The rows of the objects whose boxes meet a rectangle: in database mode the columns of
    // the statement head (which ends before "WHERE") with the rectangle's values bound, in
    // temporary mode a clone of the data set filtered to the rectangle.
    HRESULT QueryRectangle(const std::u16string& head, const RECT& rect,
                           ComPtr<_Recordset>& result);
    // Likewise for a list of IDs; every column of the index table.
    HRESULT QueryIds(const std::vector<int32_t>& ids, ComPtr<_Recordset>& result);
    // The area searches: the objects whose box centres lie in the ellipse inscribed in the
    // rectangle, in the polygon, or (neither) every object whose box meets the rectangle.
    HRESULT SearchArea(const RECT& rect, const std::vector<POINT>* polygon, bool ellipse,
                       VARIANT* vResult);
    // The distance of one object's outline to p, in map units.
    int32_t ObjectDistance(_Recordset* rs, POINT p);
    HRESULT InsertObject(VARIANT& data, LONG* plRecordID, ERefreshType rtRefresh);
    // The three rows of an object in the database, inside the caller's transaction.
    void WriteObjectRows(_Connection* connection, const MapObjectRecord& record, bool updating);
    void DeleteObjectRows(_Connection* connection, LONG id);
    HRESULT InsertIntoDatabase(VARIANT& data, LONG* plRecordID, bool withDelete);
    // A failed write cancels the added row (or gives a present row its values back) and
    // restores the row count, the highest ID and the update ID list before it throws on.
    HRESULT InsertIntoDataSet(VARIANT& data, LONG* plRecordID);
    // The object's fields into the data set's current row.
    void WriteDataSetRow(_Recordset* rs, const MapObjectRecord& record);
    bool RefuseReadOnly();
    // Reads: a statement (table placeholders, "?" markers bound to the values) on the layer
    // database, as a client-side, static, read-only recordset. A host's text runs as a read-only
    // command: one that would write is refused with E_INVALIDARG and error info.
    // A statement the database refuses leaves the refusal's own code in *refusal (when given).
    HRESULT QueryDatabase(const std::u16string& sqlTemplate,
                          const std::vector<mestore::Bound>& values, bool hostText,
                          ComPtr<_Recordset>& result, HRESULT* refusal = nullptr);
    // A sorted clone of the data set filtered by a criterion, or by the condition of a statement
    // (a text beginning with the word SELECT) behind its "WHERE"; E_INVALIDARG with the clone
    // as far as it got when the criterion does not apply.
    HRESULT QueryDataSet(std::u16string_view query, ComPtr<_Recordset>& result);
    // Sets MaxScale of the data set's rows of the entry's group (every row to 0 for null);
    // rows that refuse keep their value.
    void SetDataSetScales(const FilterEntry* entry);
    // Reports a reading failure as error info and log line; E_FAIL.
    HRESULT ReportReadFailure(const std::u16string& text);
    // One change of the deleters: in the data set in temporary mode, else in one transaction
    // of the layer database that a failure rolls back (a database error's text becomes the
    // error info). The views are refreshed after a change that succeeded; E_FAIL otherwise.
    HRESULT ChangeObjects(ERefreshType rtRefresh, const std::function<void()>& inDataSet,
                          const std::function<void(_Connection*)>& inDatabase);
    // Runs change in one transaction of the layer database, under the shared connection's
    // lock, and rolls it back when it throws; a database error's text becomes the error info
    // when reportErrors is set. E_FAIL without a writable layer database or after a failure.
    HRESULT ChangeInTransaction(const std::function<void(_Connection*)>& change, bool reportErrors);
    // Finds the data set's row of an ID (the cursor on it); false at the end.
    bool FindRow(LONG id);
    // The ID of the next plain insert (passing over the update IDs); the caller makes it the
    // highest. Throws E_FAIL when none is left.
    int32_t NextId() const;
    // A new, empty, open data set with its 27 fields.
    ComPtr<_Recordset> MakeDataSet();
    void BuildDataSet();
    // Closes the data set and empties the filter list (switching the data set off or on).
    void DropDataSet() noexcept;
    // Replaces the data set by an empty one after its last object went; the filter list stays.
    void RebuildDataSet();
    // Builds the compacted set beside the current one and swaps it in when it is complete; a
    // throw leaves the current set and the counters whole.
    void CheckCompaction();

    ComPtr<_Recordset> m_dataSet;
    int32_t m_highestId = 0;
    int32_t m_rowCount = 0;
    int32_t m_changeCounter = 0;
    std::vector<FilterEntry> m_filters;
    bool m_useDataSet = false;
    bool m_updating = false;
    std::vector<int32_t> m_updateIds;
    std::unique_ptr<GeoIndexDB> m_layerDatabase;
    int32_t m_descriptionSize = 0; // the attribute columns' sizes, read on the first insert
    int32_t m_textOutSize = 0;
    std::unique_ptr<ExtBSTR> m_iniPath;    // kept for the layer base, which borrows it
    std::unique_ptr<ExtBSTR> m_iniSection; // likewise
    // The view's search context for the next nearest search (see IMESearchContext).
    int32_t m_captureDistance = 0;
    ComPtr<ITransform> m_transform;
    SHORT m_popupMenuVisible = 0;
};
