// The program's start, shared by orvcli and orvcli-demo: discovery, then the
// prompt loop or the one command of the arguments. orvcli-demo installs its
// simulated host before calling it.
#pragma once

// Returns the process exit status (the mode's result; the caller's exit
// takes it modulo 256).
int OrvCliMain(int argc, char **argv);
