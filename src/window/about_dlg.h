#pragma once
// The about box (template 100): name, version and OK.

#include "toolkit/dialog.h"

namespace wexlo {

class CAboutDlg : public toolkit::Dialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace wexlo
