// The technique that item scripts and script-driven passes use: uniform maps that set a group of
// named uniforms and textures in one call, and the _js methods the script class binds. Offsets
// and counts from scripts are checked before they reach GL: a vertex or index offset is only an
// offset into a bound buffer that holds everything the draw reads, never a client address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/gl/gl_kept_uniforms.h"
#include "core/gl/gl_technique.h"
#include "script/duk_value.h"

class GLTexture;

// One native uniform value of a uniform map.
struct uniform_native {
  GLTexture* texture = nullptr;  // not owned; for "tex_" entries
  std::vector<float> values;     // arrays, vectors, matrices
  float value = 0.0f;            // scalars; for a "tex_" entry without texture, the GL name
};

// A script's uniform object as a library function keeps it for later frames: each own property
// read now as a draw reads it (GLTechnique::ReadScriptUniform). Throws, naming the uniform, when
// one cannot be read; a value that is not an object gives no uniforms.
KeptUniformMap KeepScriptUniforms(const DukValue& uniforms);
// The textures of a script's uniform map that a library pass draws with after the call, checked
// now as a draw in the call would check them (core/gl/script_gl_checks.h).
void NeedScriptUniformTextures(const std::map<std::string, DukValue>& uniforms);

// The technique of item scripts and caches. A cached technique's program goes to the release
// callback, when one is set, in place of being deleted at once; a cache whose device is gone
// forgets the names instead.
class GLTechnique : public GLTechniqueBase {
 public:
  GLTechnique() = default;
  ~GLTechnique();

  // Drops the program and uniform-buffer names of a context that is gone, deleting nothing;
  // the next draw builds them again.
  void ForgetGLNames();

  std::function<void(uint32_t)> releaseCallback;
  // What the library built it from, as its lookups describe it (core/gl/gl_technique_by_text.h);
  // none for a technique a script made. Only those lookups set it.
  std::optional<std::string> builtFrom;

  void SetUniformJS(const DukValue& value);
  void SetUniformMap(const std::map<std::string, DukValue>& map);
  void SetUniformMap(const KeptUniformMap& map);
  void SetUniformMap_Native(const std::map<std::string, uniform_native>& map);

  // The script value a draw would set under name, read into out; throws what reading it throws (a
  // list holding what is not a number). Draws of this frame and kept maps read alike.
  static void ReadScriptUniform(const std::string& name, const DukValue& value, KeptUniform& out);

  int Draw_js(unsigned int vertexBuffer, unsigned int mode, int count);
  int DrawScreenQuad_js();
  int DrawScreenQuadQuick_js(unsigned int texture);
  void SwitchVBO_js(unsigned int buffer);
  void SetTexture2D_js(std::string name, unsigned int texture);
  void SetIndexBuffer_js(unsigned int buffer, int offset, int type);
  void SetVertexPointer_js(std::string name, int size, int type, int normalized, int stride, int offset);
  void SetPrecison_js(std::string text) { precision = text; }

 private:
  struct ScriptAttribute {
    uint32_t buffer;  // the switched-to buffer; unused while fromDraw
    bool fromDraw;    // reads the buffer the draw call names
    uint32_t elementBytes;
    uint32_t stride;
    uint32_t offset;
  };
  struct ScriptIndices {
    uint32_t buffer = 0;
    uint32_t offset = 0;
    uint32_t type = 0;
  };

  // Throws (a script error at the binding) when the pending script declarations would make the
  // draw read outside a buffer; the declarations are then dropped.
  void CheckScriptDraw(uint32_t drawBuffer, int64_t drawBufferBytes, int32_t count);
  void Refuse(const std::string& message);
  // A GL number the script hands the draw, checked (core/gl/script_gl_checks.h); a refusal drops
  // the declarations as Refuse does.
  void NeedScriptName(void (*check)(uint32_t, const char*), uint32_t name, const char* call);
  void EndScriptDraw();
  uint32_t ScriptVertexCount(int32_t count);

  std::vector<ScriptAttribute> scriptAttributes_;
  ScriptIndices scriptIndices_;
  bool scriptIndexed_ = false;
  bool switched_ = false;
  uint32_t switchedBuffer_ = 0;
  std::vector<uint8_t> indexScratch_;
  void SetScriptUniform(const std::string& name, const DukValue& value);
  void SetKeptUniform(const std::string& name, const KeptUniform& value);

  KeptUniform uniformScratch_;
  // A uniform object's entries as SetUniformJS reads them, before any is set; kept from call to
  // call for the few a draw sets, so a warm draw's names reuse their storage.
  struct ReadUniform {
    std::string name;
    std::optional<DukValue> value;
  };
  std::vector<ReadUniform> readScratch_;
};
