#pragma once

#include <QStringList>

#include <atomic>

// A run that draws the picture of the matching needs Qt's GUI libraries, and
// one that writes geotagged copies needs libexiv2; together they take longer to
// load than a batch run of thousands of photos takes to read them. quindle-cli
// hands such a run to its sibling quindle-cli-full, the same program built with
// both, and ends as it ends; Ctrl-C reaches it too.
constexpr const char* kFullProgram = "quindle-cli-full";

// Whether the arguments ask for what only the sibling does; known before the
// arguments are read in full.
bool NeedsFullProgram(const QStringList& arguments);

// Runs the sibling beside this program with the arguments and returns its exit
// status; throws std::runtime_error when it cannot be started.
int RunFullProgram(const QStringList& arguments, const std::atomic<bool>& interrupted);
