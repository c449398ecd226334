/*
 * Both variadic functions pass their arguments to one helper, which measures the text before
 * writing it.
 */
#include "analysis/AnalysisText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string FormatList(const char* format, va_list args) {
  // Measuring consumes a va_list, so it runs on a copy and leaves args intact for the second
  // vsnprintf.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A formatting error (negative length) also yields an empty string.
  if (length <= 0) return {};
  std::vector<char> text(size_t(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  return std::string(text.data(), size_t(length));
}

}  // namespace

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

void LogLine(TStatisticsLog* log, const char* format, ...) {
  if (!log) return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatList(format, args);
  va_end(args);
  log->Add(text);
}
