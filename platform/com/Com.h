#pragma once
// The component model in one include, for component servers and hosts.

#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Memory.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
