// The bits of a render call's frame flags and the tests that the frame drivers and the passes make
// of them. The call's value stays in KeloContext::m_frame_flags for the whole frame; its two mirror
// bits are also copied into KeloContext::m_mirror_flags, which is what the passes read.
#pragma once

#include <cstdint>

namespace kelo {

// Avatar-information mode: no inference, no face stages and no default input image; the
// avatar-information stage draws instead. Input conversion sets it for an avatar-information
// input whose flags are non-zero.
constexpr int kFrameAvatarInfo = 0x1;
// The first item with BeautifyImage beautifies the frame.
constexpr int kFrameBeautify = 0x20;
// The face stages, when a face is tracked: face objects, AR meshes, face warp, Render passes and
// ChangeFaceFilter. The avatar paths: the controller's frame (full path), the RenderNonFace
// passes (bundle path).
constexpr int kFrameFaceStages = 0x40;
// The items' passes: Render in the face branch, RenderARMesh before the face warp,
// MakeupBeautifyBody and RenderNonFace.
constexpr int kFrameRenderPasses = 0x100;
// Mirror AR content and billboards horizontally and vertically.
constexpr int kFrameMirrorX = 0x1000;
constexpr int kFrameMirrorY = 0x2000;
constexpr int kFrameMirrorBits = kFrameMirrorX | kFrameMirrorY;
// Keep the frame target's content: it is not cleared before a stage draws into it.
constexpr int kFrameKeepTarget = 0x4000;

// The wrappers' default set: beautify, face stages and render passes, with 0x10 and 0x80, which
// no stage reads.
constexpr int kFrameDefaultFlags = 0x1F0;

constexpr bool AvatarInfoMode(int flags) { return (flags & kFrameAvatarInfo) != 0; }
constexpr bool BeautifyOn(int flags) { return (flags & kFrameBeautify) != 0; }
// The face-stage bit alone: the face objects and the AR meshes before the warp test only this.
constexpr bool FaceStagesOn(int flags) { return (flags & kFrameFaceStages) != 0; }
// The face-stage bit outside avatar-information mode: the face warp and the face branch.
constexpr bool FaceStagesDraw(int flags) {
  return (flags & (kFrameFaceStages | kFrameAvatarInfo)) == kFrameFaceStages;
}
constexpr bool RenderPassesOn(int flags) { return (flags & kFrameRenderPasses) != 0; }
// RenderNonFace runs with the render passes, and in avatar-information mode without them.
constexpr bool RenderNonFaceOn(int flags) { return (flags & (kFrameRenderPasses | kFrameAvatarInfo)) != 0; }
constexpr bool KeepTargetOn(int flags) { return (flags & kFrameKeepTarget) != 0; }

constexpr int MirrorBits(int flags) { return flags & kFrameMirrorBits; }
constexpr bool MirrorX(int mirror_flags) { return (mirror_flags & kFrameMirrorX) != 0; }
constexpr bool MirrorY(int mirror_flags) { return (mirror_flags & kFrameMirrorY) != 0; }

// Whether an AI-type mask (the OR of the items' "aitype") asks for a VKAITYPE_* module; true when
// the two share a bit.
constexpr bool HasAIType(uint64_t mask, int64_t type) { return (mask & uint64_t(type)) != 0; }

}  // namespace kelo
