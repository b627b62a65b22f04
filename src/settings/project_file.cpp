#include "settings/project_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/replace_file.h"

namespace wexlo {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The field of each of the sixteen lines; none for the two header lines.
template <class State, class Fields>
auto lineFields(State& state, Fields& fields) {
    using Field = decltype(&state.formulaFL);
    return std::array<Field, 16>{nullptr,          &fields.stereoInput, &fields.inputFL,  &fields.inputFR,
                                 &fields.outputPath, nullptr,          &state.formulaFL, &state.formulaFR,
                                 &state.formulaFC, &state.formulaLFE,  &state.formulaSL, &state.formulaSR,
                                 &state.ac3Path1, &state.ac3Path2,     &state.editPath,  &state.soxPath};
}

FileError errorFor(const std::string& path, int error) { return {fileErrorKindFromErrno(error), path}; }

// One line up to LF; a CR right before the LF belongs to the line end, any other
// CR stays. After the end of the file every read gives the empty text.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return !std::ferror(file);
}

}  // namespace

std::optional<FileError> readProjectFile(const std::string& path, ProjectState& state, WindowFields& fields) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return errorFor(path, errno);

    std::string header;
    for (std::string* target : lineFields(state, fields)) {
        if (!readLine(file.get(), target ? *target : header)) return errorFor(path, errno ? errno : EIO);
    }
    return std::nullopt;
}

std::optional<FileError> writeProjectFile(const std::string& path, const ProjectState& state,
                                          const WindowFields& fields) {
    // Written beside the file and renamed over it when complete: a full disk
    // or a failed write leaves the earlier project as it was.
    ReplaceFile replace(path);
    std::FILE* raw = replace.openStream();
    if (!raw) return errorFor(path, errno);

    int line = 0;
    for (const std::string* value : lineFields(state, fields)) {
        const std::string text = value ? *value : (line == 0 ? "// Files" : "// Formulas");
        ++line;
        if (std::fwrite(text.data(), 1, text.size(), raw) != text.size() || std::fputs("\r\n", raw) == EOF) {
            return errorFor(path, errno ? errno : EIO);
        }
    }
    if (!replace.commit()) return errorFor(path, errno ? errno : EIO);
    return std::nullopt;
}

}  // namespace wexlo
