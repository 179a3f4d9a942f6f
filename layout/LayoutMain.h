#pragma once

// orvlayout's whole program; main() and orvlayout-demo call it.
int OrvLayoutMain(int argc, char **argv);
