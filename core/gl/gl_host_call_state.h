// The host's GL state around a call of the host's that runs an item's script outside a frame
// (parameters, creation and evaluation, destruction, binding): saved when made, the library's
// defaults in force while the script runs, all given back when the call ends, as a frame gives it
// back. No render target is current in it, as none is outside a frame: a native that draws into
// the current target finds none. Nothing when no GL context is current, or when `wanted` is false
// (a frame keeps its own).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/gl/gl_state.h"

class GLHostCallState {
 public:
  explicit GLHostCallState(bool wanted = true);
  ~GLHostCallState();
  GLHostCallState(const GLHostCallState&) = delete;
  GLHostCallState& operator=(const GLHostCallState&) = delete;

 private:
  // The framebuffers and viewport, given back last.
  class Bindings {
   public:
    Bindings();
    ~Bindings();
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;

   private:
    int32_t draw_framebuffer_ = 0, read_framebuffer_ = 0;
    std::array<int32_t, 4> viewport_{};
  };
  struct Saved {
    Bindings bindings;
    GLAutoStatus status;
    GLHostState state;
  };
  std::optional<Saved> saved_;
};
