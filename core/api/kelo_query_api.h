/* Exported face and AI result queries. Every query takes the global mutex, so a host may call
   it from any thread; the values are those of the latest inference. Face queries refuse a
   negative face index, and no query writes more elements than num allows. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A named value of a face into pret (4-byte elements, num of them); 1 when written, else 0.
   The Rotated form maps positions into the frame's orientation. */
KELO_API int vkGetFaceInfo(int face_id, const char* name, void* pret, int num);
KELO_API int vkGetFaceInfoRotated(int face_id, const char* name, void* pret, int num);
/* A named value of a human ("human_rect", ...) or hand ("hand_rect", ...); the element count
   written, 0 on failure. */
KELO_API int vkGetAIInfo(int index, const char* name, void* pret, int num);
KELO_API int vkGetAIInfoRotated(int index, const char* name, void* pret, int num);
/* Faces in the current result. */
KELO_API int vkIsTracking(void);
KELO_API int vkHasFace(void);
/* The face's identifier bit, stable while its track lasts. */
KELO_API int vkGetFaceIdentifier(int face_id);
/* The AI library's face-processor result object, null without one. */
KELO_API void* vkGetFaceProcessorResult(void);

#ifdef __cplusplus
}
#endif
