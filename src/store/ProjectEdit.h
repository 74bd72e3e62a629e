#pragma once
// A change of the open project as a value: the domain edit modules make them, ProjectStore::apply runs them
// through the store's edit protocol. Keeping the change apart from the protocol lets every subsystem add
// edits without growing the store, and lets tests run a change on a plain project.
#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dorvik {

struct Project;

// `Result` is what the change reports back to the caller (a new subclip, a count); the store returns it
// from apply, or a default value when no project is open.
template <class Result = void>
struct ProjectEdit {
    using Date = std::chrono::system_clock::time_point;
    using Change = std::function<Result(Project&, Date now)>;

    // Whether the store takes an undo snapshot first.
    bool undoable = false;
    // Whether it may remove clips or subclips: the next save may then write fewer than the file holds.
    bool removesContent = false;
    // Changes the store's copy of the project. Empty for an edit that does nothing at all: no snapshot,
    // no new updatedAt, no save.
    Change change;

    bool isNoOp() const { return !change; }
};

// The same edit, dropping what it reports.
template <class Result>
ProjectEdit<> withoutResult(ProjectEdit<Result> edit) {
    if constexpr (std::is_void_v<Result>) {
        return edit;
    } else {
        ProjectEdit<> plain{edit.undoable, edit.removesContent, {}};
        if (edit.change) {
            plain.change = [change = std::move(edit.change)](Project& p, ProjectEdit<>::Date now) { change(p, now); };
        }
        return plain;
    }
}

// Edits of a multi-selection: each runs through the whole protocol in turn, under one undo snapshot for all.
struct ProjectEditBatch {
    std::vector<ProjectEdit<>> edits;

    template <class Result>
    ProjectEditBatch& add(ProjectEdit<Result> edit) {
        edits.push_back(withoutResult(std::move(edit)));
        return *this;
    }
};

}  // namespace dorvik
