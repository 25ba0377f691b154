// HostBase: the core's view of the host process, in slot order.  Status 0
// means success or acceptance, 2 means not supported.  Everything but `log`
// is called on the receive thread only, while a datagram is handled.
#ifndef NAMER_HOSTBASE_H
#define NAMER_HOSTBASE_H

#include <stdint.h>

class RecordList;

class HostBase {
public:
    virtual int32_t checkCommandSupport(int32_t command) = 0;
    virtual int32_t checkCredentials(const char* userName,
                                     const char* password) = 0;
    // Each forwards one HostCode (namer/wire/Protocol.h) to the host:
    // HostCodeAction, HostCodeStatus, HostCodeSettingsNotify and
    // HostCodeBootAction in turn.
    virtual void forward1099() = 0;
    virtual int32_t forward1100() = 0;
    virtual int32_t forward101() = 0;
    virtual int32_t forward100() = 0;
    virtual int32_t checkUserCommand(int32_t command) = 0;
    virtual int32_t runUserCommand(int32_t command, const RecordList& request,
                                   RecordList& reply) = 0;
    virtual void log(int32_t level, const char* text) = 0;

protected:
    ~HostBase() {}
};

#endif
