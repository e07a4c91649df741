#include "lzh/lzh.h"
#include "lzh/lzh_impl.h"

namespace zarvo {

TLZH::~TLZH() { FreeTables(); }

void TLZH::AllocTables() {}
void TLZH::FreeTables() {}

void TLZH::LzhEncode(TLzhIOProc, TLzhIOProc, std::int32_t& Count)
{
    Count = 0;
    throw ElzhException("LZH : codec not built yet");
}

void TLZH::LzhDecode(TLzhIOProc, TLzhIOProc, std::int32_t)
{
    throw ElzhException("LZH : codec not built yet");
}

} // namespace zarvo
