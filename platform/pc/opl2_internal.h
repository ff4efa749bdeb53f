// Constants shared by the OPL2 synthesis files.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kInstantAttackRate = 60;  // effective attack rates 60-63 jump to 0 dB
constexpr uint16_t kEnvMax = 511;           // 9-bit attenuation: silent

struct OplOperator;
// After a change of stage, level or rate: sets the step mask for the rate
// of the stage the envelope is in, and notes whether its level has reached
// the stage's end (attack at 0 dB, decay at the sustain level), so that
// the next sample moves it on to the next stage.
void OplRefreshEnvelope(OplOperator& o);

}  // namespace pc
