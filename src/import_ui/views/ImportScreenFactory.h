#pragma once
// The workspace window's import screen: the presenter's sheet on a page of its own, which the window shows in
// place of the workspace. Leaving the sheet brings the workspace back; "Done — Review" brings it back on the
// Review workspace.
#include "workspace/views/ProjectWorkspaceWindow.h"

namespace dorvik {

class ImportSheetPresenter;
class TextScaler;

// The presenter must outlive the factory.
ProjectWorkspaceWindow::ScreenFactory importScreenFactory(ImportSheetPresenter& presenter, TextScaler* scaler);

}  // namespace dorvik
