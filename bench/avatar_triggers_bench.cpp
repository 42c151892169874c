// Avatar triggers per frame: one component's event tests and update against a bare loop over the
// same events, and a scene's two dispatch stages over 4 instances of 5 mesh objects each, with
// and without trigger files.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/controller_session.h"
#include "core/api/kelo_avatar_api.h"
#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance_state.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using namespace Controller;

// Times avatar triggers at two scales. At component level, FiftyEvents supplies the triggers and
// Expression the fixed input; one benchmark runs the event test and then the update in each
// iteration, while its baseline flattens the ranges of an identical component and only compares
// them. At scene level, RunDispatch builds instances, binds items and times a frame made of both
// stages, and its two variants differ only in whether the items carry kTriggers. Allocation counts
// start after set-up, so building the data is not part of them.
constexpr int kEvents = 50, kGroups = 10, kValues = 52;

// 50 expression events on ranges of their own index, five a group, every group continuous.
TriggerComponent FiftyEvents() {
  TriggerComponent::Events events;
  TriggerComponent::Actions actions;
  // One condition serves all ten groups: each names it as "always", the key it is stored under in
  // the returned component.
  TriggerCondition always;
  always.type = TRIGGER_CONDITION_TYPE::continuous;
  std::vector<TriggerGroup> groups;
  for (int g = 0; g < kGroups; ++g) {
    std::vector<Trigger> triggers;
    for (int k = 0; k < kEvents / kGroups; ++k) {
      // Numbers events across groups, so g = 3 and k = 2 give i = 17: event e17 tests value 17 and
      // trigger t17 in group g3 links it to action a17. The highest index is 49, which stays
      // inside the 52 values of Expression.
      const int i = g * (kEvents / kGroups) + k;
      TriggerEvent e;
      e.type = TRIGGER_EVENT_TYPE::expr_face_processor;
      e.name = "e" + std::to_string(i);
      e.ranges.emplace(i, std::make_pair(0.5f, 1.0f));
      events[e.name] = e;
      TriggerAction a(TRIGGER_ACTION_TYPE::uv_anim, "a" + std::to_string(i), {1, 2, 3}, k, false);
      actions[a.name] = a;
      // Events and actions are referred to by name, so these strings must equal the map keys set
      // above.
      triggers.emplace_back("t" + std::to_string(i), std::vector<std::string>{e.name}, a.name);
    }
    groups.emplace_back("g" + std::to_string(g), triggers, std::vector<std::string>{"always"},
                        TRIGGER_ACTION_TYPE::uv_anim, "dc" + std::to_string(g), "", 0.1f);
  }
  return TriggerComponent(events, actions, {{"always", always}}, groups, {});
}

std::vector<float> Expression() {
  std::vector<float> values(kValues);
  // Multiples of 3 get 0.75, inside the 0.5 to 1 range, and the rest get 0.25, outside it. Of
  // indices 0 to 49 that puts 17 in range, with at least one in every group of five consecutive
  // events.
  for (int i = 0; i < kValues; ++i) values[size_t(i)] = (i % 3 == 0) ? 0.75f : 0.25f;
  return values;
}

// Info lines (an activation's) are not formatted, as in a host's release set-up.
class WarnLevel {
 public:
  // The old level is read in the initialiser, before the body changes it, so the destructor can
  // put it back for the benchmarks that run later.
  WarnLevel() : level_(kelo::Log::Instance()->GetLogLevel()) { kelo::Log::Instance()->SetLogLevel(3); }
  ~WarnLevel() { kelo::Log::Instance()->SetLogLevel(level_); }

 private:
  int level_;
};

void BM_TriggerEventsAndUpdate50In10Groups(benchmark::State& state) {
  WarnLevel warn;
  TriggerComponent component = FiftyEvents();
  const std::vector<float> expression = Expression();
  // The fixed seed makes the random sequence the same on every run.
  std::mt19937 random(1);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    component.CheckFaceProcessorEvents(expression, glm::vec4(0, 0, 0, 1), glm::vec4(0.0f));
    component.UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL::before_skeleton, 0.033f, {}, random);
    // Reads a result of the update so that the compiler has to treat it as used.
    benchmark::DoNotOptimize(component.m_groups[0]->uv_index);
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriggerEventsAndUpdate50In10Groups);

// The baseline: the same 50 range tests over a plain list, nothing fired.
void BM_TriggerLoopOver50Events(benchmark::State& state) {
  const TriggerComponent component = FiftyEvents();
  struct Range {
    int index;
    float min, max;
  };
  std::vector<Range> ranges;
  // Copies index and bounds out of the nested maps into one contiguous list, so the timed loop
  // does no map walking or name lookups.
  for (const auto& [name, event] : component.m_events)
    for (const auto& [index, bounds] : event.ranges) ranges.push_back({index, bounds.first, bounds.second});
  const std::vector<float> expression = Expression();
  // A char per range rather than bool, because std::vector<bool> packs bits and has no data()
  // pointer to hand to DoNotOptimize.
  std::vector<char> fired(ranges.size());
  for (auto _ : state) {
    for (size_t i = 0; i < ranges.size(); ++i) {
      const float v = expression[size_t(ranges[i].index)];
      fired[i] = v >= ranges[i].min && v <= ranges[i].max;
    }
    benchmark::DoNotOptimize(fired.data());
  }
}
BENCHMARK(BM_TriggerLoopOver50Events);

// One group for each of three action types. The draw-call names Mouth and Hair have to match the
// mesh names RunDispatch passes to WithMesh.
constexpr char kTriggers[] = R"({
  "events": {"smile": {"type": "expr_face_processor", "range": {"0": [0.5, 1]}},
             "open": {"type": "expr_face_processor", "range": {"1": [0.5, 1]}},
             "any": {"type": "expr_anim", "range": {"2": [0, 1]}}},
  "actions": {"red": {"type": "color_change", "color_name": "hair_color", "color_list": [[255, 0, 0], [0, 0, 255]]},
              "hide": {"type": "dc_hide", "hide": true},
              "frames": {"type": "uv_anim", "list": [1, 2, 3]}},
  "conditions": {"always": {"type": "continuous"}},
  "trigger_groups": [
    {"name": "c", "conditions": ["always"], "triggers": [{"name": "t", "events": ["smile"], "action": "red"}]},
    {"name": "h", "conditions": ["always"], "params": {"dc_name": "Mouth"},
     "triggers": [{"name": "t", "events": ["open"], "action": "hide"}]},
    {"name": "u", "conditions": ["always"], "params": {"dc_name": "Hair"},
     "triggers": [{"name": "t", "events": ["any"], "action": "frames"}]}]
})";

// Both stages over 4 instances of 5 mesh objects; with triggers every object registers the file.
void RunDispatch(benchmark::State& state, bool triggers) {
  kelo::bench::ControllerSession session;
  // Without a session there is no scene to fill, so the run is marked as skipped and returns
  // before the timed loop.
  if (!session.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  SceneParams& scene = session.scene();
  std::map<int, std::shared_ptr<Instance>> drawn;
  std::vector<int> bundles;
  for (int b = 0; b < 5; ++b) {
    kelo::test::PackageEntries files = {{"builtin_info.json", kelo::test::BuiltinName("decoration")},
                                        {"globals.json", "{\"name\": \"res" + std::to_string(b) + "\"}"}};
    if (triggers) files["trigger.json"] = kTriggers;
    bundles.push_back(kelo::test::CreateItem(kelo::test::WithMesh({"Hair", "Mouth"}, files)));
  }
  for (int i = 0; i < 4; ++i) {
    // The session already owns one instance, so only three more are created, all in the same
    // scene.
    const uint32_t entity = i == 0 ? session.instance() : Controller::ControllerManager::GetInstance().CreateInstance(scene.handle);
    std::shared_ptr<Instance> instance = scene.instances.at(entity);
    for (int bundle : bundles) vkBindItemsToInstance(static_cast<int>(entity), &bundle, 1);
    // Runs in both variants, after binding has filled mesh_objects; empty slots and objects
    // without a mesh component are passed over.
    for (const auto& object : instance->mesh_objects)
      if (object && object->m_mesh_component)
        scene.AddComponentTriggers(instance.get(), object.get(), object->m_mesh_component->m_trigger_component, nullptr);
    // Three values cover indices 0 to 2, which kTriggers uses: 0.75 lies within 0.5 to 1, and 0.5
    // within 0 to 1.
    instance->state->tracked_expression = {0.75f, 0.75f, 0.5f};
    instance->state->expr_params.weights = {0.5f, 0.5f, 0.5f};
    drawn[static_cast<int>(entity)] = instance;
  }
  auto frame = [&] {
    scene.CheckTriggerEventsAndUpdateTriggers(drawn, TRIGGER_EVENT_STAGE_LEVEL::before_skeleton, 0.033);
    scene.CheckTriggerEventsAndUpdateTriggers(drawn, TRIGGER_EVENT_STAGE_LEVEL::after_skeleton, 0.033);
  };
  // Runs before the counter is read, so first-frame allocations are left out of the average.
  frame();  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations());
  // The items are destroyed while the session is still alive, since it goes out of scope only at
  // the end of the function.
  for (int bundle : bundles) vkDestroyItem(bundle);
}

void BM_TriggerDispatch4x5(benchmark::State& state) { RunDispatch(state, true); }
void BM_TriggerDispatch4x5WithoutTriggers(benchmark::State& state) { RunDispatch(state, false); }
BENCHMARK(BM_TriggerDispatch4x5);
BENCHMARK(BM_TriggerDispatch4x5WithoutTriggers);

}  // namespace
