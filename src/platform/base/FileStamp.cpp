#include "platform/base/FileStamp.h"

#include <sys/stat.h>

#include <cstdio>

namespace dorvik {

std::string fileStamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "|%lld.%09ld|%lld|%llu", static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec, static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino));
    return path.string() + buffer;
}

}  // namespace dorvik
