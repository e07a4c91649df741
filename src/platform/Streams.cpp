/*
 * Gives TStream a seek-based Size and implements TMemoryStream as a byte vector plus a position
 * that may lie past its end: reading there yields 0 bytes, writing there first zero-fills the gap.
 */
#include "platform/Streams.h"

#include "platform/Exception.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace zarvo {

std::int64_t TStream::Size()
{
    // Size saves the position, seeks to the end and back; a stream that cannot tell its position
    // reports -1.
    const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
    if (here < 0)
        return -1;
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    const std::int64_t left = static_cast<std::int64_t>(FData.size()) - FPosition;
    if (left <= 0)
        return 0;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, count));
    std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    // Example: writing 3 bytes at position 10 of 4-byte data resizes to 13, and bytes 4..9 become
    // zeros.
    const std::int64_t end = FPosition + count;
    if (end > static_cast<std::int64_t>(FData.size())) {
        try {
            FData.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            // An allocation failure is reported as -1, not thrown.
            return -1;
        }
    }
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = FPosition; break;
    case TSeekOrigin::soEnd: base = static_cast<std::int64_t>(FData.size()); break;
    }
    const std::int64_t target = base + offset;
    // A negative target is refused and the position stays.
    if (target < 0)
        return -1;
    FPosition = target;
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size)
{
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    // Shrinking below the position pulls the position back to the new end.
    FPosition = std::min<std::int64_t>(FPosition, static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    FData = ReadWholeFile(fileName);
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName, int mode) const
{
    WriteWholeFile(fileName, FData.data(), FData.size(), mode);
}

} // namespace zarvo
