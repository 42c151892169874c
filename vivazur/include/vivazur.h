// C interface of the AI library. Functions carry the VKAI_ prefix.
#pragma once

#if defined(__GNUC__)
#define VKAI_API __attribute__((visibility("default")))
#else
#define VKAI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
