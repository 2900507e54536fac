// Timing for the benchmarks: medians of repeated runs and ratios to a floor
// measured side by side in the same process (the machines are shared and noisy).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace bench {

// Median wall time in seconds of `runs` calls of `work`.
double MedianSeconds(int runs, const std::function<void()>& work);

// One result line: "<what>: ours <t> s, floor <t> s, ratio <r> (target <= <x>)".
void ReportRatio(const std::string& what, double ours, double floor, double target);
// One line of a growth table: "<what>: <t> s".
void ReportTime(const std::string& what, double seconds);

// A scratch folder under the system's temporary folder, emptied first.
std::string ScratchFolder(const std::string& name);
void RemoveTree(const std::string& folder);

}  // namespace bench
