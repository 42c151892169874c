// The layer passes of item scripts and the script pipeline: the frame is made sure of in the
// working target "g_rtt_context9"; then either the frame under the mesh is copied into
// "g_rtt_context5" and the layer drawn over the working target reading that copy, or the layer is
// blended over the working target by its alpha.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "script/script_arrays.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "script/value_reader.h"

using namespace kelo::makeup;

namespace {

// A vertex takes 16 bytes, two floats of position and two of texture coordinate, so 12000 bytes
// hold 750 vertices. At four bytes an index, 16000 bytes hold 4000 indices.
constexpr size_t kVertexCapacity = 12000;  // bytes the shared buffers start with
constexpr size_t kIndexCapacity = 16000;
// Texture coordinates are floats that may be slightly off, so 0 and 1 are matched within this
// distance: 0.9999999 still counts as 1, 0.999 does not.
constexpr double kBorderEpsilon = 1e-6;
constexpr double kCopyEnlargement = 1.05;

const std::string& kLayerVaryings = kelo::KeptText("vec2 stf;\nvec2 uv;");  // as the native layer pass declares them
const std::string& kCopyLayerFragment =
    kelo::KeptText("\nvoid main() {\nvec2 st = stf;\ngl_FragColor=texture2D(tex,st);\n}\n");
// Differs from the text above by a single space, so the two passes hand CopyTechnique different
// strings although both shaders do the same.
const std::string& kCopyFilterFragment =
    kelo::KeptText("\nvoid main() {\nvec2 st = stf;\ngl_FragColor=texture2D(tex, st);\n}\n");

// Working arrays kept between calls so that their capacity is reused. Their contents hold for one
// pass and the next one overwrites them, so two passes must not use them at the same time.
struct Scratch {
  std::vector<float> copy, vertices;
  std::vector<size_t> marked;
  std::vector<int> indices;
};
// Allocated once and not deleted, so no destructor runs on it at program exit.
Scratch& g_scratch = *new Scratch();

// The 2-float position and texture-coordinate attributes of a vertex array of bytes.
void DeclareMesh(GLTechnique& technique, size_t bytes) {
  // The array is not interleaved: the first half holds all positions, the second half all texture
  // coordinates, each pair 8 bytes from the next. For 4 vertices (16 floats, 64 bytes) the
  // coordinates start at byte 32. The last argument is an offset into the vertex buffer, not a
  // memory address.
  technique.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 8, nullptr);
  technique.SetVertexPointer("UV", 2, GL_FLOAT, 0, 8, reinterpret_cast<const void*>(bytes / 2));
}

// The copy technique of replace mode: the caller's vertex shader with the built-in copy text.
GLTechnique& CopyTechnique(const std::string& vertexShader, const std::string& fragment, size_t bytes) {
  // The layer's own vertex shader also places the copy, so the copied region lies where the layer
  // will be drawn. The fragment text reads stf, which is why that varying has to be declared here.
  // The source texture is set later, in DrawOverWorkingFrame.
  GLTechnique& copy = KeyedTechnique("copy_makeup_tex", vertexShader, fragment);
  copy.SetFragmentShader(fragment);
  copy.SetVertexShader(vertexShader);
  copy.SetVarying("vec2 stf;");
  copy.SetVarying("vec2 uv;");
  DeclareMesh(copy, bytes);
  return copy;
}

// The mesh region of the frame copied into the scratch target, then the layer drawn over the
// working target reading it; or, with blend, the layer blended over the working target.
struct MeshDraw {
  // Both vertex buffers are drawn with the same index buffer and count, so the copy mesh must have
  // its vertices in the same number and order as the layer mesh. A caller may pass one buffer for
  // both.
  GLTechnique& layer;
  GLTechnique* copy;  // null: blend
  uint32_t layerVbo, copyVbo, ebo;
  int count;
  bool clearScratch;
};

void DrawOverWorkingFrame(const WorkingFrame& frame, const MeshDraw& d) {
  // The destination is the target that is current on entry, so PrepareWorkingFrame has to succeed
  // before this function is called. It is noted here, ahead of the binding of the scratch target.
  GLRenderTarget* destination = GLRenderTarget::CurRtt;
  const int w = FrameWidth(), h = FrameHeight();
  BindingSave saved;
  // Replace mode. OpenGL leaves the result undefined when a shader samples the texture it is
  // drawing into, so the layer reads the frame from the scratch copy instead of from the working
  // target.
  if (d.copy) {
    frame.scratch->bind();
    // Without the clear, whatever an earlier pass left in the scratch target stays visible to
    // samples taken outside the copied mesh.
    if (d.clearScratch) {
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(0, 0, w, h);
    d.copy->SetTexture2D("tex", frame.source);
    if (d.count > 0) {
      d.copy->SetIndexBuffer(d.ebo, nullptr, GL_UNSIGNED_INT);
      d.copy->Draw(d.copyVbo, GL_TRIANGLES, d.count);
    }
    glFlush();
    destination->bind();
    glViewport(0, 0, w, h);
    // Under the name "tex" the layer's shader finds the copy made above, not the live frame. With
    // a count of 0 both draws are skipped and the working target keeps its picture.
    d.layer.SetTexture2D("tex", frame.scratch->getTex());
    if (d.count > 0) {
      d.layer.SetIndexBuffer(d.ebo, nullptr, GL_UNSIGNED_INT);
      d.layer.Draw(d.layerVbo, GL_TRIANGLES, d.count);
    }
    glFlush();
    return;
  }
  // Blend mode: an alpha of 0.25 gives a quarter of the layer and three quarters of the frame. The
  // scratch target is not touched here, so the layer gets no copy of the frame as "tex".
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  destination->bind();
  glViewport(0, 0, w, h);
  if (d.count > 0) {
    d.layer.SetIndexBuffer(d.ebo, nullptr, GL_UNSIGNED_INT);
    d.layer.Draw(d.layerVbo, GL_TRIANGLES, d.count);
  }
  glFlush();
  // Blending is switched off again because the replace branch sets no blend state of its own and
  // would otherwise mix its layer with the frame.
  glDisable(GL_BLEND);
}

// The layer's border quads (corners whose texture coordinates are 0 or 1, eight components a quad
// in array order) pushed out from their centres; a trailing part-quad stays as it is.
void EnlargeBorderQuads(const std::vector<float>& vertices, std::vector<float>& copy) {
  // The positions are read from the untouched input and written to the copy, so moving one corner
  // cannot shift the centre used for the next.
  copy.assign(vertices.begin(), vertices.end());
  const size_t half = vertices.size() / 2;
  std::vector<size_t>& marked = g_scratch.marked;
  marked.clear();
  // Walks the texture coordinates and records the index of the matching position component. Even
  // indices are x and odd ones y, which holds because the caller has checked that the array is
  // made of whole vertices of four values.
  for (size_t i = half; i < vertices.size(); ++i) {
    const double v = vertices[i];
    if (std::fabs(v) < kBorderEpsilon || std::fabs(v - 1.0) < kBorderEpsilon) marked.push_back(i - half);
  }
  // Eight components are four corners, so each axis sums four values and 0.25 makes the mean. A
  // quad whose x runs from 10 to 30 has its centre at 20 and comes out from 9.5 to 30.5. The
  // grouping relies on all four corners of a quad having both coordinates at 0 or 1.
  for (size_t g = 0; g + 8 <= marked.size(); g += 8) {
    float centre[2] = {0, 0};
    for (size_t k = g; k < g + 8; ++k) centre[marked[k] % 2] += vertices[marked[k]];
    centre[0] *= 0.25f;
    centre[1] *= 0.25f;
    for (size_t k = g; k < g + 8; ++k) {
      const size_t p = marked[k];
      const float c = centre[p % 2];
      copy[p] = float(double(vertices[p] - c) * kCopyEnlargement + double(c));
    }
  }
}

}  // namespace

namespace kelo::makeup {

// A passMode of 0 replaces through the scratch copy, any other value blends. Shaders, vertex count
// and indices are checked before anything is uploaded, so bad input leaves the shared buffers as
// they were.
void ScriptLayerPass(const std::string& vertexShader, const std::string& fragmentShader, const DukValue& uniforms,
                     const std::vector<float>& vertices, const std::vector<int>& indices, int passMode,
                     const std::vector<float>& extraData) {
  constexpr const char* kWho = "MakeupFilterPassKELO";
  PassTimer timer(kWho);
  LayerStateOff();
  if (!ShadersGiven(kWho, vertexShader, fragmentShader)) return;
  // Two position and two texture-coordinate values make a vertex: 12 values are 3 vertices, 10 are
  // refused.
  if (vertices.size() % 4 != 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} vertex values are not whole vertices; layer skipped", kWho,
          vertices.size());
    return;
  }
  // The limit is the vertex count, not the number of floats; an index beyond it would make the
  // draw read past the uploaded vertices.
  if (!IndicesInside(indices, vertices.size() / 4, kWho)) return;
  CMakeup& makeup = *CMakeup::Instance();
  GLTechnique& layer = KeyedTechnique("makeup_layer", kLayerVaryings, vertexShader, &fragmentShader);
  layer.SetFragmentShader(fragmentShader);

  const std::vector<float>* copyGeometry = &extraData;
  // The caller's copy geometry counts only if it matches the mesh value for value. An empty list
  // is the ordinary way to ask for the enlarged mesh and is not logged. The margin gives the
  // layer's shader copied pixels a little beyond its own edge.
  if (extraData.size() != vertices.size()) {
    if (!extraData.empty())
      KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: copy geometry of {} values for {} vertex values; enlarged mesh used", kWho,
            extraData.size(), vertices.size());
    EnlargeBorderQuads(vertices, g_scratch.copy);
    copyGeometry = &g_scratch.copy;
  }
  const size_t bytes = vertices.size() * sizeof(float);
  // Both arrays have the same length by now, whichever one was chosen, so one byte count serves
  // both uploads.
  UploadGrowing(EnsureBuffer(makeup.m_layerVertexBuffer2, kVertexCapacity), copyGeometry->data(), bytes);
  UploadGrowing(EnsureBuffer(makeup.m_layerVertexBuffer, kVertexCapacity), vertices.data(), bytes);
  UploadGrowing(EnsureBuffer(makeup.m_layerIndexBuffer, kIndexCapacity), indices.data(), indices.size() * sizeof(int));

  layer.SetVarying("vec2 stf;");
  layer.SetVarying("vec2 uv;");
  DeclareMesh(layer, bytes);
  layer.SetVertexShader(vertexShader);
  // The orientation goes to a uniform called "armat" here, while the filter pass uses "ar_mat";
  // shaders written for one pass do not find it under the other's name.
  SetFrameOrientation(layer, "armat");
  layer.SetUniformJS(uniforms);

  static constexpr float kClear[4] = {0, 0, 0, 0};
  WorkingFrame frame;
  // On failure the layer is dropped, and neither target is drawn to by the code below.
  if (!PrepareWorkingFrame(frame, kClear, kWho)) return;
  GLTechnique* copy = passMode == 0 ? &CopyTechnique(vertexShader, kCopyLayerFragment, bytes) : nullptr;
  DrawOverWorkingFrame(frame, {layer, copy, makeup.m_layerVertexBuffer, makeup.m_layerVertexBuffer2,
                               makeup.m_layerIndexBuffer, int(indices.size()), false});
}

}  // namespace kelo::makeup

void CMakeup::MakeupFilterPassKELO(const std::string& vertexShader, const std::string& fragmentShader,
                                   DukValue uniforms, std::vector<float> vertices, std::vector<int> indices,
                                   int passMode, std::vector<float> extraData) {
  ScriptLayerPass(vertexShader, fragmentShader, uniforms, vertices, indices, passMode, extraData);
}

namespace {

// The filter pass on a built mesh; applyUniforms gives the caller's two uniform sets.
template <typename ApplyUniforms>
void FilterPass(const char* who, const std::string& varying, const std::string& vertexShader,
                const std::string& fragmentShader, const std::vector<float>& vertices,
                const std::vector<int>& triangles, size_t vertexCount, int blend, ApplyUniforms&& applyUniforms) {
  // Shared by the script and the native entry, which differ in how they build the mesh and set
  // uniforms. The vertices must already be laid out as DeclareMesh expects, with positions first.
  if (!IndicesInside(triangles, vertexCount, who)) return;
  CMakeup& makeup = *CMakeup::Instance();
  GLTechnique& technique = KeyedTechnique("makeup_filter_pass", varying, vertexShader, &fragmentShader);
  technique.SetFragmentShader(fragmentShader);
  const size_t bytes = vertices.size() * sizeof(float);
  UploadGrowing(EnsureBuffer(makeup.m_layerVertexBuffer, kVertexCapacity), vertices.data(), bytes);
  UploadGrowing(EnsureBuffer(makeup.m_layerIndexBuffer, kIndexCapacity), triangles.data(),
                triangles.size() * sizeof(int));
  technique.SetVarying("vec2 stf;");
  // The pass declares stf itself; the caller's text adds the further varyings its shaders use.
  technique.SetVarying(varying);
  DeclareMesh(technique, bytes);
  technique.SetVertexShader(vertexShader);
  SetFrameOrientation(technique, "ar_mat");
  applyUniforms(technique);

  static constexpr float kClear[4] = {0, 0, 0, 0};
  WorkingFrame frame;
  if (!PrepareWorkingFrame(frame, kClear, who)) return;
  GLTechnique* copy = blend == 0 ? &CopyTechnique(vertexShader, kCopyFilterFragment, bytes) : nullptr;
  // One vertex buffer serves copy and layer, so nothing is enlarged here. The scratch target is
  // cleared instead, and samples beyond the mesh read transparent black.
  DrawOverWorkingFrame(frame, {technique, copy, makeup.m_layerVertexBuffer, makeup.m_layerVertexBuffer,
                               makeup.m_layerIndexBuffer, int(triangles.size()), true});
}

// The values of an object (through Vantelisk.Map2Array, in enumeration order), each an array of
// at least `take` numbers of which the first `take` are appended; false, logged, otherwise.
template <typename T>
bool AppendObjectValues(const DukValue& vantelisk, const DukValue& object, size_t take, std::vector<T>& out,
                        const char* what) {
  // An input left undefined adds nothing and counts as success; VertexCount later catches
  // positions that come without matching texture coordinates.
  if (object.is_undefined()) return true;
  const DukValue flat = vantelisk.CallMethod("Map2Array", object);
  if (!flat.is_object()) return true;
  duk_context* ctx = flat.context();
  flat.push();
  const duk_size_t length = kelo::ScriptArrayLength(ctx, -1);
  bool fits = true;
  // The values sit at the odd places of the flat array, after their keys. An object {a: [1, 2], b:
  // [3, 4]} is read at places 1 and 3 and appends 1, 2, 3, 4.
  for (duk_size_t i = 1; fits && i < length; i += 2) {
    kelo::PushElement(ctx, -1, duk_uarridx_t(i));
    fits = duk_is_array(ctx, -1) && duk_get_length(ctx, -1) >= take;
    if (fits) kelo::ReadCopied(ctx, take * sizeof(T));
    // Elements past `take` are ignored, so [5, 6, 7] with a take of 2 gives 5, 6. A failure can
    // leave earlier values in the output, so the caller must give up the whole mesh.
    for (size_t k = 0; fits && k < take; ++k) {
      kelo::PushElement(ctx, -1, duk_uarridx_t(k));
      fits = duk_is_number(ctx, -1);
      if (fits) out.push_back(static_cast<T>(duk_get_number(ctx, -1)));
      duk_pop(ctx);
    }
    // Runs on failure too, which keeps the script stack balanced on the way out.
    duk_pop(ctx);
  }
  duk_pop(ctx);
  if (!fits) KLOGE(LOG_MODULE_KELO_MAKEUP, "MakeupFilterPass: a value of {} is not an array of {} numbers", what, take);
  return fits;
}

// Positions and texture coordinates in equal numbers, as whole pairs; the vertex count, or -1.
long VertexCount(const char* who, size_t positions, size_t texCoords) {
  // 8 and 8 values are 4 vertices; 8 and 6, or 7 and 7, give -1. Two empty lists give 0, which is
  // not an error.
  if (positions == texCoords && positions % 2 == 0) return long(positions / 2);
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} position and {} texture-coordinate values do not pair up; nothing drawn",
        who, positions, texCoords);
  return -1;
}

}  // namespace

void CMakeup::MakeupFilterPass(const std::string& varying, const std::string& vertexShader, DukValue vertexUniforms,
                               const std::string& fragmentShader, DukValue fragmentUniforms, DukValue positions,
                               DukValue texCoords, DukValue triangles, int arrayInput, int blend) {
  constexpr const char* kWho = "MakeupFilterPass";
  PassTimer timer("fileterpass");
  LayerStateOff();
  if (!ShadersGiven(kWho, vertexShader, fragmentShader, &varying)) return;
  const DukValue vantelisk = kelo::VanteliskObject();
  std::vector<float>& vertices = g_scratch.vertices;
  std::vector<int>& indices = g_scratch.indices;
  // Needed because the object form appends; values of the previous call would otherwise stay in
  // front.
  vertices.clear();
  indices.clear();
  size_t positionValues = 0;
  if (arrayInput == 0) {
    // Positions and texture coordinates go one after the other into the same array, which produces
    // the half-and-half layout. The size between the two calls marks the boundary and lets the
    // pair check run afterwards.
    if (!AppendObjectValues(vantelisk, positions, 2, vertices, "the positions")) return;
    positionValues = vertices.size();
    if (!AppendObjectValues(vantelisk, texCoords, 2, vertices, "the texture coordinates")) return;
    if (!AppendObjectValues(vantelisk, triangles, 3, indices, "the triangles")) return;
  } else {
    // The array form takes flat lists of numbers, [x0, y0, x1, y1, ...], instead of an object
    // holding one small array per vertex.
    vertices = positions.asVector<float>();
    positionValues = vertices.size();
    const std::vector<float> uv = texCoords.asVector<float>();
    vertices.insert(vertices.end(), uv.begin(), uv.end());
    indices = triangles.asVector<int>();
  }
  const long count = VertexCount(kWho, positionValues, vertices.size() - positionValues);
  if (count < 0) return;
  FilterPass(kWho, varying, vertexShader, fragmentShader, vertices, indices, size_t(count), blend,
             [&](GLTechnique& t) {
               t.SetUniformJS(fragmentUniforms);
               t.SetUniformJS(vertexUniforms);
             });
}

void CMakeup::MakeupFilterPass_Native(const std::string& varying, const std::string& vertexShader,
                                      std::map<std::string, uniform_native> vertexUniforms,
                                      const std::string& fragmentShader,
                                      std::map<std::string, uniform_native> fragmentUniforms,
                                      std::vector<float> positions, std::vector<float> texCoords,
                                      std::vector<int> triangles, int blend) {
  constexpr const char* kWho = "MakeupFilterPass_Native";
  PassTimer timer("fileterpass_native");
  LayerStateOff();
  if (!ShadersGiven(kWho, vertexShader, fragmentShader, &varying)) return;
  // Has to come before the insert below, which changes the size of positions.
  const long count = VertexCount(kWho, positions.size(), texCoords.size());
  if (count < 0) return;
  // The by-value parameter is extended in place and becomes the mesh array, so the caller's own
  // list is not changed.
  positions.insert(positions.end(), texCoords.begin(), texCoords.end());
  FilterPass(kWho, varying, vertexShader, fragmentShader, positions, triangles, size_t(count), blend,
             [&](GLTechnique& t) {
               t.SetUniformMap_Native(fragmentUniforms);
               t.SetUniformMap_Native(vertexUniforms);
             });
}
