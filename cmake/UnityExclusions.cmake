# Sources that a unity build compiles on their own, relative to the source folder: each
# clashes with another source of its target in a way that cmake/UnityGroups.py does not see
# (say, a name it cannot read as declared), so the two cannot share a translation unit.
set(CARTAVION_UNITY_EXCLUDED
    kernel/geoaccess/records/LineReader.cpp
    kernel/geoaccess/tests/FailingAllocator.cpp
    kernel/geoquery/GeoQueryLexer.cpp
    kernel/layers/builtin/MapSearchSource.cpp
    kernel/locating/index/tests/HNrFillTest.cpp
    kernel/locating/index/tests/MapRecordReaderTest.cpp
    kernel/locating/index/tests/TermCursorsTest.cpp
    kernel/network/RouteDescriptionRecord.cpp
    kernel/rendering/labels/PixelLabelCollector.cpp
    kernel/rendering/labels/SignShape.cpp
    platform/gdi/Text.cpp
    roadeditor/core/RoadEditorImpl.cpp
    routing/toll/TollScenarios.cpp
)
