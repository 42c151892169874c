#define _GNU_SOURCE  // the recursive mutex's static initialiser
#include "platform/system/dispatch_once.h"

#include <pthread.h>

static pthread_mutex_t g_once_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

void dispatch_once(dispatch_once_t* predicate, dispatch_block_t block) {
  pthread_mutex_lock(&g_once_mutex);
  if (*predicate == 0) {
    block();
    *predicate = ~0L;
  }
  pthread_mutex_unlock(&g_once_mutex);
}
