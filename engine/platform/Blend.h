#pragma once
// Copying a made picture onto the software frame without SDL's run-length coding: SDL codes a
// picture at its first copy onto each surface, on the thread that draws, which for a picture
// that turns (a new step most frames) or a room's first frame costs more than the copies.
// Here the runs are found where the picture is made, on any thread.

struct SDL_Surface;
struct SDL_Rect;

namespace eng {

// Finds the runs of clear, opaque and see-through pixels in each row of a straight-alpha ARGB
// picture and keeps them with it (in its userdata). Touches nothing else, so any thread may.
void markRuns(SDL_Surface* picture);

// Frees a picture and the runs kept with it.
void freePicture(SDL_Surface* picture);

// Copies a picture with runs onto the frame as SDL_BlitSurface copies a run-length coded one
// (the same clipping, the same bytes): clear pixels leave the frame, opaque ones replace it,
// the rest blend by SDL's formula. False when it cannot (no runs, a frame of another layout)
// and nothing was drawn.
bool blendRuns(SDL_Surface* picture, const SDL_Rect* from, SDL_Surface* frame, const SDL_Rect* to);

}  // namespace eng
