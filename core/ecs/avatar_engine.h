// The engine the avatar entity systems are built on. They keep a reference to it and call
// nothing on it; the avatar controller is the one engine.
#pragma once

namespace Kelo {

class FEngine {
 protected:
  FEngine() = default;
  ~FEngine() = default;
};

}  // namespace Kelo
