// The `fetch` subcommand of mt6402util: new firmware files from the maker's file server.
#pragma once
#include <string>
#include <vector>

#include "cli/CliCommand.h"

// fetch [--folder DIR] [--server HOST[:PORT]] [--verbose] [--trace]
int RunFetchCommand(const CliContext& context, const std::vector<std::wstring>& args);
