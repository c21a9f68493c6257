/*
 * Turns a list of paths, from a file or standard input, into separate strings. The bytes are read
 * whole, brought to UTF-8 where a byte-order mark calls for it, then cut at each separator and
 * appended to the caller's vector, which is not cleared first.
 */
#include "batch/file_list.h"

#include <string_view>

#include "platform/byte_buffer.h"
#include "platform/code_page.h"
#include "platform/path_info.h"
#include "platform/program_arguments.h"
#include "platform/std_streams.h"

namespace qf {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The list's text: a UTF-16 list (one that starts with its byte-order mark, as
// PowerShell writes them) decoded to UTF-8, and a UTF-8 byte-order mark dropped.
std::string_view ListText(std::string_view bytes, std::string& decoded) {
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (little || big) {
        // The converted text lives in the caller's string, because the returned view must outlast
        // this function.
        decoded = ConvertFromUtf16(bytes.substr(2), big, CCodePage::FromCodesetName("UTF-8"));
        return decoded;
    }
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    return bytes;
}

}  // namespace

bool ReadFileList(const std::string& source, bool nulSeparated, std::vector<std::string>& paths) {
    CByteBuffer bytes;
    if (!(source == "-" ? ReadStandardInput(bytes) : ReadWholeFile(source, bytes))) return false;
    const char separator = nulSeparated ? '\0' : '\n';
    std::string decoded;
    std::string_view rest = ListText(bytes.view(), decoded);
    const bool dropCr = !nulSeparated && LinesMayEndInCr();
    while (!rest.empty()) {
        const std::size_t end = rest.find(separator);
        // Without a further separator 'end' is npos and the item is all that remains, so "a\n\nb"
        // gives "a" and "b".
        std::string_view item = rest.substr(0, end);
        if (dropCr && item.ends_with('\r')) item.remove_suffix(1);
        if (!item.empty()) paths.emplace_back(item);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return true;
}

}  // namespace qf
