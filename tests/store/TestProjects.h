/*
 * Builds clips, subclips and projects with fixed fields and runs edits on them without a store.
 * Ids, names and paths derive from one another and times come from at, so a test can name what it
 * expects without reading it back first.
 */
#pragma once
// Small projects for the store's tests.
#include "model/Project.h"
#include "store/ProjectEdit.h"

#include <chrono>
#include <string>
#include <vector>

namespace dorvik::test {

// The builders below stamp at(0), so passing a later time to an edit shows whether the edit stored
// it.
inline std::chrono::system_clock::time_point at(int seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + seconds));
}

inline VideoItem makeClip(const std::string& id) {
    VideoItem v;
    v.id = id;
    v.fileName = id + ".mov";
    v.sourcePath = "/footage/" + v.fileName;
    v.parentFolder = "/footage";
    v.durationSeconds = 4;
    v.createdAt = at(0);
    v.updatedAt = at(0);
    return v;
}

inline Subclip makeSubclip(const std::string& clipId, const std::string& id, int64_t creationIndex) {
    Subclip s;
    s.id = id;
    s.sourceVideoId = clipId;
    s.inSeconds = 1;
    s.outSeconds = 2;
    s.selectedForExport = true;
    s.createdAt = at(0);
    s.creationIndex = creationIndex;
    return s;
}

inline Project makeProject(std::vector<VideoItem> clips, const std::string& id = "P1") {
    Project p;
    p.id = id;
    p.name = "Project " + id;
    p.filePath = "/projects/" + id + ".qvdorvik";
    p.createdAt = at(0);
    p.updatedAt = at(0);
    p.schemaVersion = Project::kCurrentSchemaVersion;
    p.videos = ClipList(std::move(clips));
    return p;
}

// Clips are numbered from 1, so makeProject(2) holds c1 at index 0 and c2 at index 1.
inline Project makeProject(int clips, const std::string& id = "P1") {
    std::vector<VideoItem> v;
    for (int i = 1; i <= clips; ++i) v.push_back(makeClip("c" + std::to_string(i)));
    return makeProject(std::move(v), id);
}

inline const VideoItem& clip(const Project& p, std::size_t index) { return p.videos[index]; }

// Runs an edit's change on a plain project at `now`, as the store would (a no-op edit changes nothing).
template <class Result>
Result run(const ProjectEdit<Result>& edit, Project& p, std::chrono::system_clock::time_point now = at(0)) {
    // Result() is an empty optional or 0 for such result types, and is valid for void too.
    if (edit.isNoOp()) return Result();
    return edit.change(p, now);
}

}  // namespace dorvik::test
