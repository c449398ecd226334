// The published verification vectors of the SGP4 model: element sets chosen
// to exercise every branch (drag regimes, deep space, both resonances, low
// inclination, decay), with the positions and velocities the reference
// formulation gives. Debian's python3-sgp4 package ships them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "orbit/Sgp4.h"

namespace {

// The files, found through the package's own file list.
std::string PackageFile(const std::string& name) {
  FILE* pipe = popen("dpkg -L python3-sgp4 2>/dev/null", "r");
  if (!pipe) return "";
  std::string found;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() >= name.size() + 1 && line.compare(line.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
      found = line;
  }
  pclose(pipe);
  return found;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct TCase {
  TTwoLineElements Elements;
  double Start = 0, Stop = 0, Step = 0;  // minutes: the times to propagate to
};

// The element sets, with the time span each line 2 carries after column 69.
std::vector<TCase> ReadCases(const std::string& text) {
  std::vector<TCase> cases;
  std::istringstream stream(text);
  std::string line1, line;
  while (std::getline(stream, line)) {
    if (line.rfind("1 ", 0) == 0) {
      line1 = line.substr(0, 69);
      continue;
    }
    if (line.rfind("2 ", 0) != 0) continue;
    TCase c;
    std::istringstream span(line.substr(69));
    span >> c.Start >> c.Stop >> c.Step;
    // Some sets of the collection carry wrong checksums on purpose.
    const std::vector<TTwoLineElements> sets =
        ParseTwoLineElements(line1 + "\n" + line.substr(0, 69) + "\n", "SGP4-VER.TLE", {.VerifyChecksums = false});
    c.Elements = sets.at(0);
    cases.push_back(c);
  }
  return cases;
}

struct TExpectedState {
  double Minutes;
  TOrbitState State;
};
struct TExpectedBlock {
  int CatalogNumber;
  std::vector<TExpectedState> States;
};

std::vector<TExpectedBlock> ReadExpected(const std::string& text) {
  std::vector<TExpectedBlock> blocks;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (line.find("xx") != std::string::npos) {
      blocks.push_back({std::stoi(line), {}});
      continue;
    }
    std::istringstream fields(line);
    TExpectedState s;
    TVector3& r = s.State.PositionKm;
    TVector3& v = s.State.VelocityKmPerS;
    if (fields >> s.Minutes >> r.X >> r.Y >> r.Z >> v.X >> v.Y >> v.Z) blocks.back().States.push_back(s);
  }
  return blocks;
}

// The times the reference program propagates to: the epoch, then start ..
// stop by step, and stop itself.
std::vector<double> Schedule(const TCase& c) {
  std::vector<double> times{0.0};
  double t = c.Start;
  for (; t <= c.Stop; t += c.Step)
    if (!(t == 0.0 && c.Start == 0.0)) times.push_back(t);
  if (t - c.Stop < c.Step - 1e-6) times.push_back(c.Stop);
  return times;
}

double Distance(const TVector3& a, const TVector3& b) {
  return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

bool SameState(const TOrbitState& a, const TOrbitState& b) {
  return Distance(a.PositionKm, b.PositionKm) == 0 && Distance(a.VelocityKmPerS, b.VelocityKmPerS) == 0;
}

// The sets where the model gives up, with the reason the collection lists.
const std::map<int, TPropagationFault> ExpectedFaults = {
    {22312, pfMeanEccentricity}, {28350, pfMeanEccentricity},     {28872, pfDecayed}, {29141, pfDecayed},
    {33333, pfSemiLatusRectum},  {33334, pfPerturbedEccentricity},
};

}  // namespace

TEST(VerificationVectors, EveryCaseWithinAMetreAndAMillimetrePerSecond) {
  const std::string tlePath = PackageFile("SGP4-VER.TLE"), expectedPath = PackageFile("tcppver.out");
  ASSERT_FALSE(tlePath.empty() || expectedPath.empty())
      << "the verification vectors come with Debian's python3-sgp4, which scripts/ensure-deps.sh installs";
  const std::vector<TCase> cases = ReadCases(FileText(tlePath));
  const std::vector<TExpectedBlock> blocks = ReadExpected(FileText(expectedPath));
  ASSERT_EQ(cases.size(), blocks.size());
  ASSERT_GT(cases.size(), 30u);

  // Positions and velocities are printed to 1e-8 km and 1e-9 km/s.
  constexpr double PositionToleranceKm = 1e-3, VelocityToleranceKmPerS = 1e-6;
  double worstPosition[2] = {0, 0}, worstVelocity[2] = {0, 0};
  int states[2] = {0, 0}, sets[2] = {0, 0}, faults = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    const TExpectedBlock& block = blocks[i];
    ASSERT_EQ(c.Elements.CatalogNumber, block.CatalogNumber);
    SCOPED_TRACE("catalog number " + std::to_string(block.CatalogNumber));
    const TSgp4Propagator propagator(c.Elements);
    const int kind = propagator.IsDeepSpace() ? 1 : 0;
    ++sets[kind];

    // The reference program prints the previous set's last line for a set
    // that fails at its epoch.
    const bool failsAtEpoch = i > 0 && block.States.size() == 1 && !blocks[i - 1].States.empty() &&
                              SameState(block.States[0].State, blocks[i - 1].States.back().State);
    const size_t listed = failsAtEpoch ? 0 : block.States.size();
    for (size_t s = 0; s < listed; ++s) {
      const TExpectedState& expected = block.States[s];
      const TOrbitState got = propagator.AtMinutes(expected.Minutes);
      const double dr = Distance(got.PositionKm, expected.State.PositionKm);
      const double dv = Distance(got.VelocityKmPerS, expected.State.VelocityKmPerS);
      EXPECT_LT(dr, PositionToleranceKm) << "at " << expected.Minutes << " min";
      EXPECT_LT(dv, VelocityToleranceKmPerS) << "at " << expected.Minutes << " min";
      worstPosition[kind] = std::max(worstPosition[kind], dr);
      worstVelocity[kind] = std::max(worstVelocity[kind], dv);
      ++states[kind];
    }

    // Where the listing stops before the span's end, the model gave up at the
    // next time; that must be the fault the collection lists.
    const std::vector<double> times = Schedule(c);
    if (listed < times.size()) {
      const double next = times[listed];
      try {
        propagator.AtMinutes(next);
        ADD_FAILURE() << "no fault at " << next << " min, where the reference stops";
      } catch (const TPropagationError& e) {
        const auto expectedFault = ExpectedFaults.find(block.CatalogNumber);
        // The second 20413 case decays far from its epoch.
        const TPropagationFault wanted = expectedFault != ExpectedFaults.end() ? expectedFault->second : pfDecayed;
        EXPECT_EQ(e.Fault, wanted) << e.what();
        ++faults;
      }
    } else {
      EXPECT_EQ(ExpectedFaults.count(block.CatalogNumber), 0u) << "the reference listed a fault for this set";
    }
  }
  EXPECT_EQ(faults, static_cast<int>(ExpectedFaults.size()) + 1);
  std::printf("near Earth: %d sets, %d states, worst %.3g m, %.3g mm/s; deep space: %d sets, %d states, worst %.3g m, "
              "%.3g mm/s; %d faults as listed\n",
              sets[0], states[0], worstPosition[0] * 1e3, worstVelocity[0] * 1e6, sets[1], states[1],
              worstPosition[1] * 1e3, worstVelocity[1] * 1e6, faults);
}
