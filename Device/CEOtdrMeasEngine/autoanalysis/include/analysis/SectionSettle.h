// Where a fibre section's backscatter starts after the event before it.
#pragma once

#include <cstdint>

class TSorData;

// The first point from a on where the trace has settled onto the fibre's
// line, as fitted over the second half of the section [a, b]: the mean of
// the next w points (w from the pulse length) lies within three standard
// errors of the line. An event's step, its reflection and the receiver's
// recovery after it end there. a when the section is too short to tell.
// With stopAtStep, a level that leaves the line by a step rather than by a
// dying response (as far off the line a pulse before the settling point as
// halfway there) keeps the start where the response reached that level, in
// front of the step. With atKnee too (behind an event that left the
// receiver unclipped: a clipped receiver's held level ends on a knee of its
// own), a level that nearly stops falling and then falls again, faster, to
// the line keeps the start in front of that fall as well.
int32_t SettledSectionStart(const TSorData& trace, int32_t a, int32_t b, int32_t pulsePoints, bool stopAtStep = false,
                            bool atKnee = false);

// The first point from a on, up to b, a pulse clear of a run held at the
// receiver's clip level (at or above clip, dB) that starts at a; a when the
// level at a lies below it. Such points are no fibre: a long pulse's
// backscatter can hold the clip level for kilometres behind the front.
int32_t ClearOfClipping(const TSorData& trace, int32_t a, int32_t b, double clip, int32_t pulsePoints);
