#pragma once
// Walks the store's history through a list of edits: applies them in turn, checking each state; then undoes
// step by step back to the earliest state the history reaches, checking each earlier state; then redoes forward,
// checking each state again. States are compared whole, except updatedAt, which undo and redo renew.
#include "model/Project.h"
#include "store/ProjectEdit.h"
#include "store/ProjectStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::test {

struct UndoStep {
    using Check = std::function<void(const Project&)>;

    template <class Result>
    UndoStep(std::string name, ProjectEdit<Result> edit, Check check)
        : name(std::move(name)), undoable(edit.undoable), check(std::move(check)) {
        apply = [edit = std::move(edit)](ProjectStore& store) { store.apply(edit); };
    }
    UndoStep(std::string name, ProjectEditBatch batch, Check check)
        : name(std::move(name)), undoable(true), check(std::move(check)) {
        apply = [batch = std::move(batch)](ProjectStore& store) { store.apply(batch); };
    }

    std::string name;
    bool undoable;
    Check check;  // what the state right after this step shows
    std::function<void(ProjectStore&)> apply;
};

inline void expectSameState(const Project& actual, const Project& expected, const std::string& where) {
    Project a = actual;
    Project e = expected;
    a.updatedAt = e.updatedAt;
    EXPECT_TRUE(a == e) << where;
}

// `store` has a project open and an empty history.
inline void walkUndoRedo(ProjectStore& store, const std::vector<UndoStep>& steps) {
    ASSERT_TRUE(store.project());
    ASSERT_FALSE(store.canUndo());
    // history.back() is always the current state; an undoable step starts a new entry, any other step
    // changes the current one (undo takes it back together with the undoable step before it).
    std::vector<std::pair<std::string, Project>> history{{"the start", *store.project()}};
    for (const UndoStep& step : steps) {
        SCOPED_TRACE("applying " + step.name);
        const std::size_t depth = store.undoDepth();
        step.apply(store);
        ASSERT_TRUE(store.project());
        step.check(*store.project());
        EXPECT_EQ(store.undoDepth(), depth + (step.undoable ? 1 : 0));
        EXPECT_FALSE(store.canRedo());
        if (step.undoable) {
            history.emplace_back("after " + step.name, *store.project());
        } else {
            history.back() = {history.back().first + " and " + step.name, *store.project()};
        }
    }
    for (std::size_t k = history.size() - 1; k-- > 0;) {
        store.undo();
        ASSERT_TRUE(store.project());
        expectSameState(*store.project(), history[k].second, "undo back to " + history[k].first);
    }
    EXPECT_FALSE(store.canUndo());
    for (std::size_t k = 1; k < history.size(); ++k) {
        store.redo();
        ASSERT_TRUE(store.project());
        expectSameState(*store.project(), history[k].second, "redo forward to " + history[k].first);
    }
    EXPECT_FALSE(store.canRedo());
}

}  // namespace dorvik::test
