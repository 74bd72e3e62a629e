#include "app/views/HelpWindow.h"

#include "app/views/HelpView.h"

#include <QVBoxLayout>

namespace dorvik {

HelpWindow::HelpWindow(FilePanels& panels, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Quivane Dorvik Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new HelpView(panels, this);
    layout->addWidget(view_);
    resize(820, 700);
}

}  // namespace dorvik
