#pragma once

// printf-style formatting of the analysis log lines (C locale: the decimal
// separator is '.').

#include <string>

#include "formats/StatisticsLog.h"

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Adds the formatted line when a log is given.
void LogLine(TStatisticsLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
