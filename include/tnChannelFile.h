#pragma once
// Channel frame files: the frames of a list of channels as text, one line per frame, written from
// and read back into channels of the same names. Called by the host.
//
//   channel bob.j1 { /* joint */
//   	[0] = (0.5000);
//   	[1] = (0.6000);
//   }
class gList;

// Every channel but constraint-list and group-joint ones, frames 0 to the timeline's total
// duration; 1, or 0 when the file cannot be written.
int WriteChannels(const char* path, gList* channels);
// Reads the frames of each block into the list's channel of that name and of the type in the
// block's comment (of the name alone without one); blocks of channels the list lacks are warned
// about and passed over. 1, or 0 when the file cannot be read.
int ReadChannels(const char* path, gList* channels);
