// The texts in tests/data, read whole.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zarvo::test {

inline std::vector<std::uint8_t> TestData(const char* name)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace zarvo::test
