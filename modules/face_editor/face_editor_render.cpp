// Drawing the edited frame: per face, the control points, the active tool, then the frame
// through the deformed grid with the wireframe, outline and marker overlays. With a render
// target current the drawing goes through "facertt" and is copied back over that target.
#include <array>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "modules/face_editor/face_editor.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace {

// The text declares none of its variables, so the names position, texv and texc have to match what
// a pass gives to SetVertexPointerWithBuffer and SetVarying. Renaming one here means renaming it
// in renderBgra and renderfbo.
constexpr const char kTextureVS[] = "\t\tvoid main() {\n\t\ttexc = texv; \n\t\tgl_Position = vec4(position, 1.0); \n\t\t}";
// Alpha is forced to 1, so under the source-alpha blending of the passes the picture replaces what
// lies beneath it instead of mixing with it.
constexpr const char kTextureFS[] =
    "\t\tvoid main() {\n\t\tgl_FragColor = texture2D(tex_pic, texc);\n\t\tgl_FragColor.a = 1.0;\n\t\t}";
constexpr const char kPositionVS[] = "\t\tvoid main() {\n\t\tgl_Position = vec4(position, 1.0); \n\t\t}";
constexpr const char kBlackFS[] = "\t\tvoid main() {\n\t\tgl_FragColor = vec4(0.0,0.0,0.0,1.0);\n\t\t}";
// ocolor is a uniform in renderRect and a varying in renderPoints; the text leaves the declaration
// open so that one shader serves both.
constexpr const char kColorFS[] = "\t\tvoid main() {\n\t\tgl_FragColor = ocolor;\n\t\t}";
constexpr const char kPointsVS[] =
    "\t\tvoid main() {\n\t\tocolor = icolor; \n\t\tgl_Position = vec4(position, 1.0); \n\t\t}";

// Two triangles, 0-1-3 and 1-2-3, sharing the diagonal 1-3; the four corners in quad_buffer must
// therefore run around the edge of the quad.
constexpr unsigned int kQuadIndices[6] = {0, 1, 3, 1, 2, 3};
constexpr const char kTarget[] = "facertt";

// The shared technique of a pass, made on first use from the built-in texts.
GLTechnique& Technique(const char* name, const char* vs, const char* fs) {
  // The key string is kept between calls and rewritten each time, so its value holds only until
  // the next call.
  static auto& key = *new std::string();
  key.assign(name);
  return *kelo::TechniqueNamed(g_context.m_techniques, key, {vs, fs}, [vs, fs] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVertexShader(vs);
    made->SetFragmentShader(fs);
    return made;
  });
}

// Looks the target up by name first and uses the size only when there is none. The result can thus
// have another size than the one asked for, which is why render takes the viewport from the target
// itself. Null when there is no target and the size is not positive, or when creation fails.
std::shared_ptr<GLRenderTarget> FaceTarget(int width, int height) {
  std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(kTarget);
  if (!target && width > 0 && height > 0) target = g_context.CheckAndCreateRTT(kTarget, width, height, 0, 0, false, GL_RGBA8);
  return target;
}

}  // namespace

// Draws once per detected face. For each one the control points are chosen first, then the stored
// tool settings are applied to them, then the grid is updated, and only then is anything drawn;
// each step works on the result of the one before.
void VEZedovav::render() {
  if (!is_init) return;
  EnsureBuffers();
  const int W = g_context.g_image_w, H = g_context.g_image_h;
  // A zero or negative frame size leaves the last good size, target and aspect in place. A 720 x
  // 1280 frame gives an aspect of 0.5625.
  if ((W != rtt_width || H != rtt_height) && W > 0 && H > 0) {
    rtt_width = W;
    rtt_height = H;
    g_context.CheckAndCreateRTT(kTarget, W, H, 0, 0, false, GL_RGBA8);
    aspect = static_cast<float>(double(W) / double(H));
  }
  face_num = VkAIWrapper::Instance().GetFaceNumResult();
  if (face_num < 1) return;
  for (int face = 0; face < face_num; ++face) {
    // A face whose control points cannot be set is passed over, and the remaining faces are still
    // drawn.
    if (!setControllPointsId(face)) continue;
    // The pre_ values are applied again for every face, because the control points have just
    // changed. A tool_mode other than 0 or 1 applies no tool, but the face is still drawn.
    if (tool_mode == 1) {
      SetEllipseInfo(pre_ellipse_center_id, pre_ellipse_center_offset, pre_ellipse_mirror_id,
                     pre_ellipse_mirror_offset, pre_ellipse_width_scale, pre_ellipse_height_scale,
                     pre_ellipse_level_x, pre_ellipse_level_y, pre_ellipse_step, pre_ellipse_symmetric);
    } else if (tool_mode == 0) {
      setDragInfo(pre_drag_points, pre_drag_flags);
    }
    if (tool_mode == 1) updateEllipse();
    else if (tool_mode == 0) updateDrag();

    GLRenderTarget* P = GLRenderTarget::CurRtt;
    if (!P) {
      // With no target current there is nothing to copy back, so the passes sample the raw input
      // and draw straight to the bound framebuffer.
      src_texture = g_context.m_texid_raw_input;
      DrawPasses();
      continue;
    }
    std::shared_ptr<GLRenderTarget> target = FaceTarget(W, H);
    if (!target) continue;
    // The viewport is saved because the one for "facertt" replaces it; the copy back over P has to
    // run with the caller's own.
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // Has to be read before target->bind(), while P is still the current target. Sampling P while
    // drawing into "facertt" avoids reading and writing one texture at once.
    src_texture = GLState::GetCurRttTex();
    target->bind();
    glViewport(0, 0, target->width, target->height);
    DrawPasses();
    P->bind();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // renderfbo draws whatever src_texture names, so it is switched to the edited picture here. A
    // second face then reads P after this copy, and so builds on the edits of the first.
    src_texture = target->getTex();
    renderfbo();
  }
}

// Wireframe, outline and markers over the frame; the markers end on top.
void VEZedovav::DrawPasses() {
  // The frame goes first because it is opaque and would cover overlays drawn before it.
  renderBgra();
  if (render_quad) renderQuads();
  if (render_rect) renderRect();
  if (render_point) renderPoints();
}

void VEZedovav::renderBgra() {
  if (src_texture == kNoTexture) return;
  gl_state.depthTest(false);
  gl_state.blend(true);
  gl_state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLTechnique& t = Technique("shader_VOD_renderbgra", kTextureVS, kTextureFS);
  t.SetVarying("vec2 texc");
  t.SetTexture2D("tex_pic", src_texture);
  t.SetVertexPointerWithBuffer(vertex_buffer, "position", 3, GL_FLOAT, 0, 0, nullptr);
  t.SetVertexPointerWithBuffer(texcoord_buffer, "texv", 2, GL_FLOAT, 0, 0, nullptr);
  // The index list comes from client memory while the vertices come from buffers, so grid_indices
  // has to stay unchanged until Draw.
  t.SetIndexArray(grid_indices.data(), static_cast<uint32_t>(grid_indices.size()));
  t.Draw(vertex_buffer, GL_TRIANGLES, grid_index_count);
  gl_state.reset();
}

void VEZedovav::renderQuads() {
  // The wireframe is drawn for the drag tool but not for the ellipse tool, tool_mode 1.
  if (src_texture == kNoTexture || tool_mode == 1) return;
  gl_state.depthTest(false);
  gl_state.blend(true);
  gl_state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLTechnique& t = Technique("shader_VOD_renderQuads", kPositionVS, kBlackFS);
  t.SetVertexPointerWithBuffer(point_buffer, "position", 3, GL_FLOAT, 0, 0, nullptr);
  t.SetIndexArray(line_indices.data(), static_cast<uint32_t>(line_indices.size()));
  t.Draw(point_buffer, GL_LINES, line_index_count);
  gl_state.reset();
}

void VEZedovav::renderRect() {
  if (src_texture == kNoTexture) return;
  gl_state.depthTest(false);
  gl_state.blend(true);
  gl_state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLTechnique& t = Technique("shader_VOD_renderRect", kPositionVS, kColorFS);
  // White outline for the ellipse tool, red otherwise.
  t.SetUniform("ocolor", tool_mode == 1 ? glm::vec4(1.f, 1.f, 1.f, 1.f) : glm::vec4(1.f, 0.f, 0.f, 1.f));
  t.SetVertexPointerWithBuffer(line_buffer, "position", 3, GL_FLOAT, 0, 0, nullptr);
  // No index array is set: each two consecutive vertices of line_buffer make one segment.
  t.Draw(line_buffer, GL_LINES, line_vertex_count);
  gl_state.reset();
}

void VEZedovav::renderPoints() {
  if (src_texture == kNoTexture || tool_mode == 1) return;
  gl_state.depthTest(false);
  gl_state.blend(true);
  gl_state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLTechnique& t = Technique("shader_VOD_renderPoints", kPointsVS, kColorFS);
  t.SetVarying("vec4 ocolor");
  // Stride in bytes, 4 for each float. A vertex starts with three position floats, so its four
  // colour floats begin at byte 12.
  constexpr int stride = kMarkerFloats * 4;
  t.SetVertexPointerWithBuffer(marker_buffer, "position", 3, GL_FLOAT, 0, stride, nullptr);
  t.SetVertexPointerWithBuffer(marker_buffer, "icolor", 4, GL_FLOAT, 0, stride, reinterpret_cast<const void*>(12));
  // The count follows the points shown now, kMarkerVertices for each; with none shown, nothing is
  // drawn.
  t.Draw(marker_buffer, GL_TRIANGLES, kMarkerVertices * static_cast<int>(shown_control_points.size()));
  gl_state.reset();
}

void VEZedovav::renderfbo() {
  if (src_texture == kNoTexture) return;
  gl_state.depthTest(false);
  gl_state.blend(true);
  gl_state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLTechnique& t = Technique("shader_VOD_renderfbo", kTextureVS, kTextureFS);
  t.SetVarying("vec2 texc");
  t.SetTexture2D("tex_pic", src_texture);
  // Each vertex is five floats, 20 bytes: three of position, then two of texture coordinates from
  // byte 12.
  t.SetVertexPointerWithBuffer(quad_buffer, "position", 3, GL_FLOAT, 0, 20, nullptr);
  t.SetVertexPointerWithBuffer(quad_buffer, "texv", 2, GL_FLOAT, 0, 20, reinterpret_cast<const void*>(12));
  t.SetIndexArray(kQuadIndices, 6);
  t.Draw(quad_buffer, GL_TRIANGLES, 6);
  gl_state.reset();
}
