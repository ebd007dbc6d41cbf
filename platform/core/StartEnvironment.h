#pragma once
// The environment the program was started with. At its start the program
// sets a few variables for the libraries it loads (the web engine's flags
// among them); the programs it starts get the environment as it was before
// that.

// Keeps a copy of the environment as it is now; only the first call
// counts. Called at the very start, before any thread exists.
void KeepStartEnvironment();
// The kept environment, as posix_spawn takes it; the current one where
// none was kept.
char** StartEnvironment();
