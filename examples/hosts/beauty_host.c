/* A host of the beauty example, built against an installed tree with pkg-config:
     cc -std=c99 beauty_host.c headless_egl.c host_files.c $(pkg-config --cflags --libs kelo egl) -lstb -lm
   It makes a headless GL context, sets the library up, gives it the package keys, loads a face
   model sealed under them, makes the beauty item from its package and renders a PNG picture
   through it into another.
     beauty_host BOX.key ROOT.pk FACE_MODEL.pkg BEAUTY.zip INPUT.png OUTPUT.png [ITEM_BUDGET_MS]
   The keys and the sealed model come from the installed kelo-pack. A stand-in face's points are
   in its photograph's pixels: --fit maps them into a picture of INPUT.png's size (WIDTHxHEIGHT,
   1280x720 for the README's out/input.png), as kelo-render maps them into its input:
     kelo-pack keygen secret BOX.key; kelo-pack keygen sign ROOT   (ROOT.sk, ROOT.pk)
     kelo-pack seal FACE_MODEL.json FACE_MODEL.pkg --box-key BOX.key --sign-key ROOT.sk --fit WIDTHxHEIGHT */
#include <kelo/kelo.h>
#include <stdio.h>
#include <stdlib.h>

#include "headless_egl.h"
#include "host_files.h"
#include "item_budget.h"

enum { kFrames = 3 };

/* The secret-box key and the root public key for the envelopes; no model-wrapping key. */
static int SetKeys(const char* box_path, const char* root_path) {
  int box_size = 0, root_size = 0;
  unsigned char* box = ReadWholeFile(box_path, &box_size);
  unsigned char* root = ReadWholeFile(root_path, &root_size);
  const int set = box && root && vkSetPackageKeys(box, box_size, root, root_size, NULL, 0) == 1;
  free(box);
  free(root);
  return set;
}

/* The face processor's model, from an envelope sealed with the keys just set. */
static int LoadFaceModel(const char* path) {
  int size = 0;
  unsigned char* model = ReadWholeFile(path, &size);
  const int loaded = model && vkLoadAIModelFromPackage(model, size, (int)VKAITYPE_FACEPROCESSOR) == 1;
  free(model);
  return loaded;
}

static int CreateItem(const char* path) {
  int size = 0;
  unsigned char* package = ReadWholeFile(path, &size);
  const int item = package ? vkCreateItemFromPackage(package, size) : 0;
  free(package);
  return item;
}

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    fprintf(stderr, "usage: beauty_host BOX.key ROOT.pk FACE_MODEL.pkg BEAUTY.zip INPUT.png OUTPUT.png"
                    " [ITEM_BUDGET_MS]\n");
    return 2;
  }
  if (argc == 8 && !SetItemBudget("beauty_host", argv[7])) return 2;
  int width = 0, height = 0;
  unsigned char* input = ReadPicture(argv[5], &width, &height);
  if (!input || !MakeHeadlessContext()) return 1;
  /* Once, with the GL context current. */
  if (!vkSetup(NULL, 0, NULL)) return 1;
  if (!SetKeys(argv[1], argv[2]) || !LoadFaceModel(argv[3])) {
    fprintf(stderr, "beauty_host: the keys or the face model were refused (see the log)\n");
    return 1;
  }
  int beauty = CreateItem(argv[4]);
  if (beauty < 1) {
    fprintf(stderr, "beauty_host: the beauty package was refused (see the log)\n");
    return 1;
  }

  /* RGBA in and out, 4 bytes a pixel, rows packed top row first; the output has the input's size.
     Into a buffer the call returns the texture it drew into, 0 for a frame it refused. */
  unsigned char* output = malloc((size_t)width * (size_t)height * 4);
  for (int frame = 0; frame < kFrames; ++frame) {
    if (!output || vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, output, FRAME_FORMAT_RGBA_BUFFER, input, width, height,
                                   frame, &beauty, 1) == 0) {
      fprintf(stderr, "beauty_host: frame %d was refused (see the log)\n", frame);
      return 1;
    }
  }
  printf("beauty_host: %d faces tracked\n", vkIsTracking());
  const int written = WritePicture(argv[6], output, width, height);
  /* To end, with the GL context still current: the item destroyed (its Destroy runs) and the
     set-up cleared. vkDestroyItem alone would only queue it for a next frame that never comes. */
  vkDestroyAllItems();
  vkDestroyLibData();
  free(output);
  free(input);
  return written ? 0 : 1;
}
