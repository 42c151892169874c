// The portal particle effect of an avatar scene (template "portal_particle"); a scene holds
// one at a time. Only its making from the bound item's description is here; its particles,
// buffers and drawing come with the particle effects.
#pragma once

class DukValue;

namespace Controller {

class PortalParticle {
 public:
  // Reads the description; makes no GL call.
  explicit PortalParticle(DukValue&) {}
};

}  // namespace Controller
