// The guard of mapped views against pages their file cannot give. A file
// that another program truncates while a view of it is mapped turns every
// access to the view's pages past the new end into SIGBUS, which would end
// the process; so does a write through a view into a page whose block the
// file system refuses (a full disk, a quota, a file made immutable while
// the view was mapped). Every view registers its address range and the file
// it shows here; a SIGBUS at an address of a registered view whose page now
// lies past the end of that file puts a page of zeros there (reads see
// zeros, writes go nowhere), and one inside the file of a writable view puts
// a private copy of the file's page there (reads see the file, writes go
// nowhere); either way the view is marked cut, so that its owner can fail
// cleanly instead. Any other SIGBUS (inside the file of a read-only view: an
// input error) takes the action that was there before the guard.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sys::mapguard {

// The slot of a newly mapped range; -1 when every slot is taken (the view
// is then unguarded, as views were before).
// Fd shows the file whose bytes from Offset the range maps; Writable says
// whether the range may be written.
int Register(const void* Data, size_t Size, int Fd, int64_t Offset, bool Writable);
// The range is about to be unmapped: its slot is free again.
void Release(int Slot);
// Whether an access to the slot's range has met the end of its file, or a
// page the file system refused.
bool Cut(int Slot);

}  // namespace sys::mapguard
