/*
 * Runs real samples through fixed recursive filters and demodulates AM, with state that carries
 * over between blocks. The fixed filters put the saved history in front of the block in two work
 * lines, compute each output from a window over them and save the tail for the next call. The
 * demodulator picks one of two paths per block, both working in FWork: multiplication by a
 * resonator carrier, or rectification at twice the rate with optional smoothing.
 */
#include "signal/SignalIIRFilters.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Coefficients. The numerators are summed in the grouping of their symmetric
// (or antisymmetric) weights; every term is extended precision.

namespace {
using LD = long double;
inline LD E(double v) { return static_cast<LD>(v); }
}  // namespace

// The numerator weights sum to 64, and 64 / 771.349 is about 0.08297; the feedback weights sum to
// about 0.91703. Together they make 1, so a constant input settles at its own value.
const long double TIir6PoleLowPass::Gain = 771.3490168L;
const long double TIir6PoleLowPass::Feedback[6] = {
    -0.0189567013L, 0.1904844861L, -0.8315765361L, 2.0356488446L, -2.9819798569L, 2.5234082441L};

long double TIir6PoleLowPass::Numerator(const double* x) {
  return (E(x[0]) + E(x[6])) + 6 * (E(x[1]) + E(x[5])) + 15 * (E(x[2]) + E(x[4])) + 20 * E(x[3]);
}

const long double TIir12PoleBandPass::Gain = 17.09142015L;
const long double TIir12PoleBandPass::Feedback[12] = {
    -0.0013412765L, -0.0027573905L, 0.015272392L,  0.0381666413L, -0.0927250031L, -0.1758550095L,
    0.2331209694L,  0.6387022619L,  -0.6620895317L, -0.8307062378L, 0.5103321638L, 1.2513754487L};

// The weights 1, -6, 15, -20, 15, -6, 1 sum to 0, so a constant input cancels. Odd positions have
// weight 0.
long double TIir12PoleBandPass::Numerator(const double* x) {
  return (E(x[0]) + E(x[12])) - 6 * (E(x[2]) + E(x[10])) + 15 * (E(x[4]) + E(x[8])) -
         20 * E(x[6]);
}

const long double TIir20PoleBandPass::Gain = 105.0885015L;
const long double TIir20PoleBandPass::Feedback[20] = {
    0.0L,           0.0L,           0.0002430555L,  0.0006476892L,  -0.0038441267L,
    -0.0108960755L, 0.0275798579L,  0.0834484507L,  -0.1199457043L, -0.3797255637L,
    0.3497539704L,  1.1487866655L,  -0.756653048L,  -2.3452783313L, 1.1896624183L,
    3.3593793609L,  -1.5815220707L, -2.9589019833L, 1.3215317231L,  1.6663067087L};

// Mirrored positions x[k] and x[20 - k] carry opposite weights, which is why a constant input
// gives 0.
long double TIir20PoleBandPass::Numerator(const double* x) {
  // x[10] has weight 0.
  return (E(x[20]) - E(x[0])) + 1.8373714492L * (E(x[19]) - E(x[1])) +
         8 * (E(x[2]) - E(x[18])) + 16.536343043L * (E(x[3]) - E(x[17])) +
         27 * (E(x[16]) - E(x[4])) + 66.145372172L * (E(x[15]) - E(x[5])) +
         48 * (E(x[6]) - E(x[14])) + 154.33920173L * (E(x[7]) - E(x[13])) +
         42 * (E(x[12]) - E(x[8])) + 231.5088026L * (E(x[11]) - E(x[9]));
}

// ---------------------------------------------------------------------------
// Fixed IIR stages

template <class Design>
void TSignalFixedIIRFilter<Design>::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  // BlockSamples starts at 0, so the first block that gets here allocates. Clearing the lines
  // loses nothing, since the history lives in FInput and FOutput.
  if (count != BlockSamples()) {
    FInputLine.assign(size_t(Order) + 1 + size_t(count), 0.0);
    FOutputLine.assign(size_t(Order) + 1 + size_t(count), 0.0);
    SetBlockSamples(count);
  }
  TStageTimer timer(*this);

  double* x = FInputLine.data();
  double* y = FOutputLine.data();
  // With Order 6 the history fills x[0 .. 6], sample 0 goes to x[7] and its window is x[1 .. 7].
  std::copy(FInput.begin(), FInput.end(), x);
  std::copy(FOutput.begin(), FOutput.end(), y);

  // Window of sample i: x[i + 1 .. i + Order + 1], the newest last; likewise y.
  // The recursion cannot be vectorised across samples; two independent sums
  // (numerator and feedback) keep the extended-precision chain short.
  for (int32_t i = 0; i < count; ++i) {
    double* xi = x + i + 1;
    double* yi = y + i + 1;
    xi[Order] = static_cast<double>(static_cast<LD>(block[i].re) / Design::Gain);
    LD feedback = 0.0L;
    // Stops before yi[Order], which is written only after the sum.
    for (int j = 0; j < Order; ++j) feedback += Design::Feedback[j] * E(yi[j]);
    const double out = static_cast<double>(Design::Numerator(xi) + feedback);
    yi[Order] = out;
    const float value = static_cast<float>(out);
    block[i].re = value;
    block[i].im = value;
  }

  // This also holds for blocks shorter than the history: with Order 6 and count 2, x[2 .. 8] is
  // five old values and two new ones.
  std::copy(x + count, x + count + Order + 1, FInput.begin());
  std::copy(y + count, y + count + Order + 1, FOutput.begin());
}

// The template body is visible only here, so a new coefficient set needs its own line here to
// link.
template class TSignalFixedIIRFilter<TIir6PoleLowPass>;
template class TSignalFixedIIRFilter<TIir12PoleBandPass>;
template class TSignalFixedIIRFilter<TIir20PoleBandPass>;

// ---------------------------------------------------------------------------
// Envelope / synchronous demodulator

namespace {
// 6-pole low-pass of the smoothing option, at twice 11025 Hz: unit gain at
// 0 Hz, -3 dB near 1200 Hz. Single precision throughout.
constexpr float SmoothGain = 73379.62063f;
constexpr float SmoothFeedback[6] = {-0.2646366358f, 1.9371238947f, -5.9539833069f,
                                     9.8440895081f,  -9.2435264587f, 4.6800613403f};
}  // namespace

TSignalSyncDemod::TSignalSyncDemod(std::string name) : TSignalProcessor(std::move(name)) {
  // No sink is linked yet, so the default rate reaches no other stage.
  constexpr int32_t DefaultRate = 44100;
  TSignalProcessor::SetSampleRate(DefaultRate);
  FCarrier = DesignResonator(DefaultRate, CarrierFrequency, QFactor);
}

void TSignalSyncDemod::SetSampleRate(int32_t rate) {
  TSignalProcessor::SetSampleRate(rate);
  FCarrier = DesignResonator(rate, CarrierFrequency, QFactor);
}

void TSignalSyncDemod::EnsureWork(int32_t count) {
  if (count == BlockSamples()) return;
  FWork.assign(2 * size_t(count) + 2, 0.0f);
  SetBlockSamples(count);
}

void TSignalSyncDemod::ProcessBlock(SCplx* block, int32_t count) {
  TStageTimer timer(*this);
  if (count <= 0) return;
  EnsureWork(count);
  if (FIsSynchronous)
    Demodulate(block, count);
  else
    DemodulateEnvelope(block, count);
}

void TSignalSyncDemod::Demodulate(SCplx* block, int32_t count) {
  float* carrier = FWork.data();
  // Only the sign is kept, so the resonator is driven by the signal's polarity and not its
  // amplitude; 0 counts as negative.
  for (int32_t i = 0; i < count; ++i) carrier[i] = block[i].re > 0.0f ? 1.0f : -1.0f;
  RunResonator(FCarrierState, carrier, count, FCarrier);
  for (int32_t i = 0; i < count; ++i) block[i].re *= carrier[i];
}

void TSignalSyncDemod::DemodulateEnvelope(SCplx* block, int32_t count) {
  // work[2i] = |mean of sample i-1 and sample i|, work[2i+1] = |sample i|.
  float* work = FWork.data();
  float previous = FPreviousInput;
  for (int32_t i = 0; i < count; ++i) {
    const float v = block[i].re;
    // With previous 4 and v -2 the pair is 1 and 2, which the last loop averages to 1.5 when
    // smoothing is off.
    work[2 * i] = std::fabs((previous + v) * 0.5f);
    work[2 * i + 1] = std::fabs(v);
    previous = v;
  }
  FPreviousInput = previous;
  if (FBoxcarIntegration) Smooth(work, 2 * count);
  for (int32_t i = 0; i < count; ++i) block[i].re = 0.5f * work[2 * i] + 0.5f * work[2 * i + 1];
}

void TSignalSyncDemod::Smooth(float* data, int32_t count) {
  float* x = FSmoothInput.data();
  float* y = FSmoothOutput.data();
  for (int32_t i = 0; i < count; ++i) {
    // Shifts left by one, leaving slot 6 for the new value and y[0 .. 5] as the six previous
    // outputs. The destination starts before the source, so std::copy handles the overlap.
    std::copy(x + 1, x + 7, x);
    std::copy(y + 1, y + 7, y);
    x[6] = data[i] / SmoothGain;
    float feedback = 0.0f;
    for (int j = 0; j < 6; ++j) feedback += SmoothFeedback[j] * y[j];
    const float numerator = (x[0] + x[6]) + 6.0f * (x[1] + x[5]) + 15.0f * (x[2] + x[4]) + 20.0f * x[3];
    y[6] = numerator + feedback;
    data[i] = y[6];
  }
}
