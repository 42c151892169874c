/* What the renderer's files share: the class's lock and the switch to the renderer's context, both
   undone when the scope that took them ends (also when an exception leaves it). */
#pragma once

#import "platform/VKRenderer.h"

#include <pthread.h>

/* Frame flags of the render methods: the default stages, and the same mirrored left-right. */
enum {
  kVKFrameDefault = 0x1F0,
  kVKFrameMirrored = 0x1F0 | 0x1000,
};

/* The process-wide lock of the render and GL-touching calls; taken before the library's own. */
pthread_mutex_t* VKLockRenderer(void);
void VKUnlockRenderer(pthread_mutex_t** held);
#define VK_LOCKED_SCOPE \
  pthread_mutex_t* vk_held_lock_ __attribute__((cleanup(VKUnlockRenderer), unused)) = VKLockRenderer()

/* The shared renderer's context made current, the previous one kept here: switches nest. The
   switch back restores it only while the shared renderer has a context of its own. */
typedef struct VKContextSwitch {
  NSOpenGLContext* previous;  // retained
} VKContextSwitch;
VKContextSwitch VKSwitchToRenderer(void);
void VKSwitchBack(VKContextSwitch* s);
#define VK_SWITCHED_SCOPE \
  VKContextSwitch vk_switch_ __attribute__((cleanup(VKSwitchBack), unused)) = VKSwitchToRenderer()

/* Whether two contexts are the same one (both nil counts). */
BOOL VKSameContext(NSOpenGLContext* a, NSOpenGLContext* b);

/* Re-arms the set-up guard and drops the shared instance (the next one is a fresh object). */
void VKForgetSetUp(void);

/* A scratch buffer of at least size bytes, kept for the next call; only under the lock. */
uint8_t* VKScratch(size_t size);
