// The least gathering can cost: the folders under a root read with readdir, no stat
// (the entry's type comes with its name), and the regular files whose names end in
// ".htm" or ".html", letters regardless of case, printed one path a line. The path is
// built only for an entry that is printed or walked. The speed table measures the
// batch tool's --list against it.
//
// Usage: floor_list FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EndsWithNoCase(const char* name, std::size_t length, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return length >= n && strcasecmp(name + length - n, suffix) == 0;
}

void Walk(int dirFd, std::string& path) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    const std::size_t base = path.size();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        const std::size_t length = std::strlen(name);
        if (type == DT_DIR) {
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub < 0) continue;
            path.append(name, length);
            path += '/';
            Walk(sub, path);
            path.resize(base);
        } else if (type == DT_REG &&
                   (EndsWithNoCase(name, length, ".htm") || EndsWithNoCase(name, length, ".html"))) {
            std::fwrite(path.data(), 1, base, stdout);
            std::fwrite(name, 1, length, stdout);
            std::fputc('\n', stdout);
        }
    }
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_list FOLDER\n");
        return 2;
    }
    std::string path = argv[1];
    if (path.empty() || path.back() != '/') path += '/';
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }
    Walk(root, path);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
