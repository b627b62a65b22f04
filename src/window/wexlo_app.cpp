#include "window/wexlo_app.h"

#include "window/wexlo_dlg.h"

namespace wexlo {

CWexloApp::CWexloApp() = default;

CWexloApp::~CWexloApp() = default;

bool CWexloApp::initInstance() {
    CWexloDlg dialog(state_, messages_, interpreter_);
    messages_.setOwner(&dialog);
    setMainWindow(&dialog);
    dialog.doModal();
    setMainWindow(nullptr);
    messages_.setOwner(nullptr);
    return false;
}

}  // namespace wexlo
