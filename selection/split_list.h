#pragma once
// Splitting a list text into items at a one-byte separator.

#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace qf {

// Empties 'items', then appends the items of 'text' in order. Every separator ends an
// item, even an empty one, except that a separator at the very end makes no empty
// last item. Items are never trimmed. A byte that is the second half of a double-byte
// character is never taken for the separator.
void SplitList(char separator, std::string_view text, std::vector<std::string>& items,
               const CCodePage& codePage = SystemCodePage());

// The byte that ends each item of a stored history list and separates the two texts
// of a stored criterion.
inline constexpr char kListSeparator = '\x05';

}  // namespace qf
