// The native stand-in for the process heap (os_stand_in.cpp) asks this hook,
// when one is set, before it serves a request: true refuses it, as a full
// address space would. tests/heap/refusing_heap sets it.
#pragma once
#include <atomic>

using NativeHeapHook = bool (*)();
extern "C" std::atomic<NativeHeapHook> gNativeHeapRefuses;
