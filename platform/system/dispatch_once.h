/* libdispatch's once-guard, which the classes use and re-arm by setting the token back to 0: a
   process-wide recursive mutex and the token as the flag (one guard's block may pass another). */
#pragma once

typedef long dispatch_once_t;
typedef void (^dispatch_block_t)(void);

void dispatch_once(dispatch_once_t* predicate, dispatch_block_t block);
