#pragma once
// What the core asks of the user: message boxes and the standard file pickers.
// The window shows real dialogs; the runner prints; tests script the answers.

#include <optional>
#include <string>

#include "base/file_error.h"

namespace wexlo {

struct FileDialogOptions {
    std::string initialName;       // such as "*.wav"
    std::string defaultExtension;  // without the dot, appended to a typed name without one
    std::string directory = {};    // where the dialog opens; empty: the last folder used
};

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Modal box titled "Error" with the error icon.
    virtual void showError(const std::string& text) = 0;
    // The standard file-error report, with the stop icon.
    virtual void showFileError(const FileError& error) = 0;
    // Standard open dialog; a typed name of a file that does not exist is accepted.
    // Empty optional when the user cancels.
    virtual std::optional<std::string> pickOpenFile(const FileDialogOptions& options) = 0;
    // Standard save dialog; asks before overwriting an existing file.
    virtual std::optional<std::string> pickSaveFile(const FileDialogOptions& options) = 0;
};

}  // namespace wexlo
