// BVH motion costs, each beside a baseline of the same run: one motion frame of 180 channels fed
// to the BVH input processor, against a copy of the frame (and the AI library's share of the
// frame: its four skeleton calls alone); the 24-joint body with 1000 frames parsed, against
// reading the same text's words. Logging is off, as the parser logs every step at info level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "modules/avt_components/rigging/bvh_input_processor.h"
#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"
#include "support/alloc_counter.h"
#include "utils/log.h"

namespace {

constexpr int kChainJoints = 58;  // under a six-channel root: 6 + 58 * 3 = 180 channels
constexpr int kBodyFrames = 1000;

std::string Fixture(const std::string& path) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<char> Chars(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

struct Quiet {
  Quiet() : level(kelo::Log::Instance()->GetLogLevel()) { kelo::Log::Instance()->SetLogLevel(3); }
  ~Quiet() { kelo::Log::Instance()->SetLogLevel(level); }
  int level;
};

// Four limbs of rotation joints under the root, each joint mapped onto the internal skeleton by turns.
std::string Header180() {
  std::string text = "HIERARCHY\nROOT j0 { OFFSET 0 95 0 CHANNELS 6 Xposition Yposition Zposition Zrotation "
                     "Xrotation Yrotation\n";
  int closes = 0;
  for (int i = 1; i <= kChainJoints; ++i) {
    text += "JOINT j" + std::to_string(i) + " { OFFSET 0 5 0 CHANNELS 3 Zrotation Xrotation Yrotation\n";
    ++closes;
    if (i % 15 == 0 || i == kChainJoints) {
      for (; closes > 0; --closes) text += "}\n";
    }
  }
  return text + "}\n";
}

std::string Mapping180() {
  const char* internal[] = {"Hips", "Spine", "Spine1", "Spine2", "Neck", "Head", "LeftShoulder", "LeftArm",
                            "LeftForeArm", "LeftHand", "RightShoulder", "RightArm", "RightForeArm", "RightHand",
                            "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToe", "RightUpLeg", "RightLeg", "RightFoot",
                            "RightToe", "LeftFingers", "RightFingers"};
  std::string map = "{\"map\": {";
  for (int i = 0; i < 24; ++i) map += std::string(i ? ", " : "") + "\"j" + std::to_string(i) + "\": \"" + internal[i] + "\"";
  return map + "}}";
}

struct Processor180 {
  Controller::Rigging::BVHInputProcessor p;
  std::vector<float> frame;
  Processor180() {
    Quiet quiet;
    p.SetInternalSkeleton(Chars(Fixture("rigging/internal_bonemap_A.json")),
                          Chars(Fixture("rigging/internal_retarget_config.json")));
    p.enabled = true;
    p.SetSourceSkeleton(Chars(Header180()));
    p.SetSourceRetargetMapping(Chars(Mapping180()));
    frame.resize(size_t(p.frame_size));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = float(i % 37) * 2.5f - 40.0f;
  }
};

void BM_FeedMotionFrame180(benchmark::State& state) {
  Processor180 fixture;
  if (fixture.p.frame_size != 180) state.SkipWithError("the header does not have 180 channels");
  fixture.p.FeedMotionFrame(fixture.frame);  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    fixture.p.FeedMotionFrame(fixture.frame);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_FeedMotionFrame180);

// The AI library's part of a frame: the source pose set and composed, retargeted, read back.
void BM_FeedMotionFrame180_AICalls(benchmark::State& state) {
  Processor180 fixture;
  fixture.p.FeedMotionFrame(fixture.frame);
  std::vector<float> pose(size_t(fixture.p.source_skeleton->GetBoneCount()) * 8, 0.0f);
  for (size_t b = 0; b < pose.size(); b += 8) pose[b + 6] = pose[b + 7] = 1.0f;
  std::vector<float> out;
  for (auto _ : state) {
    fixture.p.source_skeleton->SetLocalTRS(pose);
    fixture.p.source_skeleton->UpdateGlobalPose();
    fixture.p.internal_skeleton->RetargetFrom(*fixture.p.source_skeleton, false);
    fixture.p.internal_skeleton->GetMocapRTS(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FeedMotionFrame180_AICalls);

void BM_FeedMotionFrame180_Copy(benchmark::State& state) {
  const std::vector<float> frame(180, 1.5f);
  std::vector<float> copy;
  for (auto _ : state) {
    copy = frame;
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FeedMotionFrame180_Copy);

// The body fixture's header with its 30 frames repeated to 1000.
std::string Body1000() {
  const std::string body = Fixture("bvh/body.bvh");
  const size_t motion = body.find("MOTION");
  std::istringstream lines(body.substr(body.find("Frame Time:")));
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> frames;
  while (std::getline(lines, line))
    if (!line.empty()) frames.push_back(line);
  std::string text = body.substr(0, motion) + "MOTION\nFrames: " + std::to_string(kBodyFrames) +
                     "\nFrame Time: 0.033333\n";
  for (int f = 0; f < kBodyFrames; ++f) text += frames[size_t(f) % frames.size()] + "\n";
  return text;
}

void BM_ParseBody1000(benchmark::State& state) {
  Quiet quiet;
  const std::string text = Body1000();
  for (auto _ : state) {
    bvh::Bvh model;
    if (bvh::Bvh_parser().parse(text, &model) != 0) state.SkipWithError("the body does not parse");
    benchmark::DoNotOptimize(model.num_frames());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseBody1000)->Unit(benchmark::kMillisecond);

void BM_ParseBody1000_ReadWords(benchmark::State& state) {
  const std::string text = Body1000();
  for (auto _ : state) {
    std::istringstream stream(text);
    std::string word;
    size_t words = 0;
    while (stream >> word) ++words;
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseBody1000_ReadWords)->Unit(benchmark::kMillisecond);

}  // namespace
