// The program's start, shared by orvcli and orvcli-demo: discovery, then the
// prompt loop or the one command of the arguments. orvcli-demo installs its
// simulated host before calling it.
#pragma once

// Returns the process exit status (the mode's result; the caller's exit
// takes it modulo 256).
int OrvCliMain(int argc, char **argv);

// The bash completion's question, "<program> --complete [WORD...] PARTIAL": prints the words that
// may complete PARTIAL after the command words WORD, one a line, and returns true. Any other
// argument list returns false, untouched. Called before discovery: nothing else runs.
bool OrvCliCompletion(int argc, char **argv);
