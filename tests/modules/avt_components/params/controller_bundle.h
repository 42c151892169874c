// Controller bundles made in memory: a package of the given files as the controller item.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "support/item_packages.h"

namespace kelo::test {

using BundleFiles = std::map<std::string, std::string>;

inline std::unique_ptr<CRawItem> ControllerBundle(const BundleFiles& files) {
  return std::make_unique<CRawItem>(ArchiveOf(files));
}

inline std::shared_ptr<Controller::ControllerGlobalParams> GlobalData(const BundleFiles& files) {
  auto item = ControllerBundle(files);
  return Controller::MakeGLReleasable<Controller::ControllerGlobalParams>(item.get());
}

}  // namespace kelo::test
