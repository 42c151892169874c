// A controller package's rigging files through the package reader and the rigging library, as a
// controller's scene takes them: the input's first byte chooses the file (of the seven), the rest
// is its content; the other six are those of a two-bone skeleton. A file that cannot be read
// leaves the skeleton or the retargeter unmade, never the process.
#include <cstdint>
#include <memory>
#include <string>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/rigging/bvh_input_processor.h"
#include "modules/avt_components/rigging/rigging_retargeter.h"
#include "support/zip_writer.h"
#include "utils/log.h"

namespace {

struct RiggingFile {
  const char* name;
  const char* text;
};

RiggingFile g_files[] = {
    {"rigging/config.json", R"({"follow_mode": 0})"},
    {"rigging/internal_bonemap_A.json",
     R"({"Hips": {"index": 0, "parentname": "", "localpos": [0, 1, 0], "localrot": [0, 0, 0, 1],
                  "localscale": [1, 1, 1]},
         "Spine": {"index": 1, "parentname": "Hips", "localpos": [0, 0.2, 0], "localrot": [0, 0, 0, 1],
                   "localscale": [1, 1, 1]}})"},
    {"rigging/internal_retarget_config.json", R"({"map": {}})"},
    {"rigging/default_target_retarget_config.json", R"({"map": {"Hips": "Hips", "Spine": "Spine"}})"},
    {"rigging/default_target_mirror_info.json", R"({"pairs": []})"},
    {"rigging/default_target_twist_info.json", R"({"twist": []})"},
    {"rigging/default_target_twohands_gestures.json", R"({"gestures": []})"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kelo::Log::Instance()->SetLogLevel(6);
  const size_t chosen = data[0] % (sizeof g_files / sizeof g_files[0]);
  kelo::test::ZipWriter zip;
  for (size_t i = 0; i < sizeof g_files / sizeof g_files[0]; ++i)
    zip.Add(g_files[i].name,
            i == chosen ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string(g_files[i].text),
            {size > (1u << 16) ? kelo::test::ZipWriter::Method::kStored : kelo::test::ZipWriter::Method::kDeflate});
  auto item = std::make_shared<CRawItem>(
      std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
  const auto params = Controller::MakeGLReleasable<Controller::ControllerGlobalParams>(item.get());
  const Controller::RiggingRetargeterBuffer& b = params->rigging_retargeter_buffer;
  Controller::Rigging::BVHInputProcessor bvh;
  if (!b.internal_bonemap.empty()) bvh.SetInternalSkeleton(b.internal_bonemap, b.internal_retarget_config);
  Controller::Rigging::Retargeter retargeter;
  retargeter.InitFromBuffers(b.config, b.internal_bonemap, b.internal_retarget_config, b.default_target_retarget_config,
                             b.default_target_mirror_info, b.default_target_twist_info);
  return 0;
}
