// Runs a built program as a user runs it, for the host tests.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs argv (the program's path first) with its standard output and error kept
// in files in the folder work; as the user and group user when it is 0 or more.
Outcome RunProgram(std::vector<std::string> argv, const std::string& work, int user = -1);
