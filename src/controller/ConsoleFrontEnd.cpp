/*
 * Prints a run's progress, statistics and messages to two streams and answers questions with their
 * default. On a terminal the progress line stays open without a line break, so a method that
 * prints something else first calls ClearProgressLine. The text and percentage last printed decide
 * whether the next report is worth printing, and the messages are kept so that Unshown can leave
 * out what has already been printed.
 */
#include "controller/ConsoleFrontEnd.h"

#include <unistd.h>

#include <algorithm>

namespace {
// Without a terminal a progress report is a line of its own, so a percentage
// is printed only when it has moved this far.
constexpr int PlainProgressStep = 10;

const char* AnswerName(TAskAnswer answer) {
  switch (answer) {
    case aaYes: return "Yes";
    case aaNo: return "No";
    default: return "Cancel";
  }
}
}  // namespace

std::string ConsoleText(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += '\n';
      // A CR LF pair becomes one break, not two: the LF is skipped here.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// The streams are borrowed and not closed here. err is queried even when errIsTerminal is given,
// because value_or's argument is evaluated first, so it must be an open stream.
TConsoleFrontEnd::TConsoleFrontEnd(std::FILE* out, std::FILE* err, bool quiet,
                                   std::optional<bool> errIsTerminal)
    : FOut(out),
      FErr(err),
      FQuiet(quiet),
      FErrIsTerminal(errIsTerminal.value_or(isatty(fileno(err)) == 1)) {}

void TConsoleFrontEnd::RunStarted(bool) {}

void TConsoleFrontEnd::RunEnded() { ClearProgressLine(); }

void TConsoleFrontEnd::StatisticsCleared() {}

void TConsoleFrontEnd::StatisticsLine(const std::string& text) {
  if (FQuiet) return;
  ClearProgressLine();
  std::fprintf(FOut, "%s\n", ConsoleText(text).c_str());
  std::fflush(FOut);
}

void TConsoleFrontEnd::CaptionChanged(const std::string&) {}

void TConsoleFrontEnd::TitleChanged(const std::string&) {}

void TConsoleFrontEnd::ProgressShown(const std::string& text, int percent) {
  if (FQuiet) return;
  const bool newText = text != FProgressText;
  if (FErrIsTerminal) {
    // After ClearProgressLine the same report is drawn again, since the line is gone from the
    // screen.
    if (!newText && percent == FProgressPercent && FProgressLineOpen) return;
    // Back to the line's start and erase it: a shorter text leaves no tail.
    std::fprintf(FErr, "\r\033[K%s %3d%%", text.c_str(), percent);
    FProgressLineOpen = true;
  } else {
    // Steps count from the last printed figure: after 0%, 5% is skipped and 10% printed. 100% is
    // printed even after 95%, but not twice in a row.
    if (!newText && (percent == FProgressPercent ||
                     (percent != 100 && percent - FProgressPercent < PlainProgressStep)))
      return;
    std::fprintf(FErr, "%s %d%%\n", text.c_str(), percent);
  }
  std::fflush(FErr);
  FProgressText = text;
  FProgressPercent = percent;
}

void TConsoleFrontEnd::ProgressHidden() {
  ClearProgressLine();
  FProgressText.clear();
  FProgressPercent = -1;
}

void TConsoleFrontEnd::ResultsChanged() {}

void TConsoleFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  ClearProgressLine();
  // Kept as given, before ConsoleText, because Unshown compares it with its argument unconverted.
  FMessages.push_back(text);
  if (caption.empty())
    std::fprintf(FErr, "%s\n", ConsoleText(text).c_str());
  else
    std::fprintf(FErr, "%s: %s\n", caption.c_str(), ConsoleText(text).c_str());
  std::fflush(FErr);
}

TAskAnswer TConsoleFrontEnd::Ask(const std::string& title, const std::string& text, TAskButtons,
                                 TAskAnswer defaultButton) {
  // Quiet: the default is taken without a word; what it leads to (a file
  // kept, a recording given up) is in the report and the exit code.
  if (FQuiet) return defaultButton;
  ClearProgressLine();
  std::fprintf(FErr, "%s: %s\n  -> %s (no window to ask in: the default answer)\n", title.c_str(),
               ConsoleText(text).c_str(), AnswerName(defaultButton));
  std::fflush(FErr);
  return defaultButton;
}

void TConsoleFrontEnd::ProcessPendingEvents() {}

std::string TConsoleFrontEnd::Unshown(const std::string& text) const {
  // The longest printed message that begins text wins: after "No signal.", the text "No signal. 3
  // lines" gives "3 lines".
  size_t shown = 0;
  for (const std::string& message : FMessages)
    if (!message.empty() && message.size() > shown && text.starts_with(message)) shown = message.size();
  const size_t rest = text.find_first_not_of(' ', shown);
  return rest == std::string::npos ? std::string() : text.substr(rest);
}

void TConsoleFrontEnd::ClearProgressLine() {
  if (!FProgressLineOpen) return;
  std::fprintf(FErr, "\r\033[K");
  std::fflush(FErr);
  FProgressLineOpen = false;
}
