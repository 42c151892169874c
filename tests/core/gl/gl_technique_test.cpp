// What a technique records before any GL call.
#include "core/gl/gl_technique.h"

#include <gtest/gtest.h>

#include "core/gl/gl_capabilities.h"
#include "core/gl/shader_source_manager.h"

namespace {

TEST(TechniqueDeclarations, ShaderStringsByKind) {
  struct Case {
    UnifromType type;
    int count;
    bool inBlock;
    const char* text;
  };
  // Array lengths are the float count divided by the components, rounded down: 5 floats make vec2
  // u[2] and 7 make vec3 u[2], with the odd float dropped. Non-array kinds ignore the count, so 32
  // floats still give a single mat4. Inside a block the uniform keyword is left out.
  const Case cases[] = {
      {UNIFORM_FLOAT, 1, false, "uniform float u;"},     {UNIFORM_VEC2, 2, true, "vec2 u;"},
      {UNIFORM_VEC3, 3, false, "uniform vec3 u;"},       {UNIFORM_VEC4, 4, false, "uniform vec4 u;"},
      {UNIFORM_FLOAT_ARRAY, 5, false, "uniform float u[5];"},
      {UNIFORM_VEC2_ARRAY, 5, false, "uniform vec2 u[2];"},
      {UNIFORM_VEC3_ARRAY, 7, true, "vec3 u[2];"},       {UNIFORM_VEC4_ARRAY, 8, false, "uniform vec4 u[2];"},
      {UNIFORM_MAT4, 32, false, "uniform mat4 u;"},      {UNIFORM_FEATURE, 1, false, "uniform ;"},
  };
  for (const Case& c : cases) {
    TUniformItem item;
    item.name = "u";
    item.type = c.type;
    item.count = c.count;
    EXPECT_EQ(item.GetShaderStr(c.inBlock), c.text);
  }
}

TEST(TechniqueDeclarations, UniformKindAndSizeAreFixedByTheFirstSet) {
  GLTechniqueBase t;
  t.SetFloat4("v", {1.f, 2.f, 3.f, 4.f});
  // The name is already a vec4, so the two new values overwrite the front and the rest stays: the
  // data becomes 7, 8, 3, 4. The declared type must not change, since the shader text is built
  // from it.
  t.SetFloat2("v", {7.f, 8.f});
  const TUniformItem& v = t.uniforms.at("v");
  EXPECT_EQ(v.type, UNIFORM_VEC4);
  EXPECT_EQ(v.count, 4);
  EXPECT_EQ(v.data[0], 7.f);
  EXPECT_EQ(v.data[2], 3.f);
  EXPECT_TRUE(v.active);
  // A later set with more values than the first is cut to the first size.
  t.SetFloatArray("a", std::vector<float>{1.f, 2.f});
  t.SetFloatArray("a", std::vector<float>(100, 9.f));
  EXPECT_EQ(t.uniforms.at("a").count, 2);
  EXPECT_EQ(t.uniforms.at("a").data[1], 9.f);
  // The SF_ prefix turns a float into a feature switch, which selects code at build time instead
  // of being declared as a uniform.
  t.SetFloat("SF_FOG", 1.f);
  EXPECT_EQ(t.uniforms.at("SF_FOG").type, UNIFORM_FEATURE);
  // A null pointer counts as no values, whatever length is passed with it, so nothing is read
  // through it.
  t.SetFloatArray("null", nullptr, 4);
  EXPECT_EQ(t.uniforms.at("null").count, 0);
}

// The flag is read when a uniform is first set and the answer is stored with that uniform. One
// technique can therefore hold both kinds if the flag changes in between.
TEST(TechniqueDeclarations, UseBlockFollowsTheCapabilityFlag) {
  kelo::UNUSE_UNIFORM_BUFFER = false;
  GLTechniqueBase t;
  t.SetFloat("blocked", 1.f);
  kelo::UNUSE_UNIFORM_BUFFER = true;
  t.SetFloat("plain", 1.f);
  EXPECT_TRUE(t.uniforms.at("blocked").inBlock);
  EXPECT_FALSE(t.uniforms.at("plain").inBlock);
  // The flag is global, so the tests that run later need it back at false.
  kelo::UNUSE_UNIFORM_BUFFER = false;
}

TEST(TechniqueDeclarations, VaryingsTakeTheFirstTwoWords) {
  GLTechniqueBase t;
  // Extra blanks and the semicolon are dropped, and the lines are rebuilt from the type and the
  // name.
  t.SetVarying("  vec2   st ;");
  EXPECT_EQ(t.varyings, "varying vec2 st;\n");
  EXPECT_EQ(t.varyingsGLES3, "layout(location = 0) in vec2 st;\n");
}

TEST(TechniqueDeclarations, DeclarationLinesOfAttributesAndTextures) {
  GLTechniqueBase t;
  t.SetVertexPointer("P", 2, 0x1406, 0, 0, nullptr);
  // Attribute locations count up in the order of declaration, so the second one gets location 1. A
  // single component is declared as float, since GLSL has no vec1.
  t.SetVertexPointer("w", 1, 0x1406, 0, 0, nullptr);
  t.SetTexture2D("tex", 5);
  t.SwitchVBO(3);
  ASSERT_EQ(t.PendingDeclCount(), 4u);
  EXPECT_EQ(t.PendingDecl(0).decl, "attribute vec2 P;\n");
  EXPECT_EQ(t.PendingDecl(0).declGLES3, "layout(location = 0) in vec2 P;\n");
  EXPECT_EQ(t.PendingDecl(1).decl, "attribute float w;\n");
  EXPECT_EQ(t.PendingDecl(1).declGLES3, "layout(location = 1) in float w;\n");
  EXPECT_EQ(t.PendingDecl(2).decl, "uniform sampler2D tex;\n");
  EXPECT_EQ(t.PendingDecl(3).decl, "\n");
  // A buffer switch is queued among the declarations under this marker name, which keeps its place
  // between the attributes. It adds just an empty line to the shader text.
  EXPECT_EQ(t.PendingDecl(3).name, "{svbo}");
  t.SetExtensions("#extension GL_X : enable\n");
  t.SetTextureOES("ext", 1);
  // The external texture's extension line replaces the text set before and is not appended to it.
  EXPECT_EQ(t.extensions, "#extension GL_OES_EGL_image_external : enable\n");
}

TEST(TechniqueDeclarations, QuadIndexLists) {
  GLTechniqueBase t;
  // Eight vertices are two quads, and a quad with first vertex n becomes the triangles n, n+1, n+2
  // and n, n+2, n+3. That makes 8 / 4 * 6 = 12 indices.
  t.createESIndexBuffer(7, 8);
  ASSERT_EQ(t.indexType, 0x1403u);
  EXPECT_EQ(t.indexData.count, 12u);
  const uint16_t* idx = static_cast<const uint16_t*>(t.indexData.data);
  EXPECT_EQ(std::vector<uint16_t>(idx, idx + 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  GLTechniqueBase wide;
  // 65536 vertices are 16384 quads, or 98304 indices, the last of them 65535. The list is 32 bits
  // wide at this count, so it must be read as uint32_t.
  wide.createESIndexBuffer(7, 65536);
  EXPECT_EQ(wide.indexType, 0x1405u);
  EXPECT_EQ(wide.indexData.count, 98304u);
  EXPECT_EQ(static_cast<const uint32_t*>(wide.indexData.data)[98303], 65535u);
  GLTechniqueBase other;
  other.createESIndexBuffer(4, 8);   // not quads
  other.createESIndexBuffer(7, -8);  // no quads
  // A refused call leaves the index type as it was in a new technique.
  EXPECT_EQ(other.indexType, 0x500u);
}

TEST(TechniqueDeclarations, UniformMapEntriesByPrefixAndSize) {
  GLTechniqueBase t;
  t.SetUniformMapV2({{"tex_mask", {2.6f}},
                     {"tex_cubeEnv", {5.f}},
                     {"arrvec4_x", std::vector<float>(8, 1.f)},
                     {"arrfloat2_p", {1.f, 2.f, 3.f, 4.f}},
                     {"none", {}},
                     {"m", std::vector<float>(16, 1.f)},
                     {"five", std::vector<float>(5, 1.f)}});
  // The arrvec4_ prefix gets no array treatment here, so its eight values end up as a float, as do
  // the five values under a plain name. The arrfloat2_ prefix does give an array, and 16 values
  // make a mat4.
  EXPECT_EQ(t.uniforms.at("arrvec4_x").type, UNIFORM_FLOAT);
  EXPECT_EQ(t.uniforms.at("arrfloat2_p").type, UNIFORM_VEC2_ARRAY);
  // An empty value list creates no entry at all, so a lookup by that name must expect to find
  // nothing.
  EXPECT_EQ(t.uniforms.count("none"), 0u);
  EXPECT_EQ(t.uniforms.at("m").type, UNIFORM_MAT4);
  EXPECT_EQ(t.uniforms.at("five").type, UNIFORM_FLOAT);
  ASSERT_EQ(t.PendingDeclCount(), 2u);  // the two textures, in name order
  EXPECT_EQ(t.PendingDecl(0).decl, "uniform samplerCube tex_cubeEnv;\n");
  EXPECT_EQ(t.PendingDecl(1).decl, "uniform sampler2D tex_mask;\n");
}

TEST(TechniqueDeclarations, FeatureSwitchesOfARegisteredSource) {
  const auto registry = std::make_shared<ShaderSourceManager>();
  registry->AddShaderSource("#define SHADER_NAME feature_src\n#pragma shader_feature FOG\nx\n");
  struct Case {
    const char* name;
    float value;
    const char* defines;
  };
  // A value of 1 gives a bare define, larger ones are cut to a whole number, as 2.7 to 2, and 0.5
  // gives no define. The feature is found with or without the SF_ prefix.
  const Case cases[] = {{"SF_FOG", 1.f, "#define FOG\n"}, {"SF_FOG", 0.5f, ""}, {"SF_FOG", 2.7f, "#define FOG 2\n"},
                        {"FOG", 3.f, "#define FOG 3\n"}};
  for (const Case& c : cases) {
    GLTechniqueBase t;
    t.SetShaderSources(registry);
    t.SetFloat(c.name, c.value);
    std::string code;
    ASSERT_TRUE(t.GetShaderCodeFromShaderSourceManager("dir/feature_src.glsl", code, ""));
    EXPECT_EQ(code, std::string(c.defines) + "#define SHADER_NAME feature_src\nx\n") << c.name << " " << c.value;
  }
  GLTechniqueBase t;
  std::string code = "kept";
  EXPECT_FALSE(t.GetShaderCodeFromShaderSourceManager("dir/feature_src.glsl", code, ""));  // given none
  t.SetShaderSources(registry);
  EXPECT_FALSE(t.GetShaderCodeFromShaderSourceManager("void main(){}", code, ""));
  // Neither failed lookup touches the output string, so a caller can keep its own text there as a
  // fallback.
  EXPECT_EQ(code, "kept");
}

TEST(TechniqueDeclarations, BindingPointPool) {
  // The pool is static and shared by the techniques, so the test writes its state directly. With
  // 0, 1 and 3 taken, the lowest free point is 2.
  GLTechniqueBase::binding_point_used_map = {{0, 1}, {1, 1}, {3, 1}};
  EXPECT_EQ(GLTechniqueBase::GetBindingPoint(), 2u);
  GLTechniqueBase::RecycleBindingPoint(1);
  // Point 9 was never handed out, and giving it back must not disturb the search: the next one is
  // 1, which was just freed.
  GLTechniqueBase::RecycleBindingPoint(9);
  EXPECT_EQ(GLTechniqueBase::GetBindingPoint(), 1u);
  GLTechniqueBase::binding_point_used_map.clear();
  EXPECT_EQ(GLTechniqueBase::GetBindingPoint(), 0u);
}

}  // namespace
