// Avatar helper functions run from scripts: face vertices of packages and meshes, the
// face-capture record as a typed array, preloaded textures of lite items.
#include <gtest/gtest.h>

#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_lite_item.h"
#include "modules/global/blendshape/avatar_script_helpers.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "blendshape_script_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Registers the avatar helpers on the fixture's script heap, then calls them mostly as scripts
// would and checks the values that come back. Package tests write a package and load it by script
// before asking for vertices, while the mesh test calls the C++ function directly on a hand-built
// mesh. The lite item tests build on the same fixture and share items through the global
// g_context, so they have to remove them again.
class AvatarHelpers : public ::testing::Test, public BlendshapeScript {
 protected:
  AvatarHelpers() { BindingAVTFuncsTOJS(heap); }
};

// The draw call is chosen by exact name, so the expected position comes from draw call 1, "Face",
// not from the lower-case one before it. An index past the end or below zero gives an empty array
// rather than an error.
TEST_F(AvatarHelpers, PackageFaceVertexDequantisesTheRestPose) {
  PkgDrawCall other, face;
  other.name = "face";  // lower case is not the face
  face.name = "Face";
  face.scales = {0.5f, 1.0f, 2.0f};
  UsePackage(WritePackage(MakeSpec({other, face})));
  Eval("var bs = Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');");
  const double x = Number("Vantelisk.GetFaceVertexByIndex(bs, 2)[0];");
  const int16_t q = PkgPosition(1, 2, 0);
  // Positions are 16-bit values scaled per axis: with an x scale of 0.5, a stored 32767 would read
  // as 0.5.
  EXPECT_FLOAT_EQ(float(x), float(q) / (32767.0f / 0.5f));
  EXPECT_EQ(Number("Vantelisk.GetFaceVertexByIndex(bs, 2).length;"), 3);
  EXPECT_EQ(Number("Vantelisk.GetFaceVertexByIndex(bs, 100000).length;"), 0);
  EXPECT_EQ(Number("Vantelisk.GetFaceVertexByIndex(bs, -1).length;"), 0);
  // Here the object's data is the CJson value instead of the bulk data, which also yields an empty
  // array.
  EXPECT_EQ(Number("Vantelisk.GetFaceVertexByIndex({data: bs.CJson, drawcalls: bs.drawcalls}, 0).length;"), 0);
}

TEST_F(AvatarHelpers, MeshFaceVertexTakesFaceOrHeadFromTheBlendedStream) {
  Mesh mesh;
  MeshPrimitive body, head;
  body.name = "body";
  head.name = "head";
  head.vert_count = 2;
  head.scales = {0.5f, 1.0f, 1.0f};
  // The start counts bytes: 16 bytes are 8 two-byte values, so vertex 1 of the head begins at
  // value 8 + 8 = 16, where the test values are written.
  head.attribs[0].start = 16;  // after one 8-value vertex
  mesh.primitives = {body, head};
  mesh.dyn_work.assign(24, 0);
  mesh.dyn_work[16] = 32767;
  mesh.dyn_work[17] = -32767;
  // 32767 with scale 0.5 gives 0.5, and -32767 with scale 1 gives -1. Index 2 equals vert_count
  // and is already out of range.
  EXPECT_EQ(GetFaceVertexByIndexAfterBlendshapeReal(mesh, 1), (std::vector<float>{0.5f, -1.0f, 0.0f}));
  EXPECT_TRUE(GetFaceVertexByIndexAfterBlendshapeReal(mesh, 2).empty());
  // Names match by case here too, but "head" is the accepted spelling and "Head" finds nothing.
  mesh.primitives[1].name = "Head";
  EXPECT_TRUE(GetFaceVertexByIndexAfterBlendshapeReal(mesh, 1).empty());
  // A package object's bulk data is not a mesh.
  UsePackage(WritePackage(HeadSpec()));
  EXPECT_EQ(Number("Vantelisk.GetFaceVertexByIndexAfterBlendshape(Vantelisk.LoadBlendshape('avatar.json',"
                   " 'avatar.bin'), 0).length;"),
            0);
}

TEST_F(AvatarHelpers, FaceCaptureRecordComesAsATypedArray) {
  // Nine floats in order: the face value, the field of view, four for rotation, three for
  // translation. So 60 is fov and the last value, 6, is translation[2].
  Eval("var r = Vantelisk.FaceCaptureOuterGetResult(new Float32Array([1, 60, 0, 0, 0, 1, 4, 5, 6]));");
  EXPECT_EQ(Number("r.fov;"), 60);
  EXPECT_EQ(Number("r.translation[2];"), 6);
  EXPECT_EQ(Number("r.rotation.length;"), 4);
  // A face value of 0.5 is passed through, but the other fields are left out even though the array
  // holds them.
  EXPECT_EQ(Eval("JSON.stringify(Vantelisk.FaceCaptureOuterGetResult(new Float32Array([0.5, 1, 2, 3, 4, 5, 6, 7, 8])));")
                .as_string(),
            "{\"is_face\":0.5}");
  // An argument that is a plain number, not an array, reads as no face.
  EXPECT_EQ(Eval("JSON.stringify(Vantelisk.FaceCaptureOuterGetResult(140737488355328));").as_string(),
            "{\"is_face\":0}");
  EXPECT_EQ(Eval("JSON.stringify(Vantelisk.FaceCaptureOuterGetResult(new Float32Array(3)));").as_string(),
            "{\"is_face\":0}");
}

// Two lite items in the context's list; the test's own handles, dropped afterwards.
class LiteItemTextures : public AvatarHelpers {
 protected:
  LiteItemTextures() {
    auto item = std::make_shared<CRawLiteItem>();
    eye = std::make_shared<GLTexture>();
    // The key is lower case, which the mixed-case lookup relies on. The test keeps its own pointer
    // to compare identity with what scripts get back.
    item->m_preparsed_images["eye.png"] = eye;
    g_context.AddRawLiteItemToUpdateList(item, kHandle);
    g_context.AddRawLiteItemToUpdateList(std::make_shared<CRawLiteItem>(), kEmptyHandle);
  }
  // g_context outlives the test, so both handles are erased to keep the items from reaching later
  // tests.
  ~LiteItemTextures() override {
    g_context.m_lite_items.erase(kHandle);
    g_context.m_lite_items.erase(kEmptyHandle);
  }
  // PropShared reads a property of an object on the heap's stack, so the result is wrapped in a
  // holder, pushed, read at -1 and popped to leave the stack balanced.
  std::shared_ptr<GLTexture> Returned(const std::string& call) {
    Eval("var t = " + call + "; var holder = {t: t};");
    DukValue holder = Eval("holder;");
    holder.push();
    auto out = script_args::PropShared<GLTexture>(heap.get(), -1, "t");
    duk_pop(heap.get());
    return out;
  }
  static constexpr int kHandle = 7001, kEmptyHandle = 7002;
  std::shared_ptr<GLTexture> eye;
};

TEST_F(LiteItemTextures, MixedCaseNameFindsThePreloadedImageWithItsSettings) {
  // The wrap mode starts at 2, a value neither call below passes, so the 1 and 0 seen later must
  // come from the calls.
  eye->setMipmap(0);
  eye->setWrapMode(2);
  EXPECT_EQ(Returned("Vantelisk.LoadTextureFromLiteItem(7001, 'Eye.PNG', 0, 1)"), eye);
  EXPECT_EQ(eye->mipmap, 0);
  EXPECT_EQ(eye->wrapMode, 1);
  // Omitted or odd kinds read as mipmap 1 and wrap 0; the texture stays in the item.
  EXPECT_EQ(Returned("Vantelisk.LoadTextureFromLiteItem(7001, 'eye.png', 'x')"), eye);
  // The same texture object is changed again by this call: mipmap goes from 0 to 1 and wrap from 1
  // to 0.
  EXPECT_EQ(eye->mipmap, 1);
  EXPECT_EQ(eye->wrapMode, 0);
  EXPECT_EQ(g_context.GetRawLiteItemFromUpdateList(kHandle)->m_preparsed_images.size(), 1u);
}

// Covers an unknown handle, an empty name, a name that is not a string, and names missing from a
// filled and from an empty item. The warning repeats the name as the script wrote it, "Mouth.PNG",
// not in lower case.
TEST_F(LiteItemTextures, FailuresGiveUndefinedWithTheirWarning) {
  const struct {
    const char* call;
    const char* warning;
  } cases[] = {
      {"Vantelisk.LoadTextureFromLiteItem(99, 'eye.png')", "the target item is nullptr, handle = 99"},
      {"Vantelisk.LoadTextureFromLiteItem(7001, '')", "LoadTextureFromLiteItem: fname = "},
      {"Vantelisk.LoadTextureFromLiteItem(7001, 5)", "LoadTextureFromLiteItem: fname = "},
      {"Vantelisk.LoadTextureFromLiteItem(7001, 'Mouth.PNG')", "m_preparsed_images has no Mouth.PNG"},
      {"Vantelisk.LoadTextureFromLiteItem(7002, 'eye.png')", "m_preparsed_images has no eye.png"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so a warning from an earlier call cannot satisfy a later check.
    LogCapture log;
    EXPECT_EQ(Eval(std::string("typeof ") + c.call + ";").as_string(), "undefined") << c.call;
    EXPECT_TRUE(log.Has(c.warning)) << c.call << ": " << log.text();
  }
}

}  // namespace
}  // namespace kelo::test
