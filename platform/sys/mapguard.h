// The guard of mapped views against files cut short under them. A file that
// another program truncates while a view of it is mapped turns every access
// to the view's pages past the new end into SIGBUS, which would end the
// process. Every view registers its address range and the file it shows
// here; a SIGBUS at an address of a registered view whose page now lies past
// the end of that file puts a page of zeros there (reads see zeros, writes
// go nowhere) and marks the view cut, so that its owner can fail cleanly
// instead. Any other SIGBUS (one inside the file: a disk without room for a
// page written through the view, an input error) takes the action that was
// there before the guard.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sys::mapguard {

// The slot of a newly mapped range; -1 when every slot is taken (the view
// is then unguarded, as views were before).
// Fd shows the file whose bytes from Offset the range maps.
int Register(const void* Data, size_t Size, int Fd, int64_t Offset);
// The range is about to be unmapped: its slot is free again.
void Release(int Slot);
// Whether an access to the slot's range has met the end of its file.
bool Cut(int Slot);

}  // namespace sys::mapguard
