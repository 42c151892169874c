// A host that links only libkelo.so prepares an avatar's programs ahead of its first frame: it
// loads the controller, a garment and the data bundle naming the garment's variants, calls
// vkPrepareGLResource once, then vkIsGLPrepared once a frame until it gives 1, and renders. Its
// file log shows the programs built in slices and none built by the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "support/egl_context.h"
#include "support/prepared_avatar.h"
#include "support/zip_writer.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

int Create(const prepared_avatar::Files& files) {
  ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.Add(name, bytes);
  const std::vector<unsigned char> package = zip.Finish();
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PreparedAvatarHost, PreparesOnceThenAsksEachFrameUntilDoneThenRenders) {
  EglContext gl;
  ASSERT_TRUE(gl.Create(GLVariant::Compat33)) << gl.error();
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  const ScopedItemBudget untimed(kRoomyBudget);  // not about time: a slow first frame fits

  int controller = Create(prepared_avatar::Controller());
  ASSERT_GT(controller, 0);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  ASSERT_GT(vkCreateInstance(scene), 0);
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  const int bundles[] = {Create(prepared_avatar::Garment()), Create(prepared_avatar::Data(prepared_avatar::GarmentVariants()))};
  ASSERT_GT(bundles[0], 0);
  ASSERT_GT(bundles[1], 0);
  ASSERT_EQ(vkBindItemsToScene(scene, bundles, 2), 2);
  ASSERT_EQ(vkEnableShadow(scene, 1), 1);
  // A budget of a microsecond: every call builds one program and stops.
  ASSERT_EQ(vkItemSetParamd(controller, "prepare_gl_time_per_frame", 1e-6), 1);

  // The host's loop.
  testing::internal::CaptureStdout();
  vkPrepareGLResource(&controller, 1);
  int frames = 0, prepared = 0;
  while ((prepared = vkIsGLPrepared(&controller, 1)) == 0 && frames < 1000) ++frames;
  EXPECT_EQ(prepared, 1);
  EXPECT_GE(frames, 6);  // seven programs at one a call (the instance's targets first)
  const int w = 16, h = 16;
  std::vector<unsigned char> in(w * h * 4, 128), out(w * h * 4, 0);
  vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, 1, &controller, 1, 0x1F0,
           nullptr);
  EXPECT_EQ(vkCheckGLError(), 0);

  std::fflush(stdout);
  const std::string log = testing::internal::GetCapturedStdout();
  vkDestroyAllItems();
  // Each call of the loop worked on the queue; the frame found it empty.
  EXPECT_EQ(Count(log, "CheckPrepareGLResource BEGIN"), static_cast<size_t>(frames) + 1) << log;
  EXPECT_EQ(Count(log, "create new gl program"), 0u) << log;
}

}  // namespace
}  // namespace kelo::test
