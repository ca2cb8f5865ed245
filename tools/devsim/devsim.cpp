// devsim: acts on the simulated instrument of a machine root from outside
// its programs, as its hardware would.
//
//   devsim --root DIR scope-button    presses the inspection scope's button
#include <cstdio>
#include <cstring>
#include <string>

#include "ScopeButton.h"
#include "standin/path.h"

int main(int argc, char** argv)
{
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--root") == 0) {
    win::SetMachineRoot(argv[i + 1]);
    i += 2;
  }
  win::SetMachineKind(win::MachineKind::Instrument);
  const std::string command = i < argc ? argv[i] : "";
  if (command == "scope-button")
    return PressScopeButton();
  std::fprintf(stderr, "usage: devsim [--root DIR] scope-button\n");
  return 2;
}
