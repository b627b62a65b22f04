/*
 * Copies the text of one edit into a string or back, as the pass's direction says; an id that has
 * no QLineEdit throws std::logic_error either way.
 */
#include "toolkit/data_exchange.h"

#include <QLineEdit>
#include <stdexcept>

#include "toolkit/dialog.h"
#include "toolkit/text.h"

namespace wexlo::toolkit {

void DataExchange::text(int id, std::string& value) {
    auto* edit = dialog_.controlAs<QLineEdit>(id);
    if (edit == nullptr) throw std::logic_error("no edit control " + std::to_string(id));
    if (saving_) {
        value = fromQt(edit->text());
    } else {
        edit->setText(toQt(value));
        edit->setCursorPosition(0);  // a long path shows from its start
    }
}

}  // namespace wexlo::toolkit
