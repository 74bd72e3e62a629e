#pragma once
// The project a long run started for, as the store issued it. `stillOpen()` is the one answer to "is this
// still the same project?": the same store, in the same session (no close or open since), with the same
// project id and file. A run asks before it writes into the project and stops writing once the answer is no;
// a project closed and opened again is another session, and so not the run's any more.
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

class ProjectStore;

class ProjectBinding {
public:
    // Bound to nothing: never open.
    ProjectBinding() = default;

    bool stillOpen() const;
    // The store while the binding is still open, else null.
    ProjectStore* store() const;
    const std::string& projectId() const { return projectId_; }
    // The project's file as the project names it.
    const std::string& projectFile() const { return projectFile_; }

private:
    friend class ProjectStore;
    ProjectBinding(ProjectStore* store, std::uint64_t session, std::string projectId, std::string projectFile,
                   std::optional<std::filesystem::path> storeFile);

    QPointer<ProjectStore> store_;
    std::uint64_t session_ = 0;
    std::string projectId_;
    std::string projectFile_;
    std::optional<std::filesystem::path> storeFile_;
};

}  // namespace dorvik
