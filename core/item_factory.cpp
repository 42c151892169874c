/*
 * Turns package bytes into an open archive, then reads from it the item's identity and its
 * preloaded textures. ReadBuiltinInfo and PreloadImages use item.m_archive without a null test, so
 * the archive from OpenPackage has to be in the item before they run. The evaluate_script flag
 * found by the first is meant for the second, which preloads nothing when it is false. Failures
 * come back either as null or false for a refusal, or as an exception that has been logged on the
 * way out.
 */
#include "core/item_factory.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/bundle_helper.h"
#include "common/package_format.h"
#include "common/zip_file.h"
#include "common/zip_wrapper.h"
#include "core/gl/gl_texture.h"
#include "core/gl/made_for_items.h"
#include "core/gl/texture_loader.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "utils/count_limits.h"
#include "utils/load_quality.h"
#include "utils/log.h"
#include "utils/str_tool.h"
#include "vivazur.h"
#include "utils/json_read.h"

namespace kelo {

namespace {

using Bytes = std::vector<unsigned char>;

// Lowercase only, so IsImageName needs a name that is already lowered.
constexpr const char* kImageSuffixes[] = {".ktx", ".png", ".webp", ".dds"};

std::shared_ptr<CVeraRUD::CZipFile> ArchiveOver(std::shared_ptr<Bytes> bytes) {
  StageTimer timer("timer_create_zip");
  auto archive = std::make_shared<CVeraRUD::CZipFile>(std::move(bytes));
  timer.Stop();
  return archive;
}

nlohmann::json ParseJson(const Bytes& bytes, const char* file) {
  return kelo::ParseJsonText(kelo::TextOf(bytes), file);
}

bool IsImageName(const std::string& lowerName) {
  for (const char* suffix : kImageSuffixes)
    if (StrTool::HasSuffix(lowerName, suffix)) return true;
  return false;
}

// Preloading is the default: a missing or empty file, a document that is no object and an absent
// key all answer true. Only a value that converts to 0 switches it off; one that is neither number
// nor boolean throws.
bool PreloadWanted(CVeraRUD::CZipFile& archive) {
  const Bytes config = archive.ReadAll("loadconfig.json");
  if (config.empty()) return true;
  const nlohmann::json doc = ParseJson(config, "loadconfig.json");
  if (!doc.is_object() || !doc.contains("preload_image")) return true;
  return doc.at("preload_image").get<int>() != 0;
}

std::vector<std::string> ImageEntries(CVeraRUD::CZipFile& archive) {
  std::vector<std::string> images;
  for (const std::string& name : archive.AllFileNames()) {
    std::string lower = name;
    StrTool::ToLower(lower);
    // The entry's own spelling is kept for reading it from the archive; the lowered copy serves
    // only the suffix test.
    if (IsImageName(lower)) images.push_back(name);
  }
  return images;
}

// What the images will hold as textures is the item's GL storage, read from their headers (a KTX
// or DDS file's images without their pixels) before any is decoded: the item is refused at the
// first entry past its limit, with nothing decoded.
bool FitsGLStorage(CRawItem& item, const std::vector<std::string>& images, imgTool::LoadQuality quality) {
  if (images.size() > kMaxItemGLObjects) {
    KLOGE(LOG_MODULE_PIPE,
          "vkCreateItemFromPackage: {} image entries; an item holds at most {} GL objects, so the "
          "item is refused",
          images.size(), kMaxItemGLObjects);
    return false;
  }
  uint64_t total = 0;
  for (const std::string& name : images) {
    // Each entry is read whole but dropped at the end of its turn, so the entries are not all held
    // in memory together.
    const Bytes entry = item.m_archive->ReadAll(name);
    const uint64_t bytes = imgTool::PictureTextureBytes(entry.data(), entry.size(), quality);
    total += bytes;
    // Reaching the limit exactly is allowed. With a limit of 100, images of 60 and 40 pass, and
    // one more byte refuses the item.
    if (total > kMaxItemGLBytes) {
      KLOGE(LOG_MODULE_PIPE,
            "vkCreateItemFromPackage: image entry '{}' decodes to {} bytes, {} with the images before it; an item "
            "holds at most {} bytes of GL storage, so the item is refused",
            name, bytes, total, kMaxItemGLBytes);
      return false;
    }
  }
  return true;
}

void LoadBigTextures(CRawItem& item) {
  const Bytes desc = item.m_archive->ReadAll("2d_bigtex_desc.json");
  if (desc.empty()) return;
  const nlohmann::json doc = ParseJson(desc, "2d_bigtex_desc.json");
  // Once the file exists, "bigtexs" must be an array of strings, otherwise this throws. Names are
  // lowered to match the keys PreloadImages stores: for "A.png" and "b.png" with only a.png
  // loaded, the list becomes that texture, then null.
  for (std::string name : doc.at("bigtexs").get<std::vector<std::string>>()) {
    StrTool::ToLower(name);
    // A name that was not preloaded keeps its place in the list as an empty slot.
    auto it = item.m_preload_textures.find(name);
    item.m_big_textures.push_back(it == item.m_preload_textures.end() ? nullptr : it->second);
  }
}

}  // namespace

// The name pointer is kept, not copied, and is needed again in Stop, so it must outlive the timer;
// string literals do.
StageTimer::StageTimer(const char* name) : name_(name) { VKAI_StackTimeProfileStart(name_); }

StageTimer::~StageTimer() { Stop(); }

void StageTimer::Stop() {
  // Lets an explicit Stop be followed by the destructor's without stopping the profiler's timer
  // twice.
  if (!running_) return;
  running_ = false;
  VKAI_StackTimeProfileStop(name_);
}

std::shared_ptr<CVeraRUD::CZipFile> OpenEnvelope(const unsigned char* data, int size) {
  // The marker test needs only the first bytes; null or short input is refused by the opener.
  int marked = data && size >= 4 &&
                       CVeraRUD::BundleHelper::ContainMagicCode(std::string(reinterpret_cast<const char*>(data), 4))
                   ? 1
                   : 0;
  Bytes out;
  // One line a refusal: the code and why, named by how the package begins.
  std::string refusal;
  StageTimer decrypt("timer_Decrypt");
  KLOGD(LOG_MODULE_PIPE, "decrypt");
  const int opened = CVeraRUD::BundleHelper::DecryptObfuscatedPackageAndVerify(data, size, out, &refusal);
  decrypt.Stop();
  // The two results read opposite ways: 0 means success here, while 0 from VerifySignature means
  // refusal.
  if (opened != 0) {
    KLOGE(LOG_MODULE_PIPE, "Error: {}: {}", opened, refusal);
    return nullptr;
  }
  {
    StageTimer verify("timer_VerifySignature");
    const int verified = CVeraRUD::BundleHelper::VerifySignature(out, marked, &refusal);
    if (verified == 0) {
      KLOGE(LOG_MODULE_PIPE, "VerifySignature Error: {}: {}", verified, refusal);
      return nullptr;
    }
  }
  return ArchiveOver(std::make_shared<Bytes>(std::move(out)));
}

std::shared_ptr<CVeraRUD::CZipFile> OpenPackage(const void* data, int size) {
  try {
    // Refused here with the messages a failed copy of the bytes would give.
    if (!data) throw std::invalid_argument("package data is null");
    if (size < 0) throw std::length_error("package size " + std::to_string(size) + " is negative");
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The size test comes first, so the comparison stays inside the input. Anything that does not
    // match, including shorter input, is tried as an envelope.
    if (size >= 5 && std::memcmp(bytes, CVeraRUD::package::kZipHeader, sizeof(CVeraRUD::package::kZipHeader)) == 0) {
      StageTimer timer("timer_create_zip");
      // The archive gets its own copy, so the caller's buffer need not outlive this call.
      auto copy = std::make_shared<Bytes>(bytes, bytes + size);
      auto archive = std::make_shared<CVeraRUD::CZipFile>(std::move(copy));
      timer.Stop();
      return archive;
    }
    return OpenEnvelope(bytes, size);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "Decrypt exception:{}", e.what());
    // A fresh std::exception replaces the caught one, whose type and message survive only in the
    // log line above. Exceptions of other types are rethrown unchanged.
    throw std::exception();
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "Decrypt exception:...");
    throw;
  }
}

ItemIdentity ReadBuiltinInfo(CRawItem& item) {
  ItemIdentity identity;
  if (!g_context.m_controller_inited) return identity;
  const Bytes info = item.m_archive->ReadAll("builtin_info.json");
  // Without built-in information the function ends here with the default identity, and avatar.bin
  // is not looked at either.
  if (info.empty()) return identity;
  const nlohmann::json doc = ParseJson(info, "builtin_info.json");
  if (doc.is_object() && doc.contains("name")) {
    identity.name = doc.at("name").get<std::string>();
    // A name alone, even an empty one, turns script evaluation off.
    identity.evaluate_script = false;
  }
  zipWrapper avatar;
  item.m_archive->ReadAll("avatar.bin", avatar);
  if (avatar.size() > 0 && avatar.Data()) AddAvatarMeshAssets(item);
  return identity;
}

bool PreloadImages(CRawItem& item, bool evaluateScript) {
  try {
    StageTimer stage("timer_preload_image");
    KLOGD(LOG_MODULE_PIPE, "preload img");
    // PreloadWanted runs before the flag is tested, so a malformed loadconfig.json throws even for
    // an item whose script is not evaluated. When either says no, the result is still true, since
    // false is kept for a refused item.
    if (PreloadWanted(*item.m_archive) && evaluateScript) {
      const std::vector<std::string> images = ImageEntries(*item.m_archive);
      const imgTool::LoadQuality quality = imgTool::CurrentLoadQuality();
      // Has to precede the loop, so that a refused item has created no textures.
      if (!FitsGLStorage(item, images, quality)) return false;
      // The item has no handle yet; its textures are charged to it once it has one.
      const ChargedByMaker by_creation;
      for (const std::string& name : images) {
        std::string lower = name;
        StrTool::ToLower(lower);
        StageTimer load("timer_load_tex");
        KLOGD(LOG_MODULE_KELO, "preload img name:{}", lower);
        std::shared_ptr<GLTexture> texture = GLTexture::New(item.m_archive, name, 1, 0, quality, -1);
        load.Stop();
        // An image that gives no texture gets no key, which LoadBigTextures later turns into an
        // empty slot. Entries whose names differ only in case share a key, and the later one wins.
        if (texture) item.m_preload_textures[lower] = std::move(texture);
      }
      KLOGD(LOG_MODULE_KELO, "preload img step1 finish");
      // Runs after the loop because it looks its textures up in the finished map.
      LoadBigTextures(item);
    }
    stage.Stop();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "preload image exception:{}", e.what());
    throw std::exception();
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "preload image exception:...");
    throw;
  }
  return true;
}

}  // namespace kelo
