/*
 * Loads a JSON object from a documents file into memory and answers reads from that copy. Changes
 * go to memory first, and save then writes the whole object out. A change made with noWrite
 * reaches the disk only with the next save, so several changes can share one write.
 */
#include "board/local_datasaver.h"

#include "engine/files.h"
#include "engine/log.h"

namespace vendrix {

LocalDataSaver::LocalDataSaver(std::string fileName) : m_fileName(std::move(fileName)) {
    auto path = engine::pathForFile(m_fileName, engine::BaseDir::Documents);
    auto text = engine::readFile(path);
    if (!text || text->empty()) return;
    // With exceptions off, broken text gives a discarded value, which fails the object test just
    // as an array does.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_object())
        m_data = std::move(parsed);
    else
        engine::logLine("data file " + m_fileName + " does not hold an object; starting empty");
}

nlohmann::json LocalDataSaver::get(const std::string& key, const nlohmann::json& def) const {
    auto it = m_data.find(key);
    return it == m_data.end() ? def : *it;
}

void LocalDataSaver::set(const std::string& key, const nlohmann::json& value, bool noWrite) {
    if (value.is_null())
        m_data.erase(key);
    else
        m_data[key] = value;
    if (!noWrite) save();
}

bool LocalDataSaver::save() {
    auto path = engine::pathForFile(m_fileName, engine::BaseDir::Documents);
    // The error code keeps a failure here from throwing.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    bool ok = engine::writeFileAtomic(path, m_data.dump());
    if (!ok) engine::logLine("could not write data file " + m_fileName);
    return ok;
}

void LocalDataSaver::clear() {
    m_data = nlohmann::json::object();
    save();
}

} // namespace vendrix
