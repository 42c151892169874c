/* A host of the avatar example, built against an installed tree with find_package(kelo) (this
   folder's CMakeLists.txt). It makes a headless GL context, sets the library up, makes the
   controller item and the bundles from their packages, puts the avatar into a scene as an
   instance of its own, aims the scene's camera at the instance's box and renders three frames
   through the full path, each written as PNG.
     avatar_host CONTROLLER.zip BODY.zip BACKGROUND.zip LIGHT.zip OUT_PREFIX [ITEM_BUDGET_MS]
   writes OUT_PREFIX_0.png to OUT_PREFIX_2.png and prints where the avatar's box lies on them
   (pixels, origin bottom-left). scripts/pack_bundles.sh makes the packages of
   examples/items/avatar/. */
#include <kelo/kelo.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "headless_egl.h"
#include "host_files.h"
#include "item_budget.h"

enum { kWidth = 640, kHeight = 360, kFrames = 3, kBundles = 3 };
static const float kFieldOfView = 30.0f; /* degrees, across the frame's height */
static const float kMargin = 1.3f;      /* the box takes 1 / kMargin of the frame */

static int CreateItem(const char* path) {
  int size = 0;
  unsigned char* package = ReadWholeFile(path, &size);
  const int item = package ? vkCreateItemFromPackage(package, size) : 0;
  free(package);
  if (item < 1) fprintf(stderr, "avatar_host: %s was refused (see the log)\n", path);
  return item;
}

/* The camera in front of the box (+z), far enough back that the box fills the frame but for the
   margin, looking at its centre. */
static int AimCamera(int scene, const float box[6]) {
  const float cx = (box[0] + box[3]) / 2, cy = (box[1] + box[4]) / 2, cz = (box[2] + box[5]) / 2;
  const float half_height = (box[4] - box[1]) / 2 * kMargin;
  const float half_width = (box[3] - box[0]) / 2 * kMargin / ((float)kWidth / kHeight);
  const float half = half_height > half_width ? half_height : half_width;
  const float distance = half / tanf(kFieldOfView / 2 * 3.14159265f / 180) + (box[5] - box[2]) / 2;
  return vkSetViewMatrix(scene, cx, cy, cz + distance, cx, cy, cz, 0, 1, 0) == 1 &&
         vkSetProjectionMatrixFov(scene, kFieldOfView) == 1 &&
         vkSetProjectionMatrixZnear(scene, distance / 10) == 1 &&
         vkSetProjectionMatrixZfar(scene, distance * 10) == 1;
}

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    fprintf(stderr, "usage: avatar_host CONTROLLER.zip BODY.zip BACKGROUND.zip LIGHT.zip OUT_PREFIX"
                    " [ITEM_BUDGET_MS]\n");
    return 2;
  }
  if (argc == 7 && !SetItemBudget("avatar_host", argv[6])) return 2;
  if (!MakeHeadlessContext() || !vkSetup(NULL, 0, NULL)) return 1;
  /* The controller item first: its script makes the avatar controller the scenes belong to. */
  int controller = CreateItem(argv[1]);
  int bundles[kBundles] = {CreateItem(argv[2]), CreateItem(argv[3]), CreateItem(argv[4])};
  if (controller < 1 || bundles[0] < 1 || bundles[1] < 1 || bundles[2] < 1) return 1;

  /* The controller's own scene, with an empty instance, is current until another is made current:
     this host makes a scene of its own current and draws one instance in it. */
  const int scene = vkCreateScene();
  if (scene <= 0 || vkSetCurrentScene(scene) != 1) {
    fprintf(stderr, "avatar_host: no scene (is the first package a controller?)\n");
    return 1;
  }
  const int instance = vkCreateInstance(scene);
  /* The body goes to the instance, the background and the light to the instance's scene. */
  if (instance <= 0 || vkBindItemsToInstance(instance, bundles, kBundles) != kBundles) {
    fprintf(stderr, "avatar_host: the bundles were not bound (see the log)\n");
    return 1;
  }
  float box[6];
  if (vkGetInstanceLocalBoundingBox(instance, box, 6) != 1 || !AimCamera(scene, box)) {
    fprintf(stderr, "avatar_host: the instance has no box to aim the camera at\n");
    return 1;
  }

  /* The camera image under the scene: here a plain grey, which the background covers. */
  const size_t bytes = (size_t)kWidth * kHeight * 4;
  unsigned char* input = malloc(bytes);
  unsigned char* output = malloc(bytes);
  if (!input || !output) return 1;
  memset(input, 128, bytes);
  char path[4096];
  for (int frame = 0; frame < kFrames; ++frame) {
    /* The full path runs the controller's frame; its RenderNonFace pass draws the scene. */
    if (vkRender(FRAME_FORMAT_RGBA_BUFFER, output, FRAME_FORMAT_RGBA_BUFFER, input, kWidth, kHeight, frame,
                 &controller, 1, 0x1F0, NULL) == 0) {
      fprintf(stderr, "avatar_host: frame %d was refused (see the log)\n", frame);
      return 1;
    }
    snprintf(path, sizeof path, "%s_%d.png", argv[5], frame);
    if (!WritePicture(path, output, kWidth, kHeight)) return 1;
  }
  float rect[4];
  if (vkGetInstanceBoundingBoxScreenCoordinate(instance, rect, 4) != 1) {
    fprintf(stderr, "avatar_host: the instance's box is not on the frame\n");
    return 1;
  }
  printf("avatar_host: box %.1f %.1f %.1f %.1f %.1f %.1f, on the frame %.0f %.0f %.0f %.0f\n", box[0], box[1], box[2],
         box[3], box[4], box[5], rect[0], rect[1], rect[2], rect[3]);
  /* To end, with the GL context still current: every item destroyed (each Destroy runs, the
     bundles taken off the instance and its scene) and the set-up cleared. vkDestroyItem alone
     would only queue them for a next frame that never comes. */
  vkDestroyAllItems();
  vkDestroyLibData();
  free(input);
  free(output);
  return 0;
}
