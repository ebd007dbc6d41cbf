#pragma once
// The system's font configuration is read once per program: the list of
// installed faces and the rules that choose among them. On this platform
// that reading is about a tenth of a start. Begun on a thread of its own at
// the very start, it runs beside the building of the window; the layer
// waits for it where it first needs a font. When the program goes on to its
// windows (TApplication::Initialize), the thread also fills Qt's list of
// installed faces. No Qt here.

// Starts reading the font configuration; call once, early in the program's
// entry, before the window system is started and after every change the
// program makes to its environment (the thread reads the environment, and a
// variable set meanwhile can pull the list from under it). A program that
// ends before it is done waits for it as it ends.
void StartReadingFonts();
