// Small point functions of the second-generation makeup: the outline enlargement, the mirror of a
// point across a line, the eye-opening curve, and the two face proportions the pipeline reads.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Every (x, y) pair moved away from the pairs' centre to c + 1.15 (p - c); a trailing odd value
// counts as an x. Fewer than two values use the centre (0, 0).
void expandPoints(std::vector<float>& points);
// point mirrored across the line a x + b y + c = 0 given as (a, b, c); a line with a = b = 0 is no
// line, and the point comes back unchanged.
glm::vec2 mir_p(glm::vec2 point, glm::vec3 line);
// How far the upper lashes fold towards their mirror image for an eye-opening ratio x: about 0.99
// for a shut eye, 0.0067 from about 0.21 on. NaN reads as an open eye.
float rate_curve(float x);

namespace kelo::makeup {

// The outline stretch factor from landmarks 39, 7, 35 and 43 (pixels): 2 (1 - d1 / d2), 0 when
// that is not positive or d2 is 0.
float OutlineStretch(glm::vec2 p39, glm::vec2 p7, glm::vec2 p35, glm::vec2 p43);
// The lower-lash factor from the normalised landmarks 7, 35, 43 and 64: a smoothstep of the face
// ratio from 0.1 to 0.3, at least 0.5; 1 when landmarks 64 and 7 coincide.
float LowerLashFactor(glm::vec2 l7, glm::vec2 l35, glm::vec2 l43, glm::vec2 l64);

}  // namespace kelo::makeup
