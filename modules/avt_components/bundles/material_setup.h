// Set-up of a mesh material from its "materials.json" description: the common parameters, the
// parameters, switches and texture slots of its material type, then its blend, culling and
// queue flags. Runs once per material, on the GL thread (slot textures get their GL names here).
#pragma once

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/params/controller_constants.h"

class GLTexture;
class Material;

// Textures by name: the scene's shared ones (with the fallbacks "white", "black", "normal", ...)
// or a mesh object's own, by file name.
using MaterialTextureTable = std::map<std::string, std::shared_ptr<GLTexture>>;

// The whole set-up. A key of the wrong JSON type is logged once, with its name, and takes its
// default, so the material is always complete; the type-specific set-ups below, called alone,
// let the JSON library's error through instead. A fallback texture the scene lacks binds 0.
void InitMaterialOld(const std::string& name, Controller::Constants::MaterialType type,
                     Controller::BundleTemplateType template_type, const MaterialTextureTable& scene_textures,
                     const MaterialTextureTable& object_textures, const nlohmann::json& description,
                     std::shared_ptr<Material> material);

// The parameters every material type has.
void InitMaterialCommon(const std::string& name, const MaterialTextureTable& scene_textures,
                        const MaterialTextureTable& object_textures, const nlohmann::json& description,
                        std::shared_ptr<Material> material);

// One set-up per material type; only the Nuvra head reads the name (eyes against skin).
void InitDefaultMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                         const MaterialTextureTable& object_textures, const nlohmann::json& description,
                         std::shared_ptr<Material> material);
void InitNuvraHeadMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                           const MaterialTextureTable& object_textures, const nlohmann::json& description,
                           std::shared_ptr<Material> material);
void InitNuvraBodyMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                           const MaterialTextureTable& object_textures, const nlohmann::json& description,
                           std::shared_ptr<Material> material);
void InitHairMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                      const MaterialTextureTable& object_textures, const nlohmann::json& description,
                      std::shared_ptr<Material> material);
void InitKovalMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                       const MaterialTextureTable& object_textures, const nlohmann::json& description,
                       std::shared_ptr<Material> material);
void InitCartoonMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                         const MaterialTextureTable& object_textures, const nlohmann::json& description,
                         std::shared_ptr<Material> material);

// Flags of a description, each strictly above 0.5; false for a missing key or a description that
// is not an object. The first two read both of their keys.
bool IsEnableTransparency(const nlohmann::json& description);  // "has_transparency", "enable_transparency"
bool IsEnableMask(const nlohmann::json& description);          // "has_alphacut", "enable_cutout"
bool IsDoubleside(const nlohmann::json& description);          // "enable_doubleside"
bool IsTransparencyAdd(const nlohmann::json& description);     // "transparency_add"
