// Physics costs, each beside a baseline of the same run: a world step of three sub-steps with 30
// bodies on 25 spring joints and with 300 resting bodies, against an empty world; the frame update
// of 60 bones over 30 bodies as JSON text, against JsonCpp parsing and writing the same document,
// and as half-float records, against a memcpy of the halves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "modules/physics/engine/mmd_physics.h"

namespace {

constexpr float kFrameTime = 0.0501f;  // three fixed sub-steps of 0.016667 s
constexpr int kSubSteps = 3;
constexpr float kFixedStep = 0.016667f;
constexpr int kChains = 5, kChainLength = 6;  // 30 bodies, 25 joints
constexpr int kBones = 60;

std::string Body(int index, const std::string& name, float x, float y, int mode, const std::string& bone) {
  char text[512];
  std::snprintf(text, sizeof text,
                "\"body%d\": {\"name\": \"%s\", \"pos\": [%g, %g, 0], \"box_type\": 3, \"size\": [0.1, 0.4, 1],"
                " \"friction\": 0.5, \"pos_damping\": 0.5, \"rot_damping\": 0.5, \"body_mode\": %d, \"mass\": 1,"
                " \"group\": 1, \"mask\": 0, \"bone\": \"%s\"}",
                index, name.c_str(), x, y, mode, bone.c_str());
  return text;
}

// Five hanging chains: a bone-following root and five simulated links on rotational springs.
struct Chains {
  std::string rigid, joints;
  Chains() {
    std::string bodies, links;
    int joint = 0;
    for (int c = 0; c < kChains; ++c)
      for (int k = 0; k < kChainLength; ++k) {
        const int i = c * kChainLength + k;
        const std::string name = "link" + std::to_string(i);
        bodies += (i ? "," : "") + Body(i, name, float(c) * 2.0f, 5.0f - float(k) * 0.5f, k == 0 ? 1 : 2,
                                        "bone" + std::to_string(i));
        if (k == 0) continue;
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s\"joint%d\": {\"name\": \"j%d\", \"bodies\": [\"link%d\", \"%s\"], \"pos\": [%g, %g, 0],"
                      " \"limit_angle_low\": [-0.5, -0.5, -0.5], \"limit_angle_high\": [0.5, 0.5, 0.5],"
                      " \"sp_rotate\": [10, 10, 10], \"sp_rotate_damping\": [0.5, 0.5, 0.5]}",
                      joint ? "," : "", joint, joint, i - 1, name.c_str(), float(c) * 2.0f,
                      5.25f - float(k) * 0.5f);
        links += text;
        ++joint;
      }
    rigid = "{" + bodies + "}";
    joints = "{" + links + "}";
  }
};

// The manager over a world of its own, quiet while it is built.
struct Scene {
  std::shared_ptr<BulletPhysics> world = std::make_shared<BulletPhysics>();
  std::unique_ptr<MMDPhysics> manager;
  explicit Scene(const Chains& chains) {
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    manager = std::make_unique<MMDPhysics>(world);
    manager->addRigidBody(chains.rigid, chains.joints, "1", nullptr);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

const Chains& TheChains() {
  static const Chains chains;
  return chains;
}

// 60 bones, the first 30 those of the chains, each in its slot.
std::string FrameText() {
  Json::Value frame;
  for (int b = 0; b < kBones; ++b) {
    Json::Value bone;
    bone["InstanceID"] = "1";
    for (int h : {0, 0, 0, 15360, 0, 0, 0, 15360}) bone["skeletonDq"].append(h);
    bone["memIndex"] = b * 8;
    frame["bone" + std::to_string(b)] = bone;
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, frame);
}

void BM_StepEmptyWorld(benchmark::State& state) {
  BulletPhysics world;
  for (auto _ : state) world.StepSimulation(kFrameTime, kSubSteps, kFixedStep);
}
BENCHMARK(BM_StepEmptyWorld);

void BM_Step30BodiesOn25Springs(benchmark::State& state) {
  Scene scene(TheChains());
  for (auto _ : state) scene.world->StepSimulation(kFrameTime, kSubSteps, kFixedStep);
  state.counters["constraints"] = scene.world->getNumConstraints();
}
BENCHMARK(BM_Step30BodiesOn25Springs);

void BM_Step300RestingBodies(benchmark::State& state) {
  BulletPhysics world;
  const glm::mat4 ground = glm::mat4(1.0f);
  world.CreateBox(40, 1, 40, &ground, 0, 0, 0.5f, 0, 0, true, 1, -1);
  for (int i = 0; i < 300; ++i) {
    glm::mat4 at(1.0f);
    at[3] = glm::vec4(float(i % 20) * 1.5f - 15.0f, 1.0f, float(i / 20) * 1.5f - 11.0f, 1.0f);
    world.CreateBox(1, 1, 1, &at, 1, 0, 0.5f, 0, 0, false, 1, -1);
  }
  for (int i = 0; i < 120; ++i) world.StepSimulation(kFrameTime, kSubSteps, kFixedStep);  // settle
  for (auto _ : state) world.StepSimulation(kFrameTime, kSubSteps, kFixedStep);
  state.counters["bodies"] = world.getNumCollisionObjects() - 1;
}
BENCHMARK(BM_Step300RestingBodies);

void BM_FrameUpdateText(benchmark::State& state) {
  Scene scene(TheChains());
  const std::string frame = FrameText();
  for (auto _ : state) benchmark::DoNotOptimize(scene.manager->physicsUpdateRigidBody(false, frame.c_str(), nullptr));
}
BENCHMARK(BM_FrameUpdateText);

// What the text form cannot do without: JsonCpp parsing the frame and writing it back.
void BM_JsonParseAndWrite(benchmark::State& state) {
  const std::string frame = FrameText();
  Json::CharReaderBuilder readers;
  std::unique_ptr<Json::CharReader> reader(readers.newCharReader());
  Json::StreamWriterBuilder writers;
  writers["indentation"] = "";
  std::unique_ptr<Json::StreamWriter> writer(writers.newStreamWriter());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    reader->parse(frame.data(), frame.data() + frame.size(), &root, &errors);
    std::ostringstream out;
    writer->write(root, &out);
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_JsonParseAndWrite);

void BM_FrameUpdateBuffer(benchmark::State& state) {
  Scene scene(TheChains());
  const std::string frame = FrameText();
  scene.manager->physicsUpdateRigidBody(false, frame.c_str(), nullptr);  // the slots
  std::vector<uint16_t> halves(kBones * 8, 0);
  for (int b = 0; b < kBones; ++b) halves[size_t(b) * 8 + 3] = halves[size_t(b) * 8 + 7] = 0x3C00;
  for (auto _ : state) {
    scene.manager->physicsUpdateRigidBody(false, halves.data(), halves.size(), nullptr, 0);
    benchmark::DoNotOptimize(halves.data());
  }
}
BENCHMARK(BM_FrameUpdateBuffer);

void BM_MemcpyOfTheHalves(benchmark::State& state) {
  std::vector<uint16_t> from(kBones * 8, 1), to(kBones * 8);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheHalves);

}  // namespace
