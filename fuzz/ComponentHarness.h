// The component in stream mode over two memory streams, for the fuzz targets.
#pragma once

#include "component/LZRW1.h"

namespace zarvo::fuzz {

class Harness : public Tlzrw1 {
public:
    Harness(TStream* in, TStream* out) : Tlzrw1(nullptr)
    {
        FInStream = in;
        FOutStream = out;
        SetUseStream(true);
        SetVisible(false);
    }
};

} // namespace zarvo::fuzz
