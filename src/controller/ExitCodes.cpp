/*
 * Turns the ending of a run into its report name and its exit code through one table, so both
 * lookups read the same row. The two signal codes have no row: they occur in the list of texts but
 * no outcome yields them.
 */
#include "controller/ExitCodes.h"

namespace {

// The lookups go by position and do not read Outcome, so a new outcome needs its row at the place
// its enumerator has.
struct TOutcomeRow {
  TRunOutcome Outcome;
  const char* Name;
  TExitCode Code;
};

// In the order of TRunOutcome.
constexpr TOutcomeRow Outcomes[] = {
    {roWritten, "written", ecPicturesWritten},
    {roDecoded, "decoded", ecPicturesWritten},
    {roKept, "kept", ecPicturesWritten},
    {roNoPicture, "no-picture", ecNoPicture},
    {roUnsupportedSource, "unsupported-source", ecNoPicture},
    {roNotAccepted, "not-accepted", ecNoPicture},
    {roNotRecognised, "not-recognised", ecNoPicture},
    {roNoLineSync, "no-line-sync", ecNoPicture},
    {roTooFewLines, "too-few-lines", ecNoPicture},
    {roNotNoaaPicture, "not-a-noaa-picture", ecNoPicture},
    {roUnreadableSource, "unreadable-source", ecUnreadableSource},
    {roNotWritten, "not-written", ecNotWritten},
    {roUsage, "usage", ecUsage},
    {roReportNotWritten, "report-not-written", ecReportNotWritten},
    {roRecordingEndedEarly, "recording-ended-early", ecPicturesWritten},
};

}  // namespace

// The enumerator's value is the index: roNotRecognised is 6, and row 6 gives ecNoPicture, exit
// code 1.
TExitCode ExitCodeFor(TRunOutcome outcome) { return Outcomes[outcome].Code; }

const char* OutcomeName(TRunOutcome outcome) { return Outcomes[outcome].Name; }

const std::vector<TExitCodeText>& ExitCodeTexts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TExitCodeText> texts = {
      {ecPicturesWritten, "pictures were made (and, with OUTPUT, written, or all kept as they existed)"},
      {ecNoPicture, "no picture: not accepted, not recognised, no line sync, too few lines, not NOAA"},
      {ecUsage, "wrong command line"},
      {ecUnreadableSource, "SOURCE is missing or cannot be read as a recording or picture"},
      {ecNotWritten, "pictures were made, but a file could not be written"},
      {ecReportNotWritten, "the --report file could not be written"},
      {ecStoppedByInterrupt, "stopped by SIGINT: nothing more was written"},
      {ecStoppedByTerminate, "stopped by SIGTERM: nothing more was written"},
  };
  return texts;
}
