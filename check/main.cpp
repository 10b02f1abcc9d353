// tarvo-check as the receiver runs it: the checks alone, no preview.
#include "app/check.h"

int main(int argc, char** argv) { return TarvoCheckMain(argc, argv, {TARVO_VERSION, nullptr}); }
