#include "formula/operator_table.h"

#include <array>

#include "ops/low_pass.h"
#include "ops/operators.h"

namespace wexlo {
namespace {

// Echo and reverb return at this fraction of the level they left with.
constexpr float kDecay = 0.8f;

constexpr std::array<OperatorInfo, 7> kOperators{{
    {'+', 4, OperandKind::File,
     [](RunContext& c, const OperatorStep& s) { return MixWaves(c, s.input, *s.secondInput, s.output); },
     [](const OperatorStep& s) { return MixJob(s.input, *s.secondInput, s.output); }},
    {'-', 4, OperandKind::File,
     [](RunContext& c, const OperatorStep& s) { return DiffWaves(c, s.input, *s.secondInput, s.output); },
     [](const OperatorStep& s) { return DiffJob(s.input, *s.secondInput, s.output); }},
    {'*', 5, OperandKind::Number,
     [](RunContext& c, const OperatorStep& s) { return ScaleVolume(c, s.input, s.output, s.number); },
     [](const OperatorStep& s) { return VolumeJob(s.input, s.output, s.number); }},
    {'~', 5, OperandKind::Text,
     [](RunContext& c, const OperatorStep& s) { return LowPassWave(c, s.input, s.output, s.rightText); },
     nullptr},
    {'^', 5, OperandKind::Number,
     [](RunContext& c, const OperatorStep& s) { return DelayWave(c, s.input, s.output, s.number); },
     [](const OperatorStep& s) { return DelayJob(s.input, s.output, s.number); }},
    {'@', 5, OperandKind::Number,
     [](RunContext& c, const OperatorStep& s) { return EchoWave(c, s.input, s.output, s.number, kDecay); },
     [](const OperatorStep& s) { return EchoJob(s.input, s.output, s.number, kDecay); }},
    {'&', 5, OperandKind::Number,
     [](RunContext& c, const OperatorStep& s) { return ReverbWave(c, s.input, s.output, s.number, kDecay); },
     [](const OperatorStep& s) { return ReverbJob(s.input, s.output, s.number, kDecay); }},
}};

}  // namespace

const OperatorInfo* findOperator(char symbol) {
    for (const OperatorInfo& info : kOperators) {
        if (info.symbol == symbol) return &info;
    }
    return nullptr;
}

bool endsOperand(char c) { return c == '(' || c == ')' || findOperator(c) != nullptr; }

}  // namespace wexlo
