#include "app/views/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quivane"));
    QApplication::setApplicationName(QStringLiteral("Quivane Dorvik"));
    QApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    dorvik::MainWindow window;
    window.show();
    return QApplication::exec();
}
