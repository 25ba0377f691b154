// HostRecorder: the host's three callbacks.  Each call appends one line to
// a record file, which is closed again at once so that a reader outside the
// process sees the line as soon as the callback returns:
//
//   command CODE                   HostCommandFn (answers 0)
//   credentials accepted|refused   CredentialCheckFn (only admin/secret pass)
//   apply auto=A address=IP netmask=IP gateway=IP extra=IP name="N" text="T"
//                                  ApplySettingsFn (answers 0)
//
// The password is never written.  The library calls all three on its
// receive thread, one at a time.
#ifndef TOOLS_WINHOST_HOSTRECORDER_H
#define TOOLS_WINHOST_HOSTRECORDER_H

#include <string>

#include "win32/dll/zizovedi.h"

// The status a refused credential check gives the peer.
constexpr int32_t CredentialsRefused = 12;

// Where the callbacks append their lines; set before the library starts.
void SetRecordFile(const std::string& path);

int32_t ZIZOVEDI_CALL RecordHostCommand(int32_t code);
int32_t ZIZOVEDI_CALL CheckCredentials(CredentialBlock* credentials);
int32_t ZIZOVEDI_CALL RecordAppliedSettings(InterfaceInfo* proposed);

#endif
