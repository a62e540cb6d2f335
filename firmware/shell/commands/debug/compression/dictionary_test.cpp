#include "shell/commands/debug/compression/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace shell::debug1 {
namespace {

constexpr int kWindow = 1 << kPositionBits;

std::vector<UINT8> Noise(size_t size, UINT32 seed) {
  std::vector<UINT8> bytes(size);
  for (UINT8& byte : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<UINT8>(seed >> 24);
  }
  return bytes;
}

// Noise with copies of a few of its own stretches at the given distances further on.
std::vector<UINT8> Echoes(size_t size, std::initializer_list<int> distances) {
  std::vector<UINT8> bytes = Noise(size, 7);
  size_t from = 100;
  for (const int distance : distances) {
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(from), 300,
                bytes.begin() + static_cast<ptrdiff_t>(from) + distance);
    from += 400;
  }
  return bytes;
}

// Lines drawn from a few phrases, so that many earlier strings match each one equally far.
std::vector<UINT8> Phrases(size_t size) {
  static constexpr std::string_view kPhrases[] = {"the file ", "is not ", "a directory ",
                                                  "or the ",   "volume ", "full.\n"};
  const std::vector<UINT8> choices = Noise(size, 3);
  std::vector<UINT8> bytes;
  for (size_t at = 0; bytes.size() < size; ++at) {
    const std::string_view phrase = kPhrases[choices[at] % std::size(kPhrases)];
    bytes.insert(bytes.end(), phrase.begin(), phrase.end());
  }
  bytes.resize(size);
  return bytes;
}

struct Step {
  size_t at;
  Dictionary::Match match;
};

// The matches that the encoder takes from the dictionary, where they begin in the source.
std::vector<Step> TakenMatches(ByteSpan source) {
  const auto dictionary = std::make_unique<Dictionary>(source);
  std::vector<Step> steps;
  for (size_t at = 0; !dictionary->AtEnd();) {
    const Dictionary::Match match = dictionary->CurrentMatch();
    dictionary->DictAdvance();
    if (match.length < kShortestMatch || dictionary->CurrentMatch().length > match.length) {
      ++at;
      continue;
    }
    steps.push_back({at, match});
    dictionary->DictAdvance(match.length - 1);
    at += match.length;
  }
  return steps;
}

// The window holds the strings that begin up to one less than its size back, and a match is at most 256 bytes long.
TEST(Dictionary, ReachesBackOneLessThanTheWindow) {
  for (const int distance : {kWindow - 1, kWindow}) {
    SCOPED_TRACE(distance);
    const std::vector<UINT8> source = Echoes(3 * kWindow, {distance});
    std::vector<Step> found;
    for (const Step& step : TakenMatches(source)) {
      if (step.at >= 100 + static_cast<size_t>(distance) && step.at < 400 + static_cast<size_t>(distance))
        found.push_back(step);
    }
    if (distance == kWindow) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].at, 100u + distance);
    EXPECT_EQ(found[0].match.length, kLongestMatch);
    EXPECT_EQ(found[0].match.position, distance - 1);
    EXPECT_EQ(found[1].match.length, 300 - kLongestMatch);
  }
}

// Among earlier strings that match equally far, the dictionary names one by rules of its own, not always the latest,
// and the output keeps those choices: a faster search has to make the very same ones. Sizes around the window's and
// its double's, where the window moves and where the source ends within a comparison, matter most.
TEST(Dictionary, TakesTheSameMatchesAsAlways) {
  struct Case {
    const char* name;
    std::vector<UINT8> source;
    UINT64 digest;
  };
  const Case cases[] = {
      {"zeros", std::vector<UINT8>(5 * kWindow + 7), 2386623606582519135u},
      {"zeros, a window and a match", std::vector<UINT8>(kWindow + kLongestMatch + 1), 16187657197790914399u},
      {"zeros, two windows", std::vector<UINT8>(2 * kWindow), 13296798621775562789u},
      {"noise", Noise(3 * kWindow, 1), 18029387591778762492u},
      {"echoes at the window's edge", Echoes(4 * kWindow, {kWindow - 2, kWindow - 1, kWindow, kWindow + 1}),
       17587529875720305686u},
      {"phrases", Phrases(100'000), 10553857037256508984u},
      {"phrases, two windows and a match", Phrases(2 * kWindow + kLongestMatch), 3000142110407367427u},
  };
  for (const Case& test : cases) {
    UINT64 digest = 14695981039346656037u;
    for (const Step& step : TakenMatches(test.source)) {
      const UINT64 value = static_cast<UINT64>(step.at) << 32 | static_cast<UINT64>(step.match.length) << 16 |
                           static_cast<UINT64>(step.match.position);
      digest = (digest ^ value) * 1099511628211u;
    }
    EXPECT_EQ(digest, test.digest) << test.name;
  }
}

}  // namespace
}  // namespace shell::debug1
