// The avatar renderer's full-screen passes: programs cached by pass name, each drawn as one
// screen quad into a render target with a map of named uniform values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GLProgram;

namespace Controller {

class RenderTarget;

class PostProcessor {
 public:
  // Uniform name -> values. A name beginning with "tex_" is a texture (element 0 its GL name),
  // bound to the next texture unit in key order; otherwise 1 to 4 floats or a 4x4 matrix.
  using Uniforms = std::map<std::string, std::vector<float>>;

  // Builds the pass under this name with the platform defines; a name already cached keeps its
  // first program, also one whose build failed.
  void CreateShader(const std::string& name, std::string vertexSource, std::string fragmentSource);
  // Draws the pass into target and gives back the program, texture unit, vertex attribute 0,
  // array buffer, viewport and framebuffer it found. clear starts from opaque white.
  void PostProcessing(const std::string& name, std::shared_ptr<RenderTarget>& target, const Uniforms& uniforms,
                      bool clear);
  // Some pass was built, and every one that was built links: the screen chain draws.
  bool Built() const;
  // Queues the quad buffer and every program for deletion at the end of the frame and empties
  // the cache; the next use builds them again.
  void Destroy();

  std::map<std::string, std::shared_ptr<GLProgram>> m_programs;
  uint32_t m_quad_buffer = 0;
  // A core profile draws only through a vertex array: the passes keep one of their own.
  uint32_t m_quad_vao = 0;

 private:
  void MakeQuad();
  // Uploads the uniforms to the current program and draws the quad.
  void DoRender(uint32_t program, const Uniforms& uniforms);
};

}  // namespace Controller
