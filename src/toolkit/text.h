#pragma once
// The core keeps texts as bytes in the system's 8-bit encoding; the widgets
// hold QString. File names convert the way Qt converts them for the file system.

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace wexlo::toolkit {

inline QString toQt(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

inline std::string fromQt(const QString& text) { return QFile::encodeName(text).toStdString(); }

// What a static text shows for its template text: "&&" is one ampersand and a
// single "&" only marks a mnemonic (labels here have no buddy to take it).
QString labelText(std::string_view templateText);

}  // namespace wexlo::toolkit
