/*
 * Turns the result of a lock inspection into the wording of a two-button question, asks it through
 * the message box presenter and hands the answer back to the caller.
 */
#include "app/views/LockedProjectQuestion.h"

#include "app/LockedProjectPrompt.h"
#include "workspace/views/MessageBoxAlertPresenter.h"

namespace dorvik::locked_project {

bool ask(QWidget* parent, const std::filesystem::path& projectFile, const ProjectLockInspection& found) {
    const LockedProjectPrompt prompt = locked_project::prompt(projectFile, found);
    ConfirmationAlert alert{prompt.messageText, prompt.informativeText, {prompt.openAnyway, prompt.cancel}};
    alert.cancelIsDefault = true;
    return MessageBoxAlertPresenter(parent).confirm(alert);
}

}  // namespace dorvik::locked_project
