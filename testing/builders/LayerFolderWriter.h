#pragma once
// Map folders in the form the layer connections open: a map folder whose layer sub-folders
// (named as the layers are located, "Water.ply", "Town.twn", "Street.str" ...) each hold one map
// written by the map fixture builder from the same sketch and build options, with its own cache
// settings file.
//
// WriteLayerFolders creates the map folder (also with no layers) and returns its path; it throws
// mapfixture::SketchError for a sketch the builder cannot honour and std::filesystem errors for
// a folder it cannot create. Any thread, one folder per call.

#include "testing/builders/MapFixtureBuilder.h"

#include <initializer_list>
#include <string>

namespace mapfixture {

std::string WriteLayerFolders(const std::string& mapFolder,
                              std::initializer_list<const char*> layers, const char* sketchText,
                              const BuildOptions& options = {});

} // namespace mapfixture
