// Feeds arbitrary bytes to the project file reader, through a file, and holds
// what it reads against the lines of the bytes. What was read is written back
// and read again: the values must come back unchanged, and the file written
// from them must be written the same way again. Then the values go where a
// loaded project's go: the output names, the formula check and the AC3
// option checks. Also built without libFuzzer by the seed regression test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/run_checks.h"
#include "project/project_state.h"
#include "temp_dir.h"
#include "settings/ac3_options_check.h"
#include "settings/project_changes.h"
#include "settings/project_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const wexlo::testing::TempDir& Folder() {
    static const wexlo::testing::TempDir folder;
    return folder;
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good());
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first eighteen lines of the bytes, as the file format defines them: up
// to each LF, less a CR right before it; empty past the end.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (lines.size() < 18) {
        if (at >= bytes.size()) {
            lines.emplace_back();
            continue;
        }
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            at = bytes.size();
            continue;
        }
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder().file("input.wxl");
    WriteBytes(path, data, size);
    wexlo::ProjectState state;
    wexlo::WindowFields fields;
    Require(!wexlo::readProjectFile(path, state, fields));

    // The two header lines are skipped; the sixteen values follow in file order.
    const std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0 && i != 5) expected.push_back(lines[i]);
    }
    const std::vector<std::string> values = wexlo::projectValues(state, fields);
    Require(values == expected);

    const std::string copy = Folder().file("copy.wxl");
    Require(!wexlo::writeProjectFile(copy, state, fields));
    const std::string written = ReadBytes(copy);
    wexlo::ProjectState again;
    wexlo::WindowFields againFields;
    Require(!wexlo::readProjectFile(copy, again, againFields));
    Require(wexlo::projectValues(again, againFields) == values);
    Require(!wexlo::writeProjectFile(copy, again, againFields));
    Require(ReadBytes(copy) == written);

    // A project saved just now has no changes.
    wexlo::ProjectChanges changes;
    changes.markSaved(again, againFields);
    Require(!changes.unsaved(state, fields));

    // Where the values go next; the sanitizers watch these.
    wexlo::deriveOutputNames(fields);
    (void)wexlo::formulaFaults(state);
    (void)wexlo::ac3BitRateProblem(state.ac3BitRate);
    (void)wexlo::dialNormProblem(state.dialNorm);
    return 0;
}
