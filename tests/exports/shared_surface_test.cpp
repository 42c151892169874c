// Links only libkelo.so, as a host would.
#include <dlfcn.h>
#include <gtest/gtest.h>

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

}  // namespace
