// What a mesh object and its component give up when they are destroyed or a GL release runs:
// names go to the context's pending lists, never to GL directly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh.h"
#include "core/mesh/mesh_gpu.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// The pending lists are static and may already hold names from earlier work, so the tests note a
// list's size first and compare against that.
class MeshObjectRelease : public SceneGLFixture<GLTest> {
 protected:
  // Generating a name only reserves it; the first bind creates the buffer object. Without the
  // bind, glIsBuffer would report false even before a deletion.
  static GLuint NewBuffer() {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return buffer;
  }
  // A reference to the live list, so each call sees names queued since the last one.
  static std::vector<uint32_t>& PendingBuffers() { return KeloContext::g_gl_pending_discard_buffer; }

  const PackageEntries files = WithMesh({"a", "b"}, {{"builtin_info.json", BuiltinName("hair")},
                                                     {"materials.json", R"({"a": {"tex_albedo": "skin.png"}})"},
                                                     {"skin.png", SolidImage(4, 4, 0xFF336699)}});
};

// The skeleton buffer must be first among the newly queued names. The three object buffers may
// follow in whatever order, so they are only looked up.
TEST_F(MeshObjectRelease, DestructionQueuesTheUniformBuffersSkeletonFirst) {
  MeshBundle bundle(files);
  auto quiet = bundle.AnotherObject();
  const size_t before = PendingBuffers().size();
  quiet.reset();  // never drew: nothing to queue
  EXPECT_EQ(PendingBuffers().size(), before);

  const GLuint skeleton = NewBuffer();
  std::vector<GLuint> objects = {NewBuffer(), NewBuffer(), NewBuffer()};
  bundle.object->m_skeleton_ubos["a"] = skeleton;
  for (size_t i = 0; i < objects.size(); ++i) bundle.object->m_object_ubos["dc" + std::to_string(i)] = objects[i];
  bundle.object.reset();
  // One skeleton buffer and three object buffers make four new names.
  ASSERT_EQ(PendingBuffers().size(), before + 4);
  EXPECT_EQ(PendingBuffers()[before], skeleton);
  for (GLuint o : objects) EXPECT_TRUE(Contains(PendingBuffers(), o));
  EXPECT_TRUE(glIsBuffer(skeleton));  // only queued
  g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsBuffer(skeleton));
}

// A buffer name means something only on the device that made it; queuing a stale one could delete
// an unrelated buffer that now has the same number. The numbers 77 and 78 are never made in GL.
TEST_F(MeshObjectRelease, NamesOfAnOlderDeviceAreForgotten) {
  MeshBundle bundle(files);
  bundle.object->m_object_ubos["a"] = 77;
  ++g_context.m_device_age;
  const size_t before = PendingBuffers().size();
  // Created after the age was raised, so it belongs to the newer device, while bundle.object still
  // carries the older age.
  auto other = bundle.AnotherObject();
  bundle.object.reset();
  EXPECT_EQ(PendingBuffers().size(), before);
  // Before it makes buffers on the new device, an object forgets the old names.
  other->m_object_ubos["a"] = 78;
  // Puts the context's age back for later tests and at the same time makes it differ from the age
  // other was created with.
  --g_context.m_device_age;
  other->CheckDeviceAge();
  EXPECT_TRUE(other->m_object_ubos.empty());
  EXPECT_EQ(PendingBuffers().size(), before);
}

TEST_F(MeshObjectRelease, AGLReleaseGivesUpEveryNameOnceAndKeepsTheObjectUsable) {
  MeshBundle bundle(files);
  Controller::MeshComponentObject& o = *bundle.object;
  kelo::Mesh& mesh = *o.m_draw_mesh;
  kelo::CheckMeshVBO(mesh, mesh.primitives[0]);
  std::vector<GLuint> mesh_buffers;
  // A name of zero means that buffer was not made, so it is left out of the list expected to be
  // queued.
  for (GLuint b : {mesh.dynamic_vbo, mesh.static_vbo, mesh.static_ebo})
    if (b) mesh_buffers.push_back(b);
  ASSERT_FALSE(mesh_buffers.empty());
  const std::shared_ptr<GLTexture> skin = o.m_textures.at("skin.png");
  EXPECT_EQ(skin->tex, 0u);
  ASSERT_NE(skin->GetTexture(0, false), 0u);  // made on first use
  // The number is kept apart because the release resets the texture's own field.
  const GLuint texture = skin->tex;
  const GLuint object_ubo = NewBuffer(), skeleton_ubo = NewBuffer();
  o.m_object_ubos["a"] = object_ubo;
  o.m_skeleton_ubos["a"] = skeleton_ubo;
  // A null entry will do, as only the emptying of the map is checked.
  o.m_materials["a"] = nullptr;
  o.m_bs_computed = true;
  o.m_shader_hash_cache["a"]["x"] = "y";
  const int32_t role = o.m_mesh_role;

  LogCapture log;
  o.ReleaseGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources"));
  std::vector<GLuint> released = mesh_buffers;
  released.insert(released.end(), {object_ubo, skeleton_ubo});
  for (GLuint b : released) EXPECT_TRUE(Contains(PendingBuffers(), b)) << b;
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_texture_obj, texture));
  EXPECT_TRUE(o.m_object_ubos.empty() && o.m_skeleton_ubos.empty());
  EXPECT_TRUE(o.m_materials.empty() && o.m_shader_hash_cache.empty());
  EXPECT_FALSE(o.m_bs_computed);
  // What the CPU holds stays: the same texture objects, the mesh role and the material JSON, from
  // which the GL side can be rebuilt.
  EXPECT_EQ(o.m_textures.at("skin.png"), skin);
  EXPECT_EQ(o.m_origin_textures.at("skin.png"), skin);
  EXPECT_EQ(o.m_mesh_role, role);
  EXPECT_TRUE(o.m_materials_json.contains("a"));

  const size_t queued = PendingBuffers().size();
  const size_t queued_textures = KeloContext::g_gl_pending_discard_texture_obj.size();
  // A second release must queue nothing. A name queued twice could be deleted again after GL had
  // handed it out for something new.
  o.ReleaseGLResources();
  EXPECT_EQ(PendingBuffers().size(), queued);
  EXPECT_EQ(KeloContext::g_gl_pending_discard_texture_obj.size(), queued_textures);

  g_context.DeletePendingGLObjects();
  for (GLuint b : mesh_buffers) EXPECT_FALSE(glIsBuffer(b));
  EXPECT_FALSE(glIsTexture(texture));
  // Made again on next use.
  kelo::CheckMeshVBO(mesh, mesh.primitives[0]);
  // The bitwise or is non-zero as soon as one of the three buffers exists.
  EXPECT_NE(mesh.dynamic_vbo | mesh.static_vbo | mesh.static_ebo, 0u);
  EXPECT_NE(skin->GetTexture(0, false), 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(MeshObjectRelease, TheComponentReleasesItsMeshAndBothCaches) {
  MeshBundle bundle(files);
  // This object asks for small textures. Since skin.png has no small copy, it shares the big one,
  // as the last check confirms.
  auto small = bundle.AnotherObject(true);
  const std::shared_ptr<GLTexture> big = bundle.component->m_big_textures->at("skin.png");
  ASSERT_EQ(bundle.component->m_small_textures->count("skin.png"), 0u);  // no small copy
  ASSERT_NE(big->GetTexture(0, false), 0u);
  const GLuint texture = big->tex;
  LogCapture log;
  bundle.component->ReleaseGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources"));
  EXPECT_EQ(big->tex, 0u);
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_texture_obj, texture));
  EXPECT_EQ(bundle.component->m_big_textures->size(), 1u);  // the caches keep their entries
  EXPECT_EQ(small->m_textures.at("skin.png"), big);
}

}  // namespace
}  // namespace kelo::test
