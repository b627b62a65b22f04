/*
 * Builds and runs the message boxes and file dialogs, and turns their outcome into plain answers.
 * The make functions return a configured but unshown dialog, which the DialogMessages methods then
 * execute modally over owner_. The file pickers share makeFileDialog and the "lastFolder" setting,
 * which supplies the starting folder when the caller names none. Cancelling a picker gives an
 * empty result, and closing a question box counts as its cautious answer.
 */
#include "toolkit/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "toolkit/text.h"

namespace wexlo::toolkit {

namespace {

bool hasWildcard(const QString& name) { return name.contains(u'*') || name.contains(u'?'); }

}  // namespace

// Returned unshown, so a caller can still add buttons, as showRunFailure does.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* owner, const std::string& text) {
    return std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Error"), toQt(text), QMessageBox::Ok,
                                         owner);
}

std::unique_ptr<QMessageBox> makeFileErrorBox(QWidget* owner, const FileError& error) {
    // Qt has one icon for errors; it stands for the stop sign as well.
    return std::make_unique<QMessageBox>(QMessageBox::Critical, QApplication::applicationName(),
                                         toQt(fileErrorText(error)), QMessageBox::Ok, owner);
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileDialogOptions& options, FileDialogKind kind) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    // Qt's own dialog behaves the same on every desktop, under Xvfb and in tests.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is taken on open as well.
    dialog->setFileMode(kind == FileDialogKind::OpenMany ? QFileDialog::ExistingFiles
                        : kind == FileDialogKind::Folder ? QFileDialog::Directory
                                                         : QFileDialog::AnyFile);
    if (kind == FileDialogKind::Folder) dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setDefaultSuffix(toQt(options.defaultExtension));
    const QString initialName = toQt(options.initialName);
    // A filter such as "WAV and FLAC (*.wav *.flac)" comes first in the list,
    // with every file after it; else an initial name such as "*.wav" lists
    // only the matching files.
    if (!options.filter.empty()) {
        // The first filter is the one in force when the dialog opens.
        dialog->setNameFilters({toQt(options.filter), QStringLiteral("All files (*)")});
    } else if (hasWildcard(initialName)) {
        dialog->setNameFilter(initialName);
    }
    // The folder asked for, else the last one used, kept between starts.
    QString directory = toQt(options.directory);
    // The stored folder stands in only for an empty request. A requested folder that does not
    // exist is skipped below without trying the stored one, which leaves the dialog's own starting
    // folder.
    if (directory.isEmpty()) directory = QSettings().value(QStringLiteral("lastFolder")).toString();
    if (!directory.isEmpty() && QFileInfo(directory).isDir()) dialog->setDirectory(directory);
    // Without a filter, a name such as "*.wav" has already become the name filter and is not
    // entered as a file name too. Names without a wildcard are always preselected.
    if (options.filter.empty() || !hasWildcard(initialName)) dialog->selectFile(initialName);
    return dialog;
}

void DialogMessages::showError(const std::string& text) { makeErrorBox(owner_, text)->exec(); }

void DialogMessages::showFileError(const FileError& error) { makeFileErrorBox(owner_, error)->exec(); }

std::optional<std::string> DialogMessages::pickOpenFile(const FileDialogOptions& options) {
    return pick(options, FileDialogKind::Open);
}

std::optional<std::string> DialogMessages::pickSaveFile(const FileDialogOptions& options) {
    return pick(options, FileDialogKind::Save);
}

// An empty vector means cancelled. ExistingFiles mode accepts only files that exist, so typed
// patterns need no handling as in pick.
std::vector<std::string> DialogMessages::pickOpenFiles(const FileDialogOptions& options) {
    auto dialog = makeFileDialog(owner_, options, FileDialogKind::OpenMany);
    std::vector<std::string> chosen;
    if (dialog->exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog->selectedFiles()) chosen.push_back(fromQt(file));
    if (!chosen.empty()) QSettings().setValue(QStringLiteral("lastFolder"), dialog->directory().absolutePath());
    return chosen;
}

// Starts in the last used folder when the directory is empty, but does not store the chosen one.
std::optional<std::string> DialogMessages::pickFolder(const std::string& directory) {
    auto dialog = makeFileDialog(owner_, {"", "", directory}, FileDialogKind::Folder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return fromQt(dialog->selectedFiles().first());
}

// Repeats until a real name is chosen or the dialog is cancelled. Typing "*.wav" and accepting
// sets that as the filter and shows the same dialog again, still in its folder. A file whose name
// really contains * or ? therefore cannot be picked here.
std::optional<std::string> DialogMessages::pick(const FileDialogOptions& options, FileDialogKind kind) {
    auto dialog = makeFileDialog(owner_, options, kind);
    while (dialog->exec() == QDialog::Accepted) {
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        // A pattern typed as the name lists the matching files instead of being taken.
        const QString name = QFileInfo(chosen.first()).fileName();
        if (!hasWildcard(name)) {
            // Stored only for an accepted file, so cancelling leaves the remembered folder alone.
            QSettings().setValue(QStringLiteral("lastFolder"), QFileInfo(chosen.first()).absolutePath());
            return fromQt(chosen.first());
        }
        dialog->setNameFilter(name);
        dialog->selectFile(name);
    }
    return std::nullopt;
}

Questions::SaveAnswer DialogMessages::askSaveChanges(const std::string& projectName) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QStringLiteral("Save the changes to %1?").arg(toQt(projectName)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner_);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save: return SaveAnswer::Save;
        case QMessageBox::Discard: return SaveAnswer::Discard;
        // Also covers Escape and the window's close box, so dismissing the question never discards
        // changes.
        default: return SaveAnswer::Cancel;
    }
}

bool DialogMessages::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), toQt(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    // Enter declines by default; only an explicit Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool DialogMessages::showRunFailure(const std::string& text) {
    std::unique_ptr<QMessageBox> box = makeErrorBox(owner_, text);
    QPushButton* showLog = box->addButton(QStringLiteral("Show log"), QMessageBox::ActionRole);
    box->exec();
    // An added button has no StandardButton value to compare with the result of exec, so the
    // clicked button itself is checked. OK or closing the box gives false.
    return box->clickedButton() == showLog;
}

Questions::ReplaceAnswer DialogMessages::askReplace(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), toQt(text), QMessageBox::Cancel, owner_);
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    box.setDefaultButton(replace);
    auto* dontAsk = new QCheckBox(QStringLiteral("&Don't ask again"));
    // The box takes ownership of the check box, so it needs no parent or delete, but its state
    // must be read while the box exists.
    box.setCheckBox(dontAsk);
    box.exec();
    // The check box is reported whichever button was clicked, so a cancelled question can still
    // return true for it; the caller decides what that means.
    return {box.clickedButton() == replace, dontAsk->isChecked()};
}

}  // namespace wexlo::toolkit
