// GL state save and restore: a recorder of a pass's settings that puts GL back to its defaults,
// the single saved framebuffer and viewport, and the scoped capture of the host's state.
#pragma once

#include <cstdint>
#include <vector>

class GLState {
 public:
  GLState() = default;
  GLState(const GLState&) = delete;
  GLState& operator=(const GLState&) = delete;

  void depthTest(bool on);
  void blend(bool on);
  void cullFace(bool on);
  void depthMask(bool flag);
  void depthFunc(uint32_t func);
  void blendFunc(uint32_t source, uint32_t destination);
  void blendFuncSeparate(uint32_t sourceColor, uint32_t destinationColor, uint32_t sourceAlpha,
                         uint32_t destinationAlpha);
  void cullFaceFunc(uint32_t mode);
  void clearColor(float red, float green, float blue, float alpha);
  void clear(uint32_t mask);

  // Back to depth test off, blending off, culling on, then the recorded defaults in call order.
  void reset();

  // One saved framebuffer and one saved viewport for the whole process (not stacks).
  static void PushFBO();
  static void PopFBO();
  static void saveFrame();
  static void loadFrame();
  // Colour texture of the current render target, resolved through "rtt_msaa_blit" when it is
  // multisampled; 0 when none is current.
  static uint32_t GetCurRttTex();

  static int32_t fbo;
  static float frame[4];

 private:
  // What each recorded action puts back: GL's initial value, not the value before the call.
  enum class Restore : uint8_t { DepthMask, DepthFunc, BlendFunc, CullFace };

  std::vector<Restore> actions_;
  bool depthTest_ = false;
  bool blend_ = false;
  bool cullFace_ = true;
};

// The state a script's gl calls can change that later drawing reads (some of it GLAutoStatus
// covers too): the capabilities, the colour and depth masks, the scissor box, blend equation,
// function and colour, depth function, cull face and front face, stencil function, operations
// and masks, polygon offset, pixel storage and the pixel buffer bindings, the clear values, line
// width, point size, hints and sample coverage, the program, the renderbuffer and generic buffer
// bindings, the generic vertex attribute values, and the active texture unit with the textures
// of every unit the library or a script binds on (unit 0 and the host's active unit always).
// Made at the start of a frame or of a host call that runs an item's script, it captures the
// host's values; going out of scope, it gives them back.
class GLHostState {
 public:
  GLHostState();
  ~GLHostState();
  GLHostState(const GLHostState&) = delete;
  GLHostState& operator=(const GLHostState&) = delete;

  // GL's initial values for all of it, and the framebuffer and viewport the library handed to
  // items' callbacks (core/gl/gl_handed_target.h): the state the library's frame and each item's
  // callbacks start from, whatever the host or an earlier item left. The scissor box becomes the
  // viewport, no program is in use, texture unit 0 is active and no unit a script bound a
  // texture on keeps it.
  static void ApplyLibraryDefaults();

  // The capabilities a script may enable or disable: those all this covers, but smoothing.
  static bool ItemMaySet(uint32_t cap);
  // Before a script binds a texture on the active unit (0 to kTextureUnits - 1): the unit's
  // bindings are kept for the host, and the defaults unbind it.
  static void NoteScriptTextureUnit(uint32_t unit);
  // Selects the texture unit the library binds its own textures on next (glActiveTexture), its
  // bindings kept for the host first. Every selection of a unit other than 0 goes through here.
  static void ActivateTextureUnit(uint32_t unit);

  static constexpr int kCapabilities = 33;
  static constexpr int kPixelStores = 24;
  static constexpr int kHints = 5;
  static constexpr int kTextureUnits = 32;
  static constexpr int kUnitTargets = 7;
  static constexpr int kAttributes = 32;
  static constexpr int kBufferBindings = 4;

 private:
  void SaveUnit(uint32_t unit);

  uint8_t enabled_[kCapabilities] = {};
  uint8_t colorMask_[4] = {};
  uint8_t depthMask_ = 1;
  int32_t scissorBox_[4] = {};
  int32_t blendEquationRgb_ = 0, blendEquationAlpha_ = 0;
  int32_t blendSrcRgb_ = 0, blendDstRgb_ = 0, blendSrcAlpha_ = 0, blendDstAlpha_ = 0;
  float blendColor_[4] = {};
  int32_t depthFunc_ = 0;
  int32_t cullFaceMode_ = 0, frontFace_ = 0;
  // Front, then back: function, reference, value mask, write mask, fail, depth fail, depth pass.
  int32_t stencil_[2][7] = {};
  float polygonOffset_[2] = {};
  int32_t pixelStore_[kPixelStores] = {};
  int32_t unpackBuffer_ = 0, packBuffer_ = 0;
  float clearColor_[4] = {};
  double clearDepth_ = 1.0;
  int32_t clearStencil_ = 0;
  float lineWidth_ = 1.f, pointSize_ = 1.f;
  int32_t hints_[kHints] = {};
  float sampleCoverage_ = 1.f;
  uint8_t sampleCoverageInvert_ = 0;
  int32_t program_ = 0, activeTexture_ = 0, renderbuffer_ = 0;
  int32_t buffers_[kBufferBindings] = {};
  int32_t attributeCount_ = 0;
  float attributes_[kAttributes][4] = {};
  // The units kept while this is the outermost state: the textures of each of their targets
  // before the library or a script bound one.
  uint32_t savedUnits_ = 0;
  int32_t unitTextures_[kTextureUnits][kUnitTargets] = {};
  GLHostState* outer_ = nullptr;
};

// Captures a fixed list of GL state when made and writes it back when it goes out of scope;
// drawing in between starts with every vertex attribute array disabled.
class GLAutoStatus {
 public:
  GLAutoStatus();
  ~GLAutoStatus();
  GLAutoStatus(const GLAutoStatus&) = delete;
  GLAutoStatus& operator=(const GLAutoStatus&) = delete;

  static constexpr int kUniformBindings = 8;
  static constexpr int kMaxAttributes = 32;

 private:
  uint8_t depthTest_ = 0;
  uint8_t blend_ = 0;
  uint8_t cullFace_ = 0;
  int32_t frontFace_ = 0;
  int32_t framebuffer_ = 0;
  int32_t arrayBuffer_ = 0;
  int32_t elementArrayBuffer_ = 0;
  int32_t uniformBuffer_ = 0;
  int32_t vertexArray_ = 0;
  int32_t blendSrcRgb_ = 0;
  int32_t blendSrcAlpha_ = 0;
  int32_t blendDstRgb_ = 0;
  int32_t blendDstAlpha_ = 0;
  int32_t depthFunc_ = 0;
  int32_t attributeCount_ = 10;
  int32_t attributeEnabled_[kMaxAttributes] = {};
  int32_t uniformBindingCount_ = kUniformBindings;
  int32_t uniformBuffers_[kUniformBindings] = {};
  bool attributesReachable_ = false;
};
