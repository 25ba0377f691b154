// TarvioApplication: what the launcher relies on about the operator
// application Tarvio, a separate program: where its executable may be, the
// title of its top-level window, and how it is asked to close or minimise.
// Also the fixed values of the launcher's own start-up wait and failure
// message.
#ifndef LAUNCHER_TARVIOAPPLICATION_H
#define LAUNCHER_TARVIOAPPLICATION_H

#include <stdint.h>

const wchar_t kTarvioWindowTitle[] = L"Tarvio";

// Tried in this order; the second only when the first cannot be started.
const wchar_t kTarvioPrimaryExecutable[] =
    L"\\Program Files\\Tarvio\\bin\\Zivuva.voz";
const wchar_t kTarvioFallbackExecutable[] =
    L"\\Program Files\\Tarvio\\Zivuva.voz";

// The platform's new-console process creation flag, the only flag passed.
const uint32_t kCreateNewConsole = 0x10;

// After starting the application its window is looked for at once and then
// once per interval until the limit has passed.
const uint32_t kWindowWaitLimitMs = 30000;
const uint32_t kWindowCheckIntervalMs = 1000;

const wchar_t kLaunchFailureText[] = L"Unable to launch Zivuva.voz";
const wchar_t kLaunchFailureCaption[] = L"ZizivuVEZOviduvi.diz";
// A single OK button, no icon.
const uint32_t kMessageBoxOk = 0;

// The platform's "minimise" show command and "close" window message.
const int kShowMinimize = 6;
const uint32_t kCloseMessage = 16;

#endif
