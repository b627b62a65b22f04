#pragma once
// The mark of a field whose value has a fault, taken from the field's own
// palette so that it reads in light and dark themes alike.

#include <QColor>
#include <QPalette>

namespace wexlo {

struct FieldColors {
    QColor background;
    QColor text;
};

// The palette's base tinted towards red, with the palette's text; the tint is
// lessened until the text keeps a contrast of at least 4.5 to 1.
FieldColors problemFieldColors(const QPalette& palette);

// The contrast ratio of two colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace wexlo
