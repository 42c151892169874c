// The cache of screen post-processing programs, by name, and the full-screen pass that draws
// them. Empty until the screen passes come.
#pragma once

namespace Controller {

class PostProcessor {
 public:
  PostProcessor() = default;

  // Deletes every cached program; none is cached yet.
  void Destroy() {}
};

}  // namespace Controller
