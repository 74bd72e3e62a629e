/*
 * Holds the identity copied when the binding was made against the store's present state; nothing
 * is cached, so an answer counts only for the moment of the call.
 */
#include "store/ProjectBinding.h"

#include "model/Project.h"
#include "store/ProjectStore.h"

namespace dorvik {

ProjectBinding::ProjectBinding(ProjectStore* store, std::uint64_t session, std::string projectId,
                               std::string projectFile, std::optional<std::filesystem::path> storeFile)
    : store_(store), session_(session), projectId_(std::move(projectId)), projectFile_(std::move(projectFile)),
      storeFile_(std::move(storeFile)) {}

ProjectStore* ProjectBinding::store() const { return stillOpen() ? store_.data() : nullptr; }

bool ProjectBinding::stillOpen() const {
    const ProjectStore* store = store_.data();
    // QPointer reads null once the store is destroyed, so this test must precede every call on it.
    if (!store || store->session() != session_) return false;
    const Project* open = store->project();
    return open && open->id == projectId_ && open->filePath == projectFile_ && store->filePath() == storeFile_;
}

}  // namespace dorvik
