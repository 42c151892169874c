// Links only libkelo.so, as a host would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/api/kelo.h"
#include "core/api/kelo_cxx_api.h"
#include "utils/log.h"

namespace {

TEST(SharedSurface, LogModuleMaskIsExportedAndAllOnes) {
  EXPECT_EQ(kelo::Log::m_log_modules, 0xFFFFFFFFFFFFFFFFull);
}

TEST(SharedSurface, InternalSymbolsStayHidden) {
  void* self = dlopen("libkelo.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_EQ(dlsym(self, "_ZN4kelo3Log8InstanceEv"), nullptr);  // kelo::Log::Instance()
  EXPECT_EQ(dlsym(self, "duk_create_heap"), nullptr);
  EXPECT_EQ(dlsym(self, "gladLoadGL"), nullptr);
  dlclose(self);
}

TEST(SharedSurface, FaceGeometryThroughTheHostHeaders) {
  const float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 0}, d[2] = {2, 0}, p[2] = {0, 1};
  float out[2] = {};
  ASSERT_EQ(CalcPosFromUV2(out, p, 1, nullptr, 0, nullptr, a, b, c, d, -1, 0, 0, 0, 1.0f), 0);
  EXPECT_NEAR(out[1], 2.0f, 1e-6f);
  EXPECT_NEAR(calcAngle(b, p), 1.5707964f, 1e-6f);
  const float square[] = {0, 0, 1, 0, 1, 1, 0, 1};
  int counts[2] = {};
  float vertices[8];
  int triangles[9];
  ASSERT_EQ(trianglePlaneWithHole(nullptr, 4, square, 10.0f, counts, 0, vertices, triangles, 0), 0);
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 2);
  void* self = dlopen("libkelo.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_NE(dlsym(self, "g_triangle_mesh"), nullptr);
  EXPECT_NE(dlsym(self, "g_grid_mesh"), nullptr);
  EXPECT_EQ(dlsym(self, "_Z11triangulatePKcP13triangulateioS2_S2_"), nullptr);  // the Qhull wrapper stays inside
  dlclose(self);
}

}  // namespace
