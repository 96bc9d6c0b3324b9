// vendrix: the game on desktop, or headless for tests, screenshots and benchmarks.
#include <cstdio>

#include <SDL.h>

#include "app/app.h"

// Turns the command line into one run of the app; its exit code is 2 for a bad command line.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = vendrix::app::parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), vendrix::app::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", vendrix::app::usage().c_str());
        return 0;
    }
    int rc = 1;
    {
        // The inner block destroys the app before SDL_Quit, so its destructor still runs with SDL
        // up.
        vendrix::app::App app(*options);
        if (app.init()) rc = app.run();
    }
    SDL_Quit();
    return rc;
}
