// The global object's own functions: package reads of the current item, face identifiers, the
// two-pass transparency switches, rotation and orientation state, the AR view matrix, half-float
// conversion and two capability queries.
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_technique.h"
#include "core/kelo_context.h"
#include "core/script_entry_reads.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/webgl/item_gl_ledger.h"
#include "core/gl/gl_diagnostics.h"
#include "utils/count_limits.h"
#include "utils/hmath.h"
#include "utils/load_quality.h"
#include "vivazur.h"

namespace args = kelo::script_args;

namespace {

// Returns the count of pushed results, which is 1 whatever the value is.
int PushInt(duk_context* ctx, int value) {
  duk_push_int(ctx, value);
  return 1;
}

}  // namespace

int TestVTF(DukValue::jscontext ctx) { return PushInt(ctx, kelo::TestVTFHelper()); }

int ReadFromCurrentItem(DukValue::jscontext ctx) {
  VKAI_StackTimeProfileStart("timer_ReadFromCurrentItem");
  const std::string name = args::String(ctx, 0);
  std::vector<unsigned char> bytes;
  // Only the current item's own archive is read; no script name reaches the file system. An entry
  // longer than an engine string is not read and gives undefined.
  kelo::ReadCurrentItemEntryWithin(name, kelo::kMaxEngineStringBytes, "ReadFromCurrentItem", bytes);
  VKAI_StackTimeProfileStop("timer_ReadFromCurrentItem");
  // A zero-length entry also ends here, so a script gets undefined for it and not an empty string.
  if (bytes.empty()) return 0;
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  // The text ends at the first zero byte or at the end of the entry, as the bytes need not be
  // terminated: 'a', 'b', 0, 'c' gives "ab".
  size_t length = 0;
  while (length < bytes.size() && text[length] != '\0') ++length;
  duk_push_lstring(ctx, text, length);
  return 1;
}

int GetFaceIdentifier(DukValue::jscontext ctx) {
  return PushInt(ctx, g_context.GetFaceIdentifier(args::Integer(ctx, 0, 0)));
}

namespace {

// Each snippet wraps a shader_main that the script's own shader has to define. This one keeps
// every fragment and forces alpha to 1.
constexpr const char kOITPass0[] = "vec4 shader_main_OIT(){vec4 c=shader_main();return vec4(c.rgb,1.0);}";
// Keeps only fragments with alpha above 0.5 and writes them as opaque; the rest are discarded and
// leave no depth.
constexpr const char kOITPass1[] =
    "\t\t\tvec4 shader_main_OIT(){\t\t\t\tvec4 c=shader_main();\t\t\t\tif (c.a>0.5) return vec4(c.rgb,1.0);"
    "\t\t\t\telse discard;\t\t\t}";
// The complement of pass 1: alpha up to 0.5 is doubled, so 0.25 becomes 0.5 and 0.5 becomes 1.
// Higher alphas get 0, which under the blend factors of pass 2 leaves the target colour unchanged.
constexpr const char kOITPass2[] =
    "\t\t\tvec4 shader_main_OIT(){\t\t\t\tvec4 c=shader_main();\t\t\t\tif (c.a<=0.5) return vec4(c.rgb,c.a*2.0);"
    "\t\t\t\telse return vec4(c.rgb,0.0);\t\t\t}";

}  // namespace

// Sets the GL state for one pass and returns the shader text that goes with it, so the two have to
// be used together. The state stays in force after the call. Pass numbers other than 0, 1 and 2
// change no state.
int SimpleOITBegin(DukValue::jscontext ctx) {
  const char* snippet = "";
  const int pass = glad_glBlendFuncSeparate ? args::Integer(ctx, 0, 0) : -1;  // no GL: no state to set
  switch (pass) {
    case 0:
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
      snippet = kOITPass0;
      break;
    case 1:
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      snippet = kOITPass1;
      break;
    case 2:
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_BLEND);
      // Alpha has its own factors so that coverage accumulates: 0.5 drawn over 0.5 gives 0.5 + 0.5
      // * 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Translucent fragments are still tested against the stored depth but do not write it, so
      // they cannot hide one another.
      glDepthMask(GL_FALSE);
      snippet = kOITPass2;
      break;
    default:
      break;
  }
  duk_push_string(ctx, snippet);
  return 1;
}

int SimpleOITEnd(DukValue::jscontext ctx) {
  if (glad_glDisable) {
    glDisable(GL_DEPTH_TEST);
    // Pass 2 turns depth writes off, and glClear obeys that mask too, so without this a later
    // depth clear would have no effect.
    glDepthMask(GL_TRUE);
  }
  return PushInt(ctx, 1);
}

int SetRotationMode(DukValue::jscontext ctx) {
  kelo::webgl::NeedKeepingCaller();  // the rest of the frame draws in it
  // The current mode is the default, so a missing or non-numeric argument leaves it unchanged.
  g_context.m_rotation_mode = args::Integer(ctx, 0, g_context.m_rotation_mode);
  return PushInt(ctx, 1);
}

int GetARMat(DukValue::jscontext ctx) {
  // While the buffer matrix is enabled, the stored rotation mode is left out and 0 is used in its
  // place.
  const int r = g_context.m_buf_mat.enabled ? 0 : g_context.m_rotation_mode;
  const int mode = HMath::OrientationMode(r, g_context.m_ar_rotation, g_context.m_ar_flags);
  const ARInfo info = HMath::getARInfo(g_context.g_image_w, g_context.g_image_h, mode, true);
  args::PushFloats(ctx, {info.rotation[0], info.rotation[1], info.rotation[2], info.rotation[3]});
  return 1;
}

int ChangeGLPointSize(DukValue::jscontext ctx) { return PushInt(ctx, 0); }

int HalfToFloat(DukValue::jscontext ctx) {
  // Read as 64 bits and then cut to the low 16, so larger numbers wrap: 80896 is 65536 + 15360,
  // and 15360 (0x3C00) is the half-float 1.0.
  const int64_t bits = args::Integer64(ctx, 0, 0);
  duk_push_number(ctx, HMath::fastHalfToFloat(static_cast<unsigned short>(bits & 0xFFFF)));
  return 1;
}

int FloatToHalf(DukValue::jscontext ctx) {
  // The mask keeps the pushed number within 0 to 65535.
  duk_push_uint(ctx, HMath::float2half(args::Number(ctx, 0, 0.f)) & 0xFFFFu);
  return 1;
}

int GetIsSupportCubemapLod(DukValue::jscontext ctx) {
  duk_push_boolean(ctx, GLTechniqueBase::IsSupportCubemapLod());
  return 1;
}

// Only reads the load quality, as a number; arguments are ignored.
int GetSetQuality(DukValue::jscontext ctx) { return PushInt(ctx, static_cast<int>(imgTool::CurrentLoadQuality())); }

int GetAlignedMode(DukValue::jscontext ctx) { return PushInt(ctx, g_context.GetAlignedMode()); }

int GetBufMatState(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_buf_mat.enabled); }
// Gives the stored mode even while the buffer matrix is enabled, so it can differ from the mode
// GetARMat works with.
int GetCurrentRotationMode(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_rotation_mode); }
int GetBufMatRotationMode(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_buf_mat.rotation_mode); }
int GetBufMatFlipX(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_buf_mat.flip_x); }
int GetBufMatFlipY(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_buf_mat.flip_y); }
int GetTexMatState(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_tex_mat.enabled); }
int GetTexMatRotationMode(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_tex_mat.rotation_mode); }
int GetTexMatFlipX(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_tex_mat.flip_x); }
int GetTexMatFlipY(DukValue::jscontext ctx) { return PushInt(ctx, g_context.m_tex_mat.flip_y); }
