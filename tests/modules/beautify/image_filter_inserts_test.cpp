// The inserts into the image-filter chain, as texts and lists (no GL): renaming by the snippet
// counter, the warp call that each warp insert replaces, refused kinds, the filter key text, the
// enable and commit operations and the reset of the image-beautify library. The texts are compared
// as tokens (modules/global/passes/chain_part_text.h writes each part as its preprocessor does).
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/global/passes/image_filter_state.h"
#include "support/compact_text.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using Floats = BeautifyImage::FloatUniformMap;

// Works on the global context's chain through f. ResetImageFilterShader leaves the staged snippet
// as it is, so SetUp has to clear its three parts by hand or a staged warp from one test would
// reach the next.
class ImageFilterInserts : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    ResetImageFilterShader();
    f.staged_warp_uniforms().clear();
    f.staged_warp_code().clear();
    f.staged_warp_entry().clear();
  }
  void TearDown() override { ResetImageFilterShader(); }

  ImageFilterState& f = g_context.m_image_filter;
};

TEST_F(ImageFilterInserts, RenamingGivesEveryNameTheCountersNumber) {
  // With the counter at 0 the entry and faceStrech get the suffix _0, the uniforms in the map get
  // _SHADER0, and a snippet's own helpers get the prefix kelo_0_. Only whole identifiers count,
  // which is why level2 and the field C.level keep their names.
  const struct {
    const char* what;
    std::string source;
    Floats uniforms;
    std::string renamed;
  } cases[] = {
      {"level, but not level2, level_max or color_level, nor a field",
       "vec4 shader_main(vec2 st, vec4 C){float level2, level_max, color_level; return C*level*C.level;}",
       {{"level", {1.f}}},
       "vec4 shader_main_0(vec2 st,vec4 C){float level2,level_max,color_level;return C*level_SHADER0*C.level;}"},
      {"entry, stretch and uniform",
       "vec4 shader_main(vec2 st, vec4 C){return C*intensity*faceStrech;}", {{"intensity", {0.5f}}},
       "vec4 shader_main_0(vec2 st,vec4 C){return C*intensity_SHADER0*faceStrech_0;}"},
      {"no uniforms", "vec4 shader_main(vec2 st, vec4 C){return C*faceStrech;}", {},
       "vec4 shader_main_0(vec2 st,vec4 C){return C*faceStrech_0;}"},
      {"a uniform named like the entry keeps its uniform rename",
       "vec4 shader_main(vec2 st, vec4 C){return C;}", {{"shader_main", {1.f}}},
       "vec4 shader_main_SHADER0(vec2 st,vec4 C){return C;}"},
      {"a helper of its own, and the library's own names as they are",
       "float lift(float x){return x+0.1;}\nvec4 shader_main(vec2 st, vec4 C){return texture2D(tex, st)*lift(C.r);}",
       {}, "float kelo_0_lift(float x){return x+0.1;}vec4 shader_main_0(vec2 st,vec4 C){return texture2D(tex,st)*kelo_0_lift(C.r);}"},
      {"its macros expanded and gone",
       "#define AMOUNT(x) (x*level)\nvec4 shader_main(vec2 st, vec4 C){return AMOUNT(C);}", {{"level", {2.f}}},
       "vec4 shader_main_0(vec2 st,vec4 C){return(C*level_SHADER0);}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the counter back to 0; without it the second row would already be numbered 1.
    ResetImageFilterShader();
    BeautifyImage::InsertImageFilterV2("color", c.source, c.uniforms, 0);
    EXPECT_EQ(Compact(f.color_code()), c.renamed);
    EXPECT_EQ(f.color_calls(), "C=shader_main_0(st, C);\n");
    // A map is stored for every insert, also when it has no entries.
    ASSERT_EQ(f.color_uniforms_v2().size(), 1u);
    EXPECT_EQ(f.color_uniforms_v2()[0].size(), c.uniforms.size());
    EXPECT_EQ(f.inserted_count, 1);
  }
  // The names in the stored map are changed along with the text. Otherwise the value would be sent
  // to intensity while the shader declares intensity_SHADER0.
  const Floats numbered = {{"intensity_SHADER0", {0.5f}}};
  ResetImageFilterShader();
  BeautifyImage::InsertImageFilterV2("color", "vec4 shader_main(vec2 st, vec4 C){return C*intensity;}",
                                     {{"intensity", {0.5f}}}, 0);
  EXPECT_EQ(f.color_uniforms_v2()[0], numbered);
  // This kind of insert takes no id, so the key text stays empty.
  EXPECT_TRUE(f.warp_code().empty() && f.warp_call().empty() && f.ids().empty());
}

TEST_F(ImageFilterInserts, TwoWarpsLeaveOnlyTheSecondCall) {
  BeautifyImage::InsertImageFilterV2("warp", "vec2 shader_main(vec2 st){return st+a;}\n", {{"a", {1.f, 2.f}}}, 0);
  // Same text and names as the first insert; the counter, now 1, keeps the two functions and their
  // uniforms apart in one shader.
  BeautifyImage::InsertImageFilterV2("warp", "vec2 shader_main(vec2 st){return st+a;}\n", {{"a", {3.f, 4.f}}}, 0);
  EXPECT_EQ(f.warp_call(), "st=shader_main_1(st);\n");
  EXPECT_EQ(Compact(f.warp_code()),
            "vec2 shader_main_0(vec2 st){return st+a_SHADER0;}vec2 shader_main_1(vec2 st){return st+a_SHADER1;}");
  // Code and uniforms of the first warp stay in the chain although nothing calls shader_main_0 any
  // more; only the call is replaced.
  ASSERT_EQ(f.warp_uniforms_v2().size(), 2u);
  EXPECT_EQ(f.warp_uniforms_v2()[1].count("a_SHADER1"), 1u);
  EXPECT_TRUE(f.color_code().empty() && f.color_calls().empty());
}

TEST_F(ImageFilterInserts, AnUnknownKindIsRefusedButUsesUpItsNumberOrKey) {
  LogTap log;
  // The kind is matched by its exact text. The refused insert leaves no code, call or map but
  // takes number 0, so the next accepted one is shader_main_1.
  BeautifyImage::InsertImageFilterV2("colour", "vec4 shader_main(vec2 st, vec4 C){return C;}", {{"k", {1.f}}}, 0);
  EXPECT_NE(log.Text().find("unknown shader type, colour"), std::string::npos);
  EXPECT_TRUE(f.color_code().empty() && f.color_calls().empty() && f.color_uniforms_v2().empty());
  BeautifyImage::InsertImageFilterV2("color", "vec4 shader_main(vec2 st, vec4 C){return C;}", {}, 0);
  EXPECT_EQ(f.color_calls(), "C=shader_main_1(st, C);\n");

  // The id is recorded before the kind is checked, so "kept" is in the key text although no code
  // was added.
  BeautifyImage::InsertNonReplaceImageFilterV2("blur", "vec4 e(vec2 st, vec4 C){return C;}", "e", "kept", {}, 0);
  EXPECT_EQ(f.ids(), "kept");
  EXPECT_NE(log.Text().find("unknown shader type, blur"), std::string::npos);
  const DukValue map = EvalOnModules("({a: 1})");
  // The capital letter makes this an unknown kind too: the map is stored, but no call is added.
  BeautifyImage::EnableImageFilter("Color", "", "e", map);
  EXPECT_EQ(f.color_uniforms().size(), 1u) << "the map goes in before the kind is looked at";
  EXPECT_EQ(f.color_calls(), "C=shader_main_1(st, C);\n");
  // A uniform-only insert of an unknown kind stores nothing: the one float map is from the
  // accepted colour insert.
  BeautifyImage::InsertNonReplaceImageFilterUniforms("other", {{"z", {1.f}}});
  EXPECT_EQ(f.color_uniforms_v2().size(), 1u);
  EXPECT_TRUE(f.warp_uniforms_v2().empty());
}

TEST_F(ImageFilterInserts, NonReplaceInsertsKeepTheirTextAndJoinTheKeyText) {
  // The caller supplies entry and id, and the counter is left alone. The names still change: the
  // entry gets the prefix kelo_0_ and the uniform the suffix Kelo0.
  BeautifyImage::InsertNonReplaceImageFilterV2("color", "vec4 s_xyz(vec2 st, vec4 C){return C*level;}\n", "s_xyz",
                                               "xyz", {{"level", {0.5f}}}, 0);
  const DukValue values = EvalOnModules("({level: 2})");
  // Maps from script values go to warp_uniforms or color_uniforms, float maps to the lists ending
  // in _v2; the two kinds are never mixed.
  BeautifyImage::InsertNonReplaceImageFilter("warp", "vec2 s_abc(vec2 st){return st;}\n", "s_abc", "abc", values, 0);
  EXPECT_EQ(f.ids(), "xyzabc");
  EXPECT_EQ(Compact(f.color_code()), "vec4 kelo_0_s_xyz(vec2 st,vec4 C){return C*levelKelo0;}");
  EXPECT_EQ(f.color_calls(), "C=kelo_0_s_xyz(st, C);\n");
  EXPECT_EQ(f.warp_call(), "st=kelo_0_s_abc(st);\n");
  ASSERT_EQ(f.color_uniforms_v2().size(), 1u);
  EXPECT_EQ(f.color_uniforms_v2()[0].count("levelKelo0"), 1u);
  ASSERT_EQ(f.warp_uniforms().size(), 1u);
  EXPECT_EQ(f.warp_uniforms()[0].at("levelKelo0").as_double(), 2.0);
  // Non-replacing inserts do not advance the counter, so a later InsertImageFilterV2 would still
  // start at 0.
  EXPECT_EQ(f.inserted_count, 0);
}

// Every map of the inserts' (a non-replacing insert's, a uniform-only one's, an enable's) sets its
// item's own uniforms: its names end in the item's mark, and so do those names in the texts the
// map comes with or before; the library's names (tex, ar_mat) stay the library's where no map of
// the item names them, and a map that names one sets its item's own uniform of that name.
TEST_F(ImageFilterInserts, EveryMapSetsItsItemsOwnUniforms) {
  // Comes before the text that samples tex_table. The name is remembered for the item, so the part
  // inserted next has it renamed as well.
  BeautifyImage::InsertNonReplaceImageFilterUniforms("color", {{"tex_table", {3.f}}});
  BeautifyImage::InsertNonReplaceImageFilterV2(
      "color", "vec4 s_a(vec2 st, vec4 C){return texture2D(tex_table, st)*level + 0.0*texture2D(tex, st);}\n", "s_a",
      "a", {{"level", {0.5f}}}, 0);
  // Its own map is empty, yet level is renamed because the previous part's map named it for the
  // same item. ar_mat has been named by no map so far and stays the library's.
  BeautifyImage::InsertNonReplaceImageFilterV2("color", "vec4 s_b(vec2 st, vec4 C){return C*level*ar_mat.x;}\n", "s_b",
                                               "b", {}, 0);
  EXPECT_EQ(Compact(f.color_code()),
            "vec4 kelo_0_s_a(vec2 st,vec4 C){return texture2D(tex_tableKelo0,st)*levelKelo0+0.0*texture2D(tex,st);}"
            "vec4 kelo_0_s_b(vec2 st,vec4 C){return C*levelKelo0*ar_mat.x;}");
  // Three inserts, three maps: the uniform-only one, s_a's and the empty one of s_b.
  ASSERT_EQ(f.color_uniforms_v2().size(), 3u);
  EXPECT_EQ(f.color_uniforms_v2()[0], (Floats{{"tex_tableKelo0", {3.f}}}));
  EXPECT_EQ(f.color_uniforms_v2()[1], (Floats{{"levelKelo0", {0.5f}}}));
  // This map names ar_mat, so it sets the item's own ar_matKelo0 and not the library's matrix. The
  // text of s_b above was written earlier with the plain name.
  BeautifyImage::EnableImageFilter("color", "", "s_b", EvalOnModules("({level: 0.25, ar_mat: 1})"));
  ASSERT_EQ(f.color_uniforms().size(), 1u);
  EXPECT_EQ(f.color_uniforms()[0].count("levelKelo0"), 1u);
  EXPECT_EQ(f.color_uniforms()[0].count("ar_matKelo0"), 1u);
  // A CPU warp's map is read by its names and sets no uniform: it keeps them.
  const Floats cpu = {{"is_cpu_warp", {1.f}}, {"face_warp_type", {4.f}}};
  BeautifyImage::InsertNonReplaceImageFilterV2("warp", "vec2 s_w(vec2 st){return st;}\n", "s_w", "w", cpu, 0);
  ASSERT_EQ(f.warp_uniforms_v2().size(), 1u);
  EXPECT_EQ(f.warp_uniforms_v2()[0], cpu);
}

// A script value that is not an object with entries counts as an empty map: the snippet is still
// inserted and its map stored with 0 entries.
TEST_F(ImageFilterInserts, ScriptValueUniforms) {
  const struct {
    const char* script;
    size_t entries;
  } cases[] = {{"undefined", 0}, {"3", 0}, {"'text'", 0}, {"null", 0}, {"({intensity: 0.5, tex_mask: 7})", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ResetImageFilterShader();
    BeautifyImage::InsertImageFilter("color", "vec4 shader_main(vec2 st, vec4 C){return C*intensity;}",
                                     EvalOnModules(c.script), 0);
    ASSERT_EQ(f.color_uniforms().size(), 1u) << "an empty map is still a map";
    EXPECT_EQ(f.color_uniforms()[0].size(), c.entries);
    if (c.entries) {
      // tex_mask is renamed in the map even though the snippet never uses it.
      EXPECT_EQ(f.color_uniforms()[0].count("tex_mask_SHADER0"), 1u);
      EXPECT_EQ(Compact(f.color_code()), "vec4 shader_main_0(vec2 st,vec4 C){return C*intensity_SHADER0;}");
    }
  }
}

TEST_F(ImageFilterInserts, AnEmptyUniformNameIsDroppedWithAWarning) {
  LogTap log;
  // Only the entry with the empty name is lost; k is stored and renamed as usual, and the snippet
  // goes in.
  const DukValue values = EvalOnModules("({'': 1, k: 2})");
  BeautifyImage::InsertImageFilter("color", "vec4 shader_main(vec2 st, vec4 C){return C*k;}", values, 0);
  EXPECT_NE(log.Text().find("empty name dropped"), std::string::npos);
  ASSERT_EQ(f.color_uniforms().size(), 1u);
  EXPECT_EQ(f.color_uniforms()[0].size(), 1u);
  EXPECT_EQ(Compact(f.color_code()), "vec4 shader_main_0(vec2 st,vec4 C){return C*k_SHADER0;}");
}

TEST_F(ImageFilterInserts, EnableAddsACallAndTheScriptMapOnly) {
  BeautifyImage::InsertNonReplaceImageFilterV2("warp", "vec2 s_bend(vec2 st){return st;}", "s_bend", "bend", {}, 0);
  BeautifyImage::InsertNonReplaceImageFilterV2("color", "vec4 s_tint(vec2 st, vec4 C){return C;}", "s_tint", "tint", {},
                                               0);
  // A copy of the texts before any enable, to show at the end that enabling adds calls but no
  // code.
  const std::string code = f.color_code() + f.warp_code(), calls = f.color_calls();
  // The insert has already written this same call, so it is cleared to prove that the enable
  // writes it again.
  f.warp_call().clear();
  const DukValue map = EvalOnModules("({bend: 0.25})");
  BeautifyImage::EnableImageFilter("warp", "ignored", "s_bend", map);
  EXPECT_EQ(f.warp_call(), "st=kelo_0_s_bend(st);\n");
  ASSERT_EQ(f.color_uniforms().size(), 1u) << "a warp enable's map goes to the colour values";
  EXPECT_TRUE(f.warp_uniforms().empty());
  // Undefined adds no map at all here, whereas InsertImageFilter stores an empty one for it.
  BeautifyImage::EnableImageFilter("color", "", "s_tint", EvalOnModules("undefined"));
  // Colour calls add up where a warp call is replaced, so s_tint now runs twice in a row.
  EXPECT_EQ(f.color_calls(), calls + "C=kelo_0_s_tint(st, C);\n");
  EXPECT_EQ(f.color_uniforms().size(), 1u);
  EXPECT_EQ(f.color_code() + f.warp_code(), code);
  // Only a function of the caller's own parts: none of that name, or no name, is refused.
  LogTap log;
  BeautifyImage::EnableImageFilter("color", "", "s_other", map);
  // The entry is pasted between "C=" and "(st, C);", so this text would become "C=s_tint(st, C);
  // C(st, C);". It is refused because it is not a single identifier.
  BeautifyImage::EnableImageFilter("color", "", "s_tint(st, C); C", map);
  EXPECT_EQ(f.color_calls(), calls + "C=kelo_0_s_tint(st, C);\n");
  // A refused entry stores no map, in contrast to an unknown kind, whose map is kept.
  EXPECT_EQ(f.color_uniforms().size(), 1u);
  EXPECT_NE(log.Text().find("its entry s_other names no function of its part"), std::string::npos);
  EXPECT_NE(log.Text().find("is no name"), std::string::npos);
}

TEST_F(ImageFilterInserts, CommitReplacesTheWarpCallByTheStagedOne) {
  BeautifyImage::InsertImageFilterV2("warp", "vec2 shader_main(vec2 st){return st;}\n", {}, 0);
  const std::string code = f.warp_code();
  // Nothing is staged, so the call is built from an empty entry: "st=(st);" is valid GLSL that
  // leaves st unchanged. The earlier warp loses its call but its code stays.
  BeautifyImage::InsertImageFilterCheck();
  EXPECT_EQ(f.warp_call(), "st=(st);\n");
  EXPECT_EQ(f.warp_code(), code);
  EXPECT_TRUE(f.warp_uniforms().empty());

  // Staged directly, as no insert fills these fields here. The commit appends the code and uses
  // the entry as it stands, with no number or prefix.
  f.staged_warp_code() = "vec2 s_staged(vec2 st){return st;}\n";
  f.staged_warp_entry() = "s_staged";
  f.staged_warp_uniforms().push_back({{"amount", EvalOnModules("1")}});
  BeautifyImage::InsertImageFilterCheck();
  EXPECT_EQ(f.warp_call(), "st=s_staged(st);\n");
  EXPECT_EQ(f.warp_code(), code + "vec2 s_staged(vec2 st){return st;}\n");
  EXPECT_EQ(f.warp_uniforms().size(), 1u);
  // The commit empties the staging fields, so the same snippet is not appended a second time by a
  // later commit.
  EXPECT_TRUE(f.staged_warp_code().empty() && f.staged_warp_entry().empty() && f.staged_warp_uniforms().empty());
}

TEST_F(ImageFilterInserts, UniformOnlyAndStaticInserts) {
  // Only a map is added, with the item's mark on its names; no code, call or id comes with it.
  BeautifyImage::InsertNonReplaceImageFilterUniforms("color", {{"c", {1.f}}});
  BeautifyImage::InsertNonReplaceImageFilterUniforms("warp", {{"w", {1.f}}});
  EXPECT_EQ(f.color_uniforms_v2(), (std::vector<Floats>{{{"cKelo0", {1.f}}}}));
  EXPECT_EQ(f.warp_uniforms_v2(), (std::vector<Floats>{{{"wKelo0", {1.f}}}}));
  // The static insert leaves every snippet text empty and takes no number, even for a known kind
  // with valid code.
  BeautifyImage::InsertStaticImageFilter("color", "vec4 x(vec2 st, vec4 C){return C;}");
  for (const std::string& s : f.snippets) EXPECT_TRUE(s.empty());
  EXPECT_EQ(f.inserted_count, 0);
}

TEST_F(ImageFilterInserts, TheLibrarysResetEmptiesTheChainSilentlyAndKeepsTheStagedSnippet) {
  BeautifyImage::InsertImageFilterV2("color", "vec4 shader_main(vec2 st, vec4 C){return C;}", {{"k", {1.f}}}, 0);
  BeautifyImage::InsertNonReplaceImageFilter("warp", "vec2 e(vec2 st){return st;}", "e", "key", EvalOnModules("({a: 1})"),
                                             0);
  // Staged by hand to show that the reset covers the chain but not the snippet waiting for a
  // commit.
  f.staged_warp_entry() = "s_staged";
  // Opened after the inserts, so the log holds only what the reset itself writes.
  LogTap log;
  BeautifyImage::ResetImageFilterShader();
  for (const std::string& s : f.snippets) EXPECT_TRUE(s.empty());
  EXPECT_TRUE(f.color_uniforms_v2().empty() && f.warp_uniforms().empty());
  EXPECT_EQ(f.inserted_count, 0);
  EXPECT_EQ(f.staged_warp_entry(), "s_staged");
  EXPECT_EQ(log.Text().find("ResetImageFilterShader"), std::string::npos);
  // Numbering starts again at 0.
  BeautifyImage::InsertImageFilterV2("color", "vec4 shader_main(vec2 st, vec4 C){return C;}", {}, 0);
  // Starting at 0 again makes the same inserts give the same text in each frame, and an unchanged
  // text can reuse the programme already built.
  EXPECT_EQ(Compact(f.color_code()), "vec4 shader_main_0(vec2 st,vec4 C){return C;}");
}

}  // namespace
}  // namespace kelo::test
