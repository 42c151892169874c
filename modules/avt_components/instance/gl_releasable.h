// The root of every avatar object that owns GL objects, and the process-wide registry through
// which one call frees the GL objects of all of them (GL release, device loss).
//
// An object is in the registry only while it is whole: it joins once its most derived part is
// built and leaves before that part is destroyed, so a sweep never calls a half-built or
// half-destroyed object. That is why such objects are made only through MakeGLReleasable, which
// wraps the class in GLReleasableObject; a class of this tree cannot be instantiated otherwise.
#pragma once

#include <memory>
#include <set>
#include <type_traits>
#include <utility>

namespace Controller {

class GLReleasable {
 public:
  using ObjectSet = std::set<GLReleasable*>;

  virtual ~GLReleasable();

  // Frees the GL objects the object owns; it makes them again on its next use. Runs on the GL
  // thread during a sweep and may make or drop other GL-releasable objects.
  virtual void ReleaseGLResources() = 0;

  // Calls ReleaseGLResources once on every object registered when the sweep starts, in ascending
  // address order, skipping any that is destroyed before its turn. The set is copied under the
  // registry's mutex and each object is released outside it; an object being destroyed on
  // another thread meanwhile waits until its release has returned. A sweep started from inside
  // a release does nothing.
  static void ReleaseAllGLResources();

  // The registered set as it is now (null while no object is registered).
  static std::shared_ptr<const ObjectSet> RegisteredObjects();

 protected:
  GLReleasable() = default;
  // A copy is a new object, registered by its own wrapper; assignment keeps each registration.
  GLReleasable(const GLReleasable&) {}
  GLReleasable& operator=(const GLReleasable&) { return *this; }

 private:
  template <class T>
  friend class GLReleasableObject;

  void JoinRegistry();
  void LeaveRegistry();
  // Defined only by GLReleasableObject: keeps every class of the tree abstract until wrapped.
  virtual void MadeByMakeGLReleasable() = 0;
};

// The most derived part of every GL-releasable object.
template <class T>
class GLReleasableObject final : public T {
 public:
  template <class... Args>
  explicit GLReleasableObject(std::in_place_t, Args&&... args) : T(std::forward<Args>(args)...) {
    GLReleasable::JoinRegistry();
  }
  ~GLReleasableObject() override { GLReleasable::LeaveRegistry(); }

  GLReleasableObject(const GLReleasableObject&) = delete;
  GLReleasableObject& operator=(const GLReleasableObject&) = delete;

 private:
  void MadeByMakeGLReleasable() override {}
};

// Builds a T, then registers it for GL release; it leaves the registry when the last holder
// lets go, before any of T is destroyed.
template <class T, class... Args>
std::shared_ptr<T> MakeGLReleasable(Args&&... args) {
  static_assert(std::is_base_of_v<GLReleasable, T>, "only GL-releasable classes are registered");
  return std::make_shared<GLReleasableObject<T>>(std::in_place, std::forward<Args>(args)...);
}

}  // namespace Controller
