// The colour stages of a beauty frame, once per frame: the combined lookup table, reddening,
// whitening, clarity and the lookup-table filter chosen by filter_name, each a colour snippet of
// the frame's image-filter chain in that order.
#include <string>
#include <utility>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

const std::string& kColour = kelo::KeptText("color");
const std::string &kCombinedTable = kelo::KeptText("white_sharpen_red"), &kRedTable = kelo::KeptText("red"),
                  &kWhitenLayout = kelo::KeptText("whiten"), &kClarityLayout = kelo::KeptText("qingxi_pos"),
                  &kNoFilter = kelo::KeptText("origin");

// The key finds the source text in shader_sources, while the entry is the name of the function
// inside that text and the filter id in the chain. The two need not resemble each other, so a
// change to one does not carry over to the other.
struct Snippet {
  const std::string key;  // shader_sources
  const char* entry;
};
// Allocated once and never deleted, so the strings and the entry pointers stay valid for as long
// as the process runs, static destruction included.
const auto& kRed = *new Snippet{"s_color_shader_red", "shader_main_s_color_shader_red"};
const auto& kCustomWhiten =
    *new Snippet{"s_face_color_custom_whitten_beautify", "shader_main_s_color_custom_shader_whitten"};
const auto& kWhiten = *new Snippet{"s_face_color_whitten_beautify", "shader_main_s_color_shader_whitten"};
const auto& kClarity =
    *new Snippet{"s_face_color_custom_clarity_beautify", "shader_main_s_color_custom_shader_clarity"};
const auto& kFilter = *new Snippet{"s_color_shader", "shader_main_s_color_shader"};
const auto& kCustomFilter = *new Snippet{"s_color_custom_shader", "shader_main_s_color_custom_shader"};

// The uniforms of a snippet: base name + "_" + its suffix, kept as strings.
struct Names {
  // The suffix follows the snippet's entry without "shader_main_", not its shader key: custom
  // whitening has the key "s_face_color_custom_whitten_beautify" but the uniform
  // "color_level_s_color_custom_shader_whitten".
  explicit Names(const char* suffix)
      : strip(Named("stripHeight", suffix)), index(Named("filterIdx", suffix)), level(Named("color_level", suffix)),
        scale(Named("color_scale", suffix)), table(Named("tex_filter", suffix)), raw(Named("raw", suffix)),
        col(Named("col", suffix)), dim(Named("dim", suffix)) {}
  static std::string Named(const char* base, const char* suffix) { return std::string(base) + "_" + suffix; }
  const std::string strip, index, level, scale, table, raw, col, dim;
};
const auto &kRedNames = *new Names("s_color_shader_red"),
           &kCustomWhitenNames = *new Names("s_color_custom_shader_whitten"),
           &kWhitenNames = *new Names("s_color_shader_whitten"),
           &kClarityNames = *new Names("s_color_custom_shader_clarity"), &kFilterNames = *new Names("s_color_shader"),
           &kCustomFilterNames = *new Names("s_color_custom_shader");
const std::string &kModeTex = kelo::KeptText("mode_tex"), &kTexCombine = kelo::KeptText("tex_combine");

// The filter types of filter_config.json.
constexpr int kLookupTable = 0, kCustomLayout = 1;

// Compares in double, so a level set to 0.0001f, which is stored as about 0.0000999999975, does
// not pass the 0.0001 threshold. NaN does not pass either.
bool Above(float value, double threshold) { return double(value) > threshold; }

}  // namespace

// Each stage fills a fresh map and moves it into its snippet. A stage that lacks its texture drops
// out alone and the later ones still run; only the lookup-table filter may return early, because
// nothing follows it. A stage added after it would be cut off by those returns.
void BeautificationController::RedWhiteCarity(bool b_first_face, bool b_last_face) {
  KeloContext& c = g_context;
  BeautificationParam& p = params;
  KLOGD(LOG_MODULE_KELO_BEAUTY, "RedWhiteCarity delspot_level:{},b_first_face:{},b_last_face:{},face_count:{}",
        p.delspot_level, b_first_face, b_last_face, c.GetIsTrackDataValid());
  // The test keeps no record of earlier calls, so acting once a frame rests on the callers making
  // a single matching call: b_last_face false without deferral, true with it.
  if (!ActsNow(b_last_face)) return;

  // Custom whitening and clarity look their tables up in the combined one.
  const uint32_t combined = NamedTexture(kCombinedTable, "the combined table, custom whitening and clarity");
  if (combined != 0) {
    FloatUniformMap map;
    // Texture names travel as floats in the uniform lists, which is exact up to 16777216. Custom
    // whitening and clarity put no table of their own in their maps and rely on this one.
    Put(map, kTexCombine, {float(combined)});
    ::BeautifyImage::InsertNonReplaceImageFilterUniforms(kColour, std::move(map));
  }
  // Layout numbers only: a missing entry has the default layout.
  static const auto& kDefaultLayout = *new FilterItem();
  // Uses find rather than the map's index operator, so asking for a missing name adds no empty
  // entry to textures. The fallback layout is raw 8, col 8, dim 64.
  auto layout = [this](const std::string& name) -> const FilterItem& {
    auto it = textures.find(name);
    return it == textures.end() ? kDefaultLayout : it->second;
  };

  if (p.red_level > 0.f) {
    FloatUniformMap map;
    Put(map, kRedNames.strip, {1.f});
    // Only the table variant can fail to be ready; with use_new_red above 0.5 no texture is looked
    // up.
    bool ready = true;
    if (p.use_new_red > 0.5f) {
      Put(map, kRedNames.level, {p.red_level});
    } else {
      const uint32_t table = NamedTexture(kRedTable, "reddening");
      ready = table != 0;
      Put(map, kRedNames.table, {float(table)});
      // The table variant runs at three tenths of the level: red_level 0.5 reaches the shader as
      // 0.15, where the new variant passes 0.5.
      Put(map, kRedNames.level, {p.red_level * 0.3f});
    }
    Put(map, kRedNames.index, {0.f});
    Put(map, kRedNames.scale, {1.f});
    if (ready) InsertColourSnippet("", Shader(kRed.key), kRed.entry, std::move(map));
  }

  // With the skin segmentation in the frame's AI types the whitening is left to the passes that
  // read the skin mask; doing it here as well would whiten the frame twice.
  if ((Above(p.color_level, 0.0001) || Above(p.color_level_v2, 0.0001)) &&
      !kelo::HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT)) {
    whiten_done = true;
    if (p.use_new_whiten > 0.5f) {
      const FilterItem& whiten = layout(kWhitenLayout);
      // A positive color_level_v2 takes over entirely: with color_level 0.6 and color_level_v2 0.3
      // the shader gets level 0.3 and mode_tex 1, and with color_level_v2 at 0 it gets 0.6 and 0.
      const bool second = p.color_level_v2 > 0.f;
      FloatUniformMap map;
      Put(map, kCustomWhitenNames.strip, {1.f});
      Put(map, kCustomWhitenNames.level, {second ? p.color_level_v2 : p.color_level});
      Put(map, kModeTex, {second ? 1.f : 0.f});
      Put(map, kCustomWhitenNames.index, {0.f});
      Put(map, kCustomWhitenNames.scale, {1.f});
      Put(map, kCustomWhitenNames.raw, {float(whiten.filter_raw)});
      Put(map, kCustomWhitenNames.col, {float(whiten.filter_col)});
      Put(map, kCustomWhitenNames.dim, {float(whiten.filter_dim)});
      if (combined != 0) InsertColourSnippet("", Shader(kCustomWhiten.key), kCustomWhiten.entry, std::move(map));
    } else if (p.color_level >= 0.f) {
      FloatUniformMap map;
      Put(map, kWhitenNames.strip, {1.f});
      Put(map, kWhitenNames.index, {0.f});
      Put(map, kWhitenNames.level, {p.color_level});
      Put(map, kWhitenNames.scale, {1.f});
      InsertColourSnippet("", Shader(kWhiten.key), kWhiten.entry, std::move(map));
    }
  }

  if (Above(p.clarity, 0.0001) && combined != 0) {
    const FilterItem& clarity = layout(kClarityLayout);
    FloatUniformMap map;
    Put(map, kClarityNames.strip, {1.f});
    // A quarter of the parameter: clarity 0.8 gives level 0.2.
    Put(map, kClarityNames.level, {p.clarity * 0.25f});
    Put(map, kClarityNames.index, {0.f});
    Put(map, kClarityNames.scale, {1.f});
    Put(map, kClarityNames.raw, {float(clarity.filter_raw)});
    Put(map, kClarityNames.col, {float(clarity.filter_col)});
    Put(map, kClarityNames.dim, {float(clarity.filter_dim)});
    InsertColourSnippet("", Shader(kClarity.key), kClarity.entry, std::move(map));
  }

  // Written as a negation so that a NaN level also ends here.
  if (!(p.filter_level > 0.f)) return;
  // A script that later chooses another filter has to set filter_level again, since the level
  // stays 0 until then.
  if (p.filter_name == kNoFilter) p.filter_level = 0.f;  // the parameter itself: it stays 0
  auto entry = textures.find(p.filter_name);
  const FilterItem* found = entry == textures.end() ? nullptr : &entry->second;
  if (found && found->type != kLookupTable && found->type != kCustomLayout) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "filter type error!!please input right type.");
    return;
  }
  // Tested ahead of the texture, so a lookup-table filter at 0.01 or less ends quietly even when
  // its texture is missing. A custom layout has no such threshold and runs at any positive level.
  if (found && found->type == kLookupTable && !Above(p.filter_level, 0.01)) return;
  if (!found || !found->texture) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController: no texture \"{}\", the lookup-table filter skipped",
          p.filter_name);
    return;
  }
  const FilterItem& item = *found;
  const float table = float(item.texture->GetTexture(0, false));
  FloatUniformMap map;
  // The lookup-table snippet is described by strip and index, the custom one by its raw, col and
  // dim numbers; both scale by the item's own filter_scale.
  if (item.type == kLookupTable) {
    Put(map, kFilterNames.strip, {1.f});
    Put(map, kFilterNames.table, {table});
    Put(map, kFilterNames.index, {0.f});
    Put(map, kFilterNames.level, {p.filter_level});
    Put(map, kFilterNames.scale, {item.filter_scale});
    InsertColourSnippet("", Shader(kFilter.key), kFilter.entry, std::move(map));
  } else {
    Put(map, kCustomFilterNames.raw, {float(item.filter_raw)});
    Put(map, kCustomFilterNames.col, {float(item.filter_col)});
    Put(map, kCustomFilterNames.table, {table});
    Put(map, kCustomFilterNames.dim, {float(item.filter_dim)});
    Put(map, kCustomFilterNames.level, {p.filter_level});
    Put(map, kCustomFilterNames.scale, {item.filter_scale});
    InsertColourSnippet("", Shader(kCustomFilter.key), kCustomFilter.entry, std::move(map));
  }
}
