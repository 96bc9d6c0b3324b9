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

FileRead readObject(std::string_view name) {
    auto raw = engine::readRegularFile(pathForFile(name, BaseDir::Documents));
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

} // namespace

DataSaver::DataSaver(std::string fileName, bool encrypted)
    : m_fileName(std::move(fileName)), m_encrypted(encrypted) {
    load();
}

std::optional<long long> DataSaver::wholeNumber(const nlohmann::json& v) {
    return engine::jsonNumberTo<long long>(v);
}

std::string DataSaver::previousCopyName(std::string_view fileName) {
    return std::string(fileName) + ".bak";
}

void DataSaver::removeFiles(std::string_view fileName) {
    if (!isPlainName(fileName)) return;
    std::error_code ec;
    std::filesystem::remove(pathForFile(previousCopyName(fileName), BaseDir::Documents), ec);
    std::filesystem::remove(pathForFile(fileName, BaseDir::Documents), ec);
}

void DataSaver::load() {
    m_data = nlohmann::json::object();
    m_goodFileText.clear();
    m_source = Source::Missing;
    m_memoryOnly = false;
    if (!isPlainName(m_fileName)) {
        if (!m_fileName.empty())
            engine::logLine("comm_datasaver: a store name that is not a plain file name; "
                            "its data lives in memory only");
        return;
    }
    const std::string quoted = "\"" + m_fileName + "\"";
    FileRead file = readObject(m_fileName);
    switch (file.status) {
    case engine::ReadStatus::Missing: {
        // A fresh install. A previous copy without its file is data deleted from outside, and
        // stays deleted.
        std::error_code ec;
        if (std::filesystem::remove(pathForFile(previousCopyName(m_fileName), BaseDir::Documents),
                                    ec))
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
    case engine::ReadStatus::Ok:
        break;
    }
    if (file.value) {
        m_data = std::move(*file.value);
        m_goodFileText = std::move(file.text);
        m_source = Source::File;
        return;
    }
    engine::logLine("comm_datasaver: " + quoted + " is damaged; using its previous copy");
    loadPreviousCopy(Source::PreviousCopy);
}

void DataSaver::loadPreviousCopy(Source found) {
    FileRead copy = readObject(previousCopyName(m_fileName));
    if (copy.value) {
        m_data = std::move(*copy.value);
        m_source = found;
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
    auto path = pathForFile(m_fileName, BaseDir::Documents);
    auto copy = pathForFile(previousCopyName(m_fileName), BaseDir::Documents);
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
    if (!isPlainName(m_fileName) || m_memoryOnly) return false;
    std::string text = ioUtils::encode(m_data);
    if (!m_goodFileText.empty() && m_goodFileText != text && !rotatePreviousCopy())
        engine::logLine("comm_datasaver: cannot keep the previous copy of \"" + m_fileName + "\"");
    if (!ioUtils::writeToFile(text, m_fileName)) {
        engine::logLine("comm_datasaver: cannot write \"" + m_fileName +
                        "\"; the change is kept for this run only");
        return false;
    }
    m_goodFileText = std::move(text);
    return true;
}

bool DataSaver::clear() {
    m_data = nlohmann::json::object();
    if (!isPlainName(m_fileName)) return false;
    // The copy goes first: if the game stops between the two steps, the file still holds the
    // data (the clear did not happen) but no stale copy can ever come back after it.
    std::error_code ec;
    std::filesystem::remove(pathForFile(previousCopyName(m_fileName), BaseDir::Documents), ec);
    m_goodFileText.clear();
    // Files the run could not read are cleared as well: the player asked for their data to go.
    m_memoryOnly = false;
    return save();
}

} // namespace vendrix
