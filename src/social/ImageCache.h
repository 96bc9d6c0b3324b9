// Remembers when each downloaded picture file was fetched: a picture counts as cached while it is
// young enough and its file is still on disk. The download times live in a named data file under
// the single key "data" ({file name: epoch second}).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/comm/comm_datasaver.h"

namespace vendrix {

class ImageCache {
  public:
    struct Options {
        std::string name;
        double expTime = 24;                          // hours a picture stays young
        std::optional<std::filesystem::path> baseDir; // where the files lie; documents when unset
    };
    struct FileRef {
        std::string filename;
        std::filesystem::path baseDirectory;
    };

    explicit ImageCache(Options options);

    // True when the file was recorded, its age is at most `hours` (the cache's expTime when not
    // given) and it exists in baseDir. Otherwise the record is forgotten in memory.
    bool isCached(std::string_view fileName, std::optional<double> hours = {});
    // Where the file lies; no check.
    FileRef getCached(std::string_view fileName) const;
    // Records now as the file's download time and rewrites the data file.
    void setCache(std::string_view fileName);
    void save();

    const std::filesystem::path& baseDir() const { return m_baseDir; }

  private:
    Options m_options;
    std::filesystem::path m_baseDir;
    DataSaver m_store;
    nlohmann::json m_data = nlohmann::json::object();
};

} // namespace vendrix
