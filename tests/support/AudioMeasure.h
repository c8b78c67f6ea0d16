// Measures of recorded sound for tests: loudness as ITU BS.1770 defines it
// (K-weighting, 400 ms blocks, the absolute and relative gates), true peak by
// 4x oversampling, a power spectrum, and the plain peak and sign changes of a
// stretch. Mono at 48 kHz.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace stilts::test {

struct Loudness {
  double integrated = -INFINITY;  // LUFS, gated
  // Loudness of each 400 ms block, one every 100 ms (block i starts at i * 0.1 s).
  std::vector<double> momentary;
  double truePeak = -INFINITY;  // dBTP
};

// The largest magnitude of samples [from, to), in the samples' own unit
// (a stretch past the end stops at the end).
template <class Sample>
double PeakOf(const std::vector<Sample>& s, size_t from = 0,
              size_t to = std::numeric_limits<size_t>::max()) {
  double p = 0;
  for (size_t i = from; i < to && i < s.size(); ++i)
    p = std::max(p, std::fabs(static_cast<double>(s[i])));
  return p;
}

// Sign changes per second over samples [from, to): a rough pitch, as a tone
// crosses zero twice a cycle (a stretch past the end counts as silence).
template <class Sample>
double Crossings(const std::vector<Sample>& s, size_t from, size_t to, int rate = 48000) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n / (2.0 * static_cast<double>(to - from) / rate);
}

inline std::vector<double> ToDouble(const std::vector<int16_t>& s) {
  std::vector<double> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] / 32768.0;
  return out;
}

// The two K-weighting filters at 48 kHz: a high shelf (the head) and a high-pass.
inline std::vector<double> KWeight(const std::vector<double>& x) {
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double Run(double in) {
      const double out = b0 * in + z1;
      z1 = b1 * in - a1 * out + z2;
      z2 = b2 * in - a2 * out;
      return out;
    }
  };
  Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
               0.73248077421585};
  Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = high.Run(shelf.Run(x[i]));
  return y;
}

inline double PowerToLufs(double meanSquare) {
  return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -INFINITY;
}

// The largest peak of the signal between its samples too: 4x oversampled
// through a windowed sinc, in dB of full scale.
inline double TruePeak(const std::vector<double>& x) {
  constexpr int kUp = 4, kHalf = 16;  // taps each side, in input samples
  std::vector<double> taps(2 * kHalf * kUp + 1);
  for (size_t i = 0; i < taps.size(); ++i) {
    const double t = (static_cast<double>(i) - kHalf * kUp) / kUp;
    const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / (kHalf + 1)) +
                     0.08 * std::cos(2 * std::numbers::pi * t / (kHalf + 1));
    taps[i] = sinc * w;
  }
  double peak = 0;
  const long n = static_cast<long>(x.size());
  for (long i = 0; i < n; ++i) {
    peak = std::max(peak, std::fabs(x[static_cast<size_t>(i)]));
    for (int phase = 1; phase < kUp; ++phase) {
      double sum = 0;
      for (long k = -kHalf; k <= kHalf; ++k) {
        const long at = i + k;
        if (at < 0 || at >= n) continue;
        const long tap = (-k) * kUp + phase + kHalf * kUp;
        if (tap < 0 || tap >= static_cast<long>(taps.size())) continue;
        sum += x[static_cast<size_t>(at)] * taps[static_cast<size_t>(tap)];
      }
      peak = std::max(peak, std::fabs(sum));
    }
  }
  return peak > 0 ? 20 * std::log10(peak) : -INFINITY;
}

inline Loudness Measure(const std::vector<int16_t>& samples, int rate = 48000) {
  Loudness out;
  const std::vector<double> x = ToDouble(samples);
  const std::vector<double> z = KWeight(x);
  const size_t block = static_cast<size_t>(rate) * 4 / 10, hop = static_cast<size_t>(rate) / 10;
  std::vector<double> powers;
  for (size_t at = 0; at + block <= z.size(); at += hop) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += z[i] * z[i];
    powers.push_back(sum / static_cast<double>(block));
    out.momentary.push_back(PowerToLufs(powers.back()));
  }
  // Gating: blocks under -70 LUFS, then those 10 LU under the mean of the rest.
  auto meanOver = [&](double gate) {
    double sum = 0;
    size_t n = 0;
    for (double p : powers)
      if (PowerToLufs(p) > gate) {
        sum += p;
        ++n;
      }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double relative = PowerToLufs(meanOver(-70)) - 10;
  out.integrated = PowerToLufs(meanOver(std::max(-70.0, relative)));
  out.truePeak = TruePeak(x);
  return out;
}

// Power of each frequency bin (bin k is k * rate / n Hz) of n samples from
// `from`, under a Blackman-Harris window; n a power of two.
inline std::vector<double> PowerSpectrum(const std::vector<double>& x, size_t from, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double u = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w =
        0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
    a[i] = from + i < x.size() ? x[from + i] * w : 0;
  }
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> wl(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= wl;
      }
    }
  }
  std::vector<double> p(n / 2);
  for (size_t k = 0; k < n / 2; ++k) p[k] = std::norm(a[k]);
  return p;
}

}  // namespace stilts::test
