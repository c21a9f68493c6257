/*
 * Turns what the registry store recorded while reading and saving into sentences for the user.
 * Notices are taken from the single CRegistryStore, made into one line each and then joined into
 * the start message; a failed save goes by its status code instead, with the hive's path and the
 * lock wait asked from the same store.
 */
#include <cstring>

#include "platform/registry_file.h"
#include "registry/registry_store.h"
#include "settings/settings.h"

namespace qf {
namespace {

// Shifting right by 20 divides by 1048576 and drops any remainder, so a limit of 3145728 bytes
// reads "3 MiB".
std::string SizeLimitText() { return std::to_string(kMostHiveBytes >> 20) + " MiB"; }

// For both kinds a copy's path is looked at first, then the error number. An m_nError of 0 leaves
// the reason empty, which selects the wording without a failure; only a real error adds that
// settings will not be saved.
std::string NoticeText(const CHiveNotice& notice) {
    const std::string reason = notice.m_nError ? std::strerror(notice.m_nError) : "";
    if (notice.m_kind == CHiveNotice::Kind::TooLarge) {
        const std::string head = notice.m_strHive + ": larger than " + SizeLimitText() + ", not read";
        if (!notice.m_strCopy.empty()) return head + " (moved to " + notice.m_strCopy + ")";
        if (reason.empty()) return head;
        return head + " (could not be moved aside: " + reason + "; settings will not be saved)";
    }
    const std::string head = notice.m_strHive + ": unreadable lines skipped";
    if (!notice.m_strCopy.empty()) return head + " (copy in " + notice.m_strCopy + ")";
    if (reason.empty()) return head + " (no copy made: the settings are only read)";
    return head + " (no copy could be made: " + reason + "; settings will not be saved)";
}

}  // namespace

void ReadSettingsOnly() { CRegistryStore::Instance().SetReadOnly(true); }

std::vector<std::string> TakeSettingsNotices() {
    std::vector<std::string> lines;
    for (const CHiveNotice& notice : CRegistryStore::Instance().TakeNotices())
        lines.push_back(NoticeText(notice));
    return lines;
}

std::string SettingsNoticeMessage(const std::vector<std::string>& notices) {
    std::string message = "Not all of your settings could be read; every setting that could "
                          "was kept.";
    for (const std::string& notice : notices) message += "\n\n" + notice;
    return message;
}

std::string SettingsSaveErrorText(long status) {
    auto& store = CRegistryStore::Instance();
    const std::string head = store.HiveFilePath(HKEY_CURRENT_USER) + ": settings not saved: ";
    switch (status) {
        case ERROR_SUCCESS:
        case ERROR_ACCESS_DENIED:
            return {};
        case ERROR_TIMEOUT: {
            // Whole seconds are shown as such, anything else in milliseconds: 2000 gives "2 s",
            // 1500 gives "1500 ms".
            const auto waited = store.LockWait().count();
            return head + "another process held the settings lock for more than " +
                   (waited % 1000 == 0 ? std::to_string(waited / 1000) + " s"
                                       : std::to_string(waited) + " ms");
        }
        case ERROR_DISK_FULL:
            return head + "no space left on the disk";
        default:
            return head + "the file could not be written (error " + std::to_string(status) + ")";
    }
}

}  // namespace qf
