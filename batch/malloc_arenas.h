#pragma once

namespace declsift::batch {

// Each thread that allocates may get a malloc arena of its own, which
// reserves 64 MB of address space; under an address-space limit that is
// taken from the files. A program calls this once at start, before its
// threads, to keep the arenas to an eighth of the limit, as the stacks are.
// Without a limit it does nothing.
void boundMallocArenas();

}  // namespace declsift::batch
