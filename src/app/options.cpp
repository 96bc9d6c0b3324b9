/*
 * Turns the arguments into an Options value in one pass from left to right, checking each value as
 * it is read, so the first bad argument ends the parse with a message and no options. An option
 * given twice keeps its later value. The usage text takes its profile names from the engine's own
 * list, the one that --device is checked against.
 */
#include "app/options.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "engine/clock.h"
#include "engine/device_profile.h"

namespace vendrix::app {

std::string usage() {
    std::string ids;
    for (auto& id : engine::deviceProfileIds())
        ids += (ids.empty() ? "" : ", ") + id;
    return "usage: vendrix [--headless] [--size WxH] [--device PROFILE] [--data-dir DIR]\n"
           "               [--config FILE] [--seed N] [--now ISO-TIME] [--script FILE]\n"
           "               [--screenshot FILE] [--dump FILE] [--frames N] [--assets DIR]\n"
           "               [--launch-notification JSON]\n"
           "headless without a script: --frames N runs N frames, else the game runs until the\n"
           "menu's intro is over; then the screenshot and the dump are written\n"
           "profiles: " +
           ids + "\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current one and moves i onto it, so the loop's own step
        // then goes past it. The next argument is taken whatever it looks like, even when it
        // starts with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--device") {
            if (!value(o.device)) return std::nullopt;
            if (!engine::deviceProfile(o.device)) {
                error = "unknown device profile: " + o.device;
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            int w = 0, h = 0;
            char x = 0;
            // All three parts must be read: "1080x1920" gives 1080, 'x' and 1920, while "1080"
            // alone reads one part and is refused. Each side must lie from 16 to 8192.
            if (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') ||
                w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "--size wants WxH, for example 1080x1920";
                return std::nullopt;
            }
            o.size = {w, h};
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetDir)) return std::nullopt;
        } else if (a == "--config") {
            if (!value(o.configFile)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--dump") {
            if (!value(o.dumpFile)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--now") {
            if (!value(o.now)) return std::nullopt;
            // The parse is only a check here; the option keeps the text itself, so whoever uses it
            // parses it again.
            if (!engine::parseIsoTime(o.now)) {
                error = "--now wants a local time such as 2026-03-01T10:00:00";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            try {
                // std::stoull throws when there are no digits or the number does not fit, and the
                // catch turns both into the message.
                o.seed = std::stoull(v);
            } catch (...) {
                error = "--seed wants a whole number";
                return std::nullopt;
            }
        } else if (a == "--launch-notification") {
            if (!value(o.launchNotification)) return std::nullopt;
            if (!nlohmann::json::accept(o.launchNotification)) {
                error = "--launch-notification wants a JSON object such as "
                        "{\"type\": \"remote\", \"custom\": {}}";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            try {
                // Zero and negative counts become 1, so "--frames 0" still runs one frame. Leaving
                // the option out is a different case, since frames then stays empty.
                o.frames = std::max(1, std::stoi(v));
            } catch (...) {
                error = "--frames wants a whole number";
                return std::nullopt;
            }
        } else {
            error = "unknown argument: " + a;
            return std::nullopt;
        }
    }
    return o;
}

} // namespace vendrix::app
