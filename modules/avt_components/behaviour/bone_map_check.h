// What a skeleton description must hold before a package that carries it is taken. The text is
// checked as the animation library reads it: the first bone decides the form (parent names, or
// index and parent), and each form has its rest transform keys.
#pragma once

#include <string>

namespace Controller {

// Refuses, with std::invalid_argument naming the bone and the fault:
// - a rest translation, rotation or scale ("localpos", "localrot", "localscale" beside parent
//   names; "pos", "rot", "scale" in the index/parent form) holding a number that is not finite
//   or beyond 1e18, a rotation of length 0, a scale with a zero component;
// - in the index/parent form a parent index of 0 or more that no bone carries (a negative one
//   marks a root); beside parent names a name that is no bone of the map is a root by the format
//   (or a bone of another map of the avatar's tree), so it passes;
// - a bone that is its own ancestor.
// An empty text, a text that is not JSON or not an object, and values of a kind the readers
// refuse themselves pass here: the bone map's own reading deals with them.
void CheckBoneMapText(const std::string& text);

}  // namespace Controller
