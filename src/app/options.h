// The command line of the vendrix binary.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vendrix::app {

struct Options {
    bool headless = false;
    std::string device = "android-phone";
    std::optional<std::pair<int, int>> size; // --size WxH, wins over the profile's pixel size
    std::string dataDir;                     // --data-dir
    std::string assetDir;                    // --assets (defaults to build/assets)
    std::string configFile;                  // --config
    std::string screenshot;                  // --screenshot FILE: written after the run
    std::string dumpFile;                    // --dump FILE: written after the run
    std::string script;                      // --script FILE
    std::optional<unsigned long long> seed;  // --seed
    std::string now;                         // --now ISO-TIME
    std::string launchNotification;          // --launch-notification JSON: what launched the app
    // --frames N: headless frames to run without a script; none: until the menu's intro is over
    std::optional<int> frames;
    bool help = false;
};

// Parses argv; on a bad argument returns nullopt and sets error.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

} // namespace vendrix::app
