/* Exported face and AI result queries. Every query takes the global mutex, so a host may call
   it from any thread; the values are those of the latest inference. Face queries refuse a
   negative face index, and no query writes more elements than num allows. */
#pragma once

#include <stdint.h>

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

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

/* Forms with C++ symbols; the first two are what the plain queries call. */
KELO_API int vkGetFaceInfo_Impl(int face_id, const char* name, void* pret, int num, bool processed);
KELO_API int vkGetAIInfo_Impl(int index, const char* name, void* pret, int num, bool rotated);
/* Three floats: Euler angles in radians of the head rotation. */
KELO_API int GetFaceRotationEuler(int face_id, void* out, bool processed);
/* One int: the expression-type mask. Always 1. */
KELO_API int ExpressionDetectorGetResultExpressionType(int face_id, void* out, bool processed);
/* One int: the tongue direction code of the face the latest face query named. */
KELO_API int TongueDirectionDetector(int face_id, const char* name, void* out, int num, bool processed);
/* The AIParams code and AI type of an AI-query key; both stay as given for an unknown key. */
KELO_API bool PreCheckInfoAccess(const char* key, int unused, int& info_code, uint64_t& type, bool& checked,
                                 bool& reserved);
#endif
