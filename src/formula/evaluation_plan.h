#pragma once
// A channel's Polish text read through once, without carrying anything out or
// logging anything: the operations in order, what each takes, the steps in
// the order the text reads up to where the formula stops and what it says
// there, and the lines logged ahead of each operation in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formula/operator_table.h"
#include "project/run_context.h"

namespace wexlo {

struct ChannelOutcomes;

// The file operation k (from 1) of a channel writes: the channel file for the
// last operation, a temporary file otherwise.
std::string operationOutput(const RunContext& context, const std::string& channelTag, std::size_t k, bool last);

// Sets where the progress bar stands once operation k (from 1) of
// `operatorCount` has ended, from where the channel's operations stand now.
void setStepProgressEnd(RunProgress& progress, std::size_t k, int operatorCount);

struct PlannedOperand {
    std::string text;                   // as the formula writes it (for a result: its left operand's)
    std::optional<std::string> path;    // the file it names; for a result, the file it would be written to
    std::optional<std::size_t> result;  // the operation whose result it is
};

struct PlannedOperation {
    const OperatorInfo* info = nullptr;
    PlannedOperand left;
    PlannedOperand right;
    float number = 0.0f;  // the right operand's value, for Number operators
    std::string output;   // the temporary file, or for the last operation the channel file
    // Lines logged ahead of the operation ("FC' is x_FC.wav from before this
    // run"), and the channels whose such line it is.
    std::vector<std::string> linesBefore;
    std::vector<std::size_t> announces;
};

// A step of a plan, in the order the Polish text reads.
struct PlanStep {
    enum class Kind {
        Operand,    // an operand is read: a primed one is checked against the run then
        Operation,  // operations[operation] is carried out
        Error,      // the formula cannot go on: `text` is shown as an error
        LogLine,    // the formula cannot go on: `text` is logged
    };
    Kind kind;
    std::string text;  // the operand, the error or the log line
    std::size_t operation = 0;
    const OperatorInfo* info = nullptr;  // Error: the operator that has too few operands
    std::string operand;                 // LogLine: the operand that names no file, as written
};

// A channel's Polish text read once: everything an evaluation carries out,
// checks or says, and where it stops.
struct EvaluationPlan {
    std::vector<PlannedOperation> operations;  // the one that is the operatorCount-th makes the channel file
    std::vector<PlanStep> steps;
    // The operands not yet taken by an operation where the steps end (the
    // result of a whole formula is the one left).
    std::vector<PlannedOperand> remaining;
    // A plain tree (see planEvaluation), which may be carried out in memory.
    bool inMemory = false;
};

// Operations held in memory at once, a block each; a longer formula goes file
// by file, in the memory of one operation.
inline constexpr std::size_t kMostOperationsInMemory = 256;

// The memory the in-memory evaluation of a formula may take beyond what its
// file-by-file evaluation takes. File by file, one delay ring is held at a
// time, so the largest ring is needed either way; in memory, every ring of
// the formula is held at once. A formula whose other rings pass this budget
// goes file by file (same bits, same log), so a formula that works file by
// file never fails, or pushes the machine into swap, for being held in
// memory. 64 MiB is little next to any machine the program runs on (and two
// channels may be evaluated at once), yet holds every usual formula: the
// defaults' rings are a few samples, and 64 MiB is more than five minutes of
// delay at 48 kHz.
inline constexpr std::uint64_t kInMemoryBudget = std::uint64_t{64} << 20;
// No budget: the rings are not sized, and no file is opened for it.
inline constexpr std::uint64_t kNoMemoryBudget = UINT64_MAX;

// The delay rings the operations of a plan hold at once, as the in-memory
// evaluation would allocate them over its files, in bytes: all of them, and
// the largest one.
struct RingMemory {
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
};

// The plan of `polish`, read the way the file-by-file evaluation carries it
// out. It may be carried out in memory when it is a plain tree: every
// operand names a usable file, every result but the last is the file operand
// of a later operation, the last operation is the operatorCount-th, and
// nothing follows it. Not otherwise: such a formula fails or wastes work along
// the way, and the file-by-file evaluation says so in its own order. Not,
// too, for more than kMostOperationsInMemory operations, and for rings beyond
// `memoryBudget` (kInMemoryBudget) besides the largest. Plans without logging.
EvaluationPlan planFormula(const RunContext& context, const std::string& polish, int operatorCount,
                           const std::string& channelTag, const ChannelOutcomes* outcomes,
                           std::uint64_t memoryBudget = kInMemoryBudget);

// The plan of `polish` when it may be carried out in memory; none otherwise.
std::optional<EvaluationPlan> planEvaluation(const RunContext& context, const std::string& polish, int operatorCount,
                                             const std::string& channelTag, const ChannelOutcomes* outcomes,
                                             std::uint64_t memoryBudget = kInMemoryBudget);

// The rings of `plan`, sized from the sample rate and length of the files it
// reads (the highest rate and the longest file, so never too small).
RingMemory ringMemoryOf(const EvaluationPlan& plan);

}  // namespace wexlo
