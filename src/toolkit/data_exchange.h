#pragma once
// Moves values between a dialog's fields and its controls, in one direction
// per pass: into the controls when the dialog opens, out of them on OK.

#include <string>

namespace wexlo::toolkit {

class Dialog;

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), saving_(saveAndValidate) {}

    bool saving() const { return saving_; }
    // The text of edit `id` and `value`.
    void text(int id, std::string& value);

private:
    Dialog& dialog_;
    bool saving_;
};

}  // namespace wexlo::toolkit
