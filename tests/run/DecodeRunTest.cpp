/*
 * Runs whole decodes on synthetic recordings and checks the result, the log and the calls made to
 * the host. Each recording is synthesized, written as a wave file into its own folder and handed
 * to TDecodeRun by path. A host that only notes its calls shows how far a run got: acceptance,
 * rate, format, then the start and end of the replay. A stop or a refusal cuts that sequence
 * short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Synth.h"
#include "decoder/SignalVideoDecode.h"
#include "formats/DecodeFormats.h"
#include "run/DecodeRun.h"
#include "support/TestPaths.h"

namespace {

// What a run asked of its host, in order.
class TRecordingHost : public TDecodeRunHost {
public:
  // Calls add up over the runs that share a host, so exact comparisons need a host used for one
  // run.
  std::vector<std::string> Calls;
  bool AsNoaa = false;
  void RecordingAccepted() override { Calls.push_back("accepted"); }
  void RateMeasured() override { Calls.push_back("rate"); }
  // Noted as a call of its own, so its absence from an expected list shows that the format was
  // decided without asking the host.
  bool DecodeUndeterminedAsNoaa() override {
    Calls.push_back("undetermined");
    return AsNoaa;
  }
  void FormatDecided(TDecodeParameters format) override {
    Calls.push_back("format " + std::to_string(CodeOfFormat(format)));
  }
  void ReplayStarted() override { Calls.push_back("replay"); }
  void ReplayEnded(bool completed) override { Calls.push_back(completed ? "ended" : "failed"); }
};

// Matches part of a line, so a test needn't know the measured values around the text.
bool Logged(const TStatisticsLines& log, const std::string& text) {
  for (const std::string& line : log.Lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

struct TSynthFile {
  testsupport::TempDir Dir;
  std::string Path;
  // Kept after writing so that tests can compare a decode with the samples and line rate that went
  // in.
  synth::Recording Written;
};

void Write(TSynthFile& file, const synth::Options& options) {
  file.Written = synth::Synthesize(options);
  file.Path = (file.Dir / "recording.wav").string();
  synth::WriteWave(file.Path, file.Written);
}

synth::Options NoaaPass(double seconds) {
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = seconds;
  return options;
}

// The run alone, with no controller: the recording is recognised and
// decoded into the decoder's raw picture, one row per line sent.
TEST(DecodeRun, DecodesARecordingIntoTheRawPictureWithoutAController) {
  TSynthFile file;
  Write(file, NoaaPass(40));
  TStatisticsLines log;
  TDecodeRun run(log);
  TRecordingHost host;
  const TRunResult& result = run.Decode(file.Path, TRunOptions{}, host);

  EXPECT_EQ(result.End, TRunEnd::Decoded);
  EXPECT_EQ(result.Failure, TRunFailure::None);
  EXPECT_EQ(result.FormatCode, CodeOfFormat(dpNOAAapt));
  EXPECT_EQ(result.SampleRate, NominalRate);
  EXPECT_EQ(result.AppliedRate, NominalRate);
  ASSERT_TRUE(result.InputFormat);
  EXPECT_EQ(result.InputFormat->Frames, int64_t(file.Written.Samples.size()));
  const IplImage* raw = run.Decoder().RawPicture();
  ASSERT_NE(raw, nullptr);
  // Asserted because the optional is dereferenced below.
  ASSERT_TRUE(result.LinesDecoded);
  EXPECT_EQ(*result.LinesDecoded, raw->height);
  const double sent = 40 * file.Written.Truth.LinesPerSecond;
  // At 2 lines a second, for instance, 40 seconds give 80 lines, and 78 to 82 would pass; the
  // margin allows for lines lost or gained at the ends.
  EXPECT_NEAR(*result.LinesDecoded, sent, 2.0);
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"accepted", "rate", "format 3", "replay", "ended"}));
  EXPECT_TRUE(Logged(log, "Wave file processing time"));
  EXPECT_FALSE(result.Autocorrelation.empty());
}

// A stop asked for before the replay ends the run after its analysis: the
// chain is not replayed and no format is handed on.
TEST(DecodeRun, AStopAskedForBeforeTheReplaySkipsIt) {
  TSynthFile file;
  Write(file, NoaaPass(40));
  TStatisticsLines log;
  TDecodeRun run(log);
  TRecordingHost host;
  // The request comes before Decode and still holds inside it, so starting a run does not clear
  // it.
  run.RequestStop();
  const TRunResult& result = run.Decode(file.Path, TRunOptions{}, host);
  EXPECT_EQ(result.End, TRunEnd::NotDecoded);
  EXPECT_EQ(result.Failure, TRunFailure::None);
  EXPECT_FALSE(result.LinesDecoded);
  EXPECT_TRUE(Logged(log, "Stopped before decoding"));
  // Acceptance and rate measurement still happen; the calls for format and replay are the ones
  // left out.
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"accepted", "rate"}));

  // Cleared, the next run decodes.
  run.ClearStopRequest();
  // The same run object and file are used again, so a stopped run leaves nothing behind that
  // prevents a later decode.
  EXPECT_EQ(run.Decode(file.Path, TRunOptions{}, host).End, TRunEnd::Decoded);
}

// A recording the run refuses is not analysed; the reason is the report's,
// the message the user's.
TEST(DecodeRun, RefusedRecordingsAreNotAnalysed) {
  TSynthFile shortFile;
  Write(shortFile, NoaaPass(10));
  TSynthFile slowFile;
  synth::Options slow = NoaaPass(40);
  slow.HeaderRate = 8000;
  Write(slowFile, slow);
  TSynthFile missing;
  // Only the path is set and nothing is written, so the run meets a name without a file.
  missing.Path = (missing.Dir / "none.wav").string();
  TRunOptions unconverted;
  // With conversion off, the 8000 Hz recording is refused for its rate, though its 40 seconds
  // exceed the 30-second minimum.
  unconverted.ConvertOtherFormats = false;
  const struct {
    // A reference, so the files above must outlive the table.
    const TSynthFile& file;
    TRunOptions options;
    TRunFailure failure;
    const char* reason;
    const char* message;
  } cases[] = {
      {missing, TRunOptions{}, TRunFailure::UnreadableSource, "does not exist", "does not exist"},
      {shortFile, TRunOptions{}, TRunFailure::NotAccepted, "at least 30 seconds", "at least 30 seconds"},
      {slowFile, unconverted, TRunFailure::NotAccepted, "sampled at 8000 Hz", "expects an 11025 Hz"},
  };
  for (const auto& c : cases) {
    // A new log, run and host for each case keep one refusal from affecting the next.
    TStatisticsLines log;
    TDecodeRun run(log);
    TRecordingHost host;
    const TRunResult& result = run.Decode(c.file.Path, c.options, host);
    EXPECT_EQ(result.End, TRunEnd::Refused) << c.file.Path;
    EXPECT_EQ(result.Failure, c.failure) << c.file.Path;
    EXPECT_NE(result.Reason.find(c.reason), std::string::npos) << result.Reason;
    EXPECT_NE(result.Message.find(c.message), std::string::npos) << result.Message;
    // Not even "accepted" is noted, so a refusal comes before the first call to the host.
    EXPECT_TRUE(host.Calls.empty()) << c.file.Path;
    EXPECT_FALSE(result.FormatCode) << c.file.Path;
  }
}

}  // namespace
