#pragma once

// The statistics list: the text lines of the diagnostics panel that the
// analysis, the decoder, NOAA processing and the controller append to. It is
// the system's only log.

#include <string>
#include <vector>

class TStatisticsLog {
public:
  virtual ~TStatisticsLog() = default;
  virtual void Add(const std::string& line) = 0;
  // A line that says something went wrong or was left out (no gain fit, no
  // channel pictures): listed like any other, and also among a run's
  // warnings where a log keeps them.
  virtual void Warn(const std::string& line) { Add(line); }
};

// A log that keeps its lines in memory.
class TStatisticsLines : public TStatisticsLog {
public:
  void Add(const std::string& line) override { FLines.push_back(line); }
  const std::vector<std::string>& Lines() const { return FLines; }
  void Clear() { FLines.clear(); }

private:
  std::vector<std::string> FLines;
};
