// The store of one data file: a JSON object in the documents folder, held in memory for the run
// and written back whole (atomically) on each change. Before each replacement the file on disk
// becomes the previous copy ("<name>.bak"), so a damaged file falls back to the state one write
// earlier instead of to an empty store. Each store has a size its file may reach and, where it
// knows them, the kinds of value its keys hold; a file past its size or with values of the wrong
// kind gives way to a good previous copy.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix {

// The kinds of value a store checks. WholeNumber: a number without a fraction that a 64-bit whole
// number holds (what the game's counts and amounts are).
enum class DataKind { Number, WholeNumber, Boolean, Text, List, Object };

struct DataFileRules {
    static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
    // A file past this is not read (it is set aside as "<name>.big" and the previous copy taken
    // instead), and a table whose text would pass it is not written.
    std::uintmax_t maxBytes = kDefaultMaxBytes;
    // The kind of value under each named key. A value of another kind is damage: the load
    // prefers a previous copy without any, and otherwise such keys are dropped and read their
    // defaults. Keys named nowhere may hold anything...
    std::vector<std::pair<std::string, DataKind>> keys = {};
    // ...unless every other key holds one kind (stores keyed by names or ids).
    std::optional<DataKind> otherKeys = {};
};

class DataSaver {
  public:
    // Unreadable: the file or its previous copy is there but could not be read (permission
    // denied, I/O error). Both are left as they are and the store keeps its changes in memory
    // for the run, starting from the previous copy when only the file was unreadable and the
    // copy is good.
    enum class Source { Missing, File, PreviousCopy, Nothing, Unreadable };

    using Kind = DataKind;
    using Rules = DataFileRules;
    static constexpr std::uintmax_t kDefaultMaxBytes = DataFileRules::kDefaultMaxBytes;

    // Reads the file at once. "encrypted" is kept for callers that pass it; files are plain.
    // A name that is not one plain file name ("a/b", "..") gives a store in memory only. With a
    // folder (itself one plain name) the file lives in that folder of the documents folder.
    explicit DataSaver(std::string fileName, bool encrypted = false, std::string folder = {},
                       Rules rules = {});
    DataSaver(std::string fileName, Rules rules);

    // The stored value, or def when the key is absent (a stored false or 0 comes back as is).
    nlohmann::json get(std::string_view key, const nlohmann::json& def = nullptr) const;
    // A null value removes the key. Unless noWrite, writes the file; false when that failed or
    // the table grew past the store's size (the value stays in memory either way).
    bool set(std::string_view key, nlohmann::json value, bool noWrite = false);
    bool save();
    // Empties the table, the previous copy, a file set aside for its size and the file: cleared
    // data never comes back.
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
    static bool isKind(const nlohmann::json& value, Kind kind);

    static std::string previousCopyName(std::string_view fileName);
    // Deletes a store's file, its previous copy and what was set aside for its size (data
    // deletion outside a running store).
    static void removeFiles(std::string_view fileName);

  private:
    bool hasFile() const;
    // A name inside the store's folder, relative to the documents folder.
    std::string relative(std::string_view name) const;
    void load();
    void loadPreviousCopy(Source found);
    bool rotatePreviousCopy();
    // The keys of a table whose values are not of their kind.
    std::vector<std::string> wrongKinds(const nlohmann::json& table) const;
    // Drops those keys from the table just taken, saying which read their defaults.
    void dropWrongKinds(const std::vector<std::string>& keys);

    std::string m_fileName;
    std::string m_folder;
    bool m_encrypted = false;
    Rules m_rules;
    bool m_sizeRefused = false; // logged once until a write fits again
    nlohmann::json m_data = nlohmann::json::object();
    Source m_source = Source::Missing;
    bool m_memoryOnly = false;
    // The text now in the file when it is known good (read or written by us); empty otherwise.
    std::string m_goodFileText;
};

// The name the game's modules use for the store.
using comm_datasaver = DataSaver;

} // namespace vendrix
