#pragma once

namespace quillet {

// Gives the system back the heap pages the C library's allocator keeps after frees; nothing
// where that allocator has no such call.
void hand_back_free_memory();

}  // namespace quillet
