#pragma once
// The store with the setters only tests use: a test places a state directly (a project, a file, a dirty flag,
// recent rows) instead of reaching it through opening and editing. The application's code cannot call them.
#include "store/ProjectStore.h"

namespace dorvik {

class TestProjectStore : public ProjectStore {
public:
    using ProjectStore::ProjectStore;
    using ProjectStore::setDirty;
    using ProjectStore::setFilePath;
    using ProjectStore::setProject;
    using ProjectStore::setRecentProjects;
};

}  // namespace dorvik
