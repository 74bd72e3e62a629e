#include "import/ImportScanner.h"

#include "platform/media/MediaType.h"

namespace dorvik {

bool ImportScanner::isVideoFile(const std::filesystem::path& file) { return media_type::isVideoFile(file); }

}  // namespace dorvik
