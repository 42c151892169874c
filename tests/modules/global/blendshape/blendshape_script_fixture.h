// A script heap with the Vantelisk object as the script context sets it up (m_is_bgra and
// Map2Array) and the blendshape functions registered, plus a package for LoadBlendshape.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/mesh_package_writer.h"
#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "support/zip_writer.h"

namespace kelo::test {

class BlendshapeScript {
 public:
  BlendshapeScript() {
    Eval("var Vantelisk = {m_is_bgra: 0};"
         "Vantelisk.Map2Array=function(a){var ret = [];if (a) {for (var i in a) {ret.push(i, a[i]);}}return ret;};");
    BlendshapeScriptModuleInit(heap);
  }
  ~BlendshapeScript() {
    g_context.m_current_item = nullptr;
    heap.finish();
  }

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  double Number(const std::string& text) { return Eval(text).as_double(); }
  // Puts a stand-in script function where the library registered Vantelisk[name]: no script can
  // replace a library function, so the test does it natively.
  void StandIn(const char* name, const std::string& function) {
    DukValue fn = Eval("(" + function + ")");
    duk_context* c = heap.get();
    duk_get_global_string(c, "Vantelisk");
    fn.push();
    dukglue::detail::define_library_value(c, -2, name);
    duk_pop(c);
  }
  std::string Error(const std::string& text) {
    try {
      Eval(text);
    } catch (const DukErrorException& e) {
      return e.what();
    }
    return {};
  }

  // Makes the package the running item's "avatar.json" / "avatar.bin".
  void UsePackage(const Package& pkg) {
    ZipWriter zip;
    zip.Add("avatar.json", pkg.HeaderText());
    zip.Add("avatar.bin", std::string_view(reinterpret_cast<const char*>(pkg.blob.data()), pkg.blob.size()));
    item = std::make_unique<CRawItem>(
        std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
    g_context.m_current_item = item.get();
  }

  DukValue::jscontext heap;
  std::unique_ptr<CRawItem> item;
};

}  // namespace kelo::test
