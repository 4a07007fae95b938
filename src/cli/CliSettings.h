// The settings store the tool works on: the program's own, or the one named by --settings.
#pragma once
#include <memory>

#include "cli/CliCommand.h"
#include "model/SettingsStore.h"

// Null with the reason as the last-error value when the store cannot be opened.
std::unique_ptr<ISettingsStore> OpenCliSettings(const CliContext& context);

class CModelBase;

// After LoadSettings: a warning on standard error for a settings store that cannot be read at all
// (naming it and the reason), else one for each value found but unreadable. Nothing when all is well.
void ReportSettingsProblems(CModelBase& model);
