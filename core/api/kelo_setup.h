// The library's set-up state, read by item creation and the render calls.
#pragma once

#include <atomic>

// 1 while the library is set up (vkSetup until vkDestroyLibData), else 0.
extern std::atomic<int> g_kelo_inited;

// The body of vkSetup; hosts call vkSetup.
int vkSetup_Impl(float* data, int dataSize, float* ardata);
