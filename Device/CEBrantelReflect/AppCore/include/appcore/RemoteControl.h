// The reflectometer's switch of the OTDR port for the remote-link
// programs: on, it lets a remote peer take the port until the user closes
// the waiting box; off again, it ends a remote-API connection still using
// the port.
#pragma once

class CCEMorvikReflectConfig;

void EnableRemoteControl(CCEMorvikReflectConfig& config, bool enable);
