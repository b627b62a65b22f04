#pragma once
// Creates the widget of one template control at its place in pixels.

#include <QIcon>

#include "toolkit/dialog_template.h"
#include "toolkit/dialog_units.h"

class QWidget;

namespace wexlo::toolkit {

// The widget carries the id as property "controlId" and, when it has one, the
// object name "ctl_<id>", so code and tests find it by number.
QWidget* createControl(const ControlTemplate& control, QWidget* parent, const DialogUnits& units,
                       const ResourceSet& resources);

// An icon resource; the null icon when the number has none.
QIcon loadIcon(const ResourceSet& resources, int resourceId);

}  // namespace wexlo::toolkit
