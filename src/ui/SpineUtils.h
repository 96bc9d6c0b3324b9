// Loading skeletons of "data/" into SkeletonViews. Each atlas file is read once, with its page
// pictures, and kept for the whole process; the skeleton file is read anew on every load.
#pragma once
#include <memory>
#include <string>

#include "ui/SkeletonView.h"

namespace vendrix::SpineUtils {

inline constexpr const char* kFolder = "data/";
inline constexpr const char* kMainAtlas = "vendrix.atlas";

// mix: default crossfade between consecutive animations, seconds. extraFrames: frames still
// drawn after the view goes idle. A missing or broken file is logged and gives a view that shows
// nothing and ignores every call (disposed() is true).
SkeletonViewPtr loadSkeleton(const std::string& atlasFile, const std::string& jsonFile,
                             double mix = 0.1, int extraFrames = 0);
// The same into a view made by a subclass (buttons, toggles); false when loading failed.
bool loadInto(SkeletonView& view, const std::string& atlasFile, const std::string& jsonFile,
              double mix = 0.1, int extraFrames = 0);
void clearCache();
// Atlases currently cached (tests).
size_t cachedAtlases();

} // namespace vendrix::SpineUtils
