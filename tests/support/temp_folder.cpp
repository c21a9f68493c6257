#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace qf::test {

CTempFolder::CTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qf-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_path = std::string(buf.data()) + "/";
}

CTempFolder::~CTempFolder() {
    // Give back write and search rights first so that nothing inside stays behind.
    nftw(m_path.c_str(),
         [](const char* p, const struct stat* st, int type, FTW*) {
             if (type == FTW_D || type == FTW_DNR) chmod(p, (st->st_mode & 07777) | 0700);
             return 0;
         },
         32, FTW_PHYS);
    nftw(m_path.c_str(),
         [](const char* p, const struct stat*, int, FTW*) { return remove(p) == 0 ? 0 : 0; }, 32,
         FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

std::string ReadFile(const std::string& path) {
    std::string content;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return content;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return content;
}

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

CScopedUserFolders::CScopedUserFolders() {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = v, m_hadConfig = true;
    if (const char* v = std::getenv("XDG_STATE_HOME")) m_oldState = v, m_hadState = true;
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    setenv("XDG_STATE_HOME", StateHome().c_str(), 1);
}

CScopedUserFolders::~CScopedUserFolders() {
    if (m_hadConfig) setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    if (m_hadState) setenv("XDG_STATE_HOME", m_oldState.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}

}  // namespace qf::test
