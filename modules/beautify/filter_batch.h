// Batched filter passes: each filter draw is queued as a TFilterCall (a cached technique over the
// caller's shader_main(tex, st), a target, a texture and its quad), then the whole queue is drawn
// with one upload of all quads into the GL layer's shared small vertex buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GLRenderTarget;
class GLTechnique;

// Flag bit of a call whose texture is an external image (samplerExternalOES).
constexpr int kFilterCallExternal = 0x40000000;

struct TFilterCall {
  TFilterCall(std::shared_ptr<GLTechnique> technique, std::shared_ptr<GLRenderTarget> rtt, unsigned int texid,
              int flags, const std::array<float, 16>& vertices);

  std::shared_ptr<GLTechnique> technique;
  std::shared_ptr<GLRenderTarget> rtt;
  uint32_t texid;
  // Clip-space corners (x0,y0) (x1,y0) (x1,y1) (x0,y1), then their texture coordinates.
  std::array<float, 16> vertices;
  uint64_t vbo_offset = 0;  // set by the flush
  int32_t flags;
};

using FilterSetup = std::function<void(const std::shared_ptr<GLTechnique>&)>;
using FilterPerCall = std::function<void(TFilterCall)>;

// Queues one draw of texture's rectangle (u, v, tw, th) into target's rectangle (x, y, w, h),
// both in pixels of a width x height target; setup sets the filter's uniforms on its technique.
// A missing setup or a size below 1 queues nothing (logged).
void GeneralFilterPass(std::vector<TFilterCall>& calls, int width, int height,
                       const std::shared_ptr<GLRenderTarget>& target, float x, float y, float w, float h,
                       unsigned int texture, float u, float v, float tw, float th, int flags, const FilterSetup& setup,
                       const std::string& shader);

// Draws the queue in order, each call into its target with the viewport (0, 0, width, height),
// perCall running after the bind. An empty queue draws and uploads nothing. True when every call
// drew; a missing perCall draws nothing and gives false. The queue keeps its calls.
bool FlushFilterPasses(std::vector<TFilterCall>& calls, int width, int height, const FilterPerCall& perCall);

namespace kelo::beautify {

// The filter technique over shader under prefix + SHA-1(shader): the varying "vec2 st", the
// vertex body, and shader followed by fragmentMain; built at its first draw.
std::shared_ptr<GLTechnique>& FilterTechnique(const char* prefix, const std::string& shader, const char* vertexBody,
                                              const char* fragmentMain);

}  // namespace kelo::beautify
