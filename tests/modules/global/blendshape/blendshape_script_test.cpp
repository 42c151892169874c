// The blendshape script functions without drawing: loading, uniform values, the expression
// post-processing data and the weights that evaluation takes from it.
#include <gtest/gtest.h>

#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_ext_data.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/blendshape/blendshape_script_uniforms.h"
#include "blendshape_script_fixture.h"

namespace kelo::test {
namespace {

// Inheriting the script heap lets the tests call Eval and Number directly, and gives each test a
// fresh heap and item. No GL context is set up here.
class BlendshapeScriptTest : public ::testing::Test, public BlendshapeScript {
 protected:
  // Evaluates the object expression and reads one property as a shared handle of type T. The
  // result is null when the property holds another kind of handle, which the tests use to check
  // type separation.
  template <class T>
  std::shared_ptr<T> Handle(const std::string& object, const char* key) {
    Eval(object + ";").push();
    auto out = script_args::PropShared<T>(heap.get(), -1, key);
    duk_pop(heap.get());
    return out;
  }
};

TEST_F(BlendshapeScriptTest, LoadBlendshapeGivesHeaderDataAndFeatures) {
  PackageSpec spec = HeadSpec();
  spec.feature_pos = {1.5f, 2.5f};
  UsePackage(WritePackage(spec));
  Eval("var bs = Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');");
  EXPECT_EQ(Number("bs.drawcalls.length;"), 3);
  EXPECT_EQ(Number("bs.feature_pos_data[1];"), 2.5);
  auto data = Handle<CBSBulkData>("bs", "data");
  ASSERT_TRUE(data);
  // The work buffer that evaluation writes to is already as large as the base vertices after
  // loading.
  EXPECT_EQ(data->dyn_work.size(), data->vbo_dyn.size());
  EXPECT_TRUE(Handle<nlohmann::json>("bs", "CJson"));
  EXPECT_FALSE(Handle<nlohmann::json>("bs", "data"));  // a bulk-data handle is never a header

  // The spec still holds feature positions, but a version 2 package must not expose them, so the
  // property is absent rather than empty.
  spec.version = 2;
  UsePackage(WritePackage(spec));
  EXPECT_EQ(Eval("typeof Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin').feature_pos_data;").as_string(),
            "undefined");
}

TEST_F(BlendshapeScriptTest, LoadBlendshapeFailuresRaiseScriptErrors) {
  // No package has been set yet, so there is no running item. This relies on the BlendshapeScript
  // destructor clearing m_current_item after the previous test.
  EXPECT_NE(Error("Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');").find("no item is running"),
            std::string::npos);
  UsePackage(WritePackage(HeadSpec()));
  EXPECT_NE(Error("Vantelisk.LoadBlendshape('missing.json', 'avatar.bin');").find("did not load"), std::string::npos);
  // Wrong argument types must raise an error that the script itself can catch. Error returns an
  // empty text when nothing escapes.
  EXPECT_EQ(Error("try { Vantelisk.LoadBlendshape(1, 2); } catch (e) {} 0;"), "");
}

TEST_F(BlendshapeScriptTest, UniformValuesAreSortedByPrefixAndShape) {
  auto set = std::make_shared<UniformStruct>();
  // Map2Array turns the object into a flat list of name, value, name, value, which is the form
  // UpdateUniform reads.
  DukValue flat = Eval(
      "var f = new Float32Array([1, 2, 3, 4, 5]);"
      "Vantelisk.Map2Array({tex_a: 0, tex_null: null, tex_7: 7, plain: 0.5, v3: [1, 2, 3], m: "
      "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15], arrfloat2_x: [1, 2, 3, 4], five: [1,2,3,4,5], one: [1],"
      " s: '2.5', b: true, arrvec4_n: f, arrvec4_bad: 3, v2: [7, 8], v4: [1, 2, 3, 4]});");
  UpdateUniform(set, flat);
  // The tex_ prefix decides before the value does: 0 and 7 are texture names here, not floats, and
  // null becomes 0.
  EXPECT_EQ(set->textures, (std::map<std::string, uint32_t>{{"tex_a", 0}, {"tex_null", 0}, {"tex_7", 7}}));
  // Numbers, numeric strings and booleans all end up as floats: '2.5' gives 2.5 and true gives 1.
  EXPECT_EQ(set->floats, (std::map<std::string, float>{{"plain", 0.5f}, {"s", 2.5f}, {"b", 1.0f}}));
  EXPECT_EQ(set->vec3s.at("v3"), glm::vec3(1, 2, 3));
  EXPECT_EQ(set->vec2s.at("v2"), glm::vec2(7, 8));
  EXPECT_EQ(set->vec4s.at("v4"), glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(set->matrices.at("m").size(), 16u);
  // The prefix wins over the length. Without it, these four numbers would count as a vec4, as v4
  // does.
  EXPECT_EQ(set->vec2_arrays.at("arrfloat2_x"), (std::vector<float>{1, 2, 3, 4}));
  // Without a prefix, the length picks the kind: 2, 3, 4 or 16. Arrays of 5 or 1 fit none of them
  // and are dropped.
  EXPECT_FALSE(set->vec4s.count("five") || set->matrices.count("five") || set->floats.count("five"));
  EXPECT_FALSE(set->floats.count("one"));
  // The typed array is copied: changing or dropping it leaves the set as it was.
  ASSERT_EQ(set->native_vec4_arrays.at("arrvec4_n").size(), 5u);
  Eval("f[0] = 99; f = null;");
  // The forced collection frees the script's array, so the next read succeeds only if the values
  // were copied.
  duk_gc(heap.get(), 0);
  EXPECT_EQ(set->native_vec4_arrays.at("arrvec4_n")[0], 1.0f);
  // A value that is not a typed array still leaves an entry under its name, with no floats in it.
  EXPECT_EQ(set->native_vec4_arrays.at("arrvec4_bad").size(), 0u);
}

TEST_F(BlendshapeScriptTest, OddInputAndRepeatedNamesKeepTheLaterValue) {
  auto set = std::make_shared<UniformStruct>();
  // Read in pairs, 'a' is set to 1 and then to 2, so 2 stays. The last name has no value after it
  // and yields an empty array.
  DukValue flat = Eval("['a', 1, 'a', 2, 'tex_x', 5, 'arrfloat3_y'];");
  UpdateUniform(set, flat);
  EXPECT_EQ(set->floats.at("a"), 2.0f);
  EXPECT_EQ(set->textures.at("tex_x"), 5u);
  EXPECT_TRUE(set->vec3_arrays.at("arrfloat3_y").empty());
  DukValue undefined;
  UpdateUniform(set, undefined);  // nothing to read
  UpdateUniform(nullptr, flat);
}

// Closed eyes: N 5, F 2, expression 3 fades face shape 1.
constexpr const char kPreprocess[] =
    "var h = {};"
    "Vantelisk.PreprocessBlendshape(h,"
    " [{left: {scale: 1, translate: [1, 0, 0]}, right: {scale: 4, translate: [0, 0, 2]}},"
    "  {left: {scale: 2, translate: [0, 1, 0]}, right: {scale: 5}}],"
    " [{expr_idx: 3, face_pup_idx: [1]}, {expr_idx: 2, face_pup_idx: 'x'}], [0.2, 0.8], 5);";

TEST_F(BlendshapeScriptTest, ExpressionDataFromScripts) {
  Eval(kPreprocess);
  auto ext = Handle<MeshEXTData>("h", "mesh_ext_data");
  ASSERT_TRUE(ext);
  // Each entry gives four floats for the left eye, then four for the right: translate, then scale.
  // Entry 0 becomes 1, 0, 0, 1 and 0, 0, 2, 4. The right eye of entry 1 has no translate, so it
  // becomes 0, 0, 0, 5.
  EXPECT_EQ(ext->m_eye_bone_data, (std::vector<float>{1, 0, 0, 1, 0, 0, 2, 4, 0, 1, 0, 2, 0, 0, 0, 5}));
  // A face_pup_idx that is not an array keeps its expression in the map with an empty list.
  EXPECT_TRUE(ext->m_expr_face_pup_idx.at(2).empty());
  EXPECT_EQ(ext->m_expression.size(), 5u);

  // The numbers are source offset, target offset and count. Five floats from index 1 land at index
  // 0, so the leading 9 is skipped.
  Eval("Vantelisk.UpdateBlendshapeExpression(h, new Float32Array([9, 0, 0, 0.45, 0.3, 0.6]), 1, 0, 5);");
  EXPECT_EQ(ext->m_expression, (std::vector<float>{0, 0, 0.45f, 0.3f, 0.6f}));
  // One float past the end, a negative offset, or a source too short: nothing is copied.
  Eval("Vantelisk.UpdateBlendshapeExpression(h, new Float32Array(6), 0, 1, 5);"
       "Vantelisk.UpdateBlendshapeExpression(h, new Float32Array(6), -1, 0, 1);"
       "Vantelisk.UpdateBlendshapeExpression(h, new Float32Array(2), 0, 0, 3);"
       "Vantelisk.UpdateBlendshapeExpression(h, 12345678, 0, 0, 3);");
  EXPECT_EQ(ext->m_expression, (std::vector<float>{0, 0, 0.45f, 0.3f, 0.6f}));

  Eval("Vantelisk.ProcessBlendshapeExpressionForCloseEye(h);");
  EXPECT_TRUE(ext->m_close_eye_processed);
  // The face weights are the last two of the five, so face shape 1 sits at index 5 - 2 + 1 = 4.
  // Its weight drops from 0.6 to 0.4.
  EXPECT_NEAR(ext->m_expression_close_eye[4], 0.4f, 1e-6);

  Eval("var L = new Float32Array(10), R = new Float32Array(12);"
       "Vantelisk.ComputeBoneOffsetForEye(h, L, R);");
  // Weights [x, 0.4]: entry 0 gets 1 - 0.4.
  EXPECT_NEAR(Number("L[0];"), 0.6, 1e-6);
  EXPECT_NEAR(Number("L[1];"), 0.4, 1e-6);
  // The scales are blended with the same two weights: 0.6 * 1 + 0.4 * 2 = 1.4 for the left eye,
  // and 0.6 * 4 + 0.4 * 5 = 4.4 for the right.
  EXPECT_NEAR(Number("L[9];"), 0.6 * 1 + 0.4 * 2, 1e-6);
  EXPECT_NEAR(Number("R[7];"), 0.6 * 4 + 0.4 * 5, 1e-6);
}

// Missing, null and plain-object holders must not raise an error. L starts at 1 and 2, so a sum of
// 0 shows that it was cleared, and the 7 passed in place of the second output is ignored.
TEST_F(BlendshapeScriptTest, HoldersWithoutDataOnlyClearTheOutputs) {
  Eval("var L = new Float32Array([1, 2]);"
       "Vantelisk.UpdateBlendshapeExpression({}, new Float32Array(3), 0, 0, 1);"
       "Vantelisk.ProcessBlendshapeExpressionForCloseEye({mesh_ext_data: null});"
       "var r = Vantelisk.ComputeBoneOffsetForEye({mesh_ext_data: {}}, L, 7);");
  EXPECT_EQ(Number("r;"), 1);
  EXPECT_EQ(Number("L[0] + L[1];"), 0);
}

TEST_F(BlendshapeScriptTest, EvaluationTakesClosedEyeWeightsOnce) {
  PackageSpec spec = HeadSpec(3);
  UsePackage(WritePackage(spec));
  Eval(std::string(kPreprocess) + "var bs = Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');"
                                  "bs.mesh_ext_data = h.mesh_ext_data;");
  auto ext = Handle<MeshEXTData>("bs", "mesh_ext_data");
  auto data = Handle<CBSBulkData>("bs", "data");
  ASSERT_TRUE(ext && data);
  // The two weight sets are made to differ: the ordinary one has target 0 at full weight, the
  // closed-eye one is all zero. The resulting vertices then show which set was used.
  ext->m_expression = {1, 0, 0, 0, 0};
  ext->m_expression_close_eye = {0, 0, 0, 0, 0};
  ext->m_close_eye_processed = true;
  // The script passes weights of 1, but the attached expression data takes precedence. The
  // closed-eye set is used because the flag is up, and the evaluation then lowers it.
  Eval("Vantelisk.ComputeBlendshapeGeometry(bs, {expression: [1, 1, 1]}, 3, 0);");
  EXPECT_FALSE(ext->m_close_eye_processed);
  EXPECT_EQ(std::vector<int16_t>(data->dyn_work.begin(), data->dyn_work.end()),
            std::vector<int16_t>(data->vbo_dyn.begin(), data->vbo_dyn.end()));  // closed-eye weights: all 0
  // The flag is down now, so m_expression applies. The zeros from the script would have left the
  // base vertices unchanged.
  Eval("Vantelisk.ComputeBlendshapeGeometry(bs, {expression: [0, 0, 0]}, 3, 0);");
  EXPECT_NE(std::vector<int16_t>(data->dyn_work.begin(), data->dyn_work.end()),
            std::vector<int16_t>(data->vbo_dyn.begin(), data->vbo_dyn.end()));  // m_expression: target 0 at 1
  EXPECT_EQ(Number("Vantelisk.ComputeBlendshapeGeometry({}, {}, 'x');"), 1);
}

}  // namespace
}  // namespace kelo::test
