#include "formula/operands.h"

#include "formula/path_functions.h"

namespace wexlo {

std::optional<std::string> operandFile(const std::string& name, const WindowFields& fields) {
    if (name == "FL") return fields.inputFL;
    if (name == "FR") return fields.inputFR;
    static const char* const kPrimed[][2] = {{"FL'", "_FL"}, {"FR'", "_FR"},   {"FC'", "_FC"},
                                             {"LFE'", "_LFE"}, {"SL'", "_SL"}, {"SR'", "_SR"}};
    for (const auto& [operand, tag] : kPrimed) {
        if (name == operand) return stripExtension(fields.outputPath) + tag + ".wav";
    }
    return std::nullopt;
}

}  // namespace wexlo
