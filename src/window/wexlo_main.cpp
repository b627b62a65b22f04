#include <QApplication>
#include <clocale>

#include "window/wexlo_app.h"

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wexlo"));
    QApplication::setApplicationVersion(QStringLiteral(WEXLO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("wexlo"));
    // Qt takes the locale from the environment; numbers in formulas and log
    // lines are read and written with a full stop whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    wexlo::CWexloApp application;
    return application.run();
}
