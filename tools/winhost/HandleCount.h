// HandleCount: how many handles this process holds, read from the system's
// handle list.  GetProcessHandleCount would be the direct way, but Wine
// (8.0) answers it with 0 whatever the process holds; the list that
// NtQuerySystemInformation returns, counted for this process's id, is
// right on both Wine and Windows.
#ifndef TOOLS_WINHOST_HANDLECOUNT_H
#define TOOLS_WINHOST_HANDLECOUNT_H

// False when the list could not be read.  Costs one copy of the handle
// list of the whole system (a few hundred kilobytes).
bool ReadHandleCount(unsigned long& count);

#endif
