// The avatar renderer's screen passes: GL programs cached by pass name and the full-screen quad
// they draw with. The controller's global data owns one; its GL release empties it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class GLProgram;

namespace Controller {

class PostProcessor {
 public:
  // Queues the quad buffer and every cached program for deletion on the GL thread and forgets
  // them; the next pass of each name builds its program again.
  void Destroy();

  std::map<std::string, std::shared_ptr<GLProgram>> m_programs;
  uint32_t m_quad_buffer = 0;
};

}  // namespace Controller
