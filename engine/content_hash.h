#pragma once
// A fast 64-bit hash of a byte range, used to recognise a file's content again.

#include <cstdint>
#include <string_view>

namespace qf {

std::uint64_t ContentHash(std::string_view bytes);

}  // namespace qf
