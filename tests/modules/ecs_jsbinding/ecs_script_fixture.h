// A script heap with a "Vantelisk" object, the entity classes registered on it and a set of
// managers for the handles to reach; scripts run against scene objects made by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/ecs/ecs_managers.h"
#include "script/duk_value.h"

namespace kelo::test {

// The lines the library logs while it lives.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  size_t count(const std::string& needle) const;
  std::vector<std::string> lines() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  int savedLevel_;
};

class EcsScriptTest : public ::testing::Test {
 protected:
  EcsScriptTest();
  ~EcsScriptTest() override;

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(ctx, text.c_str()); }
  // String(value of the text), or "caught: <message>" when it throws.
  std::string Run(const std::string& text);
  // A scene object as the scene loader makes one: transform, state (switched on), name.
  Entity Object(uint32_t id, const char* name = nullptr, Entity parent = Entity());
  bool Flag(Entity e, eEcsStateType t) const;

  DukValue::jscontext heap;
  duk_context* ctx = heap.get();
  EcsManagers m;
};

}  // namespace kelo::test
