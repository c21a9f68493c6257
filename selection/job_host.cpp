/*
 * Builds the status text a finished job leaves: an end whose subfolder count is 0 or more gets the
 * counts sentence, one with a negative count gets its own text.
 */
#include "selection/job_host.h"

namespace qf {

std::string GatherResultText(std::size_t files, int subdirectories) {
    std::string text = files == 1 ? "1 file" : std::to_string(files) + " files";
    text += " selected for editing (";
    text += subdirectories == 1 ? "1 subdirectory"
                                : std::to_string(subdirectories) + " subdirectories";
    text += ')';
    return text;
}

std::string JobEndStatusText(const CJobEnd& end, std::size_t listedFiles) {
    if (end.nGatherSubfolders >= 0) return GatherResultText(listedFiles, end.nGatherSubfolders);
    return end.strStatus;
}

}  // namespace qf
