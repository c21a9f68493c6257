/*
 * Gives tests a private folder under the system's temporary folder, whole-file helpers, and a
 * scoped redirection of the two folder variables. One half serves Windows through std::filesystem
 * and streams, the other uses POSIX calls, and CScopedUserFolders at the end is built on whichever
 * half is compiled. Constructors throw when no folder can be made, while the helpers report
 * through Google Test. An ASSERT inside a helper returns from that helper alone, so the calling
 * test runs on unless it checks for the failure itself.
 */
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#else
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>
#endif

#include <gtest/gtest.h>

namespace qf::test {

#ifdef _WIN32
namespace fs = std::filesystem;

CTempFolder::CTempFolder() {
    std::random_device random;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("qf-test-" + std::to_string(random()));
        // The call returns false without an error when the name is already taken, so the loop
        // simply draws another number, up to 100 times.
        if (fs::create_directory(candidate, error)) {
            m_path = candidate.generic_string() + "/";
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

CTempFolder::~CTempFolder() {
    std::error_code error;
    // Read-only files would stay behind.
    for (const auto& entry : fs::recursive_directory_iterator(m_path, error))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

// The program's paths are UTF-8 on Windows too; the C library's narrow calls would
// take them in the ANSI code page.
fs::path Native(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check brings out errors that would otherwise stay hidden in the stream's
    // buffer.
    ASSERT_TRUE(out.flush()) << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    // ASSERT needs a function returning void, so helpers that return a value use EXPECT and still
    // return something.
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MakeFolder(const std::string& path) {
    std::error_code error;
    // A folder that already exists makes create_directory return false, so it fails the test as
    // well.
    ASSERT_TRUE(fs::create_directory(Native(path), error)) << path;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// An empty value removes the variable on Windows, which is what UnsetEnvironment relies on.
void SetEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

namespace {
void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }
}  // namespace
#else

CTempFolder::CTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qf-test-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in
    // a null character.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_path = std::string(buf.data()) + "/";
}

CTempFolder::~CTempFolder() {
    // Give back write and search rights first so that nothing inside stays behind.
    nftw(m_path.c_str(),
         [](const char* p, const struct stat* st, int type, FTW*) {
             // FTW_DNR marks a folder that could not be read. The mode bits are kept and the
             // owner's added, so 0555 becomes 0755.
             if (type == FTW_D || type == FTW_DNR) chmod(p, (st->st_mode & 07777) | 0700);
             return 0;
         },
         32, FTW_PHYS);
    // FTW_DEPTH visits the contents before their folder, since remove needs an empty one. FTW_PHYS
    // removes links themselves rather than following them. Returning 0 on failure lets the walk go
    // on to the rest.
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

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

namespace {
void UnsetEnvironment(const char* name) { unsetenv(name); }
}  // namespace
#endif

CScopedUserFolders::CScopedUserFolders() {
    // The values are copied before the variables are set, because getenv's pointer may not outlive
    // a change. The flag tells a variable set to nothing from one that was not set.
    if (const char* v = std::getenv(kConfigHomeVariable)) m_oldConfig = v, m_hadConfig = true;
    if (const char* v = std::getenv(kStateHomeVariable)) m_oldState = v, m_hadState = true;
    SetEnvironment(kConfigHomeVariable, ConfigHome());
    SetEnvironment(kStateHomeVariable, StateHome());
}

CScopedUserFolders::~CScopedUserFolders() {
    // The variables are put back before the member m_root is destroyed, so they do not point into
    // a removed folder.
    if (m_hadConfig) SetEnvironment(kConfigHomeVariable, m_oldConfig);
    else UnsetEnvironment(kConfigHomeVariable);
    if (m_hadState) SetEnvironment(kStateHomeVariable, m_oldState);
    else UnsetEnvironment(kStateHomeVariable);
}

}  // namespace qf::test
