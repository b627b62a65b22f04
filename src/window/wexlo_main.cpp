#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <string>
#include <vector>

#include "window/wexlo_app.h"

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wexlo"));
    QApplication::setOrganizationName(QStringLiteral("wexlo"));
    QApplication::setApplicationVersion(QStringLiteral(WEXLO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("wexlo"));
    // Qt takes the locale from the environment; numbers in formulas and log
    // lines are read and written with a full stop whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    // Files to open, as a desktop entry's %F hands them over.
    std::vector<std::string> files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) files.push_back(QFile::encodeName(QFileInfo(arguments[i]).absoluteFilePath()).toStdString());

    wexlo::CWexloApp application(std::move(files));
    return application.run();
}
