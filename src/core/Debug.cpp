/*
 * Turns byte counts into short readable text and logs a texture figure and a system figure that
 * way.
 */
#include "core/Debug.h"

#include <cstdio>

#include "engine/log.h"

namespace vendrix::Debug {

std::string formatMemorySize(double bytes) {
    static const char* units[] = {"B", "KB", "MB", "GB"};
    int u = 0;
    // 1536 becomes 1.50 KB, while exactly 1024 stays "1024.00 B" because the test is strict.
    while (bytes > 1024 && u < 3) {
        bytes /= 1024;
        ++u;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f %s", bytes, units[u]);
    return buf;
}

void printMemoryInfo(double textureBytes, double systemBytes) {
    engine::logLine("  textureMemory:     " + formatMemorySize(textureBytes));
    engine::logLine("  systemMemory:     " + formatMemorySize(systemBytes));
}

} // namespace vendrix::Debug
