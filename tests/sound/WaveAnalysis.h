// Reading recorded tones back: where each one sounds and at what pitch.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <vector>

namespace zorabel::testing {

// A stretch of samples that are not silent, as one tone (or a run of tones back to back).
struct Sounding {
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const Sounding&, const Sounding&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Sounding& s) {
    return out << "{start " << s.start << ", length " << s.length << "}";
  }
};

// Silence is exact zero; a tone never holds a zero sample.
inline std::vector<Sounding> soundings(std::span<const std::int16_t> samples) {
  std::vector<Sounding> found;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0)
      continue;
    if (!found.empty() && found.back().start + found.back().length == i) {
      ++found.back().length;
    } else {
      found.push_back({i, 1});
    }
  }
  return found;
}

// The frequency of a square wave from the spacing of its sign changes.
inline double frequencyOf(std::span<const std::int16_t> samples, int sampleRate) {
  std::vector<std::size_t> changes;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0))
      changes.push_back(i);
  }
  if (changes.size() < 2)
    return 0;
  const double halfPeriod =
      static_cast<double>(changes.back() - changes.front()) / double(changes.size() - 1);
  return sampleRate / (2 * halfPeriod);
}

inline std::span<const std::int16_t> part(std::span<const std::int16_t> samples,
                                          const Sounding& s) {
  return samples.subspan(s.start, s.length);
}

// A raw recording of native 16-bit samples, as SDL's disk driver writes it.
inline std::vector<std::int16_t> readRawSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty())  // an empty vector's data() may be null, which memcpy must not get
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Exact tone lengths in samples, computed apart from the generator's own arithmetic.
inline double secondsOfFineSteps(double fineSteps) {
  return fineSteps * 2048 / 1193182.0;
}

}  // namespace zorabel::testing
