#pragma once
// How a running test bends its demand curve where the chamber has not followed: holds
// move the rest of the test later, the SHORT cut and the operator's advance drop the
// part of the current segment ahead. The time axis itself never moves under a cut or
// an advance: the later samples slide down onto it.
namespace kelvora::chamber {

class CChamberDoc;

// Holds the timeline by `dtMinutes`: every sample from the current one on, and its
// segment end, moves later; the test grows by the same time.
void HoldTimeline(CChamberDoc& doc, float dtMinutes);

// The SHORT cut with the controlling temperature `x`, when x lies inside the soak window
// around the current demand: the stretch of the segment ahead whose demand also lies
// inside the window of x is cut away, and the test shortens by it. Returns the minutes cut.
float CutShortSegment(CChamberDoc& doc, float x);

// "Advance the current test to the next level": the rest of the current segment is
// dropped; the end of the test stays where it was.
void AdvanceToNextSegment(CChamberDoc& doc);

// The first sample (0 <= j < D - 1) whose time is not below `minutes` (D - 1 when none).
int FirstSampleAtOrAfter(const CChamberDoc& doc, float minutes);

}  // namespace kelvora::chamber
