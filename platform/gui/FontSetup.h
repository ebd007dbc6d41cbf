#pragma once
// The system's font configuration is read once per program: the list of
// installed faces and the rules that choose among them. On this platform
// that reading is about a tenth of a start. Begun on a thread of its own at
// the very start, it runs beside the building of the window; the layer
// waits for it where it first needs a font. No Qt here.

// Starts reading the font configuration; call once, first thing in the
// program's entry, before the window system is started. A program that ends
// before it is done waits for it as it ends.
void StartReadingFonts();
