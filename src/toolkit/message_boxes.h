#pragma once
// UserMessages over real dialogs: the "Error" box, the file-error box with
// the stop icon, and the standard open and save dialogs.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "base/user_messages.h"

class QFileDialog;
class QMessageBox;

namespace wexlo::toolkit {

enum class FileDialogKind { Open, Save };

// The boxes and the file dialog as shown; apart so tests can look at them
// without a modal loop.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* owner, const std::string& text);
std::unique_ptr<QMessageBox> makeFileErrorBox(QWidget* owner, const FileError& error);
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileDialogOptions& options, FileDialogKind kind);

class DialogMessages : public UserMessages {
public:
    explicit DialogMessages(QWidget* owner = nullptr) : owner_(owner) {}
    // The window the boxes are modal over.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void showError(const std::string& text) override;
    void showFileError(const FileError& error) override;
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override;

private:
    std::optional<std::string> pick(const FileDialogOptions& options, FileDialogKind kind);

    QPointer<QWidget> owner_;
};

}  // namespace wexlo::toolkit
