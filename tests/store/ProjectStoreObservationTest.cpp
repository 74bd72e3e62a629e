/*
 * Counts signal emissions with QSignalSpy to pin when the store's observable fields notify, then
 * checks the prefix each error kind puts before its detail text.
 */
#include "store/TestProjectStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(ProjectStoreObservation, FieldsNotifyOnlyOnChangeButErrorsOnEveryAssignment) {
    TestProjectStore store{ProjectStoreServices{}};
    QSignalSpy status(&store, &ProjectStore::statusMessageChanged);
    QSignalSpy error(&store, &ProjectStore::lastErrorChanged);
    QSignalSpy dirty(&store, &ProjectStore::isDirtyChanged);

    // Two of these four calls emit, the first set and the first clear; the repeats leave the value
    // unchanged.
    store.setStatusMessage(QStringLiteral("Saved"));
    store.setStatusMessage(QStringLiteral("Saved"));
    store.clearStatusMessage();
    store.clearStatusMessage();
    EXPECT_EQ(status.count(), 2);

    const ProjectStoreError failure(ProjectStoreError::Kind::saveFailed, "The disk is full.");
    // Assigning an equal error again must still emit, so a failure that repeats with identical
    // text reaches listeners both times.
    store.setLastError(failure);
    store.setLastError(failure);
    EXPECT_EQ(error.count(), 2);
    EXPECT_STREQ(store.lastError()->what(), "Save failed: The disk is full.");

    // A new store starts out not dirty, so this first call emits nothing and only the step from
    // false to true counts.
    store.setDirty(false);
    store.setDirty(true);
    store.setDirty(true);
    EXPECT_EQ(dirty.count(), 1);
}

TEST(ProjectStoreObservation, ErrorTextsNameTheFailedStep) {
    using K = ProjectStoreError::Kind;
    const std::pair<K, const char*> cases[] = {
        {K::openFailed, "Open failed: x"},   {K::saveFailed, "Save failed: x"},
        {K::createFailed, "Create failed: x"}, {K::backupFailed, "Backup failed: x"},
        {K::importFailed, "Import failed: x"},
    };
    for (const auto& [kind, text] : cases) EXPECT_STREQ(ProjectStoreError(kind, "x").what(), text);
}

}  // namespace
}  // namespace dorvik
