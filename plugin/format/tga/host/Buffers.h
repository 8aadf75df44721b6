// The plug-in's only ways into the host's buffer suite and a handle's size.
#pragma once

#include <cstdint>

#include "plugin/format/tga/host/HostSuites.h"

namespace tga {

// Written by the size fallback of QueryHandleSize and by nothing else; shared by all instances.
extern int16_t lastHandleError;

int16_t AllocateBuffer(const HostBufferSuite* suite, int64_t size, HostBufferId* bufferId);
void* LockBuffer(const HostBufferSuite* suite, HostBufferId bufferId, uint8_t flag);
void FreeBuffer(const HostBufferSuite* suite, HostBufferId bufferId);

// The size of the handle's data in bytes, 0 when it cannot be found.
int32_t QueryHandleSize(const HostHandleSuite* suite, HostHandle handle);

}  // namespace tga
