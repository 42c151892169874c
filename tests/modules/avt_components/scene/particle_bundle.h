// A particle effect made the way the controller makes it: a bundle of that template name, its
// script object given the description's members, bound to a scene. And a scripted random source.
#pragma once

#include <deque>
#include <string>

#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {

// Script values drawn in order; 0.99 (no emission) once they run out.
struct ScriptedRandom {
  std::deque<float> values;
  int draws = 0;
  float operator()() {
    ++draws;
    if (values.empty()) return 0.99f;
    const float v = values.front();
    values.pop_front();
    return v;
  }
};

// The bundle's textures are loaded from its own images, as its package would load them. The
// item's handle, or 0 when it was not made or not bound.
inline int BindParticle(unsigned int scene, const std::string& name, const std::string& description,
                        PackageEntries images = {}) {
  images["builtin_info.json"] = "{\"name\": \"" + name + "\"}";
  const int item = CreateItem(images);
  if (item < 1) return 0;
  duk_context* ctx = g_context.m_jscontext.get();
  duk_push_global_object(ctx);
  g_context.ScriptOf(g_context.ItemAt(item).get())->push();
  duk_put_prop_string(ctx, -2, "bundle_under_test");
  duk_pop(ctx);
  CRawItem* current = g_context.m_current_item;
  g_context.m_current_item = g_context.ItemAt(item).get();
  dukglue_peval<void>(ctx, ("(function (d, o) { for (var k in d) o[k] = d[k]; })(" + description +
                            ", bundle_under_test)").c_str());
  g_context.m_current_item = current;
  return vkBindItemsToScene(static_cast<int>(scene), &item, 1) == 1 ? item : 0;
}

}  // namespace kelo::test
