// The receiver binary.
#include "app/entry.h"

int main(int argc, char** argv) { return TarvoMain(argc, argv); }
