// The exported interface of geokern, by family. Both the library and the
// program include this header; each family declares its functions in its own
// header under geokern/api.
#pragma once
#include <cstdint>

#include "geokern/export.h"

#if __has_include("geokern/api/support.h")
#include "geokern/api/support.h"
#endif
#if __has_include("geokern/api/indices.h")
#include "geokern/api/indices.h"
#endif
#if __has_include("geokern/api/process.h")
#include "geokern/api/process.h"
#endif
#if __has_include("geokern/api/classify.h")
#include "geokern/api/classify.h"
#endif
#if __has_include("geokern/api/spatial.h")
#include "geokern/api/spatial.h"
#endif
#if __has_include("geokern/api/passport.h")
#include "geokern/api/passport.h"
#endif
#if __has_include("geokern/api/selection.h")
#include "geokern/api/selection.h"
#endif
#if __has_include("geokern/api/coords.h")
#include "geokern/api/coords.h"
#endif
#if __has_include("geokern/api/metric.h")
#include "geokern/api/metric.h"
#endif
#if __has_include("geokern/api/raster.h")
#include "geokern/api/raster.h"
#endif
#if __has_include("geokern/api/terrain.h")
#include "geokern/api/terrain.h"
#endif
