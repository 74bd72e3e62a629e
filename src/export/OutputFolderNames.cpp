/*
 * Lists a folder's names in lower case and builds functions that pick a free name when a write
 * finds its own taken. Both nextFreeName forms go through nextFree and differ in how they list the
 * folder: by path, or through the open one.
 */
#include "export/OutputFolderNames.h"

#include "platform/base/Text.h"

#include <memory>
#include <optional>
#include <string>

namespace dorvik::OutputFolderNames {

namespace fs = std::filesystem;

namespace {

ExportNaming::Names lowered(const std::vector<std::string>& found) {
    ExportNaming::Names names;
    for (const std::string& name : found) names.insert(text::lowered(name));
    return names;
}

}  // namespace

ExportNaming::Names of(const fs::path& folder) {
    const FileDescriptor opened = OpenFolder::descriptorFollowingLinks(folder);
    return opened ? lowered(OpenFolder::names(opened.get())) : ExportNaming::Names{};
}

namespace {

// The names offered so far, and the first name found taken, shared by the calls of one NextName.
struct Offered {
    std::optional<std::string> first;
    ExportNaming::Names names;
};

NextName nextFree(std::function<ExportNaming::Names(const fs::path& folder)> list) {
    // Held by pointer so that copies of the returned function share one memory, and its const call
    // can change it.
    auto offered = std::make_shared<Offered>();
    return [offered, list = std::move(list)](const fs::path& taken) {
        if (!offered->first) offered->first = taken.filename().string();
        offered->names.insert(text::lowered(taken.filename().string()));
        ExportNaming::Names names = list(taken.parent_path());
        names.insert(offered->names.begin(), offered->names.end());
        // Built on the first name each time: if "a.mov" and then "a (2).mov" are found taken, the
        // result is another "a (n).mov", not "a (2) (n).mov".
        const std::string next = ExportNaming::uniqueFileName(*offered->first, names, {});
        offered->names.insert(text::lowered(next));
        return taken.parent_path() / next;
    };
}

}  // namespace

ExportNaming::Names of(const OpenFolder& folder) { return lowered(folder.names()); }

NextName nextFreeName() {
    return nextFree([](const fs::path& folder) { return of(folder); });
}

NextName nextFreeName(const OpenFolder& folder) {
    // The folder is captured by value, so the function does not refer to the caller's object.
    return nextFree([folder](const fs::path&) { return of(folder); });
}

}  // namespace dorvik::OutputFolderNames
