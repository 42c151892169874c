// Links only libkelo.so, as a host would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/api/kelo.h"
#include "utils/log.h"

namespace {

TEST(SharedSurface, LogModuleMaskIsExportedAndAllOnes) {
  EXPECT_EQ(kelo::Log::m_log_modules, 0xFFFFFFFFFFFFFFFFull);
}

TEST(SharedSurface, InternalSymbolsStayHidden) {
  // The library as it was loaded, found through one of its exports: its file name carries the
  // soname version, and under the sanitizers a plain "libkelo.so" is not matched to it.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&vkGetVersion), &info), 0);
  void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_EQ(dlsym(self, "_ZN4kelo3Log8InstanceEv"), nullptr);  // kelo::Log::Instance()
  EXPECT_EQ(dlsym(self, "duk_create_heap"), nullptr);
  EXPECT_EQ(dlsym(self, "gladLoadGL"), nullptr);
  dlclose(self);
}

}  // namespace
