// orvproxy's program, shared by orvproxy and orvproxy-demo (which installs its
// simulated host first).
#pragma once

// Returns the process exit status.
int OrvProxyMain(int argc, char **argv);
