#include <gtest/gtest.h>

#include <string>

#include "formula/evaluation_plan.h"
#include "formula/polish.h"
#include "run_fixture.h"

namespace wexlo {
namespace {

class PlanSteps : public testing::RunFixture {
protected:
    void SetUp() override { nameMonoSet(); }

    EvaluationPlan plan(const std::string& formula) {
        const PolishForm form = convertToPolish(messages, formula);
        return planFormula(context, form.polish, form.operatorCount, "_FC", nullptr);
    }
};

// The steps as one string: operands as written, operations as "op<k>",
// where the formula stops as "error:" or "log:" and its text.
std::string shown(const EvaluationPlan& plan) {
    std::string out;
    for (const PlanStep& step : plan.steps) {
        if (!out.empty()) out += " | ";
        switch (step.kind) {
            case PlanStep::Kind::Operand: out += step.text; break;
            case PlanStep::Kind::Operation: out += "op" + std::to_string(step.operation + 1); break;
            case PlanStep::Kind::Error: out += "error:" + step.text; break;
            case PlanStep::Kind::LogLine: out += "log:" + step.text; break;
        }
    }
    return out;
}

// Every formula gets a plan, failing ones too: where the file-by-file
// evaluation stops, and what it says there, is a step of it.
TEST_F(PlanSteps, EveryFormulaIsPlannedUpToWhereItStops) {
    struct Case {
        const char* formula;
        const char* steps;
        bool inMemory;
    };
    const Case cases[] = {
        {"FL-(FL+FR)*0.7", "FL | FL | FR | op1 | 0.7 | op2 | op3", true},
        {"FL+", "FL | error:Wrong formula: FL  + ", false},
        {"FL+X+FR", "FL | X | log:Operand \"X\" names no file", false},
        {"2*FL", "2 | FL | log:Operand \"2\" names no file", false},
        // A result used as a number is carried out, file by file, and never read.
        {"FL*(FR+FL)", "FL | FR | FL | op1 | op2", false},
        // A name runs up to the next operator.
        {"FL+FR:", "FL | FR: | log:Operand \"FR:\" names no file", false},
        // A blank after an operator becomes an operator token that takes its
        // place: the operator then has one operand, and the message quotes the text.
        {"FL+FR+ FL", "FL | FR | op1 | error:Wrong formula: FL FR  + +FL    ", false},
        {"FL", "FL", false},
    };
    for (const Case& c : cases) {
        const EvaluationPlan planned = plan(c.formula);
        EXPECT_EQ(shown(planned), c.steps) << c.formula;
        EXPECT_EQ(planned.inMemory, c.inMemory) << c.formula;
    }
    EXPECT_TRUE(log.lines.empty());
}

// A result taken by a later operation is read from the file it is written to,
// and only the operatorCount-th operation writes the channel file.
TEST_F(PlanSteps, OperationsPastTheCountWriteTemporaryFiles) {
    const EvaluationPlan planned = planFormula(context, "FL FR  +FR  +", 1, "_FC", nullptr);
    ASSERT_EQ(planned.operations.size(), 2u);
    EXPECT_EQ(planned.operations[0].output, dir.file("movie_FC.wav"));
    EXPECT_EQ(planned.operations[1].left.path, dir.file("movie_FC.wav"));
    EXPECT_EQ(planned.operations[1].output, context.temporaryPath("$temp_2.wav"));
    EXPECT_FALSE(planned.inMemory);
}

}  // namespace
}  // namespace wexlo
