/*
 * Picks a reddish background on which a field's text stays readable. problemFieldColors mixes red
 * into the palette's base and measures each mix with contrastRatio, which compares the luminance
 * of linearised channels.
 */
#include "window/field_colors.h"

#include <algorithm>
#include <cmath>

namespace wexlo {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// Share 0 gives from, share 1 gives to.
QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](float a, float b) { return static_cast<float>(a + (b - a) * share); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

constexpr double kMinimumContrast = 4.5;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

FieldColors problemFieldColors(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor red(220, 40, 40);
    // Starts with the strongest tint: black text on white passes at once, at about 12 to 1. If no
    // tint reaches 4.5, the palette's own colours are returned unmarked.
    for (double share = 0.35; share > 0.0; share -= 0.05) {
        const QColor background = mixed(base, red, share);
        if (contrastRatio(background, text) >= kMinimumContrast) return {background, text};
    }
    return {base, text};
}

}  // namespace wexlo
