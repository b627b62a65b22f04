#pragma once
// The dialog class of our toolkit: a QDialog built from a template of
// src/res, with a data exchange, an initialization hook, command routing by
// control and menu id, and long commands run on a worker thread while the
// dialog takes no input but keeps repainting.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string_view>
#include <vector>

#include "toolkit/command_table.h"
#include "toolkit/data_exchange.h"
#include "toolkit/dialog_template.h"
#include "toolkit/dialog_units.h"

class QMenu;
class QMenuBar;
class QThread;

namespace wexlo::toolkit {

class Dialog : public QDialog {
    Q_OBJECT

public:
    Dialog(const ResourceSet& resources, int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    // Runs the initialization and then the dialog's own modal loop.
    int doModal();
    // The initialization (data exchange into the controls, onInitDialog),
    // once. doModal calls it; tests call it and then show().
    void initialize();

    // The control `id` of the template, nullptr when there is none.
    QWidget* control(int id) const;
    template <class Widget>
    Widget* controlAs(int id) const {
        return qobject_cast<Widget*>(control(id));
    }
    // Holds the controls; the menu bar, if any, sits above it.
    QWidget* clientArea() const { return client_; }
    QMenuBar* menuBar() const { return menuBar_; }
    const DialogUnits& units() const { return units_; }

    // true: controls to fields; false: fields to controls.
    void updateData(bool saveAndValidate);

    // Routes a command id (a button, a menu item, OK, Cancel) to its handler.
    // Returns false when nothing handles it.
    virtual bool onCommand(int id);

    // The window menu; Linux window managers draw their own, so ours is
    // reached with the right mouse button anywhere on the dialog.
    void appendSystemMenuItem(int id, std::string_view text);
    QMenu* systemMenu() const { return systemMenu_; }

    bool isBusy() const { return worker_ != nullptr; }

signals:
    // After a command run by runInBackground has ended and its follow-up ran.
    void commandFinished();

protected:
    // Called once when the dialog opens, after the controls got their values.
    // Returning true lets the toolkit give the focus to the first tab stop.
    virtual bool onInitDialog();
    virtual void doDataExchange(DataExchange& exchange);
    virtual void onSysCommand(int id);
    // OK stores the fields and closes; Cancel closes.
    virtual void onOK();
    virtual void onCancel();

    // Runs `work` on a worker thread while the dialog takes no input, then
    // `done` on this thread. Only one at a time.
    void runInBackground(std::function<void()> work, std::function<void()> done = {});

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored {
        QPointer<QWidget> widget;
        QRect initial;
        unsigned anchor;
    };

    static std::span<const CommandEntry<Dialog>> commandTable();
    void buildMenu(int menuId);
    void setInputEnabled(bool enabled);

    const ResourceSet& resources_;
    const DialogTemplate& template_;
    DialogUnits units_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QThread* worker_ = nullptr;
    QPointer<QWidget> focusBeforeWork_;
    std::vector<Anchored> anchored_;
    bool initialized_ = false;
};

}  // namespace wexlo::toolkit
