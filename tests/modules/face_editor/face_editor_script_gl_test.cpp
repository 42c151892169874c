// The face editor from item scripts: the sixteen functions on "Vantelisk" over the global editor,
// lenient and always answering 1, and the strict script class "VEZedovav".
#include <gtest/gtest.h>

#include "modules/face_editor/face_editor.h"
#include "modules/module_initialisers.h"
#include "tests/modules/face_editor/editor_faces.h"
#include "tests/modules/global/passes/render_pass_fixture.h"

namespace kelo::test {
namespace {

// Runs script text on the modules' heap and checks both the text that comes back and the native
// editor the script changed, read through GlobalFaceEditor(). RunOnModules returns the script's
// value as text, or a text starting with "caught: " when the script throws, so one string
// comparison covers both outcomes. The global editor lives until DestoryFaceEditor, a replacing
// CreateFaceEditor or the end of its heap. Teardown destroys it and drops the tracked faces, while
// tests that change the AI wrapper's maximum face count set it to 1 themselves.
class FaceEditorScript : public RenderPassFixture<GLTest> {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    g_context.g_image_w = g_context.m_ai_width = 160;
    g_context.g_image_h = g_context.m_ai_height = 120;
  }
  void TearDown() override {
    RunOnModules("Vantelisk.DestoryFaceEditor(); return 0;");
    DropFaces();
    RenderPassFixture<GLTest>::TearDown();
  }
};

TEST_F(FaceEditorScript, EveryFunctionAnswersOneAlsoWithoutAnEditor) {
  ASSERT_EQ(GlobalFaceEditor(), nullptr);
  // The order matters: the calls before CreateFaceEditor find no editor, the first
  // DestoryFaceEditor after it removes the one just made, and the last finds none again. Arguments
  // of a wrong type, such as 'x' for FaceRenderRect, still answer 1.
  const char* calls[] = {"DestoryFaceEditor()", "FaceFixedBoundary(true)", "FaceSetControllPoints(0, [1, 2])",
                         "FaceRender()", "FaceUpdateVOD()", "FaceRenderQuad(true)", "FaceRenderPoint(1)",
                         "FaceRenderRect('x')", "FaceRenderTex()", "FaceSetDragInfo([1, 2], [1])",
                         "FaceSetPointSize(4)", "FaceEllipseInfo(74, [0, 0], 73, [0, 0], 1, 1, 1, 1, 0.05, true)",
                         "FaceSetRotateMode(2)", "FaceSetFaceMaxNum(3)", "FaceSetRatio(2)", "CreateFaceEditor(4, 3)",
                         "DestoryFaceEditor()", "DestoryFaceEditor()"};
  for (const char* call : calls) EXPECT_EQ(RunOnModules(std::string("return Vantelisk.") + call + ";"), "1") << call;
  EXPECT_EQ(GlobalFaceEditor(), nullptr);
  // The maximum face count goes to the AI wrapper without any editor.
  EXPECT_EQ(VkAIWrapper::Instance().GetMaxFace(), 3);
  VkAIWrapper::Instance().SetMaxFace(1);
}

TEST_F(FaceEditorScript, GlobalFunctionsReadTheirArgumentsLeniently) {
  ASSERT_EQ(RunOnModules("return Vantelisk.CreateFaceEditor(8, 6);"), "1");
  ASSERT_NE(GlobalFaceEditor(), nullptr);
  // This reference ends with the CreateFaceEditor(5, 5) call further down, which replaces the
  // object; from there on the editor is fetched again through GlobalFaceEditor().
  VEZedovav& e = *GlobalFaceEditor();
  EXPECT_EQ(e.width_nums, 8);
  EXPECT_TRUE(e.is_init);
  struct Case {
    const char* call;
    bool (*holds)(const VEZedovav&);
  } cases[] = {
      {"FaceRenderQuad(1)", [](const VEZedovav& v) { return !v.render_quad; }},  // a number is no flag
      {"FaceRenderQuad(true)", [](const VEZedovav& v) { return v.render_quad; }},
      {"FaceRenderTex()", [](const VEZedovav& v) { return !v.render_quad && !v.render_point && !v.render_rect; }},
      {"FaceSetPointSize(true)", [](const VEZedovav& v) { return v.point_size == 1; }},
      {"FaceSetPointSize('big')", [](const VEZedovav& v) { return v.point_size == 0; }},
      {"FaceSetPointSize(7.9)", [](const VEZedovav& v) { return v.point_size == 7; }},
      {"FaceSetRotateMode(3)", [](const VEZedovav& v) { return v.rotate_mode == 3; }},
      {"FaceSetRatio(-2)", [](const VEZedovav& v) { return v.ratio == 0.f; }},
      {"FaceSetRatio(0.5)", [](const VEZedovav& v) { return v.ratio == 0.5f; }},
      {"FaceFixedBoundary(0)", [](const VEZedovav& v) { return !v.keep_boundary; }},
      {"FaceSetDragInfo([0.1, 0.2, 0.3], [1, 0, true])",
       [](const VEZedovav& v) {
         // Numbers pair up into points, so [0.1, 0.2, 0.3] gives one point and the 0.3 is left
         // out, while each flag stands alone and true reads as 1.
         return v.tool_mode == 0 && v.pre_drag_points == std::vector<glm::vec2>{{0.1f, 0.2f}} &&
                v.pre_drag_flags == std::vector<int>{1, 0, 1};
       }},
      {"FaceEllipseInfo(70, [0.1], 71, [0, 0.2, 9], 0.5, 0.3, 2, 3, 0.04, 1)",
       [](const VEZedovav& v) {
         // An offset takes two numbers: [0.1] is filled up to (0.1, 0), and of [0, 0.2, 9] the 9
         // is ignored.
         return v.tool_mode == 1 && v.pre_ellipse_center_id == 70 && v.pre_ellipse_center_offset == glm::vec2(0.1f, 0) &&
                v.pre_ellipse_mirror_offset == glm::vec2(0, 0.2f) && v.pre_ellipse_level_y == 3 &&
                v.pre_ellipse_step == 0.04f && !v.pre_ellipse_symmetric;  // 1 is no flag
       }},
  };
  // The rows share one editor and run in order, so a row may build on the one before:
  // FaceRenderTex() can show that it clears the quad flag because FaceRenderQuad(true) has just
  // set it.
  for (const Case& c : cases) {
    EXPECT_EQ(RunOnModules(std::string("return Vantelisk.") + c.call + ";"), "1") << c.call;
    EXPECT_TRUE(c.holds(e)) << c.call;
  }
  // A list element that is no number is the array reader's error.
  EXPECT_NE(RunOnModules("return Vantelisk.FaceSetDragInfo([0, 'a'], []);").find("caught"), std::string::npos);

  // Control points from a list of 75 points; five numbers are refused.
  std::vector<float> face = PhotoFace(80, 60, 0.5f);
  std::string list = "[";
  // Pixels become coordinates around 0, with 80 as the divisor for x and y alike: 80 gives 0, 160
  // gives 1 and a y of 60 gives -0.25. std::to_string keeps six decimals, hence the tolerance of
  // 1e-5 below.
  for (size_t i = 0; i < face.size(); ++i) list += (i ? "," : "") + std::to_string(face[i] / 80.f - 1.f);
  list += "]";
  EXPECT_EQ(RunOnModules("return Vantelisk.FaceSetControllPoints('ignored', " + list + ");"), "1");
  ASSERT_EQ(e.control_points.size(), 92u);
  EXPECT_NEAR(e.control_points[7].x, face[14] / 80.f - 1.f, 1e-5f);
  EXPECT_EQ(e.face_rect.size(), 4u);
  const std::vector<glm::vec2> kept = e.control_points;
  EXPECT_EQ(RunOnModules("return Vantelisk.FaceSetControllPoints(0, [1, 2, 3, 4, 5]);"), "1");
  EXPECT_EQ(e.control_points, kept);

  // A second editor replaces the first, its settings gone; bad counts keep the one there is.
  EXPECT_EQ(RunOnModules("return Vantelisk.CreateFaceEditor(5, 5);"), "1");
  ASSERT_NE(GlobalFaceEditor(), nullptr);
  EXPECT_EQ(GlobalFaceEditor()->width_nums, 5);
  // FaceRenderTex() had left the old editor's quad flag off, so a true here shows that the
  // settings start afresh.
  EXPECT_TRUE(GlobalFaceEditor()->render_quad);
  VEZedovav* current = GlobalFaceEditor();
  EXPECT_EQ(RunOnModules("return Vantelisk.CreateFaceEditor(0, 5);"), "1");
  EXPECT_EQ(RunOnModules("return Vantelisk.CreateFaceEditor(5, 100000);"), "1");
  EXPECT_EQ(GlobalFaceEditor(), current);
}

// A returned 'set' would mean that the argument was taken; instead the error is thrown first and
// names the argument, counted from 0, with the expected and the given type.
TEST_F(FaceEditorScript, ClassMethodsReadTheirArgumentsStrictly) {
  EXPECT_EQ(RunOnModules("VEZedovav(); return 'made';"), "caught: Constructor must be called with new T().");
  EXPECT_EQ(RunOnModules("var e = new VEZedovav(); e.FaceRenderQuad(1); return 'set';"),
            "caught: Argument 0: expected bool, got number");
  EXPECT_EQ(RunOnModules("var e = new VEZedovav(); e.FaceSetPointSize('a'); return 'set';"),
            "caught: Argument 0: expected int32_t, got string");
  EXPECT_EQ(RunOnModules("var e = new VEZedovav(); e.FaceSetDragInfo(5, []); return 'set';"),
            "caught: Argument 0: expected array, got number");
  EXPECT_EQ(RunOnModules("var f = new VEZedovav().FaceRenderTex; f.call({}); return 'done';"),
            "caught: Invalid native object for 'this'");
  // A class editor works without the global one, and is its own.
  TrackFaces({PhotoFace(80, 60, 0.9f)}, 160, 120);
  TargetWith("test_frame", 160, 120, Ramp(160, 120));
  // FaceInit comes first, and the ellipse is set before FaceUpdateVOD and the first FaceRender.
  // FaceRender returns nothing, which String() turns into "undefined"; a thrown error would give a
  // "caught: " text instead.
  EXPECT_EQ(RunOnModules("var e = new VEZedovav(); e.FaceInit(32, 24); e.FaceRenderTex();"
                         "e.FaceEllipseInfo(74, [0, 0], 73, [0, 0], 0.8, 0.3, 8, 8, 0.05, true);"
                         "e.FaceUpdateVOD(); e.FaceRender(); e.FaceSetRatio(0.5); e.FaceSetRotateMode(0);"
                         "e.FaceSetFaceMaxNum(2); return String(e.FaceRender());"),
            "undefined");
  EXPECT_EQ(GlobalFaceEditor(), nullptr);
  EXPECT_GT(MaxDifference(TargetPixels("test_frame"), Ramp(160, 120)), 2);
  VkAIWrapper::Instance().SetMaxFace(1);
}

// The global editor goes with the script heap that made it.
TEST_F(FaceEditorScript, GlobalEditorGoesWithItsHeap) {
  {
    DukValue::jscontext heap;
    Global_module_init(&heap);
    dukglue_peval<void>(heap.get(), "Vantelisk.CreateFaceEditor(4, 4);");
    ASSERT_NE(GlobalFaceEditor(), nullptr);
    heap.finish();
  }
  EXPECT_EQ(GlobalFaceEditor(), nullptr);
  // An editor of the context's own heap stays when another heap goes.
  RunOnModules("Vantelisk.CreateFaceEditor(4, 4); return 0;");
  ASSERT_NE(GlobalFaceEditor(), nullptr);
  {
    // This heap made no editor, so finishing it must leave the global one, which belongs to the
    // heap RunOnModules uses.
    DukValue::jscontext heap;
    Global_module_init(&heap);
    heap.finish();
  }
  EXPECT_NE(GlobalFaceEditor(), nullptr);
}

}  // namespace
}  // namespace kelo::test
