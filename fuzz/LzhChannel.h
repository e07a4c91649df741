// The LZH codec's callbacks over memory, one byte a call as the component's
// channel moves them: what the targets feed through the callback path.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzzing {

struct ByteChannel {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::vector<std::uint8_t> out;
    void Read(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        if (p == end) {
            done = 0;
            return;
        }
        *static_cast<std::uint8_t*>(buffer) = *p++;
        done = 1;
    }
    void Write(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        out.push_back(*static_cast<std::uint8_t*>(buffer));
        done = 1;
    }
};

} // namespace fuzzing
