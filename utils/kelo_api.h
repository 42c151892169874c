// Export macro of the library's public interface. Everything not marked stays hidden.
#pragma once

#if defined(__GNUC__)
#define KELO_API __attribute__((visibility("default")))
#else
#define KELO_API
#endif

#ifdef __cplusplus
#define KELO_EXTERN_C extern "C"
#else
#define KELO_EXTERN_C
#endif

#define KELO_C_API KELO_EXTERN_C KELO_API
