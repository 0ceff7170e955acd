#pragma once

#include <QStringList>

#include <atomic>

// A run that draws the picture of the matching needs Qt's GUI libraries, which
// a batch run should not load at its start. quindle-cli hands such a run to its
// sibling quindle-cli-plot, the same program built with pictures, and ends as
// it ends; Ctrl-C reaches it too.
constexpr const char* kPictureProgram = "quindle-cli-plot";

// Runs the sibling beside this program with the arguments and returns its exit
// status; throws std::runtime_error when it cannot be started.
int RunPictureProgram(const QStringList& arguments, const std::atomic<bool>& interrupted);
