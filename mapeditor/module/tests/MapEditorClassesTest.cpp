#include "mapeditor/module/MapEditorClasses.h"

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>

TEST(MapEditorClasses, ServesTheModelWithItsInterfaces) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(mapeditor::MapEditorClasses(), CLSID_MEModel, IID_IClassFactory,
                                   factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> model;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, model.PutVoid()), S_OK);
    for (const IID* iid : {&IID_ILayerModel, &IID_ILayerModelManager, &IID_ISupportErrorInfo,
                           &IID_ITemporaryDataSet, &IID_IMEModel, &IID_IMEModel2}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(model->QueryInterface(*iid, answer.PutVoid()), S_OK);
    }
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(model.As(&layer), S_OK);
    CLSID classId{};
    EXPECT_EQ(layer->get_ClassID(&classId), S_OK);
    EXPECT_EQ(classId, CLSID_MEModel);
}
