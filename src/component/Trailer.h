// The trailer and what follows a payload are framing, kept in the core with
// the rest of it; the component and its tests still find them here.
#pragma once

#include "core/Trailer.h"
