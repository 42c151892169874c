// What the makeup layer passes, the brow warp and the script passes share: their profiling scope,
// the GL state they switch off, techniques keyed by every text that shapes their program, buffers
// that grow to the data they are given, the frame's working targets and the mesh checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/frame/ai_library_calls.h"
#include "script/duk_value.h"

class GLRenderTarget;
class GLTechnique;
struct uniform_native;

namespace kelo::makeup {

// The AI library's profiling timer of a pass, stopped on every way out.
using PassTimer = kelo::StackTimeProfile;

// Depth test, depth writes, blending and face culling off; left so.
void LayerStateOff();

// False, with "invalid shader\n" logged under who, when any text is empty.
bool ShadersGiven(const char* who, const std::string& vertexShader, const std::string& fragmentShader,
                  const std::string* varying = nullptr);

// The calling item's technique for a kind of draw and its texts (made empty when missing, for the
// caller to give its texts): found again only for these very texts and declarations.
GLTechnique& KeyedTechnique(const char* kind, const std::string& first, const std::string& second,
                            const std::string* third = nullptr);

// Writes bytes at offset 0 of buffer, first growing its storage when it holds fewer.
void UploadGrowing(uint32_t buffer, const void* data, size_t bytes);
// The buffer of name, made empty with capacity bytes when name is 0.
uint32_t EnsureBuffer(uint32_t& name, size_t capacity);

// The buffer held under key in a registry of named buffers, made from data when missing; the
// caller uploads into it (UploadGrowing), so a later, larger mesh grows it.
uint32_t NamedBuffer(std::unordered_map<std::string, uint32_t>& registry, const std::string& key,
                     const void* data, size_t bytes);

// The frame size of the context and its orientation matrix for the layer shaders.
int FrameWidth();
int FrameHeight();
void SetFrameOrientation(GLTechnique& technique, const std::string& uniform);

// name at the frame size (RGBA8, no depth, single-sampled), created or resized; null when the
// frame size is not a size.
std::shared_ptr<GLRenderTarget> FrameSizedTarget(const std::string& name);

extern const std::string& kContext5;  // "g_rtt_context5", the makeup scratch target
extern const std::string& kContext9;  // "g_rtt_context9", the makeup working target

// The frame's working target made ready: both targets at the frame size; unless the working
// target is current, the input image drawn into it through the pass-through snippet and the
// script globals pointed at it. On return the working target is bound and current; source is the
// texture that holds the frame (the working target's own when the globals name none).
struct WorkingFrame {
  std::shared_ptr<GLRenderTarget> scratch, work;
  uint32_t source = 0;
  bool rendered = false;  // the input pass ran
};
bool PrepareWorkingFrame(WorkingFrame& frame, const float clearColour[4], const char* who);

// The framebuffer, current target and viewport of entry, given back when it ends.
class BindingSave {
 public:
  BindingSave();
  ~BindingSave();
  BindingSave(const BindingSave&) = delete;
  BindingSave& operator=(const BindingSave&) = delete;

 private:
  int framebuffer_ = 0;
  int viewport_[4] = {};
  GLRenderTarget* current_ = nullptr;
};

// True when every index lies in 0 .. vertexCount - 1; otherwise logged under who.
bool IndicesInside(const std::vector<int>& indices, size_t vertexCount, const char* who);

// The layer vertex array's layout: position components, and whether the mesh is drawn over a
// full-frame copy of the source.
struct LayerForm {
  const char* name;     // profiling timer; none when null (the caller times the whole operation)
  const char* logName;  // log source
  int positionComponents;  // 2, or 3 with the left-and-right weight
  bool overCopy;           // eyelash forms
  bool offscreenNames;     // "occu_pass" and "copy_pass" draw into their own targets
  const char* orientation = "armat";       // the orientation matrix's uniform
  const char* indexBufferName = nullptr;   // the index buffer's key when it differs from the vertex buffer's
  bool flush = true;                       // glFlush after the draw
};

extern const LayerForm kBaseLayer;
// One native layer pass (the members of the layer-pass family).
void NativeLayerPass(const LayerForm& form, const std::string& vertexShader, const std::string& fragmentShader,
                     const std::map<std::string, uniform_native>& uniforms, const std::vector<float>& vertices,
                     const std::vector<int>& indices, const std::string& bufferName, float leftIntensity,
                     float rightIntensity);

// The script-value layer pass on data held by the caller (the pipeline's script form).
void ScriptLayerPass(const std::string& vertexShader, const std::string& fragmentShader, const DukValue& uniforms,
                     const std::vector<float>& vertices, const std::vector<int>& indices, int passMode,
                     const std::vector<float>& extraData);

// The brow warp's two forms on data held by the caller.
void NativeWarp(int width, int height, const std::string& firstVertexShader, const std::string& firstFragmentShader,
                const std::string& secondVertexShader, const std::string& secondFragmentShader,
                const std::map<std::string, uniform_native>& uniforms, const std::vector<float>& vertices,
                int drawMode, const std::vector<int>& indices);
void ScriptWarp(int width, int height, const std::string& firstVertexShader, const std::string& fragmentShader,
                const std::string& secondVertexShader, const std::vector<float>& vertices, int drawMode,
                const std::vector<int>& indices);

// The edge list of the whole triangles of indices: a, b, a, c, b, c per triangle (a b c).
void WarpEdgeList(const std::vector<int>& indices, std::vector<int>& edges);

}  // namespace kelo::makeup
