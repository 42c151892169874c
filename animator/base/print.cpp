/*
 * Logs one named matrix, vector, quaternion or float with five decimals, after a tag that gives
 * its type.
 */
#include "animator/base/print.h"

#include "utils/log.h"

namespace animator {

void print(glm::mat4 const& m, std::string name) {
  // The first index of m is the column, so the last line printed is m[3], the translation of an
  // affine matrix.
  KLOGI(LOG_MODULE_ANIMATION,
        "(mat4){}:\n{:.5f},{:.5f},{:.5f},{:.5f}\n{:.5f},{:.5f},{:.5f},{:.5f}\n{:.5f},{:.5f},{:.5f},{:.5f}\n"
        "{:.5f},{:.5f},{:.5f},{:.5f}\n",
        name, m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
        m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
}

void print(glm::vec3 const& v, std::string name) {
  KLOGI(LOG_MODULE_ANIMATION, "(vec3){}:{:.5f},{:.5f},{:.5f}\n", name, v.x, v.y, v.z);
}

void print(glm::quat const& q, std::string name) {
  // Members are passed by name, so the printed order does not depend on how glm stores them.
  KLOGI(LOG_MODULE_ANIMATION, "(quat){}:{:.5f},{:.5f},{:.5f},{:.5f}\n", name, q.x, q.y, q.z, q.w);
}

void print(float value, std::string name) { KLOGI(LOG_MODULE_ANIMATION, "(float){}:{:.5f}\n", name, value); }

}  // namespace animator
