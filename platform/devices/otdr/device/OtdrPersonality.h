// One simulated OTDR: what identifies it, what its ROM and description
// memory hold, how its converter behaves and which link hangs on its port.
// The built-in default is the level-2 unit every other row is compared with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "otdr/LinkDescription.h"

struct OtdrLaserSpec {
  int32_t wavelengthNm = 1550;
  // Backscatter level at the fibre start for a 1000 ns pulse (5 x log10 of
  // the span), before the receiver's gains.
  double launchDb = -2.0;
};

struct OtdrPersonality {
  std::string name = "SIM-720-L2";

  // Identification.
  uint16_t model = 720;
  uint8_t typeByte = 0x21;
  uint8_t codeByte = 107;  // also selects the protocol level
  double clock = 80.00;    // identification "version": ns per tick = 2000 / clock
  uint16_t serialWord = 42;
  uint16_t thirdWord = 0;
  uint16_t fourthWord = 1024;  // firmware text address and buffer offset
  uint8_t monthCount = 1;      // short record: 1 = January 1990
  uint8_t day = 1;
  uint16_t monthsSince2000 = 0;  // long record
  uint8_t linkCode = 6;          // answer to the Bluetooth link's handshake: plain reads

  // Memories.
  uint16_t planAddress = 16128;                                           // DM address of the uploaded plan
  std::string firmwareText;                                               // ROM text at fourthWord, "MFID=..." to "$"
  std::string unitText;                                                   // description memory text (ini)
  std::vector<uint8_t> programId = {'S', 'I', 'M', 'D', 'S', 'P', 0, 0};  // 0xB0 reply

  // Receiver and converter.
  int32_t fullScale = 4095;     // codes per shot
  double darkZeroRatio = 0.05;  // dark level as a fraction of full scale
  double noiseCodes = 2.0;      // sigma of one shot, codes
  double mainGain = 1.0;        // linear gain with the M gain bit set
  double lowGainFactor = 1.0;   // divisor with the low-gain bit
  double lowPowerFactor = 1.0;  // divisor with the low-power bit
  // The fixed part of the time of the first sample (ns, two-way): the
  // module's delay constant less its hardware constant in tenths, the
  // firmware's "Dly" and the laser's delay dT (94 - 10 - 232 - 0). The tick
  // terms (the hardware constant's 12 half ticks, k ticks and one point
  // spacing) are added by the device, as the module's start delay adds them.
  double delayNs = -148.0;
  bool apd = false;        // bias-dependent noise and dark level (PWMax > 4)
  int32_t thermostat = 0;  // 0 none, 1 or 2: the unit's TS mode
  double temperatureC = 25.0;
  int32_t offset21 = 0;  // channel offsets the unit file states (U25, U25A)
  int32_t offset16 = 0;
  uint16_t channel22 = 0;  // port light reading (the cooler's with thermostat 2)
  // Foreign light on the port adds to channel 22 in proportion to its power,
  // reaching a whole 65535 counts at this power (dBm).
  double portFullScaleDbm = -20.0;
  // The cooler of a thermostat-2 unit: the drive it settles at once on, as
  // the module reads it from channel 22, and how fast it gets there.
  double coolerDrive = 1.5;
  double coolerTimeMs = 3000.0;
  uint16_t channel23 = 0;  // supply reading
  // The light-source number of the 650 nm visible laser on the port (the
  // module sends the number times 16 in the light-source command); 0: none.
  int32_t vflSource = 0;
  std::vector<OtdrLaserSpec> lasers = {OtdrLaserSpec{}};

  // The link on the port, as a link description text.
  std::string linkText;
  uint64_t seed = 1;

  // 0..3 from the code byte.
  int ProtocolLevel() const;
  // Two-way ns per tick.
  double TickNs() const { return 2000.0 / clock; }
};

// The built-in default personality.
OtdrPersonality DefaultOtdrPersonality();

// The text form: "key=value" lines, "#" starts a comment line. Repeated
// "firmware", "unit" and "link" keys append one line each to those texts;
// "linkfile" reads a link description file (relative to the personality
// file's folder when loaded from a file); "laser=wavelength,launch" adds one
// laser (the first replaces the default set). Unknown keys are errors.
bool ParseOtdrPersonality(const std::string& text, const std::string& folder, OtdrPersonality& out, std::string& error);
bool LoadOtdrPersonality(const std::string& path, OtdrPersonality& out, std::string& error);

// CRC-16, polynomial 0x1021, MSB first, initial 0 (XMODEM).
uint16_t Crc16Xmodem(const uint8_t* data, size_t size);
