/*
 * Builds the about box by passing its resource id to Dialog.
 */
#include "app/about_dlg.h"

#include "res/resource.h"

namespace wexlo {

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(res::IDD_ABOUTBOX, parent) {}

}  // namespace wexlo
