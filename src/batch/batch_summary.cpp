/*
 * Turns the runs of a batch into a table for people, a JSON object for programs and an exit
 * status. The table and the JSON take their totals from kCounted through countOf, so both list
 * results in the same order. All of it reads the runs without changing them.
 */
#include "batch/batch_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/json_text.h"

namespace wexlo {

namespace {

// A run still going has a row but no count, so totals taken during a batch can be lower than the
// number of files.
constexpr std::array<BatchResult, 5> kCounted{BatchResult::Succeeded, BatchResult::Failed, BatchResult::Skipped,
                                              BatchResult::Interrupted, BatchResult::Waiting};

std::size_t countOf(const std::vector<BatchRun>& runs, BatchResult result) {
    return static_cast<std::size_t>(
        std::count_if(runs.begin(), runs.end(), [&](const BatchRun& run) { return run.result == result; }));
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Text longer than the width is kept whole, and the check keeps the unsigned subtraction from
// wrapping.
std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// "not run" is a text for people; JSON keys and values are single words.
std::string jsonWord(BatchResult result) { return result == BatchResult::Waiting ? "notRun" : batchResultText(result); }

}  // namespace

std::string formatBatchTable(const std::vector<BatchRun>& runs) {
    // Starts at the length of the heading "file" and grows to the longest input path.
    std::size_t width = 4;
    for (const BatchRun& run : runs) width = std::max(width, run.item.input.size());
    std::string table = padded("file", width) + "  " + padded("result", 11) + "   time  failed channels\n";
    for (const BatchRun& run : runs) {
        std::string failed = joined(run.failedChannels);
        if (!run.problem.empty()) failed += (failed.empty() ? "" : "; ") + run.problem;
        // An item that never ran has no time worth showing and gets "-". A failed start counts as
        // ran and shows "0.0 s".
        const bool ran = run.result != BatchResult::Skipped && run.result != BatchResult::Waiting;
        std::string time = ran ? seconds(run.wallSeconds) + " s" : "-";
        // Times are right-aligned in six places: "1.2 s" gets one space before it, "12.3 s" none.
        std::string row = padded(run.item.input, width) + "  " + padded(batchResultText(run.result), 11) + " " +
                          std::string(time.size() < 6 ? 6 - time.size() : 0, ' ') + time + "  " + failed;
        // Drops the padding left at the end when there is no channel or problem to name.
        row.erase(row.find_last_not_of(' ') + 1);
        table += row + "\n";
    }
    std::string counts;
    for (BatchResult result : kCounted) {
        const std::size_t n = countOf(runs, result);
        // Succeeded and failed appear even at zero, the others only when present: "3 succeeded, 0
        // failed, 1 skipped".
        if (n > 0 || result == BatchResult::Succeeded || result == BatchResult::Failed) {
            counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + batchResultText(result);
        }
    }
    return table + counts + "\n";
}

std::string formatBatchJson(const BatchPlan& plan, const std::vector<BatchRun>& runs) {
    std::string json = "{\"folder\":" + jsonString(plan.folder);
    // Unlike the table, zero counts are written too, so a reader finds the same keys each time.
    for (BatchResult result : kCounted)
        json += ",\"" + jsonWord(result) + "\":" + std::to_string(countOf(runs, result));
    json += ",\"files\":[";
    bool first = true;
    for (const BatchRun& run : runs) {
        json += first ? "\n" : ",\n";
        first = false;
        json += "{\"input\":" + jsonString(run.item.input) + ",\"name\":" + jsonString(run.item.name) +
                ",\"result\":\"" + jsonWord(run.result) + "\",\"seconds\":" + seconds(run.wallSeconds) +
                ",\"audioSeconds\":" + seconds(run.item.seconds) + ",\"exitStatus\":" + std::to_string(run.exitStatus) +
                ",\"failedChannels\":[";
        for (std::size_t i = 0; i < run.failedChannels.size(); ++i) {
            json += (i ? "," : "") + jsonString(run.failedChannels[i]);
        }
        json += "],\"log\":" + jsonString(batchLogPath(plan, run.item));
        json += ",\"problem\":" + jsonString(run.problem) + "}";
    }
    return json + "]}\n";
}

// Gives 0 only when nothing is left to do: waiting, running, interrupted and failed runs all give
// 1, and an empty list gives 0.
int batchExitStatus(const std::vector<BatchRun>& runs) {
    const bool allDone = std::all_of(runs.begin(), runs.end(), [](const BatchRun& run) {
        return run.result == BatchResult::Succeeded || run.result == BatchResult::Skipped;
    });
    return allDone ? 0 : 1;
}

}  // namespace wexlo
