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

// OpenMany takes several existing files, Folder one folder.
enum class FileDialogKind { Open, Save, OpenMany, Folder };

// The boxes and the file dialog as shown; apart so tests can look at them
// without a modal loop.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* owner, const std::string& text);
std::unique_ptr<QMessageBox> makeFileErrorBox(QWidget* owner, const FileError& error);
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileDialogOptions& options, FileDialogKind kind);

// The window's own questions, apart so tests can answer them.
class Questions {
public:
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual ~Questions() = default;
    // Save, Discard, Cancel, before changes would be lost.
    virtual SaveAnswer askSaveChanges(const std::string& projectName) = 0;
    // Yes or No; true for Yes.
    virtual bool confirm(const std::string& text) = 0;
    // The "Error" box after a failed run, with a "Show log" button: true when pressed.
    virtual bool showRunFailure(const std::string& text) = 0;

    struct ReplaceAnswer {
        bool replace = false;
        bool dontAskAgain = false;  // the box's check box, taken with either answer
    };
    // Before files that exist are replaced: Replace or Cancel, and "Don't ask again".
    virtual ReplaceAnswer askReplace(const std::string& text) { return {confirm(text), false}; }
};

class DialogMessages : public UserMessages, public Questions {
public:
    explicit DialogMessages(QWidget* owner = nullptr) : owner_(owner) {}
    // The window the boxes are modal over.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void showError(const std::string& text) override;
    void showFileError(const FileError& error) override;
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override;
    std::vector<std::string> pickOpenFiles(const FileDialogOptions& options) override;
    std::optional<std::string> pickFolder(const std::string& directory) override;

    SaveAnswer askSaveChanges(const std::string& projectName) override;
    bool confirm(const std::string& text) override;
    bool showRunFailure(const std::string& text) override;
    ReplaceAnswer askReplace(const std::string& text) override;

private:
    std::optional<std::string> pick(const FileDialogOptions& options, FileDialogKind kind);

    QPointer<QWidget> owner_;
};

}  // namespace wexlo::toolkit
