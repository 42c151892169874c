// Sweeps that refuse an item's requests for memory one at a time, as SQLite tests its
// out-of-memory paths: each request of an item's creation and of its frames (its first, a warm
// one, and one that runs past its budget) is refused in turn, alone and then with every request
// after it for a while, until a call asks for nothing more. At each step the call returns within
// its budget and a second, the host goes on (the other item answers and draws, a later call
// works), and nothing is kept: the script heap holds what it held before, and no item stays.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/gl_test.h"

namespace kelo::test {

// What refuses memory for a sweep: from its `nth` request counted from now on, `run` requests in
// a row are refused. Those of one realm alone count (ScriptMemory's realm numbers, its
// kNewRealms among them), or every request (ScriptMemory::kEveryRealm), which is all a refuser
// that cannot tell realms apart counts.
class Refuser {
 public:
  virtual ~Refuser() = default;
  virtual void Plan(uint64_t nth, uint64_t run, uint32_t realm) = 0;
  virtual void Stop() = 0;
  virtual uint64_t Refused() const = 0;
};

struct Phase {
  const char* name;
  const char* script;                // the item the phase makes (null: the swept one)
  std::chrono::milliseconds budget;  // of the swept call, or room for the other item's frame
  bool creation;                     // the creation is swept, else a frame of the made item
  int warm_frames;                   // frames of the item before the swept one
  bool goes_in_frame;                // the host destroys the item before the swept frame, which ends with it
};

// A refused request alone, or with every one after it for a while (the error made for it, what
// catches it, what the library does next): enough that an error's own making is refused too.
enum class Refusal { kOne, kFromOn };
// Whose requests are refused: the swept item's alone (an item at its memory limit), where the
// other item draws in the same call; or every request (the system refusing memory), where the call
// returns and everything works after it.
enum class Whose { kItems, kEvery };

// A sweep of many steps is shared out: shard k of n refuses requests k + 1, k + 1 + n, ... in turn.
struct SweepCase {
  Phase phase;
  Refusal refusal;
  Whose whose;
  int shard = 0;
  int shards = 1;
};

// The phases and refusals, a creation's sweeps shared out `creation_shards` ways; only requests of
// every realm when the refuser cannot tell items apart.
std::vector<SweepCase> SweepCases(int creation_shards, bool by_item);
std::string SweepCaseName(const ::testing::TestParamInfo<SweepCase>& info);
inline void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.phase.name; }

class RefusalSweep : public GLTestBase, public ::testing::WithParamInterface<SweepCase> {
 protected:
  RefusalSweep();
  void SetUp() override;
  void TearDown() override;

  // Steps the sweep of the case through to its end.
  void Sweep(Refuser& refuser);

 private:
  ::testing::AssertionResult OtherItemIsRight();
  // The call under the refuser's plan; false once it ran to its end with nothing refused.
  bool Step(Refuser& refuser, uint64_t n, uint32_t realm, const std::function<void()>& call);

  static constexpr int kW = 48, kH = 32;
  std::chrono::milliseconds budget_{0};  // of the swept calls
  const std::vector<uint8_t> input_;
  int other_ = 0;
};

}  // namespace kelo::test
