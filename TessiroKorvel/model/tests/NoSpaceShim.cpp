// Preloaded into a helper process, it makes a folder behave as if it lay on a disk with
// little room left: write(2) to a regular file inside the folder named by
// KORVEL_FULL_DISK_FOLDER (a canonical path) succeeds for KORVEL_FULL_DISK_FREE bytes
// in all, then writes what still fits and fails with ENOSPC.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

long long written = 0;

bool insideFullFolder(int fd)
{
    const char* folder = std::getenv("KORVEL_FULL_DISK_FOLDER");
    struct stat info;
    if (!folder || !*folder || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    return std::strncmp(path, folder, folderLength) == 0 && path[folderLength] == '/';
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    if (size == 0 || !insideFullFolder(fd))
        return real(fd, buffer, size);
    const char* freeText = std::getenv("KORVEL_FULL_DISK_FREE");
    const long long room = (freeText ? std::atoll(freeText) : 0) - written;
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t done = real(fd, buffer, size < size_t(room) ? size : size_t(room));
    if (done > 0)
        written += done;
    return done;
}
