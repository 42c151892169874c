// The makeup controller's 21 texture slots: layer slots switch a layer on with the script's or the
// package's texture; lip-mask slots say the script supplied that mask, else hold the package's.
#include "core/gl/gl_texture.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/makeup/makeup_controller.h"
#include "utils/log.h"

// Rows are indexed by Slot, so they must follow the enum's order exactly: kPupil is 5 and must
// find "tex_pupil" in row 5. The key is the script's name for the slot, the file its key in
// filter_items. A missing row would leave a null key for SlotOf to compare.
const std::array<MakeUpController::SlotInfo, MakeUpController::kSlotCount> MakeUpController::kSlots = {{
    {"tex_brow", "brow.png"},
    {"tex_eye", "eye.png"},
    {"tex_eye2", "eye2.png"},
    {"tex_eye3", "eye3.png"},
    {"tex_eye4", "eye4.png"},
    {"tex_pupil", "eyepupil.png"},
    {"tex_eyeLash", "eyeLash.png"},
    {"tex_lip", "lip_top2.png"},
    {"tex_eyeLiner", "eyeLiner.png"},
    {"tex_blusher", "zhuangrong_sh.png"},
    {"tex_blusher2", "zhuangrong_sh2.png"},
    {"tex_foundation", "zhuangrong_fd.png"},
    {"tex_highlight", "zhuangrong_gg.png"},
    {"tex_shadow", "zhuangrong_yy.png"},
    {"tex_lip_highlight", "lip_bz2.png"},
    {"tex_lip_mask_bz", "lip_bz.png"},
    {"tex_lip_mask_zz", "lip_zz.png"},
    {"tex_lip_mask_bite_bz", "lip_bite_bz.png"},
    {"tex_lip_mask_bite_zz", "lip_bite_zz.png"},
    {"tex_lip_mask_highlight_bz", "lip_highlight_bz.png"},
    {"tex_lip_mask_highlight_zz", "lip_highlight_zz.png"},
}};

namespace {

using C = MakeUpController;

// Gives the slot number for an exact key match, or -1, which callers must rule out before
// indexing.
int SlotOf(const std::string& name) {
  for (int i = 0; i < C::kSlotCount; ++i)
    if (name == C::kSlots[size_t(i)].key) return i;
  return -1;
}

// The texture behind a script value; null for anything that is not a texture object.
GLTexture* TextureOf(const DukValue& value) {
  if (!value.is_object()) return nullptr;
  duk_context* ctx = value.context();
  value.push();
  GLTexture* texture = ScriptGLTexture(ctx, -1);
  duk_pop(ctx);
  return texture;
}

// The slots Clear switches off: all but the lip layer and the three highlight masks.
constexpr C::Slot kClearedFlags[] = {C::kBrow,      C::kEye,        C::kEye2,          C::kEye3,          C::kEye4,
                                     C::kPupil,     C::kEyeLash,    C::kEyeLiner,      C::kBlusher,       C::kBlusher2,
                                     C::kFoundation, C::kHighlight, C::kShadow,        C::kLipMaskBz,     C::kLipMaskBiteBz,
                                     C::kLipMaskZz, C::kLipMaskBiteZz};

}  // namespace

// The pointer is borrowed from the shared_ptr in filter_items and lives only as long as that entry
// holds it. Looking up a file that was not loaded inserts an empty entry and yields null.
GLTexture* MakeUpController::PackageTexture(const char* file) { return filter_items[file].texture.get(); }

// Leaves the slot's flag alone; callers decide whether it changes.
void MakeUpController::ResetLipMaskSlot(Slot slot) {
  tex_refs[slot] = DukValue();
  tex_slots[slot] = PackageTexture(kSlots[slot].file);
}

int MakeUpController::SetParamTex(std::string name, DukValue texture) {
  KLOGI(LOG_MODULE_KELO_BEAUTY, "debug++ SetParamTex called {}", name);
  if (!OwnsResources()) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "SetParamTex has not load resource makeup_index:{},makeup_current_index:{}",
          makeup_index, indices_->current);
    return 0;
  }
  const int found = SlotOf(name);
  if (found < 0) return 0;
  const Slot slot = static_cast<Slot>(found);
  // Only undefined asks for a reset. A script null goes on to the code below, which empties the
  // slot but turns its flag on.
  if (texture.is_undefined()) {
    tex_flags[slot] = false;
    if (slot < kLayerSlots) {
      tex_refs[slot] = DukValue();
      tex_slots[slot] = nullptr;
    } else {
      ResetLipMaskSlot(slot);
    }
    return 1;
  }
  // Only a real texture is taken; any other value leaves the slot empty with its flag on.
  GLTexture* native = TextureOf(texture);
  // The slot takes its new pointer before the old reference is dropped, so it never points at a
  // texture that has just been released.
  tex_slots[slot] = native;
  tex_refs[slot] = native ? std::move(texture) : DukValue();
  filter_items[kSlots[slot].file].update = 1;
  tex_flags[slot] = true;
  return 1;
}

GLTexture* MakeUpController::GetParamTex(std::string name) {
  const int slot = SlotOf(name);
  return slot < 0 ? nullptr : tex_slots[size_t(slot)];
}

int MakeUpController::Clear() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "makeupController::Clear");
  for (Slot slot : kClearedFlags) tex_flags[slot] = false;
  for (int slot = 0; slot < kLayerSlots; ++slot) {
    // The lip layer keeps its texture and reference here, matching its absence from kClearedFlags.
    if (slot == kLip) continue;
    tex_refs[size_t(slot)] = DukValue();
    tex_slots[size_t(slot)] = nullptr;
  }
  for (int slot = kLayerSlots; slot < kSlotCount; ++slot) ResetLipMaskSlot(static_cast<Slot>(slot));
  return 0;
}

void MakeUpController::SyncTexFlag() {
  for (int slot = 0; slot < kLayerSlots; ++slot) {
    tex_refs[size_t(slot)] = DukValue();
    tex_slots[size_t(slot)] = PackageTexture(kSlots[size_t(slot)].file);
    tex_flags[size_t(slot)] = tex_slots[size_t(slot)] != nullptr;
  }
  // Overrides what the loop set for the lip: its flag follows the lip_bz.png mask slot, not
  // lip_top2.png. This method does not fill that slot, so it must be set beforehand.
  tex_flags[kLip] = tex_slots[kLipMaskBz] != nullptr;
}
