/*
 * Builds a dialog from its template and funnels buttons, menu items, Enter, Escape and the close
 * box through onCommand, whose table leads to onOK and onCancel. Construction makes the widgets;
 * initialize later fills them and sets the focus, and must run before the dialog is shown for the
 * fields to appear in it. Resizes of a resizable dialog's client area reposition the anchored
 * controls. A non-null worker_ means busy: keys, closing and the context menu are then refused
 * until the thread's finished signal has been handled on the dialog's thread.
 */
#include "toolkit/dialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "toolkit/controls.h"
#include "toolkit/text.h"

namespace wexlo::toolkit {

namespace {

// Throws instead of returning null, because the constructor binds the result to a reference member
// in its initializer list. The reference is kept, so the template must outlive the dialog.
const DialogTemplate& requireTemplate(const ResourceSet& resources, int id) {
    const DialogTemplate* dialog = resources.findDialog(id);
    if (dialog == nullptr) throw std::logic_error("no dialog template " + std::to_string(id));
    return *dialog;
}

}  // namespace

Dialog::Dialog(const ResourceSet& resources, int templateId, QWidget* parent)
    : QDialog(parent), resources_(resources), template_(requireTemplate(resources, templateId)) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (template_.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(toQt(template_.caption));
    setFont(dialogFont(template_));
    // Must follow setFont: the units are measured from the dialog's font, and every size and
    // position below is converted with them.
    units_ = dialogUnitsOf(font());

    // The template's size is the client area; a menu bar comes on top of it,
    // and the frame keeps that size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (template_.resizable) {
        setWindowFlag(Qt::WindowMaximizeButtonHint);
    } else {
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    // Needs the layout created above, since buildMenu hands the bar to layout().
    if (template_.menu != 0) buildMenu(template_.menu);
    client_ = new QWidget(this);
    const QSize templateSize = toPixels(units_, template_.cx, template_.cy);
    if (template_.resizable) {
        client_->setMinimumSize(templateSize);
        client_->installEventFilter(this);
    } else {
        client_->setFixedSize(templateSize);
    }
    layout->addWidget(client_);

    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = createControl(control, client_, units_, resources_);
        // The geometry at template size is stored as the fixed base from which each later resize
        // is computed.
        if (control.anchor != Fixed) anchored_.push_back({widget, widget->geometry(), control.anchor});
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && control.id != kStaticId) {
            // onCommand is virtual and runs at click time, so a derived class's override gets the
            // id first.
            connect(button, &QAbstractButton::clicked, this, [this, id = control.id] { onCommand(id); });
        }
    }
    systemMenu_ = new QMenu(this);
}

Dialog::~Dialog() {
    if (worker_ != nullptr) worker_->wait();
}

// The values are loaded before exec shows the dialog. If initialize was already called, it does
// nothing here.
int Dialog::doModal() {
    initialize();
    return exec();
}

// Kept out of the constructor because onInitDialog and doDataExchange are virtual, and during
// construction a call would reach only Dialog's own versions. The flag is set before the hook, so
// a nested call returns at once. When the hook returns false, the focus is left as the hook set
// it.
void Dialog::initialize() {
    if (initialized_) return;
    initialized_ = true;
    if (!onInitDialog()) return;
    for (QWidget* widget : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// Finds a control by object name, so id 7 is looked up as "ctl_7". kStaticId gives nullptr because
// several controls may share it. Only direct children of the client area count, not the inner
// parts of a composite widget.
QWidget* Dialog::control(int id) const {
    if (id == kStaticId) return nullptr;
    return client_->findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id), Qt::FindDirectChildrenOnly);
}

void Dialog::updateData(bool saveAndValidate) {
    DataExchange exchange(*this, saveAndValidate);
    doDataExchange(exchange);
}

std::span<const CommandEntry<Dialog>> Dialog::commandTable() {
    // The table is static, so the returned span stays valid. Pointers to virtual members dispatch
    // on the object, so overrides of onOK and onCancel are reached through it.
    static constexpr CommandEntry<Dialog> table[] = {
        {kOkId, &Dialog::onOK},
        {kCancelId, &Dialog::onCancel},
    };
    return table;
}

bool Dialog::onCommand(int id) { return routeCommand(commandTable(), *this, id); }

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        // Growth is measured against the template size and applied to the initial rectangles, so
        // repeated resizes do not add up rounding or drift. With a template 400 pixels wide and a
        // client area of 450, dx is 50: MoveRight shifts a control by 50, GrowWidth widens it by
        // 50.
        const QSize grown = client_->size() - toPixels(units_, template_.cx, template_.cy);
        const int dx = std::max(0, grown.width());
        const int dy = std::max(0, grown.height());
        for (const Anchored& a : anchored_) {
            QRect r = a.initial;
            if (a.anchor & MoveRight) r.translate(dx, 0);
            if (a.anchor & MoveDown) r.translate(0, dy);
            if (a.anchor & GrowWidth) r.setWidth(r.width() + dx);
            if (a.anchor & GrowHeight) r.setHeight(r.height() + dy);
            if (!a.widget.isNull()) a.widget->setGeometry(r);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Dialog::appendSystemMenuItem(int id, std::string_view text) {
    // Puts a separator before each item except the first.
    if (!systemMenu_->isEmpty()) systemMenu_->addSeparator();
    QAction* action = systemMenu_->addAction(toQt(text));
    action->setObjectName(QStringLiteral("sys_%1").arg(id));
    action->setProperty("commandId", id);
    connect(action, &QAction::triggered, this, [this, id] { onSysCommand(id); });
}

// An override that does not call this version must call updateData(false) itself, or the controls
// keep their template texts.
bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

void Dialog::doDataExchange(DataExchange&) {}

void Dialog::onSysCommand(int) {}

void Dialog::onOK() {
    updateData(true);
    accept();
}

void Dialog::onCancel() { reject(); }

// A call made while busy is dropped: neither work nor done runs. Work runs off the GUI thread, so
// it must not touch widgets directly.
void Dialog::runInBackground(std::function<void()> work, std::function<void()> done) {
    if (worker_ != nullptr) return;
    // Saved before the controls are disabled, because disabling the focused widget takes the focus
    // away from it.
    focusBeforeWork_ = focusWidget();
    setInputEnabled(false);
    worker_ = QThread::create(std::move(work));
    // With the dialog as context object, the slot runs on the dialog's thread, not on the worker.
    connect(worker_, &QThread::finished, this, [this, done = std::move(done)] {
        // The finished signal is emitted just before the thread ends, so wait for the end before
        // the object is released.
        worker_->wait();
        worker_->deleteLater();
        // Cleared before done runs, so isBusy is false there and done may start another command.
        worker_ = nullptr;
        setInputEnabled(true);
        if (focusBeforeWork_ != nullptr) focusBeforeWork_->setFocus();
        if (done) done();
        emit commandFinished();
    });
    worker_->start();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (isBusy()) return;
    // The Enter key of the numeric keypad arrives with KeypadModifier and counts as unmodified.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter presses the focused button; from anywhere else it is the
        // default button's, or OK's when the dialog has none.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled()) {
            focused->click();
            return;
        }
        for (QPushButton* button : client_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
        onCommand(kOkId);
        return;
    }
    // Goes through onCommand, not QDialog's own Escape handling, so an overridden Cancel takes
    // part.
    if (plain && event->key() == Qt::Key_Escape) {
        onCommand(kCancelId);
        return;
    }
    QDialog::keyPressEvent(event);
}

// While busy the close is refused. A dialog that is already hidden closes without running Cancel
// again.
void Dialog::closeEvent(QCloseEvent* event) {
    if (isBusy() || !isVisible()) {
        event->setAccepted(!isBusy());
        return;
    }
    // The close box is Cancel.
    onCommand(kCancelId);
    // Cancel may have been overridden to keep the dialog open; the close is accepted only if the
    // handler really hid it.
    event->setAccepted(!isVisible());
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    if (isBusy() || systemMenu_->isEmpty()) return;
    systemMenu_->exec(event->globalPos());
}

void Dialog::buildMenu(int menuId) {
    const MenuTemplate* menu = resources_.findMenu(menuId);
    if (menu == nullptr) throw std::logic_error("no menu " + std::to_string(menuId));
    menuBar_ = new QMenuBar(this);
    for (const PopupTemplate& popup : menu->popups) {
        QMenu* submenu = menuBar_->addMenu(toQt(popup.text));
        for (const MenuItemTemplate& item : popup.items) {
            if (item.id == 0) {
                submenu->addSeparator();
                continue;
            }
            QAction* action = submenu->addAction(toQt(item.text));
            if (!item.shortcut.empty()) action->setShortcut(QKeySequence(toQt(item.shortcut)));
            action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
            action->setProperty("commandId", item.id);
            connect(action, &QAction::triggered, this, [this, id = item.id] { onCommand(id); });
        }
    }
    layout()->setMenuBar(menuBar_);
}

// No earlier state is remembered: when work ends, a control that was disabled beforehand comes
// back enabled. The done callback runs afterwards and can disable it again.
void Dialog::setInputEnabled(bool enabled) {
    // Controls marked for it (Cancel) work only while the rest does not.
    for (QWidget* widget : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->property("liveWhileBusy").toBool()) continue;
        widget->setEnabled(widget->property("whileBusy").toBool() ? !enabled : enabled);
    }
    if (menuBar_ != nullptr) menuBar_->setEnabled(enabled);
}

}  // namespace wexlo::toolkit
