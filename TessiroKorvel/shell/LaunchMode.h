#pragma once

namespace korvel {

// What a run starts: the tray application, or the command line when "--cli" stands
// anywhere among the arguments (the program path included), exactly as written.
enum class LaunchMode {
    application,
    commandLine,
};

LaunchMode launchMode(int argc, const char* const* argv);

} // namespace korvel
