// The report line the crash reporter accepts: at most 64 KB of UTF-8 without control
// characters, 13 fields each followed by ";", then "end".
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxReportLineBytes = 64 * 1024;
constexpr std::size_t kReportFieldCount = 13;

// The fields when the line is well formed; false otherwise.
bool ParseReportLine(std::string_view line, std::vector<std::string>& fields);
