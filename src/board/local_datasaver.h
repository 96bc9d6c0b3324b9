// A small key-value data file: one JSON object in the documents folder, read once when the store is
// made and rewritten whole (atomically) on every change. The puzzle save and the hint state keep
// their levels in such files. A missing or unreadable file reads as an empty object.
#pragma once
#include <string>
#include <nlohmann/json.hpp>

namespace vendrix {

class LocalDataSaver {
  public:
    explicit LocalDataSaver(std::string fileName);

    // The stored value, or def when the key is absent (a stored false or 0 comes back as it is).
    nlohmann::json get(const std::string& key, const nlohmann::json& def = nullptr) const;
    // A null value removes the key. Unless noWrite, the file is written at once.
    void set(const std::string& key, const nlohmann::json& value, bool noWrite = false);
    bool save();
    void clear();

    const nlohmann::json& data() const { return m_data; }
    const std::string& fileName() const { return m_fileName; }

  private:
    std::string m_fileName;
    nlohmann::json m_data = nlohmann::json::object();
};

} // namespace vendrix
