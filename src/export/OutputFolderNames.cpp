#include "export/OutputFolderNames.h"

#include "platform/base/Text.h"

#include <memory>
#include <optional>
#include <string>

namespace dorvik::OutputFolderNames {

namespace fs = std::filesystem;

ExportNaming::Names of(const fs::path& folder) {
    ExportNaming::Names names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(text::lowered(it->path().filename().string()));
    return names;
}

NextName nextFreeName() {
    auto first = std::make_shared<std::optional<std::string>>();
    return [first](const fs::path& taken) {
        if (!*first) *first = taken.filename().string();
        ExportNaming::Names names = of(taken.parent_path());
        names.insert(text::lowered(taken.filename().string()));
        return taken.parent_path() / ExportNaming::uniqueFileName(**first, names, {});
    };
}

}  // namespace dorvik::OutputFolderNames
