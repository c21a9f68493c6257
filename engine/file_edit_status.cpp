#include "engine/file_edit_status.h"

#include <iterator>

namespace qf {

std::string_view StatusText(unsigned code) {
    static constexpr std::string_view kTexts[] = {"Unchanged", "Updated", "Not found",
                                                  "Read only"};
    return code < std::size(kTexts) ? kTexts[code] : std::string_view{};
}

}  // namespace qf
