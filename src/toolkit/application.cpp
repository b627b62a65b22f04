/*
 * Puts Qt's event loop between the virtual start and exit hooks; the loop's own return code is
 * dropped, so exitInstance() alone gives the status.
 */
#include "toolkit/application.h"

#include <QApplication>

namespace wexlo::toolkit {

int Application::run() {
    if (initInstance()) QApplication::exec();
    return exitInstance();
}

bool Application::onCommand(int) { return false; }

}  // namespace wexlo::toolkit
