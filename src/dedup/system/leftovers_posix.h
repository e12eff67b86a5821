// Files of a run that a process killed without warning (SIGKILL, a power cut)
// left in a folder, and the lock that tells them from the files of a run that
// is still writing: a live run holds a lock on each of its named files for as
// long as it has them open, which the system drops when the process dies.
#pragma once
#include <string>

namespace chenglan {

// Locks fd's file as a live run's (fd open for writing) and checks that name
// in folder still leads to it: false when another run's sweep got there first
// and the caller must take another name. True as well where the file system
// has no locks.
bool HoldAsLive(int folder, const std::string& name, int fd);
// The same for a file that has no name yet (O_TMPFILE): the lock goes with the
// name it is given later.
void HoldAsLive(int fd);

// Removes in folder every file under one of this program's temporary names
// that no live run holds: a regular file of this user with one link, never
// through a link. Anything else under such a name stays as it is.
void RemoveLeftovers(int folder);

}  // namespace chenglan
