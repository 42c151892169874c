// A scene's item system with two avatar instances, and the engine the avatar systems are built on.
#pragma once

#include <gtest/gtest.h>

#include "modules/avt_components/behaviour/avatar_system.h"
#include "tests/core/log_capture.h"

namespace Controller::test {

struct TestEngine : Kelo::FEngine {};

class TwoAvatars : public ::testing::Test {
 protected:
  using Instance = FAvatarSystem::ComponentInstance;

  TestEngine engine;
  FAvatarSystem sys{engine};
  Instance a = sys.FCreate(Kelo::Entity(11));
  Instance b = sys.FCreate(Kelo::Entity(12));
  kelo::test::LogCapture log;

  AvatarComponentData& Data(Instance i) { return sys.FGetData(i); }
  bool AnyDirty() { return Data(a).dirty || Data(b).dirty; }
  bool AllDirty() { return Data(a).dirty && Data(b).dirty; }
  void ClearDirty() { Data(a).dirty = Data(b).dirty = false; }
};

}  // namespace Controller::test
