// Internal: the codec's generic inner loops. Included by lzh.cpp and by
// clients that drive the codec through their own inline byte source and sink.
#pragma once

#include "lzh/lzh.h"

namespace zarvo {

template <class Source, class Sink> void TLZH::Encode(Source&, Sink&, std::int32_t& Count)
{
    throw ElzhException("LZH : codec not built yet");
    Count = 0;
}

template <class Source, class Sink> void TLZH::Decode(Source&, Sink&, std::int32_t)
{
    throw ElzhException("LZH : codec not built yet");
}

} // namespace zarvo
