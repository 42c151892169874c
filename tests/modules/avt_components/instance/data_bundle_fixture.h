// Data and face-detail bundles as hosts make them: items created from packages of the given files,
// whose builtin_info.json names the template, on a library with a controller. The components are
// built from the items' script objects as the controller's binding builds them.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {

struct DataBundles {
  // An item of that template holding the files (a builtin_info.json is added).
  static int MakeTemplateItem(const std::string& name, PackageEntries files) {
    files["builtin_info.json"] = "{\"name\": \"" + name + "\"}";
    return CreateItem(files);
  }
  static std::shared_ptr<Controller::DataComponent> ReadData(int handle) {
    return Controller::MakeGLReleasable<Controller::DataComponent>(ControllerBundles::Script(handle));
  }
  static std::shared_ptr<Controller::DataComponent> ReadData(const PackageEntries& files,
                                                             const std::string& name = "data") {
    return ReadData(MakeTemplateItem(name, files));
  }
  // The GL-releasable objects alive now: a failed construction leaves none behind.
  static size_t Registered() {
    const auto objects = Controller::GLReleasable::RegisteredObjects();
    return objects ? objects->size() : 0;
  }
};

class DataBundleTest : public ControllerTest, public DataBundles {
 protected:
  void SetUp() override { ASSERT_GE(MakeController(), 1); }
};

}  // namespace kelo::test
