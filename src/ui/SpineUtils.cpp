/*
 * Turns an atlas file and a skeleton file into a running view. Readers are kept in one map keyed
 * by atlas file name, so skeletons of the same atlas share its reader. Skeleton data, animation
 * state and mix settings are built afresh for each load and handed to the view together as the
 * last step.
 */
#include "ui/SpineUtils.h"

#include <map>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/skeleton/skeleton_data.h"

namespace vendrix::SpineUtils {

using namespace engine;

namespace {

// A local static is built on first use, so a load made during static initialisation finds the map
// ready.
std::map<std::string, std::shared_ptr<skeleton::SkeletonJson>>& cache() {
    static std::map<std::string, std::shared_ptr<skeleton::SkeletonJson>> c;
    return c;
}

// A failed atlas is not stored, so the next request for it tries the file again.
std::shared_ptr<skeleton::SkeletonJson> reader(const std::string& atlasFile) {
    auto& c = cache();
    if (auto it = c.find(atlasFile); it != c.end()) return it->second;
    std::string error;
    auto atlas = skeleton::Atlas::load(std::string(kFolder) + atlasFile, BaseDir::Resource, &error);
    if (!atlas) {
        logLine("SpineUtils: cannot load atlas " + std::string(kFolder) + atlasFile + ": " + error);
        return nullptr;
    }
    auto r = std::make_shared<skeleton::SkeletonJson>(atlas);
    c[atlasFile] = r;
    return r;
}

} // namespace

// The file name is noted on the view before anything can fail. The view is started only when atlas
// and skeleton have both been read.
bool loadInto(SkeletonView& view, const std::string& atlasFile, const std::string& jsonFile,
              double mix, int extraFrames) {
    view.jsonFile = jsonFile;
    auto r = reader(atlasFile);
    if (!r) return false;
    std::string error;
    auto data = r->readFile(std::string(kFolder) + jsonFile, BaseDir::Resource, &error);
    if (!data) {
        logLine("SpineUtils: cannot load skeleton " + std::string(kFolder) + jsonFile + ": " +
                error);
        return false;
    }
    auto skel = skeleton::Skeleton::create(data);
    auto stateData = std::make_shared<skeleton::AnimationStateData>(data);
    // Applies to animation pairs without a mix of their own; 0, as the toggle passes, switches
    // with no crossfade.
    stateData->defaultMix = mix;
    auto state = std::make_shared<skeleton::AnimationState>(stateData);
    state->timeScale = 1;
    view.start(std::move(skel), std::move(state), extraFrames);
    return true;
}

SkeletonViewPtr loadSkeleton(const std::string& atlasFile, const std::string& jsonFile, double mix,
                             int extraFrames) {
    auto view = makeView<SkeletonView>();
    loadInto(*view, atlasFile, jsonFile, mix, extraFrames);
    return view;
}

// Drops the cache's own references only; whoever still shares a reader keeps it.
void clearCache() {
    cache().clear();
}

size_t cachedAtlases() {
    return cache().size();
}

} // namespace vendrix::SpineUtils
