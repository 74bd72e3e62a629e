#include "platform/base/FileSystemFlush.h"

#include <unistd.h>

namespace dorvik {

bool flushFileSystem(int fd) noexcept { return ::syncfs(fd) == 0; }

}  // namespace dorvik
