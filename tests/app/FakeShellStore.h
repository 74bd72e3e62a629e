/*
 * Lets shell tests play the store's part without touching files. A test sets public fields to fix
 * the answers, uses helpers such as openProject, waitFor and fail to change state and emit the
 * matching signal, and reads calls to see what was requested and in which order. No coroutine here
 * awaits anything, and a QCoro task starts when called, so its effects are in place once the call
 * returns.
 */
#pragma once
// A project store for shell tests: holds a project in memory and records what it was asked to do.
#include "app/ShellStore.h"
#include "model/Project.h"
#include "store/ProjectStoreError.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace dorvik::test {

class FakeShellStore : public ShellStore {
public:
    std::optional<Project> current;
    bool dirty = false;
    std::optional<QString> error;
    bool errorIsSave = false;
    bool pendingImport = false;
    bool failSave = false;
    bool failCreate = false;
    // One entry per request, a word followed by any paths, in call order. Tests that compare
    // entries depend on the exact spelling.
    std::vector<std::string> calls;
    std::vector<RecentProjectRow> recent;
    // A copy of the last project created successfully; it stays after close.
    std::optional<Project> created;

    // Only openAnother raises this; openProject, createProject and close leave it alone.
    std::uint64_t sessionNumber = 0;
    int undoSteps = 0;
    int redoSteps = 0;

    // Replaces the open project's value, as an edit does.
    void openProject(Project p) {
        current = std::move(p);
        emit projectChanged();
    }
    // Another project opened in the open one's place.
    void openAnother(Project p) {
        // Raised before the signal goes out, so a slot on projectChanged already sees the new
        // session.
        ++sessionNumber;
        openProject(std::move(p));
    }
    // Whom the project's open, save or close waits for now, as the store tells it.
    std::optional<QString> waitText;
    void waitFor(std::optional<QString> text) {
        waitText = std::move(text);
        emit turnWaitChanged();
    }
    std::optional<QString> turnWaitText() const override { return waitText; }

    void fail(const QString& text, bool isSave = false) {
        error = text;
        errorIsSave = isSave;
        emit lastErrorChanged();
    }
    // As the store words it.
    void fail(ProjectStoreError::Kind kind, const std::string& reason) {
        fail(QString::fromStdString(ProjectStoreError(kind, reason).what()), kind == ProjectStoreError::Kind::saveFailed);
    }

    // Points into current, so the pointer must not be kept past a close or a replaced project.
    const Project* project() const override { return current ? &*current : nullptr; }
    bool isDirty() const override { return dirty; }
    std::uint64_t session() const override { return sessionNumber; }
    std::optional<QString> lastErrorText() const override { return error; }
    // errorIsSave keeps its old value after clearLastError, so it counts only while there is an
    // error.
    bool lastErrorIsSaveFailure() const override { return error && errorIsSave; }
    void clearLastError() override {
        error.reset();
        emit lastErrorChanged();
    }
    void setCreateFailed(const QString& reason) override {
        fail(ProjectStoreError::Kind::createFailed, reason.toStdString());
    }
    void setPendingImportOnLoad(bool pending) override { pendingImport = pending; }
    bool canUndo() const override { return undoSteps > 0; }
    bool canRedo() const override { return redoSteps > 0; }
    void undo() override {
        // Recorded even when there is nothing to undo. Only the counters move, from 2 and 0 to 1
        // and 1 for example; the project stays as it is.
        calls.push_back("undo");
        if (undoSteps > 0) setHistory(undoSteps - 1, redoSteps + 1);
    }
    void redo() override {
        calls.push_back("redo");
        if (redoSteps > 0) setHistory(undoSteps + 1, redoSteps - 1);
    }
    void setHistory(int undo, int redo) {
        undoSteps = undo;
        redoSteps = redo;
        emit historyChanged();
    }

    QCoro::Task<> open(std::filesystem::path file) override {
        // Only records the request; a test that wants a project open calls openAnother itself.
        calls.push_back("open " + file.string());
        co_return;
    }
    QCoro::Task<> flushAndSave() override {
        calls.push_back("flushAndSave");
        // A failed save does not throw: dirty stays as it was and the error text carries the news.
        if (failSave)
            fail(ProjectStoreError::Kind::saveFailed, "Failed to write /p/x.qvdorvik: No space left on device");
        else
            dirty = false;
        co_return;
    }
    QCoro::Task<> close() override {
        calls.push_back("close");
        current.reset();
        emit projectChanged();
        co_return;
    }
    QCoro::Task<bool> createProject(Project p, std::filesystem::path file) override {
        calls.push_back("create " + file.string());
        // On failure the open project and created stay untouched, and the caller gets both false
        // and an error.
        if (failCreate) {
            fail(ProjectStoreError::Kind::createFailed, "Failed to write " + file.string() + ": Permission denied");
            co_return false;
        }
        created = p;
        openProject(std::move(p));
        co_return true;
    }
    QCoro::Task<> importLegacyProject(std::filesystem::path a, std::filesystem::path b) override {
        calls.push_back("legacy " + a.string() + " " + b.string());
        co_return;
    }
    QCoro::Task<> importSelloSelects(std::filesystem::path a, std::filesystem::path b) override {
        calls.push_back("sello " + a.string() + " " + b.string());
        co_return;
    }
    QCoro::Task<> forgetRecentProject(std::string path) override {
        calls.push_back("forget " + path);
        co_return;
    }
    QCoro::Task<std::vector<RecentProjectRow>> recentProjects() override { co_return recent; }
};

}  // namespace dorvik::test
