/* Exported avatar C API: program binaries, scenes, instances and binding item bundles to them.
   Every function takes the global mutex for its whole call (it waits while a frame renders)
   and reaches the avatar controller, which a controller item's script creates. Scene handles
   and instance handles are those these functions return; item handles are those of item
   creation. Without a controller every call fails (vkCreateScene gives -1, the others 0). */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Programs of the avatar materials prepared from now on are read from and written to program
   binary files (enable > 0) in the directory set below; 1 with a controller, else 0. */
KELO_API int vkEnableBinaryShaderProgram(int enable);
/* The directory text is used as given (its end and the digest name the files); a null text is
   refused. 1 with a controller, else 0. */
KELO_API int vkSetBinaryShaderProgramDirectory(const char* directory);

/* A new scene's handle; the first scene made becomes current when none is. -1 without a
   controller. */
KELO_API int vkCreateScene(void);
/* 1 when the scene was destroyed; the components bound to its instances are unbound first. */
KELO_API int vkDestroyScene(int scene);
/* 1 when the scene exists and is now the one the avatar frame updates and renders. */
KELO_API int vkSetCurrentScene(int scene);
/* The number of items bound or unbound (each item counts 1 or 0); invalid or destroyed item
   handles are skipped. A null array or a count of 0 or less gives 0. Binding to a scene gives
   instance-level bundles to the scene's current instance; binding to an instance changes no
   current scene or instance. */
KELO_API int vkBindItemsToScene(int scene, const int* items, int count);
KELO_API int vkUnbindItemsFromScene(int scene, const int* items, int count);
/* Mesh items bound to the scene's instances from now on use their low-resolution textures
   (the "small/" copies in their packages, where they have them) when enable > 0. 1 when the
   scene exists, else 0. */
KELO_API int vkEnableLowResolutionTexture(int scene, int enable);
/* A new instance's handle in the scene; 0 on failure. */
KELO_API int vkCreateInstance(int scene);
/* 1 when the instance was destroyed; its components are unbound first. */
KELO_API int vkDestroyInstance(int instance);
KELO_API int vkBindItemsToInstance(int instance, const int* items, int count);
KELO_API int vkUnbindItemsFromInstance(int instance, const int* items, int count);

#ifdef __cplusplus
}
#endif
