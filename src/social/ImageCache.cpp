#include "social/ImageCache.h"

#include <cmath>

#include "engine/files.h"
#include "social/DataCache.h"

namespace vendrix {

namespace {

// Picture names come from player records: only a plain file name inside the folder is looked
// at, never a path that climbs out of it.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

ImageCache::ImageCache(Options options)
    : m_options(std::move(options)),
      m_baseDir(m_options.baseDir.value_or(engine::baseDir(engine::BaseDir::Documents))),
      m_store(m_options.name, DataSaver::Rules{.keys = {{"data", DataSaver::Kind::Object}}}) {
    auto data = m_store.get("data");
    if (data.is_object()) m_data = std::move(data);
}

bool ImageCache::isCached(std::string_view fileName, std::optional<double> hours) {
    std::string key(fileName);
    auto it = m_data.find(key);
    if (it != m_data.end()) {
        auto fetched = DataSaver::wholeNumber(*it);
        double limit = hours.value_or(m_options.expTime) * 3600;
        long long now = cacheNowSeconds();
        // A fetch time ahead of the clock (set back since) would keep the picture young for
        // ever.
        if (fetched && *fetched <= now &&
            static_cast<double>(now) - static_cast<double>(*fetched) <= limit &&
            isPlainFileName(fileName) && engine::fileExists(m_baseDir / key))
            return true;
        m_data.erase(key);
    }
    return false;
}

ImageCache::FileRef ImageCache::getCached(std::string_view fileName) const {
    return {std::string(fileName), m_baseDir};
}

void ImageCache::setCache(std::string_view fileName) {
    m_data[std::string(fileName)] = cacheNowSeconds();
    save();
}

void ImageCache::save() {
    m_store.set("data", m_data);
}

} // namespace vendrix
