// The `terminal` subcommand of mt6402util: the Command Tester, interactive, on a console.
#pragma once
#include <string>
#include <vector>

#include "cli/CliCommand.h"

// Contacts the module, then sends each typed command exactly as typed (nothing added) when Enter
// is pressed or as soon as it ends in ";", and shows what the module sends as it arrives. ":N"
// sends macro N, ":macros" lists the macros. End of input (Ctrl+D) or Ctrl+C closes the port and
// ends with 0; 1 when the port went away meanwhile, 2 for wrong words, 3 when the port cannot be
// opened, 4 when the module does not answer the contact.
int RunTerminalCommand(const CliContext& context, const std::vector<std::wstring>& args);
