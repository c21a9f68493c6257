#pragma once
// The steps of keeping hive files that each system implements, for registry_file.cpp.

#include <string>
#include <string_view>

namespace qf {

// "<path>.damaged" for n = 1, "<path>.damaged.n" after it.
std::string AsideName(const std::string& path, int n);

// Puts a new file holding 'text' at 'path', flushed to the disk, only where no file
// stands. False with errno set (EEXIST when the name is taken), leaving nothing behind.
bool CreateHiveCopy(const std::string& path, std::string_view text);

// How many names ".damaged", ".damaged.2", ... are tried.
inline constexpr int kMostAsideNames = 1000;

}  // namespace qf
