/*
 * Joins the project state, the interpreter and the message boxes to the main window, and runs that
 * window as the whole program.
 */
#include "window/wexlo_app.h"

#include "window/wexlo_dlg.h"

namespace wexlo {

CWexloApp::CWexloApp(std::vector<std::string> files) : files_(std::move(files)) {}

CWexloApp::~CWexloApp() = default;

bool CWexloApp::initInstance() {
    CWexloDlg dialog(state_, messages_, interpreter_);
    dialog.setQuestions(messages_);
    dialog.setStartFiles(files_);
    interpreter_.setWatch(&dialog.programStatus());
    messages_.setOwner(&dialog);
    setMainWindow(&dialog);
    dialog.doModal();
    // These objects outlive the local dialog, so their pointers to it are cleared first.
    interpreter_.setWatch(nullptr);
    setMainWindow(nullptr);
    messages_.setOwner(nullptr);
    return false;
}

}  // namespace wexlo
