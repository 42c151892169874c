// The template of an avatar bundle, named by its script property "name", and the coarser kind of
// component that a template becomes. This table is the one place the names and values live.
#pragma once

#include <cstdint>
#include <string>

namespace Controller {

enum class BundleTemplateType : int32_t {
  Avatar = 0,
  Body = 1,
  Hair = 2,
  Cloth = 3,
  Hat = 4,
  Glass = 5,
  Decoration = 6,
  Facepup = 7,
  Default = 8,
  Cartoon = 9,
  Animation = 10,
  FaceDetail = 11,
  Camera = 12,
  Light = 13,
  Background = 14,
  Data = 15,
  FlowerParticle = 16,
  PortalParticle = 17,
  ItemData = 18,
  Eyelid = 19,
  DeformationValue = 20,
  AgeLevel = 21,
  Sprite9 = 22,
  Unknown = 23,  // any name that is no template
};

// Exact match: whole string, case-sensitive; Unknown for any other name.
BundleTemplateType GetBundleTemplateType(const std::string& name);

// Component kind of a template: 0 mesh (0 to 9), 1 animation, 2 face detail, 3 camera, 4 light,
// 5 background, 6 data (15, 18 to 21), 7 particle (16, 17), 9 for 22 and up. 8 never occurs.
int32_t BundleComponentKind(BundleTemplateType type);

}  // namespace Controller
