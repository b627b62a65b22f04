/*
 * Draws a run's measurements as six vertical meters and spells them out as text beside them. One
 * report feeds both: the meters keep a copy and repaint from it, while the text is built once and
 * set on the label. Bars and true-peak marks share the scale of meterFraction, so their heights
 * can be compared directly. Until a report arrives, the meters paint only empty tracks and channel
 * names.
 */
#include "window/report_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace wexlo {

namespace {

constexpr double kFloorDb = -60.0;
constexpr int kBarWidth = 14;
constexpr int kGap = 6;
constexpr int kNameHeight = 14;

// 0 at the floor (or silence), 1 at full scale and above.
double meterFraction(double db) {
    // Minus infinity and NaN give an empty bar, plus infinity a full one.
    if (!std::isfinite(db)) return db > 0 ? 1.0 : 0.0;
    // For example, -15 dB gives (-15 + 60) / 60 = 0.75; -70 dB is held at 0 and +3 dB at 1.
    return std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
}

QString level(double db, const char* unit) {
    if (!std::isfinite(db)) return QStringLiteral("-inf %1").arg(QLatin1String(unit));
    return QStringLiteral("%1 %2").arg(db, 0, 'f', 1).arg(QLatin1String(unit));
}

// The unit brings its own leading blank, unlike in level(), so a figure without a unit ends
// cleanly at its digits.
QString optionalFigure(const std::optional<double>& value, int decimals, const char* unit) {
    if (!value) return QStringLiteral("n/a");
    return QStringLiteral("%1%2").arg(*value, 0, 'f', decimals).arg(QLatin1String(unit));
}

}  // namespace

LevelMeters::LevelMeters(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void LevelMeters::setReport(const UpmixReport& report) {
    report_ = report;
    update();
}

bool LevelMeters::clipped(int index) const {
    // The report and the range are tested first, so an index outside 0 to 5 gives false instead of
    // reaching the array.
    return report_ && index >= 0 && index < 6 && report_->channels[static_cast<std::size_t>(index)].clippedSamples > 0;
}

QColor LevelMeters::barColor(int index) const { return clipped(index) ? QColor(210, 30, 30) : QColor(40, 160, 60); }

// Six bars with a gap before, between and after them: 6 * 14 + 7 * 6 = 126 pixels wide.
QSize LevelMeters::sizeHint() const { return {6 * kBarWidth + 7 * kGap, 80}; }

QRect LevelMeters::barRect(int index) const {
    const int track = height() - kNameHeight - 2;
    const int x = kGap + index * (kBarWidth + kGap);
    if (!report_) return {x, track, kBarWidth, 0};
    // Once a report is set, index must lie within 0 to 5, as it is not checked here. At height 80
    // the track is 64 pixels, so a peak of -15 dBFS fills 48 and the bar starts at y = 17, growing
    // up from the bottom.
    const auto fill = static_cast<int>(
        std::lround(meterFraction(report_->channels[static_cast<std::size_t>(index)].peakDbfs) * track));
    return {x, 1 + track - fill, kBarWidth, fill};
}

void LevelMeters::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int track = height() - kNameHeight - 2;
    for (int c = 0; c < 6; ++c) {
        const int x = kGap + c * (kBarWidth + kGap);
        painter.fillRect(QRect(x, 1, kBarWidth, track), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Mid));
        // An outline drawn with a pen covers one pixel more than its rectangle each way, hence the
        // minus one to stay within the track.
        painter.drawRect(QRect(x, 1, kBarWidth - 1, track - 1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x - kGap / 2, height() - kNameHeight, kBarWidth + kGap, kNameHeight), Qt::AlignCenter,
                         QLatin1String(kUpmixChannelNames[static_cast<std::size_t>(c)]));
        if (!report_) continue;
        painter.fillRect(barRect(c), barColor(c));
        // The true peak, which can lie above the sample peak, as a mark across the track.
        const double truePeak = report_->channels[static_cast<std::size_t>(c)].truePeakDbtp;
        const int y = 1 + track - static_cast<int>(std::lround(meterFraction(truePeak) * track));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(x, y, x + kBarWidth - 1, y);
    }
}

QString reportFiguresText(const UpmixReport& report) {
    QString text =
        QStringLiteral("Loudness %1  Fold-down error %2  LFE above 120 Hz %3  Surround correlation %4")
            .arg(level(report.loudnessLufs, "LUFS"), optionalFigure(report.foldDownErrorDb, 1, " dB"),
                 optionalFigure(report.lfeAbove120HzDb, 1, " dB"), optionalFigure(report.surroundCorrelation, 2, ""));
    for (const ChannelMeasures& channel : report.channels) {
        // One arg() call with all the strings replaces the markers in a single pass, so a percent
        // sign in a channel name is not taken for a marker.
        text += QStringLiteral("\n%1: peak %2, true peak %3")
                    .arg(QString::fromStdString(channel.name), level(channel.peakDbfs, "dBFS"),
                         level(channel.truePeakDbtp, "dBTP"));
        if (channel.clippedSamples > 0) text += QStringLiteral(", %1 clipped").arg(channel.clippedSamples);
    }
    return text;
}

ReportPanel::ReportPanel(QWidget* parent)
    : QWidget(parent), meters_(new LevelMeters(this)), figures_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(meters_);
    layout->addWidget(figures_, 1);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = figures_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    figures_->setFont(small);
}

void ReportPanel::showReport(const UpmixReport& report) {
    meters_->setReport(report);
    figures_->setText(reportFiguresText(report));
    show();
}

}  // namespace wexlo
