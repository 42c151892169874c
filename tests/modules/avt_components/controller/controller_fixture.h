// The avatar controller made the way a host makes it: the library is set up (its script context
// has the controller's functions on "Vantelisk"), a controller item whose script calls
// ControllerCreate is created from a package, and bundles are items created from packages
// afterwards, so item creation gives their script objects "name" and "handle". Every test ends
// with no item and no controller.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "script/item_script.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"

namespace kelo::test {

inline constexpr const char kControllerScript[] =
    "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()";

// The controller, its items and the bindings, for fixtures on any base.
struct ControllerBundles {
  static Controller::ControllerManager& Manager() { return Controller::ControllerManager::GetInstance(); }
  // The controller item; 0 when it was not made.
  static int MakeController(const PackageEntries& extra = {}) {
    PackageEntries files = extra;
    files["script.js"] = kControllerScript;
    return CreateItem(files);
  }
  // A bundle item of that template name, with a globals.json naming its resource; mesh kinds
  // also hold a mesh.
  static int MakeBundle(const std::string& name, const std::string& resource = "res") {
    PackageEntries files = {{"builtin_info.json", "{\"name\": \"" + name + "\"}"},
                            {"globals.json", "{\"name\": \"" + resource + "\"}"}};
    const bool mesh = Controller::GetBundleTemplateType(name) <= Controller::BundleTemplateType::Cartoon;
    return CreateItem(mesh ? WithEmptyMesh(files) : files);
  }
  // The files of the host's controller fixture, tests/fixtures/avatar_host/controller, by their
  // path in it: a test adds or replaces shaders before making the item.
  static PackageEntries HostControllerFiles() {
    const std::filesystem::path root = std::filesystem::path(KELO_FIXTURES_DIR) / "avatar_host/controller";
    PackageEntries files;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      files[std::filesystem::relative(file.path(), root).generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
  // An ordinary item whose script object is the completion value of the text.
  static int MakeItem(const std::string& script) { return CreateItem({{"script.js", script}}); }

  static DukValue& Script(int handle) { return *g_context.ScriptOf(g_context.ItemAt(handle).get()); }
  static int UUIDOf(int handle) { return ScriptGetInt(Script(handle), "UUID"); }
  // Script text run as the controller item's own script, which alone may call the controller.
  static DukValue Eval(const std::string& text) {
    if (const std::shared_ptr<CRawItem> item = g_context.ItemAt(static_cast<int>(Manager().m_controller_handle)))
      g_context.m_current_item = item.get();
    return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str());
  }

  static std::shared_ptr<Controller::SceneParams> Scene() { return Manager().m_current_scene; }
  static std::shared_ptr<Controller::Instance> Current() { return Scene()->instance_current; }
  static uint32_t CurrentEntity() { return Current()->entity.getId(); }
  static std::map<int32_t, std::shared_ptr<Controller::Component>>& Registry() {
    return Manager().m_global_params->allComponentList;
  }
  static int Bind(unsigned int scene, int item) { return vkBindItemsToScene(static_cast<int>(scene), &item, 1); }
  static int Unbind(unsigned int scene, int item) {
    return vkUnbindItemsFromScene(static_cast<int>(scene), &item, 1);
  }
  static int BindToInstance(uint32_t instance, int item) {
    return vkBindItemsToInstance(static_cast<int>(instance), &item, 1);
  }
  static int UnbindFromInstance(uint32_t instance, int item) {
    return vkUnbindItemsFromInstance(static_cast<int>(instance), &item, 1);
  }
  // A script-side parameter, as ControllerSetParam gives it.
  static bool SetParam(const std::string& key, const std::string& value_script) {
    return Manager().SetParam(key, Eval("(" + value_script + ")"));
  }
};

class ControllerTest : public ::testing::Test, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
  }
};

// A controller with a new scene made current and its one instance the current instance.
class SceneInstanceTest : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    scene_handle = vkCreateScene();
    ASSERT_GT(scene_handle, 0);
    ASSERT_TRUE(Manager().QuerySceneBySceneHandle(scene, static_cast<unsigned int>(scene_handle)));
    handle = vkCreateInstance(scene_handle);
    ASSERT_GT(handle, 0);
    instance = scene->instances.at(static_cast<uint32_t>(handle));
    ASSERT_EQ(vkSetCurrentScene(scene_handle), 1);
    scene->instance_current = instance;
  }
  void TearDown() override {
    instance.reset();
    scene.reset();
    ControllerTest::TearDown();
  }
  Controller::Instance::State& s() { return *instance->state; }
  // One frame's matrix update, which walks the moving channels.
  void Update() {
    const glm::mat4 I(1.0f);
    instance->UpdateMVPMatrix(scene, Controller::Constants::RENDER_MODE::Normal, I, I, I, I);
  }

  int scene_handle = 0, handle = 0;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::Instance> instance;
};

}  // namespace kelo::test
