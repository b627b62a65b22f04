#include "settings/project_file.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "base/replace_file.h"

namespace wexlo {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The field of each line; none for the two header lines. The first sixteen
// are the classic project file; the AC3 bit rate and dialogue normalisation
// follow, where a reader of sixteen lines does not look.
constexpr std::size_t kClassicLines = 16;

template <class State, class Fields>
auto lineFields(State& state, Fields& fields) {
    using Field = decltype(&state.formulaFL);
    return std::array<Field, kClassicLines + 2>{
        nullptr,          &fields.stereoInput, &fields.inputFL,  &fields.inputFR,  &fields.outputPath,
        nullptr,          &state.formulaFL,    &state.formulaFR, &state.formulaFC, &state.formulaLFE,
        &state.formulaSL, &state.formulaSR,    &state.ac3Path1,  &state.ac3Path2,  &state.editPath,
        &state.soxPath,   &state.ac3BitRate,   &state.dialNorm};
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

    // Without AC3 values the file stays the classic sixteen lines, byte for byte.
    const std::size_t lines = state.ac3BitRate.empty() && state.dialNorm.empty() ? kClassicLines : kClassicLines + 2;
    const auto values = lineFields(state, fields);
    for (std::size_t line = 0; line < lines; ++line) {
        const std::string* value = values[line];
        const std::string text = value ? *value : (line == 0 ? "// Files" : "// Formulas");
        if (std::fwrite(text.data(), 1, text.size(), raw) != text.size() || std::fputs("\r\n", raw) == EOF) {
            return errorFor(path, errno ? errno : EIO);
        }
    }
    if (!replace.commit()) return errorFor(path, errno ? errno : EIO);
    return std::nullopt;
}

}  // namespace wexlo
