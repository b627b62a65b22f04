/*
 * Creates the about box from the resource template IDD_ABOUTBOX, without further setup.
 */
#include "window/about_dlg.h"

#include "res/resource.h"
#include "res/resources.h"

namespace wexlo {

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(res::resources(), res::IDD_ABOUTBOX, parent) {}

}  // namespace wexlo
