// One target of an instance's head-texture composition: a lazy "Composition_" + name texture
// and a framebuffer over it. Its GL names leave through the context's pending deletions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GLTexture;

namespace Controller {

class PingPongInfo {
 public:
  // Needs the GL context current. A size GL cannot take leaves no texture and framebuffer 0
  // (logged); the target stays usable as an empty one.
  PingPongInfo(const std::string& name, int width, int height);
  ~PingPongInfo();
  PingPongInfo(const PingPongInfo&) = delete;
  PingPongInfo& operator=(const PingPongInfo&) = delete;

  std::shared_ptr<GLTexture> texture;
  uint32_t fbo = 0;
  std::string name;  // not filled: the name goes to the texture only
  // The composition program this target drew with last: its cache key and the shader pair
  // (vertex then fragment text) the key was computed from, so the digest is taken again only
  // when another pair is given.
  std::string program_key;
  std::string program_sources;
};

}  // namespace Controller
