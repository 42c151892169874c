/*
 * Builds and tears down a script heap wired to a set of managers, and implements the helpers the
 * tests share. The constructor hands the managers to the bindings and makes the Vantelisk object
 * before ECS_module_init, which fails without it. Run then turns results and thrown errors alike
 * into strings, while Object makes the entities scripts look up. LogLines attaches a sink to the
 * shared logger and detaches it when it goes.
 */
#include "ecs_script_fixture.h"

#include <algorithm>

#include "modules/ecs_jsbinding/duk_script_value_binding.h"
#include "modules/ecs_jsbinding/ecs_binding_managers.h"
#include "modules/ecs_jsbinding/ecs_module.h"
#include "script/dukglue/dukglue.h"
#include "utils/log.h"

namespace kelo::test {

LogLines::LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
  sink_->set_pattern("%v");
  savedLevel_ = Log::Instance()->GetLogLevel();
  Log::Instance()->SetLogLevel(1);
  Log::Instance()->Current()->sinks().push_back(sink_);
}

LogLines::~LogLines() {
  auto& sinks = Log::Instance()->Current()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  Log::Instance()->SetLogLevel(savedLevel_);
}

size_t LogLines::count(const std::string& needle) const {
  size_t n = 0;
  // A line counts once, however many times it holds the needle.
  for (const std::string& line : lines()) n += line.find(needle) != std::string::npos;
  return n;
}

EcsScriptTest::EcsScriptTest() : m(CreateEcsManagers(std::make_shared<DukScriptValueBinding>())) {
  SetEcsBindingManagers(m);
  heap.CreateGlobalModule("Vantelisk");
  EXPECT_EQ(ECS_module_init(heap), 1);
}

EcsScriptTest::~EcsScriptTest() {
  // Script records hold values of the heap: they go first.
  SetEcsBindingManagers({});
  m = {};
  heap.finish();
}

std::string EcsScriptTest::Run(const std::string& text) {
  // The inner function lets the text use return and keeps its variables out of the global scope.
  const DukValue v = Eval("(function(){ try { return String((function(){" + text +
                          "})()); } catch (e) { return 'caught: ' + (e && e.message !== undefined ? e.message : e); } })()");
  return v.as_string();
}

Entity EcsScriptTest::Object(uint32_t id, const char* name, Entity parent) {
  const Entity e(id);
  m.transform->create(e, m.transform->getInstance(parent), glm::mat4(1.0f));
  m.state->create(e);
  m.state->setActive(m.state->getInstance(e), ECS_STATE_GAME_OBJECT, true);
  if (name) m.name->create(e, name);
  return e;
}

bool EcsScriptTest::Flag(Entity e, eEcsStateType t) const { return m.state->getActive(m.state->getInstance(e), t); }

}  // namespace kelo::test
