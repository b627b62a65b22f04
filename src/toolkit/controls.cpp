/*
 * Turns one template control into a live Qt widget. createControl scales the template rectangle to
 * pixels, lets makeWidget choose the Qt class and its kind-specific settings, then adds what the
 * kinds share: geometry, id, tooltip, accessible name and busy-state marks. Nothing is kept
 * between calls; the parent owns each widget, and the pixel rectangle and resources are handed
 * down because icons need them during creation.
 */
#include "toolkit/controls.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "toolkit/text.h"

namespace wexlo::toolkit {

namespace {

bool has(const ControlTemplate& control, ControlStyle style) { return (control.style & style) != 0; }

// "&&" is one ampersand; a single "&" only marks the mnemonic.
QString withoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The marker is skipped and the character after it is copied unread: "&Open" gives "Open"
        // and "A&&B" gives "A&B". An ampersand at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

QWidget* makeWidget(const ControlTemplate& control, QWidget* parent, const QRect& pixels,
                    const ResourceSet& resources) {
    switch (control.kind) {
        case ControlKind::GroupBox: return new QGroupBox(toQt(control.text), parent);
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(toQt(control.text), parent);
            // Only the template's default button is one; Qt would otherwise make
            // the first button after the focus the dialog's default for good.
            // Enter on a focused button is handled by the dialog.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::Edit: {
            if (has(control, Multiline)) {
                // This is not a QLineEdit, so a lookup with controlAs<QLineEdit> gives nullptr for
                // a multiline edit.
                auto* text = new QPlainTextEdit(parent);
                text->setReadOnly(has(control, ReadOnly));
                text->setLineWrapMode(QPlainTextEdit::NoWrap);
                text->setFrameShape(has(control, Border) ? QFrame::StyledPanel : QFrame::NoFrame);
                // Columns of a table line up only in a fixed-width font.
                text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                return text;
            }
            auto* edit = new QLineEdit(parent);
            edit->setReadOnly(has(control, ReadOnly));
            edit->setFrame(has(control, Border));
            return edit;
        }
        case ControlKind::Text: {
            // A QLabel without a buddy draws ampersands literally, so the markers go first;
            // buttons and group boxes get the raw text because Qt interprets it there.
            auto* label = new QLabel(labelText(control.text), parent);
            // Static texts start at their top edge and are cut off, not wrapped.
            label->setAlignment((has(control, Centered) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            // Otherwise QLabel guesses the format, and text resembling HTML would be rendered as
            // rich text.
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            // With sorting on, a new line lands at its sorted place, so row numbers do not follow
            // insertion order.
            list->setSortingEnabled(has(control, Sort));
            list->setSelectionMode(has(control, MultipleSel) ? QAbstractItemView::MultiSelection
                                                             : QAbstractItemView::SingleSelection);
            list->setVerticalScrollBarPolicy(has(control, VScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            list->setHorizontalScrollBarPolicy(has(control, HScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            list->setFrameShape(has(control, Border) ? QFrame::StyledPanel : QFrame::NoFrame);
            return list;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            // A fresh QProgressBar sits below its minimum and shows no text; 0 makes it start at a
            // real position.
            bar->setValue(0);
            // A smooth bar shows no percentage text, as the template's bar does.
            bar->setTextVisible(!has(control, Smooth));
            return bar;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            // QIcon may return a pixmap smaller than requested, hence the centring below. The null
            // icon leaves the label empty.
            label->setPixmap(loadIcon(resources, control.resource).pixmap(pixels.size()));
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
    }
    // Reached only by a kind outside the enumerators, so createControl gets a widget in any case.
    return new QWidget(parent);
}

}  // namespace

QString labelText(std::string_view templateText) {
    QString shown;
    const QString text = toQt(templateText);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

QWidget* createControl(const ControlTemplate& control, QWidget* parent, const DialogUnits& units,
                       const ResourceSet& resources) {
    // With units of 6 by 13 pixels, the template rectangle 7, 7, 50, 14 becomes 11, 11, 75, 23.
    const QRect pixels = toPixels(units, control.x, control.y, control.cx, control.cy);
    QWidget* widget = makeWidget(control, parent, pixels, resources);
    widget->setGeometry(pixels);
    widget->setProperty("controlId", control.id);
    if (!control.tip.empty()) {
        widget->setToolTip(toQt(control.tip));
        widget->setAccessibleDescription(toQt(control.tip));
    }
    // An explicit name wins over the text. Edits, lists, bars and icons do not display their text,
    // but it still names them here.
    if (!control.accessibleName.empty()) {
        widget->setAccessibleName(toQt(control.accessibleName));
    } else if (!control.text.empty()) {
        widget->setAccessibleName(withoutMnemonic(toQt(control.text)));
    }
    if (has(control, LiveWhileBusy)) widget->setProperty("liveWhileBusy", true);
    if (has(control, WhileBusy)) {
        widget->setProperty("whileBusy", true);
        // No command is running yet when the control is created, so it starts disabled.
        widget->setEnabled(false);
    }
    // Static controls share one id, so an object name built from it would not be unique.
    if (control.id != kStaticId) widget->setObjectName(QStringLiteral("ctl_%1").arg(control.id));
    return widget;
}

// An empty path means the number has no icon; callers can test the result with isNull().
QIcon loadIcon(const ResourceSet& resources, int resourceId) {
    const std::string_view path = resources.iconPath(resourceId);
    return path.empty() ? QIcon() : QIcon(toQt(path));
}

}  // namespace wexlo::toolkit
