// Sweeps that stop an example item's work (or a test item's, one whose every callback of a frame
// inserts into the frame's filter chain) at each point of its creation and of its first two
// frames in turn: its budget found spent at the nth look at it (as when its time runs out there, in
// its script or in a native working for it), its nth request for memory refused (as at its
// limit), or only a millisecond left at the nth place the library weighs a build against the time
// left (where it refuses work for want of time); and at every moment of its first frame by the
// clock, its budget there swept from a millisecond to past the frame's own time. After each stop
// the call has returned what it drew (a frame: not 0, never cleared where neither the input nor
// the unstopped frame is, and the other item's part drawn, with one line for the stop wherever
// the frame is not the unstopped one), and the item's next frames under the default budget,
// alone and listed with the other, equal what an unstopped run gives, and so do the other item's
// alone: what it was building when stopped was undone or is built again whole, and nothing of
// the library's or of the other item's changed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/frame_routes.h"
#include "support/gl_test.h"

namespace kelo::test {

// What stops the swept item: from its nth point counted from now on (the points of `realm`, or of
// any item's realm being made, kAnyItemRealm), its work ends there.
class Stopper {
 public:
  virtual ~Stopper() = default;
  virtual void Plan(uint64_t nth, uint32_t realm) = 0;
  virtual void Stop() = 0;
  // Whether the planned stop was made, and how many points passed since the plan.
  virtual bool Made() const = 0;
  virtual uint64_t Points() const = 0;
  // The text of the one line a stop of a frame logs, when it is always the same; whether a made
  // stop always stops (else the line comes once the time left is gone, and only then).
  virtual const char* Line() const { return nullptr; }
  virtual bool AlwaysStops() const { return true; }
};

// How a frame of the examples runs: the item path, or the full path (scene entities).
enum class Path { kItem, kFull };

// What an example's own frames are: all alike after its first two; moving on from frame to frame
// (the tint animates), where a stopped frame may or may not have moved it on; or following the
// machine's clock (the crate falls by the time between frames), which no other run repeats.
enum class Frames { kSteady, kMoving, kClocked };

struct Example {
  const char* name;
  Path path;
  Frames frames;
  // The avatar example's controller item, whose host makes a scene with an instance and binds the
  // example's body bundle to it once the item is made.
  bool avatar = false;
  // A test item's script in place of the example of that name.
  const char* script = nullptr;
};

// Beside the swept item in its frames: nothing, an item listed after it that draws last over the
// whole frame on the item path (a picture of its own, whatever was drawn before it: its part of a
// stopped frame is checked), or another face example listed before or after it (the two share
// the frame's face passes).
enum class Beside { kAlone, kLastDrawer, kFaceExampleBefore, kFaceExampleAfter };

// What stops it: its budget, a refused request for memory, time run short where the library
// weighs a build against what is left of the budget (counted points, as the others), or the
// clock (the first frame's budget, swept).
enum class Stop { kBudget, kRefusedRequest, kShortOfTime, kClock };

struct StopCase {
  Stop stop;
  Example example;
  GLVariant variant;
  Beside beside;
};

std::vector<StopCase> StopCases();

// The face photograph's top-left 512 x 288 at w x h (a half is 256 x 144), nearest; empty when the
// photograph is missing.
std::vector<uint8_t> Photo(int w, int h);
// The host's stand-in faces: the astronaut's, on a frame of w x h.
void LoadFaceScenario(int w, int h);
// A face sweep's test begins: the photograph (w x h) as its input, the library set up on the
// context with the stand-in faces, a budget no frame of it reaches and the full path's clock
// frozen.
void StartFaceFrames(int w, int h, std::vector<uint8_t>& input);
// What a face sweep's test leaves: the default budget and clock, no items, no faces, no GL.
void EndFaceFrames();

std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& info);
inline void PrintTo(const StopCase& c, std::ostream* os) { *os << c.example.name; }

class StopSweep : public GLTestBase, public ::testing::WithParamInterface<StopCase> {
 protected:
  StopSweep();
  void SetUp() override;
  void TearDown() override;

  // Stops the item at every point of its creation and first two frames in turn (every few points
  // in the sanitizer trees).
  void Sweep(Stopper& stopper);
  // Stops the item's first frame by the clock: its budget in that frame from a millisecond to past
  // the frame's own time, in steps of a small part of that time (every few in the sanitizer
  // trees), each run a fresh item's first frame as in a fresh process. The unstopped run is
  // measured with `unplanned`, which plans nothing there.
  void ClockSweep(Stopper& unplanned);

 private:
  struct Reference;
  int MakeSwept();
  // What the host does once the item is made, and undoes before it goes (the avatar's scene).
  void HostSetUp();
  void Destroy(int swept);
  std::vector<int> Listed(int swept) const;
  std::vector<uint8_t> Frame(const std::vector<int>& items, int* drawn = nullptr);
  // The unstopped run, and how many points each stretch of it has.
  void Measure(Stopper& stopper, Reference& reference);
  // One point of one stretch (0 creation, 1 and 2 the frames).
  void StopAt(Stopper& stopper, const Reference& reference, int stretch, uint64_t n, bool& past_the_end);
  // After a stop: the item's next frames, alone and listed, and the other item's alone, are the
  // unstopped run's.
  void ExpectWhole(int swept, const Reference& reference);
  // A stopped frame of the stretch (1, 2) is nowhere cleared where neither the unstopped frame nor
  // what the other items draw without the stopped one (with none, the input) is.
  void ExpectNotCleared(const std::vector<uint8_t>& out, const Reference& reference, int stretch);
  // A stopped frame: drawn, with the other items' parts, and either the unstopped run's or what
  // the other items drew without the stopped item's part (with none, the input), said in one line.
  void ExpectStoppedFrame(const std::vector<uint8_t>& out, int drawn, const Reference& reference,
                          size_t stop_lines, const std::string& log);
  // A fresh item's first frame, unstopped: how long it takes.
  std::chrono::nanoseconds FirstFrameTime();

  std::vector<uint8_t> input_;
  std::vector<unsigned char> package_, body_;
  int beside_ = 0;
  int scene_ = 0, body_item_ = 0;
  int frame_id_ = 0;
};

}  // namespace kelo::test
