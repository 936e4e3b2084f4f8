#pragma once
// The module's one data access manager: the layer connections open their map data files
// through it, and the map presenter hands it to other modules. Made on first use; any thread
// may call.

class DataAccessManagerHolder;

namespace layers {

DataAccessManagerHolder& KernelDataAccess();

} // namespace layers
