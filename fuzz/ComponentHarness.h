// The component in stream mode over two memory streams, for the fuzz targets.
#pragma once

#include "component/LZRW1.h"

namespace zarvo::fuzz {

// Hands `c` the two streams and keeps it quiet: no caption is composed.
inline void UseStreams(Tlzrw1& c, TStream* in, TStream* out)
{
    c.SetStreams(in, out);
    c.SetVisible(false);
}

} // namespace zarvo::fuzz
