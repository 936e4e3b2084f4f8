#include "kernel/layers/KernelDataAccess.h"

#include "kernel/geoaccess/DataAccessManagerHolder.h"

namespace layers {

DataAccessManagerHolder& KernelDataAccess() {
    static DataAccessManagerHolder holder;
    return holder;
}

} // namespace layers
