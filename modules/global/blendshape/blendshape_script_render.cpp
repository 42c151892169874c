// The two script drawing functions of blendshape packages.
#include <algorithm>
#include <cstring>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/bs_draw_check.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/blendshape/blendshape_script_uniforms.h"
#include "script/script_arrays.h"
#include "utils/sha1.h"
#include "utils/log.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

using namespace script_args;

const void* Offset(int64_t v) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(v)); }

// Codes 1 and 4 mean BGRA output; a missing m_is_bgra reads as 0 and gives RGBA.
bool OutputIsBgra(duk_context* ctx) {
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  const int code = PropInt(ctx, -1, "m_is_bgra", 0);
  duk_pop(ctx);
  return code == 1 || code == 4;
}

// The fragment source must define shader_main but not main, which is appended here; the ending has
// to bring the closing brace.
std::shared_ptr<GLTechnique> BuildTechnique(const std::string& vs, const std::string& fs, const std::string& ending) {
  auto t = std::make_shared<GLTechnique>();
  t->SetVertexShader(vs);
  t->SetFragmentShader(fs + "\nvoid main(){" + ending);
  return t;
}

// Each buffer is uploaded once, while its name is 0; later edits of the vectors do not reach it
// through here. Sizes are in bytes, so a 32-bit index takes two ebo elements.
void EnsureStaticBuffers(CBSBulkData& d) {
  if (d.static_vbo == 0)
    d.static_vbo = glCreateBuffer(GL_ARRAY_BUFFER, d.vbo_static.data(), uint32_t(d.vbo_static.size() * 4));
  if (d.static_ebo == 0)
    d.static_ebo = glCreateBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo.data(), uint32_t(d.ebo.size() * 2));
}

// Uniform values of argument 4 into the set, through Vantelisk.Map2Array.
void ApplyScriptUniforms(duk_context* ctx, duk_idx_t arg, const std::shared_ptr<UniformStruct>& set) {
  if (duk_is_undefined(ctx, arg)) return;
  DukValue vantelisk = dukglue_peval<DukValue>(ctx, "Vantelisk;");
  DukValue values = DukValue::copy_from_stack(ctx, arg);
  DukValue flat = vantelisk.CallMethod("Map2Array", values);
  UpdateUniform(set, flat);
}

// F to J of one draw: streams, indices, GL state, the draw, the state after it.
void Draw(GLTechnique& t, CBSBulkData& d, const BSDrawLayout& l, const std::vector<std::string>& stream_names,
          uint32_t ebo, bool custom, bool second_form, int winding) {
  if (l.is_dynamic && d.dynamic_vbo == 0) {
    KLOGW(LOG_MODULE_KELO, "blendshape draw skipped: the dynamic stream was not computed");
    return;
  }
  if (l.declare_streams) {
    // Order matters: st and the alternative streams are declared before SwitchVBO, P and N after
    // it, so in a dynamic draw only positions and normals come from dynamic_vbo.
    t.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, Offset(l.ofs_st));
    for (size_t i = 0; i < l.streams.size(); ++i)
      t.SetVertexPointer(stream_names[i], int32_t(l.streams[i].channels), GL_FLOAT, 0, 0, Offset(l.streams[i].ofs));
    if (l.is_dynamic) t.SwitchVBO(d.dynamic_vbo);
    // P and N interleave, 12 bytes per vertex: with ofs_PN 1200, vertex 2 has P at byte 1224 and N
    // at 1230.
    t.SetVertexPointer("P", 3, GL_SHORT, 1, 12, Offset(l.ofs_PN));
    t.SetVertexPointer("N", 3, GL_SHORT, 1, 12, Offset(l.ofs_PN + 6));
  }
  t.SetIndexBuffer(ebo, Offset(l.ofs_ebo), l.ebo_32bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT);
  GLint saved_front = 0;
  bool inverted = false;
  // Without custom states the draw sets its own. With them the script's state stands, except that
  // the winding is flipped inside a frame, in the second form only for winding 0.
  if (!custom) {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    if (second_form) glFrontFace(GL_CCW);
  } else if (g_context.m_in_frame && (!second_form || winding == 0)) {
    glGetIntegerv(GL_FRONT_FACE, &saved_front);
    glFrontFace(saved_front == GL_CCW ? GL_CW : GL_CCW);
    inverted = true;
  }
  t.Draw(d.static_vbo, GL_TRIANGLES, int32_t(3 * l.triangles));
  // After a draw without custom states the depth test ends up off whatever it was before; blending
  // and culling stay off too.
  if (!custom) glDisable(GL_DEPTH_TEST);
  if (inverted) glFrontFace(GLenum(saved_front));
}

// Alternative streams of an array at `arr` (script form).
void ReadScriptStreams(duk_context* ctx, duk_idx_t arr, BSDrawLayout& l, std::vector<std::string>& names) {
  const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, arr);
  kelo::ReadCopied(ctx, uint64_t{n} * (sizeof(std::string) + sizeof(l.streams[0])));
  kelo::ForEachElement(ctx, arr, n, [&](duk_uarridx_t) {
    names.push_back(PropString(ctx, -1, "name"));
    l.streams.push_back({PropInt(ctx, -1, "ofs"), PropInt(ctx, -1, "channels")});
  });
}

// Does not throw: a missing key, text, NaN or a value outside the 32-bit range gives 0, true gives
// 1, and 2.7 is cut to 2.
int64_t JsonInt(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return 0;
  auto it = o.find(key);
  if (it == o.end()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (!it->is_number()) return 0;
  const double v = it->get<double>();
  return v >= -2147483648.0 && v <= 2147483647.0 ? int64_t(v) : 0;
}

// Depth keys of the draw's triangles into sorted_ebo, far to near; 16-bit indices only.
void ZSort(duk_context* ctx, CBSBulkData& d, BSDrawLayout& l, duk_idx_t params, duk_idx_t uniforms,
           duk_idx_t matrix, int64_t top) {
  if (d.sorted_ebo == 0)
    d.sorted_ebo = GLBuffer::createIndexBuffer(nullptr, uint32_t(d.ebo.size() * 2), GL_DYNAMIC_DRAW);
  if (d.ebo_sorted.size() != d.ebo.size()) d.ebo_sorted.assign(d.ebo.begin(), d.ebo.end());
  const size_t n = size_t(l.triangles), first = size_t(l.ofs_ebo / 2);
  // Without a positive count, a highest index of 99 gives 100 vertices, which is stored on the
  // parameters for later calls.
  int nv = PropInt(ctx, params, "n_vertices", 0);
  if (nv <= 0) {
    nv = int(std::max<int64_t>(top, 0) + 1);
    duk_push_int(ctx, nv);
    DefineOwn(ctx, params, "n_vertices");
  }
  // The depths read stay inside the stream; indices the script's count misses are covered.
  const int64_t bytes = l.is_dynamic ? int64_t(d.dyn_work.size()) * 2 : int64_t(d.vbo_static.size()) * 4;
  // An offset outside the stream gives 0; 12000 bytes with ofs_PN 2400 hold 800 vertices of 12
  // bytes.
  const int64_t stream_vertices = l.ofs_PN >= 0 && l.ofs_PN <= bytes ? (bytes - l.ofs_PN) / 12 : 0;
  const size_t vertices = size_t(std::min<int64_t>(std::max<int64_t>(nv, top + 1), stream_vertices));
  if (d.vertex_depths.size() < vertices) d.vertex_depths.resize(vertices);
  float sx = 1, sy = 1, sz = 1;
  if (!duk_is_undefined(ctx, uniforms) && PushProp(ctx, uniforms, "scales")) {
    if (!duk_is_undefined(ctx, -1)) {
      const duk_idx_t s = duk_normalize_index(ctx, -1);
      sx = float(IndexNumber(ctx, s, 0)), sy = float(IndexNumber(ctx, s, 1)), sz = float(IndexNumber(ctx, s, 2));
    }
    duk_pop(ctx);
  }
  // Elements 2, 6 and 10 are the z row of a column-major matrix. The translation is left out
  // because it shifts all depths equally and cannot change their order.
  const float m2 = float(IndexNumber(ctx, matrix, 2)), m6 = float(IndexNumber(ctx, matrix, 6)),
              m10 = float(IndexNumber(ctx, matrix, 10));
  const float ax = sx * m2, ay = sy * m6, az = sz * m10;
  const auto* base = l.is_dynamic ? reinterpret_cast<const uint8_t*>(d.dyn_work.data())
                                  : reinterpret_cast<const uint8_t*>(d.vbo_static.data());
  for (size_t i = 0; i < vertices; ++i) {
    int16_t p[3];
    std::memcpy(p, base + l.ofs_PN + 12 * i, sizeof p);
    d.vertex_depths[i] = float(p[0]) * ax + float(p[1]) * ay + float(p[2]) * az;
  }
  if (d.tri_sort_keys.size() < n) d.tri_sort_keys.resize(n);
  for (size_t t = 0; t < n; ++t) {
    const uint16_t* tri = d.ebo.data() + first + 3 * t;
    // A triangle takes the depth of its farthest corner: -5, -3 and -9 give -9.
    const float depth = std::min({d.vertex_depths[tri[0]], d.vertex_depths[tri[1]], d.vertex_depths[tri[2]]});
    uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    // The key is the float's bits with the sign bit flipped, 1.0 becoming 0xBF800000. It is not in
    // depth order as an integer, so the comparison decodes it first.
    d.tri_sort_keys[t] = {int32_t(bits ^ 0x80000000u), int32_t(t)};
  }
  // Farthest first: smaller view-space z is farther from a camera looking down -z.
  auto depth_of = [](const std::pair<int32_t, int32_t>& k) {
    const uint32_t bits = uint32_t(k.first) ^ 0x80000000u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  // Only the first n keys belong to this draw, as the vector does not shrink. Equal depths fall
  // back to the triangle index, which keeps ties in a fixed order.
  std::sort(d.tri_sort_keys.begin(), d.tri_sort_keys.begin() + ptrdiff_t(n), [&](const auto& a, const auto& b) {
    const float da = depth_of(a), db = depth_of(b);
    return da < db || (da == db && a.second < b.second);
  });
  // Copies from the untouched ebo, because the keys hold triangle numbers of the original order; 6
  // bytes are three 16-bit indices.
  for (size_t t = 0; t < n; ++t)
    std::memcpy(d.ebo_sorted.data() + first + 3 * t, d.ebo.data() + first + 3 * size_t(d.tri_sort_keys[t].second), 6);
  // The sorted range goes to the same byte offset as in static_ebo, so Draw can use l.ofs_ebo with
  // either buffer.
  GLBuffer::updateIndexBuffer(d.sorted_ebo, uint32_t(l.ofs_ebo), uint32_t(6 * n), d.ebo_sorted.data() + first);
}

}  // namespace

// Draws one component from values the script passes: the object holding data, the draw parameters,
// two shader texts, the uniforms and an optional matrix that turns on sorting. Returns 0 without
// data, otherwise 1 even if the draw was skipped.
int RenderBlendshapeComponent(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  // Missing arguments become undefined, so indices 0 to 5 exist.
  duk_set_top(ctx, 6);
  auto data = PropShared<CBSBulkData>(ctx, 0, "data");
  if (!data) {
    duk_push_int(ctx, 0);
    return 1;
  }
  data->CheckDeviceAge();
  const std::string vs = String(ctx, 2), fs = String(ctx, 3);
  const bool bgra = OutputIsBgra(ctx);
  // The digest is kept on the parameters object, so the texts are hashed once; new shader text
  // needs a new object or a cleared shader_hash.
  std::string hash = OwnPropString(ctx, 1, "shader_hash");
  if (hash.empty() && duk_is_object(ctx, 1)) {
    hash = Algorithm::SHA1Digest(vs + fs);
    duk_push_string(ctx, hash.c_str());
    DefineOwn(ctx, 1, "shader_hash");
  } else if (hash.empty()) {
    hash = Algorithm::SHA1Digest(vs + fs);
  }
  // BGRA and RGBA output need separate techniques because the appended main differs.
  const std::string key = std::string("m_tech") + (bgra ? "_bgra_" : "_rgba_") + hash;
  auto technique = OwnPropShared<GLTechnique>(ctx, 0, key.c_str());
  if (!technique) {
    technique = BuildTechnique(vs, fs, bgra ? "gl_FragColor=shader_main().zyxw;}" : "gl_FragColor=shader_main();}");
    technique->releaseCallback = KeloContext::NonGLThreadDeleteTexture;
    data->script_techniques.push_back(technique);
    PutShared(ctx, 0, key.c_str(), technique);
  }
  BSDrawLayout l;
  l.ebo_32bit = PropInt(ctx, 1, "is_ebo_32bit") != 0;
  l.is_dynamic = PropInt(ctx, 1, "is_dynamic") != 0;
  l.ofs_ebo = PropInt(ctx, 1, "ofs_ebo");
  l.triangles = PropInt(ctx, 1, "count");
  l.ofs_PN = PropInt(ctx, 1, "ofs_PN");
  l.ofs_st = PropInt(ctx, 1, "ofs_st");
  std::vector<std::string> names;
  if (PushProp(ctx, 1, "alt_streams")) {
    if (!duk_is_undefined(ctx, -1)) ReadScriptStreams(ctx, duk_normalize_index(ctx, -1), l, names);
    duk_pop(ctx);
  }
  // Draws without a name share one uniform set.
  std::string set_name = "no_name";
  if (duk_is_object(ctx, 1) && duk_has_prop_string(ctx, 1, "name")) set_name = PropString(ctx, 1, "name");
  const bool custom = PropInt(ctx, 1, "use_custom_gl_states") != 0;

  // The buffers come first because static_ebo is read below, and the check comes before ZSort,
  // which indexes ebo by ofs_ebo and count.
  EnsureStaticBuffers(*data);
  const bool drawable = CheckBlendshapeDraw(*data, l, set_name);
  const bool sort = !duk_is_undefined(ctx, 5);
  // Such a draw still runs, unsorted from static_ebo.
  if (l.ebo_32bit && sort) KLOGE(LOG_MODULE_KELO, "Z-sorting is not supported for 32-bit EBOs");
  uint32_t ebo = data->static_ebo;
  if (drawable && sort && !l.ebo_32bit) {
    ZSort(ctx, *data, l, 1, 4, 5, BlendshapeDrawTopIndex(*data, l));
    ebo = data->sorted_ebo;
  }
  auto set = data->GetUniform(set_name);
  ApplyScriptUniforms(ctx, 4, set);
  set->SetUniform(*technique);
  if (drawable) Draw(*technique, *data, l, names, ebo, custom, false, 0);
  duk_push_int(ctx, 1);
  return 1;
}

// Draws one component with the layout of a header drawcall, while count and shaders come from the
// caller. Returns true even when the check refuses the draw.
bool RenderBlendshapeComponent_new_Helper(CBSBulkData& data, const nlohmann::json& header, const std::string& name,
                                          const nlohmann::json& drawcall, int count, const std::string& vs,
                                          const std::string& fs, const std::string& hash, int bgra_code, bool use_oit,
                                          bool custom, std::map<std::string, std::shared_ptr<GLTechnique>>& techniques,
                                          int winding) {
  // A header without a version counts as 1, the one version whose vertex streams are declared;
  // otherwise Draw sets just the index buffer.
  const int64_t version = header.is_object() && header.contains("version") ? JsonInt(header, "version") : 1;
  auto set = data.GetUniform(name);
  const bool bgra = bgra_code == 1 || bgra_code == 4;
  const std::string key = std::string("m_tech") + (bgra ? "_bgra_" : "_rgba_") + hash;
  // Refers to the map's own slot, so a newly built technique is cached at once. vs and fs matter
  // only for an empty slot, so the caller may pass them empty for a known key.
  std::shared_ptr<GLTechnique>& technique = techniques[key];
  if (!technique)
    technique = BuildTechnique(vs, fs, std::string("gl_FragColor=shader_main") + (use_oit ? "_OIT" : "") +
                                           (bgra ? "().bgra;}" : "();}"));
  EnsureStaticBuffers(data);
  BSDrawLayout l;
  l.ebo_32bit = JsonInt(drawcall, "is_ebo_32bit") != 0;
  l.is_dynamic = JsonInt(drawcall, "is_dynamic") != 0;
  l.ofs_ebo = JsonInt(drawcall, "ofs_ebo");
  l.triangles = count;
  l.declare_streams = version == 1;
  l.ofs_st = JsonInt(drawcall, "ofs_st");
  l.ofs_PN = JsonInt(drawcall, "ofs_PN");
  std::vector<std::string> names;
  if (drawcall.is_object() && drawcall.contains("alt_streams") && drawcall["alt_streams"].is_array()) {
    for (const auto& s : drawcall["alt_streams"]) {
      names.push_back(s.is_object() && s.contains("name") && s["name"].is_string() ? s["name"].get<std::string>()
                                                                                     : std::string());
      l.streams.push_back({JsonInt(s, "ofs"), JsonInt(s, "channels")});
    }
  }
  set->SetUniform(*technique);
  if (CheckBlendshapeDraw(data, l, name)) Draw(*technique, data, l, names, data.static_ebo, custom, true, winding);
  return true;
}

// Takes the layout from the CJson header beside data, matched by the parameters' name; gives 0
// when data or header is missing.
int RenderBlendshapeComponent_new(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 7);
  auto data = PropShared<CBSBulkData>(ctx, 0, "data");
  auto header = data ? PropShared<nlohmann::json>(ctx, 0, "CJson") : nullptr;
  if (!data || !header) {
    duk_push_int(ctx, 0);
    return 1;
  }
  data->CheckDeviceAge();
  std::string tech_key = String(ctx, 5);
  // The number 3 becomes the text "3", and the digest is kept under shader_hash_3.
  if (tech_key.empty()) tech_key = std::to_string(Int(ctx, 5));
  const int winding = Int(ctx, 6);
  const std::string name = PropString(ctx, 1, "name");
  // The helper fetches this same set by name and hands it to the technique.
  ApplyScriptUniforms(ctx, 4, data->GetUniform(name));
  const bool bgra = OutputIsBgra(ctx);
  const bool use_oit = PropInt(ctx, 1, "use_OIT_shader") != 0;
  const bool custom = PropInt(ctx, 1, "use_custom_gl_states") != 0;

  // Used when no drawcall matches: its offsets and flags then read as 0.
  static const auto& kNone = *new nlohmann::json();
  const nlohmann::json* drawcall = &kNone;
  if (header->is_object() && header->contains("drawcalls") && (*header)["drawcalls"].is_array()) {
    for (const auto& dc : (*header)["drawcalls"]) {
      const std::string dc_name =
          dc.is_object() && dc.contains("name") && dc["name"].is_string() ? dc["name"].get<std::string>() : "";
      if (dc_name == name) {
        drawcall = &dc;
        break;
      }
    }
  }
  const std::string hash_prop = "shader_hash_" + tech_key;
  std::string hash = OwnPropString(ctx, 1, hash_prop.c_str());
  std::string vs, fs;
  const std::string prefix = std::string("m_tech") + (bgra ? "_bgra_" : "_rgba_");
  // The shader texts are read only when no technique is cached under the digest. tech_key is
  // hashed in too, so the same shaders under two keys give two techniques.
  if (hash.empty() || !data->techniques.count(prefix + hash)) {
    vs = String(ctx, 2);
    fs = String(ctx, 3);
    hash = Algorithm::SHA1Digest(vs + fs + tech_key);
    if (duk_is_object(ctx, 1)) {
      duk_push_string(ctx, hash.c_str());
      DefineOwn(ctx, 1, hash_prop.c_str());
    }
  }
  RenderBlendshapeComponent_new_Helper(*data, *header, name, *drawcall, PropInt(ctx, 1, "count"), vs, fs, hash,
                                       bgra ? 1 : 0, use_oit, custom, data->techniques, winding);
  duk_push_int(ctx, 1);
  return 1;
}

void BindingRenderBlendshapeComponentTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["RenderBlendshapeComponent_new"] = &RenderBlendshapeComponent_new;
  vantelisk["RenderBlendshapeComponent"] = &RenderBlendshapeComponent;
}

}  // namespace kelo
