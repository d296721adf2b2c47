/*
 * Trims the glibc heap so freed pages go back to the system.
 */
#include "platform/linux/posix_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillet {

void hand_back_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace quillet
