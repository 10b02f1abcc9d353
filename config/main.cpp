// tarvo-config, the same program on the receiver and on a PC.
#include "app/config_tool.h"

int main(int argc, char** argv) { return TarvoConfigMain(argc, argv, TARVO_VERSION); }
