// SocketTrace: the diagnostic hook that sees every socket failure of the
// transport.  Callers of the transport only learn false or 0; the hook also
// learns where the failure happened and the platform's error code (errno on
// POSIX, WSAGetLastError on Windows).  By default nothing is installed and a
// failure costs one atomic load.
#ifndef WIN32_DLL_SOCKETTRACE_H
#define WIN32_DLL_SOCKETTRACE_H

// The step of the transport that failed.
enum class SocketFailure {
    Create,            // creating a socket in `open`
    SetBroadcast,      // allowing broadcasts in `open`
    SetExclusiveUse,   // claiming the port for this socket alone in `open`
                       // (Windows; POSIX binds exclusively by default)
    Bind,              // binding to the slot's port in `open`
    SetNonBlocking,    // making reads return at once in `open` (Windows;
                       // POSIX asks so on every read)
    SetReceiveBuffer,  // asking for a larger receive buffer in `open` (the
                       // socket is still used, with the platform's buffer)
    Wait,              // the readiness wait in `receive`
    Receive,           // reading a datagram in `receive` (also one too long)
    Send               // `send`
};

typedef void (*SocketTraceHook)(SocketFailure place, int errorCode);

// Installs `hook` for every later failure, on any thread; null removes it.
// The hook runs on the thread that failed and must not call the transport.
void SetSocketTraceHook(SocketTraceHook hook);

// Hands one failure to the installed hook, if any.
void TraceSocketFailure(SocketFailure place, int errorCode);

#endif
