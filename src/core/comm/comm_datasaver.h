// The store of one data file: a JSON object in the documents folder, held in memory for the run
// and written back whole (atomically) on each change. Before each replacement the file on disk
// becomes the previous copy ("<name>.bak"), so a damaged file falls back to the state one write
// earlier instead of to an empty store.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix {

class DataSaver {
  public:
    // Unreadable: the file or its previous copy is there but could not be read (permission
    // denied, I/O error). Both are left as they are and the store keeps its changes in memory
    // for the run, starting from the previous copy when only the file was unreadable and the
    // copy is good.
    enum class Source { Missing, File, PreviousCopy, Nothing, Unreadable };

    // Reads the file at once. "encrypted" is kept for callers that pass it; files are plain.
    // A name that is not one plain file name ("a/b", "..") gives a store in memory only. With a
    // folder (itself one plain name) the file lives in that folder of the documents folder.
    explicit DataSaver(std::string fileName, bool encrypted = false, std::string folder = {});

    // The stored value, or def when the key is absent (a stored false or 0 comes back as is).
    nlohmann::json get(std::string_view key, const nlohmann::json& def = nullptr) const;
    // A null value removes the key. Unless noWrite, writes the file; false when that failed
    // (the value stays in memory either way).
    bool set(std::string_view key, nlohmann::json value, bool noWrite = false);
    bool save();
    // Empties the table, the previous copy and the file: cleared data never comes back.
    bool clear();

    // The table itself, for callers that change a stored list in place and then save.
    nlohmann::json& data() { return m_data; }
    const nlohmann::json& data() const { return m_data; }
    const std::string& fileName() const { return m_fileName; }
    const std::string& folder() const { return m_folder; }
    bool encrypted() const { return m_encrypted; }
    // Where the construction found the data: no file, the file, its previous copy (the file was
    // damaged, or something other than a file stands in its place), nothing usable at all (both
    // damaged), or an unreadable file.
    Source loadedFrom() const { return m_source; }
    // True when the run must not write the files (one of them could not be read); set and save
    // then return false and keep the values in memory.
    bool memoryOnly() const { return m_memoryOnly; }

    // A stored number as a whole number (a fraction cut towards zero); nothing for a value that
    // is not a number or that no 64-bit whole number holds, as a damaged file may have.
    static std::optional<long long> wholeNumber(const nlohmann::json& value);

    static std::string previousCopyName(std::string_view fileName);
    // Deletes a store's file and its previous copy (data deletion outside a running store).
    static void removeFiles(std::string_view fileName);

  private:
    bool hasFile() const;
    // A name inside the store's folder, relative to the documents folder.
    std::string relative(std::string_view name) const;
    void load();
    void loadPreviousCopy(Source found);
    bool rotatePreviousCopy();

    std::string m_fileName;
    std::string m_folder;
    bool m_encrypted = false;
    nlohmann::json m_data = nlohmann::json::object();
    Source m_source = Source::Missing;
    bool m_memoryOnly = false;
    // The text now in the file when it is known good (read or written by us); empty otherwise.
    std::string m_goodFileText;
};

// The name the game's modules use for the store.
using comm_datasaver = DataSaver;

} // namespace vendrix
