#pragma once
// The documents named on the command line, read before any Qt application object exists: every
// argument after the program's name except the options that Qt reads for itself (`-platform
// offscreen`, `-style=Fusion`, `--reverse`, …), which the application object would take out.
// The first start and a later one read them alike.
#include <QStringList>

namespace ProgramArguments {

QStringList documents(int argc, const char *const *argv);

} // namespace ProgramArguments
