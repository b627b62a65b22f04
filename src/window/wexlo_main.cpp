#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "window/wexlo_app.h"
#include "wexlo_version.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("wexlo %s\n", WEXLO_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(
            "usage: wexlo [FILE...]\nOpens the main window; one FILE is the stereo input, two are the FL and FR inputs.\n",
            stdout);
        return 0;
    }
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
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(QFile::encodeName(QFileInfo(arguments[i]).absoluteFilePath()).toStdString());

    wexlo::CWexloApp application(std::move(files));
    return application.run();
}
