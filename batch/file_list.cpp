#include "batch/file_list.h"

#include <string_view>

#include "platform/byte_buffer.h"
#include "platform/path_info.h"
#include "platform/std_streams.h"

namespace qf {

bool ReadFileList(const std::string& source, bool nulSeparated, std::vector<std::string>& paths) {
    CByteBuffer bytes;
    if (!(source == "-" ? ReadStandardInput(bytes) : ReadWholeFile(source, bytes))) return false;
    const char separator = nulSeparated ? '\0' : '\n';
    std::string_view rest = bytes.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(separator);
        const std::string_view item = rest.substr(0, end);
        if (!item.empty()) paths.emplace_back(item);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return true;
}

}  // namespace qf
