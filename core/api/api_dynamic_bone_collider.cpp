// The collider functions of the animation C API: spheres, capsules and planes on named bones of a
// dynamic-bone controller, and their shape fields. A field the kind does not have is refused with
// a line naming the kind; a value that is not finite is refused.
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "animator/api/dynamic_bone_loader.h"
#include "animator/base/enums.h"
#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::DynamicBoneColliderBase;
using animator::DynamicBoneColliderCapsule;
using animator::DynamicBoneColliderPlane;
using animator::DynamicBoneColliderSphere;
using animator::DynamicBoneColliderType;
using animator::DynamicBoneController;
using kelo::dynamic_bone_api::Finite;
using kelo::dynamic_bone_api::OnCollider;

// The kind's name in a refusal; the enumeration's own names leave the sphere unnamed.
std::string KindName(DynamicBoneColliderType type) {
  return type == DynamicBoneColliderType::Sphere ? std::string("Sphere") : animator::to_string(type);
}

// Logs the refusal and hands back 0, so a caller can refuse and return the API's failure value in
// one statement.
int Refuse(const char* api, DynamicBoneColliderBase const& collider, const char* field) {
  KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) collider _colliderUID={} Type is {} which can not be set {}", api,
        collider.uid, KindName(collider.type), field);
  return 0;
}

// The body stores into the collider and answers whether its kind took the field.
template <typename F>
int SetField(const char* api, unsigned int controller, unsigned int collider, const char* field,
             std::initializer_list<float> values, F&& store) {
  // The store callback runs twice: first with write false, as a question whether the kind has this
  // field, then with write true to do the storing. A callback must therefore change nothing while
  // write is false, and must give its kind answer in both passes.
  return OnCollider(api, controller, collider, [&](DynamicBoneColliderBase& c) {
    // The kind is asked before the numbers are looked at, so a NaN length sent to a sphere is
    // reported as a wrong kind, not as a bad number.
    if (!store(c, false)) return Refuse(api, c, field);
    // This sits between the two passes so that a refused value leaves the collider's old field in
    // place.
    if (!Finite(api, values)) return 0;
    store(c, true);
    return 1;
  });
}

// A radius of either end: a sphere's one radius, a capsule's start (0) or end (1) radius.
int SetRadius(const char* api, unsigned int controller, unsigned int collider, const char* field, float value,
              void (DynamicBoneColliderCapsule::*capsuleSetter)(float)) {
  // Value is captured as well as listed: the list feeds the finite check, the capture feeds the
  // write.
  return SetField(api, controller, collider, field, {value}, [&](DynamicBoneColliderBase& c, bool write) {
    // A sphere takes the value whichever end was named, so the last call wins: Radius0 = 0.5
    // followed by Radius1 = 0.2 leaves the sphere at 0.2.
    if (c.type == DynamicBoneColliderType::Sphere) {
      if (write) static_cast<DynamicBoneColliderSphere&>(c).SetRadius(value);
      return true;
    }
    // The type tag is what makes the static_cast valid. Keep each cast under the test for its own
    // kind, since nothing checks it at run time.
    if (c.type == DynamicBoneColliderType::Capsule) {
      // The member pointer chosen by the exported function decides which end of the capsule
      // changes. The sphere branch never looks at it.
      if (write) (static_cast<DynamicBoneColliderCapsule&>(c).*capsuleSetter)(value);
      return true;
    }
    return false;
  });
}

}  // namespace

extern "C" {

// Returns the result of AddCollider, or 0 when the controller, the bone name or the type is
// refused.
KELO_API unsigned int CreateCollider(unsigned int controller, const char* bone, int index, int type) {
  return kelo::dynamic_bone_api::OnController(__func__, controller, 0u, [&](DynamicBoneController& c) -> unsigned int {
    // The name is spelled out because __func__ inside a lambda names the lambda's call operator,
    // not the exported function. The check comes first so that a refused bone name never reaches
    // the factory.
    if (!kelo::dynamic_bone_api::Named("CreateCollider", bone)) return 0u;
    const std::shared_ptr<DynamicBoneColliderBase> collider = animator::MakeDynamicBoneCollider(type, bone, index);
    // The type arrives as a plain integer from the host. The factory answers null for one it does
    // not know, and that must be caught before the pointer is given to the controller.
    if (!collider) {
      KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateCollider) _type={} is an unknown type", type);
      return 0u;
    }
    return c.AddCollider(collider);
  });
}

KELO_API int DeleteCollider(unsigned int controller, unsigned int collider) {
  return kelo::dynamic_bone_api::OnController(__func__, controller,
                                              [&](DynamicBoneController& c) { return c.RemoveCollider(collider); });
}

KELO_API int SetColliderCenter(unsigned int controller, unsigned int collider, float x, float y, float z) {
  // Each kind accepts a center, so the first pass answers true without looking at the type, and
  // beyond the collider lookup only the finite check can refuse.
  return SetField(__func__, controller, collider, "Center", {x, y, z}, [&](DynamicBoneColliderBase& c, bool write) {
    if (write) c.m_Center = glm::vec3(x, y, z);
    return true;
  });
}

KELO_API int SetColliderRotate(unsigned int controller, unsigned int collider, float x, float y, float z, float w) {
  // The host sends x, y, z, w while the glm constructor takes w first. The identity arrives as (0,
  // 0, 0, 1) and becomes quat(1, 0, 0, 0). Building it ahead of the checks does no harm, because
  // it is stored only in the write pass.
  const glm::quat rotation(w, x, y, z);
  return SetField(__func__, controller, collider, "Rotate", {x, y, z, w}, [&](DynamicBoneColliderBase& c, bool write) {
    if (c.type == DynamicBoneColliderType::Capsule) {
      if (write) static_cast<DynamicBoneColliderCapsule&>(c).SetRotate(rotation);
      return true;
    }
    if (c.type == DynamicBoneColliderType::Plane) {
      if (write) static_cast<DynamicBoneColliderPlane&>(c).SetRotate(rotation);
      return true;
    }
    // A sphere ends here, so setting its rotation is refused with a log line and a result of 0.
    return false;
  });
}

KELO_API int SetColliderDirection(unsigned int controller, unsigned int collider, int direction) {
  // The value list is empty because a direction is an integer and has no finiteness to test. The
  // capsule test is the one check made on the field here.
  return SetField(__func__, controller, collider, "Direction", {}, [&](DynamicBoneColliderBase& c, bool write) {
    if (c.type != DynamicBoneColliderType::Capsule) return false;
    if (write) static_cast<DynamicBoneColliderCapsule&>(c).SetDirection(static_cast<animator::Direction>(direction));
    return true;
  });
}

KELO_API int SetColliderRadius0(unsigned int controller, unsigned int collider, float radius) {
  // The field text is used in the refusal line, while the member pointer picks the capsule's
  // start.
  return SetRadius(__func__, controller, collider, "Radius0", radius, &DynamicBoneColliderCapsule::SetStartRadius);
}

KELO_API int SetColliderRadius1(unsigned int controller, unsigned int collider, float radius) {
  return SetRadius(__func__, controller, collider, "Radius1", radius, &DynamicBoneColliderCapsule::SetEndRadius);
}

KELO_API int SetColliderLength(unsigned int controller, unsigned int collider, float length) {
  // Length belongs to capsules alone, so spheres and planes are refused in the first pass.
  return SetField(__func__, controller, collider, "Length", {length}, [&](DynamicBoneColliderBase& c, bool write) {
    if (c.type != DynamicBoneColliderType::Capsule) return false;
    if (write) static_cast<DynamicBoneColliderCapsule&>(c).SetLength(length);
    return true;
  });
}

}  // extern "C"
