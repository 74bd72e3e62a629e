#include "app/views/MainWindow.h"

#include <QLabel>

namespace dorvik {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quivane Dorvik"));
    setMinimumSize(1100, 720);
    auto* home = new QLabel(QStringLiteral("Quivane Dorvik"), this);
    home->setObjectName(QStringLiteral("homePlaceholder"));
    home->setAlignment(Qt::AlignCenter);
    setCentralWidget(home);
}

}  // namespace dorvik
