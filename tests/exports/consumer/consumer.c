/* A C host: the version text of the installed library, a triangulation through its C header, and
   the 64-bit AI-type bits and AI enumerations its headers define. */
#include <kelo/kelo.h>
#include <stdio.h>

int main(void) {
  const char* version = vkGetVersion();
  if (!version || !version[0]) return 1;
  const float square[] = {0, 0, 1, 0, 1, 1, 0, 1};
  float vertices[8];
  int triangles[9], counts[2];
  if (trianglePlaneWithHole(NULL, 4, square, 10.0f, counts, 0, vertices, triangles, 0) != 0 || counts[1] != 2) return 1;
  if (VKAITYPE_FACEPROCESSOR_SKINSEGMENT != (INT64_C(1) << 39) || VKAIHUMAN_MIRROR_NONE != 3) return 1;
  printf("%s\n", version);
  return 0;
}
