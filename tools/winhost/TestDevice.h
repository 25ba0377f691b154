// TestDevice: the one device and interface that winhost describes to the
// library (the Wine tests expect exactly this):
//
//   MAC 02:57:49:4e:45:30, type 7, subtype 3
//   text 37 "WineHost", 38 "1.0.0", 39 "i686 test build" or "x86-64 test
//   build" (the build's own architecture), 40 "zizovedidll under Wine"
//   interface "wine0": static 10.99.0.1, netmask 255.255.255.0,
//   gateway 10.99.0.254, extra 10.99.0.53, settings text "factory"
#ifndef TOOLS_WINHOST_TESTDEVICE_H
#define TOOLS_WINHOST_TESTDEVICE_H

#include "win32/dll/zizovedi.h"

DeviceInfo TestDevice();
InterfaceInfo TestInterface();

#endif
