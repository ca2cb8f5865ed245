// Sound: the system beep and PlaySound, headless.
//
// Nothing reaches a loudspeaker: every beep and every sound played is
// written as a WAV file (PCM) into <spool folder>/sound/ (standin/spool.h),
// "<n>-beep.wav" and "<n>-<name>.wav", one per play, so that tests can
// check what was played. Durations are kept on the machine's clock
// (standin/clock.h): Beep and a synchronous PlaySound return after the sound's
// length, at once under a test's ManualClock.
//
// Beep(frequency, duration): a sine tone, 44100 Hz mono 16-bit; FALSE with
// ERROR_INVALID_PARAMETER outside 37..32767 Hz.
//
// PlaySoundW(sound, module, flags): SND_FILENAME (a Windows path of a PCM
// WAV file), SND_MEMORY (the WAV file's bytes), SND_ALIAS or neither (a
// system sound name: the machine has no sound scheme, so every alias is the
// default sound, a 200 ms tone at 800 Hz); a sound that cannot be found or
// read is the default sound too, or FALSE with SND_NODEFAULT. SND_ASYNC
// returns at once (with SND_LOOP: until stopped; the WAV holds one pass);
// a NULL sound or SND_PURGE stops what plays. SND_RESOURCE is not offered
// (FALSE).
#pragma once

#include "win/types.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_NOWAIT 0x00002000L
#define SND_ALIAS 0x00010000L
#define SND_FILENAME 0x00020000L
#define SND_RESOURCE 0x00040004L

extern "C" {
BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);
BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);
}

#define PlaySound PlaySoundW
