#include "toolkit/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace wexlo::toolkit {

namespace {

// Rounds half away from zero, as integer scaling in dialog templates does.
int scaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont dialogFont(const DialogTemplate& dialog) {
    // Templates name "MS Sans Serif", which Linux desktops do not have; the
    // application's default sans-serif family at the template's size keeps the
    // dialog in the desktop's look and its proportions intact.
    QFont font = QApplication::font();
    font.setPointSize(dialog.pointSize);
    return font;
}

DialogUnits dialogUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {scaleRounded(letters, 1, 52), metrics.height()};
}

QRect toPixels(const DialogUnits& units, int x, int y, int cx, int cy) {
    return {QPoint(scaleRounded(x, units.averageWidth, 4), scaleRounded(y, units.height, 8)), toPixels(units, cx, cy)};
}

QSize toPixels(const DialogUnits& units, int cx, int cy) {
    return {scaleRounded(cx, units.averageWidth, 4), scaleRounded(cy, units.height, 8)};
}

}  // namespace wexlo::toolkit
