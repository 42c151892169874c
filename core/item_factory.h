// The stages of item creation from package bytes, run before the global mutex is taken.
#pragma once

#include <memory>
#include <string>

class CRawItem;
namespace CVeraRUD {
class CZipFile;
}

namespace kelo {

// A named stack timer of the AI library's profiler, stopped exactly once: by Stop() or, on
// every other way out, when it goes out of scope.
class StageTimer {
 public:
  explicit StageTimer(const char* name);
  ~StageTimer();
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
  void Stop();

 private:
  const char* name_;
  bool running_ = true;
};

// What built-in information makes of an item: its name, and whether its script is evaluated.
struct ItemIdentity {
  std::string name;
  bool evaluate_script = true;
};

// The archive of an envelope that opens and whose signature is accepted; null when refused,
// logged in one line, "Error: {}" with the opening code (-1 short or null, -2 not an envelope or
// wrong keys) or "VerifySignature Error: {}", followed by the cause.
std::shared_ptr<CVeraRUD::CZipFile> OpenEnvelope(const unsigned char* data, int size);

// The archive of a plain ZIP (at least 5 bytes beginning "PK" 03 04) or of an envelope that
// opens and whose signature is accepted; null (logged) when the envelope is refused. An
// exception is logged as "Decrypt exception:" and leaves as a default std::exception.
std::shared_ptr<CVeraRUD::CZipFile> OpenPackage(const void* data, int size);

// "builtin_info.json" and "avatar.bin", read only while the avatar controller runs. Malformed
// built-in information throws.
ItemIdentity ReadBuiltinInfo(CRawItem& item);

// The image entries as textures (pixels only, no GL) and the big-texture list, unless
// "loadconfig.json" switches preloading off or the item is a named built-in one. What they will
// hold counts against the item's GL storage once it has a handle, read from their headers first:
// false, with one line naming the entry and nothing decoded, when that is past the item's limits.
// An exception is logged as "preload image exception:" and leaves as a default std::exception.
bool PreloadImages(CRawItem& item, bool evaluateScript);

// The avatar mesh component and mesh object of a mesh package, appended to the item's assets
// (kind 0, then kind 1). Defined by the avatar mesh renderer.
void AddAvatarMeshAssets(CRawItem& item);

}  // namespace kelo
