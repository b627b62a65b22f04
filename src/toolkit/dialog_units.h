#pragma once
// Dialog units: positions and sizes in templates are given in quarters of the
// dialog font's average character width and eighths of its height, so a
// dialog keeps its proportions whatever the font.

#include <QFont>
#include <QRect>

#include "toolkit/dialog_template.h"

namespace wexlo::toolkit {

struct DialogUnits {
    int averageWidth;  // pixels
    int height;        // pixels
};

// The font a dialog template asks for.
QFont dialogFont(const DialogTemplate& dialog);

// The average width is the advance of the 52 letters A-Z a-z divided by 52,
// rounded, the measure dialog templates were laid out with
// (QFontMetrics::averageCharWidth gives a smaller figure); the height is the
// font's height.
DialogUnits dialogUnitsOf(const QFont& font);

// x * width / 4 and y * height / 8, each rounded to the nearest pixel, with
// the size converted on its own, not as the difference of two corners.
QRect toPixels(const DialogUnits& units, int x, int y, int cx, int cy);
QSize toPixels(const DialogUnits& units, int cx, int cy);

}  // namespace wexlo::toolkit
