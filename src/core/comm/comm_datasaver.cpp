#include "core/comm/comm_datasaver.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>

#include "core/comm/ioUtils.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix {

using engine::BaseDir;
using engine::pathForFile;

namespace {

// One of the store's two files read and decoded. Ok with no value: the file is there and read
// but does not hold a JSON object (damaged).
struct FileRead {
    engine::ReadStatus status = engine::ReadStatus::Missing;
    std::string reason;
    std::optional<nlohmann::json> value;
    std::string text;
};

FileRead readObject(std::string_view name, std::uintmax_t maxBytes) {
    auto raw = engine::readDataFile(pathForFile(name, BaseDir::Documents), maxBytes);
    FileRead r{raw.status, std::move(raw.reason), std::nullopt, {}};
    if (raw.status != engine::ReadStatus::Ok) return r;
    auto j = ioUtils::decode(raw.text);
    if (j && j->is_object()) {
        r.value = std::move(j);
        r.text = std::move(raw.text);
    }
    return r;
}

// A store's name is one plain file name in the documents folder. Names are often built from
// outside text (a user id); one that would reach another folder gets no file at all.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string joined(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys)
        s += (s.empty() ? "" : ", ") + k;
    return s;
}

} // namespace

DataSaver::DataSaver(std::string fileName, bool encrypted, std::string folder, Rules rules)
    : m_fileName(std::move(fileName)), m_folder(std::move(folder)), m_encrypted(encrypted),
      m_rules(std::move(rules)) {
    load();
}

DataSaver::DataSaver(std::string fileName, Rules rules)
    : DataSaver(std::move(fileName), false, {}, std::move(rules)) {}

bool DataSaver::hasFile() const {
    return isPlainName(m_fileName) && (m_folder.empty() || isPlainName(m_folder));
}

std::string DataSaver::relative(std::string_view name) const {
    return m_folder.empty() ? std::string(name) : m_folder + "/" + std::string(name);
}

std::optional<long long> DataSaver::wholeNumber(const nlohmann::json& v) {
    return engine::jsonNumberTo<long long>(v);
}

bool DataSaver::isKind(const nlohmann::json& v, Kind kind) {
    switch (kind) {
    case Kind::Number:
        return v.is_number();
    case Kind::WholeNumber:
        if (v.is_number_float())
            return std::trunc(v.get<double>()) == v.get<double>() && wholeNumber(v).has_value();
        return engine::jsonInteger<long long>(v).has_value();
    case Kind::Boolean:
        return v.is_boolean();
    case Kind::Text:
        return v.is_string();
    case Kind::List:
        return v.is_array();
    case Kind::Object:
        return v.is_object();
    }
    return false;
}

std::string DataSaver::previousCopyName(std::string_view fileName) {
    return std::string(fileName) + ".bak";
}

void DataSaver::removeFiles(std::string_view fileName) {
    if (!isPlainName(fileName)) return;
    std::error_code ec;
    for (const auto& name : {previousCopyName(fileName), std::string(fileName)}) {
        auto path = pathForFile(name, BaseDir::Documents);
        std::filesystem::remove(engine::setAsideName(path), ec);
        std::filesystem::remove(path, ec);
    }
}

std::vector<std::string> DataSaver::wrongKinds(const nlohmann::json& table) const {
    std::vector<std::string> wrong;
    if (m_rules.keys.empty() && !m_rules.otherKeys) return wrong;
    for (const auto& [key, value] : table.items()) {
        if (value.is_null()) continue; // a stored null reads as absent anyway
        std::optional<Kind> kind = m_rules.otherKeys;
        for (const auto& [named, k] : m_rules.keys)
            if (named == key) kind = k;
        if (kind && !isKind(value, *kind)) wrong.push_back(key);
    }
    return wrong;
}

void DataSaver::dropWrongKinds(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    for (const auto& k : keys)
        m_data.erase(k);
    engine::logLine("comm_datasaver: \"" + m_fileName + "\" holds values of the wrong kind; " +
                    joined(keys) + " take their defaults");
}

void DataSaver::load() {
    m_data = nlohmann::json::object();
    m_goodFileText.clear();
    m_source = Source::Missing;
    m_memoryOnly = false;
    if (!hasFile()) {
        if (!m_fileName.empty())
            engine::logLine("comm_datasaver: a store name that is not a plain file name; "
                            "its data lives in memory only");
        return;
    }
    const std::string quoted = "\"" + m_fileName + "\"";
    FileRead file = readObject(relative(m_fileName), m_rules.maxBytes);
    switch (file.status) {
    case engine::ReadStatus::Missing: {
        // A fresh install. A previous copy without its file is data deleted from outside, and
        // stays deleted.
        std::error_code ec;
        if (std::filesystem::remove(
                pathForFile(relative(previousCopyName(m_fileName)), BaseDir::Documents), ec))
            engine::logLine("comm_datasaver: " + quoted +
                            " is gone; its previous copy is dropped with it");
        return;
    }
    case engine::ReadStatus::Failed:
        // The data may well be intact; a write now would replace it for good.
        engine::logLine("comm_datasaver: " + quoted + " cannot be read (" + file.reason +
                        "); it is left as it is and this run keeps its changes in memory only");
        m_memoryOnly = true;
        loadPreviousCopy(Source::Unreadable);
        return;
    case engine::ReadStatus::NotRegular:
        engine::logLine("comm_datasaver: " + quoted + " is not a file but " + file.reason +
                        "; using its previous copy");
        loadPreviousCopy(Source::PreviousCopy);
        return;
    case engine::ReadStatus::TooLarge:
        // The file is set aside now. Its copy becomes the file again at once: a copy without
        // its file would read as deleted data at the next start.
        engine::logLine("comm_datasaver: " + quoted + " is past its size; using its previous copy");
        loadPreviousCopy(Source::PreviousCopy);
        if (m_source == Source::PreviousCopy) save();
        return;
    case engine::ReadStatus::Ok:
        break;
    }
    if (!file.value) {
        engine::logLine("comm_datasaver: " + quoted + " is damaged; using its previous copy");
        loadPreviousCopy(Source::PreviousCopy);
        return;
    }
    auto wrong = wrongKinds(*file.value);
    if (!wrong.empty()) {
        FileRead copy = readObject(relative(previousCopyName(m_fileName)), m_rules.maxBytes);
        if (copy.value && wrongKinds(*copy.value).empty()) {
            engine::logLine("comm_datasaver: " + quoted + " holds values of the wrong kind under " +
                            joined(wrong) + "; using its previous copy");
            m_data = std::move(*copy.value);
            m_source = Source::PreviousCopy;
            return;
        }
    }
    m_data = std::move(*file.value);
    m_goodFileText = std::move(file.text);
    m_source = Source::File;
    dropWrongKinds(wrong);
}

void DataSaver::loadPreviousCopy(Source found) {
    FileRead copy = readObject(relative(previousCopyName(m_fileName)), m_rules.maxBytes);
    if (copy.value) {
        m_data = std::move(*copy.value);
        m_source = found;
        dropWrongKinds(wrongKinds(m_data));
        return;
    }
    if (copy.status == engine::ReadStatus::Failed) {
        // Rotating the good file over it later would lose what it may still hold.
        engine::logLine("comm_datasaver: the previous copy of \"" + m_fileName +
                        "\" cannot be read (" + copy.reason +
                        "); this run keeps its changes in memory only");
        m_memoryOnly = true;
        m_source = Source::Unreadable;
        return;
    }
    engine::logLine("comm_datasaver: \"" + m_fileName +
                    "\" has no usable previous copy; starting empty");
    m_source = found == Source::Unreadable ? Source::Unreadable : Source::Nothing;
}

nlohmann::json DataSaver::get(std::string_view key, const nlohmann::json& def) const {
    auto it = m_data.find(key);
    if (it == m_data.end() || it->is_null()) return def;
    return *it;
}

bool DataSaver::set(std::string_view key, nlohmann::json value, bool noWrite) {
    if (value.is_null()) {
        auto it = m_data.find(key);
        if (it != m_data.end()) m_data.erase(it);
    } else {
        m_data[std::string(key)] = std::move(value);
    }
    return noWrite || save();
}

bool DataSaver::rotatePreviousCopy() {
    // The good file becomes the previous copy by a second link to it, then the file itself is
    // replaced by a new one: at every instant both names hold a complete text.
    auto path = pathForFile(relative(m_fileName), BaseDir::Documents);
    auto copy = pathForFile(relative(previousCopyName(m_fileName)), BaseDir::Documents);
    auto staged = copy;
    staged += ".tmp";
    ::unlink(staged.c_str());
    if (::link(path.c_str(), staged.c_str()) == 0) {
        if (::rename(staged.c_str(), copy.c_str()) == 0) return true;
        ::unlink(staged.c_str());
    }
    // A folder without hard links: copy the text we know the file holds.
    return engine::writeFileAtomic(copy, m_goodFileText);
}

bool DataSaver::save() {
    if (!hasFile() || m_memoryOnly) return false;
    std::string text = ioUtils::encode(m_data);
    if (text.size() > m_rules.maxBytes) {
        // Left to grow, the file would be read and rewritten whole at every change.
        if (!m_sizeRefused)
            engine::logLine("comm_datasaver: \"" + m_fileName + "\" would be " +
                            engine::sizeText(text.size()) + ", past the " +
                            engine::sizeText(m_rules.maxBytes) +
                            " it may hold; it keeps its last write and this run's changes stay "
                            "in memory");
        m_sizeRefused = true;
        return false;
    }
    m_sizeRefused = false;
    if (!m_goodFileText.empty() && m_goodFileText != text && !rotatePreviousCopy())
        engine::logLine("comm_datasaver: cannot keep the previous copy of \"" + m_fileName + "\"");
    if (!ioUtils::writeToFile(text, relative(m_fileName))) {
        engine::logLine("comm_datasaver: cannot write \"" + m_fileName +
                        "\"; the change is kept for this run only");
        return false;
    }
    m_goodFileText = std::move(text);
    return true;
}

bool DataSaver::clear() {
    m_data = nlohmann::json::object();
    if (!hasFile()) return false;
    // The copy goes first: if the game stops between the two steps, the file still holds the
    // data (the clear did not happen) but no stale copy can ever come back after it.
    std::error_code ec;
    auto copy = pathForFile(relative(previousCopyName(m_fileName)), BaseDir::Documents);
    std::filesystem::remove(copy, ec);
    std::filesystem::remove(engine::setAsideName(copy), ec);
    std::filesystem::remove(
        engine::setAsideName(pathForFile(relative(m_fileName), BaseDir::Documents)), ec);
    m_goodFileText.clear();
    // Files the run could not read are cleared as well: the player asked for their data to go.
    m_memoryOnly = false;
    return save();
}

} // namespace vendrix
