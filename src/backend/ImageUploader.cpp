/*
 * Decides for each picture kind whether a local file may be sent, to which remote path and by
 * which route, then hands the transfer over. The constructor copies the built-in table and lays
 * the remote limits and routes over it, so an instance keeps the values it was built with. An
 * upload is checked in the order kind, file, size, route; the first failure is logged, answered
 * through the callback at once and returned as false. Otherwise a short-lived strategy object
 * forwards the call to one operation of the file uploader.
 */
#include "backend/ImageUploader.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/app_configuration.h"
#include "engine/clock.h"
#include "engine/log.h"

namespace vendrix {

namespace cfg = app_configuration;
using json = nlohmann::json;

namespace {

// A route is one operation of the file uploader.
class UploaderRoute : public UploadStrategy {
  public:
    using Operation = void (FileUploader::*)(const std::string&, FileUploader::BaseDir,
                                             const std::string&, FileUploader::Callback);
    UploaderRoute(FileUploader& u, Operation op) : m_u(u), m_op(op) {}
    void upload(const std::string& fileName, FileUploader::BaseDir baseDir,
                const std::string& remotePath, FileUploader::Callback cb) override {
        (m_u.*m_op)(fileName, baseDir, remotePath, std::move(cb));
    }

  private:
    FileUploader& m_u;
    Operation m_op;
};

bool isRoute(const json& v) {
    // get_ref throws on a value of another type, so the string test comes first. The four names
    // must stay in step with strategyFor.
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return s == "direct" || s == "multipart" || s == "raw" || s == "signedUrl";
}

// Entry n (1-based) of a remote list, or null.
json entry(const std::optional<json>& list, int n) {
    // Kind 1 reads element 0; a list that is too short leaves the later kinds on their defaults.
    if (!list || !list->is_array() || n < 1 || static_cast<size_t>(n) > list->size()) return json();
    return (*list)[static_cast<size_t>(n - 1)];
}

std::unique_ptr<ImageUploader>& instance() {
    static std::unique_ptr<ImageUploader> u;
    return u;
}

std::string extensionOf(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    // Only the part after the last slash is searched, so "a.b/photo" gives "jpg" and not
    // "b/photo"; a name ending in a dot gives "jpg" too.
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == base.size()) return "jpg";
    return base.substr(dot + 1);
}

} // namespace

const std::array<ImageUploader::Kind, 6>& ImageUploader::builtInKinds() {
    using T = IMAGE_TYPES;
    static const std::array<Kind, 6> table = {{
        {T::PROFILE, 1, "vendrix/profileImage/", NameRule::Preserve, kDefaultSizeLimit, "direct"},
        {T::DEFEAT_FRIEND, 2, "vendrix/defeatFriend/", NameRule::Timestamp, kDefaultSizeLimit,
         "direct"},
        {T::PAGE_COMPLETE, 3, "vendrix/pageComplete/", NameRule::Timestamp, kDefaultSizeLimit,
         "direct"},
        {T::BOOK_COMPLETE, 4, "vendrix/bookComplete/", NameRule::Timestamp, kDefaultSizeLimit,
         "direct"},
        {T::REVEAL_SECRET, 5, "vendrix/revealSecret/", NameRule::Timestamp, kDefaultSizeLimit,
         "direct"},
        {T::TRIVIA_SHARE, 6, "vendrix/triviaShare/", NameRule::Timestamp, kDefaultSizeLimit,
         "direct"},
    }};
    return table;
}

std::unique_ptr<UploadStrategy> ImageUploader::strategyFor(std::string_view route,
                                                           FileUploader& uploader) {
    UploaderRoute::Operation op = nullptr;
    if (route == "direct") op = &FileUploader::uploadDirect;
    if (route == "multipart") op = &FileUploader::MultipartUpload;
    if (route == "raw") op = &FileUploader::rawUpload;
    if (route == "signedUrl") op = &FileUploader::uploadBySignedUrl;
    if (op) return std::make_unique<UploaderRoute>(uploader, op);
    return nullptr;
}

std::string ImageUploader::timestampName(const std::string& localFileName) {
    std::time_t t = static_cast<std::time_t>(engine::Clock::get().deviceLocalSeconds());
    std::tm tm{};
    gmtime_r(&t, &tm); // the seconds are local already
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024_03.
    std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d_%02d_%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The random four digits make a clash between two names of the same second unlikely.
    return std::string(buf) + "_" + std::to_string(engine::Clock::get().randomInt(1000, 9999)) +
           "." + extensionOf(localFileName);
}

ImageUploader& ImageUploader::getInstance() {
    auto& u = instance();
    if (!u) u = std::make_unique<ImageUploader>();
    return *u;
}

// A reference taken from getInstance before this call dangles afterwards; the next getInstance
// builds a new object and reads the remote lists again.
void ImageUploader::resetForNewRun() {
    instance().reset();
}

ImageUploader::ImageUploader(FileUploader* uploader, StrategyFactory routes)
    : m_uploader(uploader), m_routes(std::move(routes)) {
    m_kinds = builtInKinds();
    auto limits = cfg::get(cfg::uploadSizeLimit);
    auto routeList = cfg::get(cfg::uploadStrategy);
    for (auto& k : m_kinds) {
        json limit = entry(limits, k.number);
        // A missing or non-numeric entry keeps the built-in limit; a fraction is cut off, so
        // 1000.9 becomes 1000.
        if (limit.is_number()) k.sizeLimit = static_cast<long long>(limit.get<double>());
        json route = entry(routeList, k.number);
        k.route = isRoute(route) ? route.get<std::string>() : std::string(kDefaultRoute);
    }
}

FileUploader& ImageUploader::uploader() const {
    // Looked up at each call and not stored, so a reset of the shared file uploader leaves no
    // dangling pointer here.
    return m_uploader ? *m_uploader : FileUploader::getInstance();
}

const ImageUploader::Kind* ImageUploader::kind(std::string_view imageType) const {
    for (const auto& k : m_kinds)
        if (k.name == imageType) return &k;
    return nullptr;
}

bool ImageUploader::uploadProfileImage(const std::string& fileName, FileUploader::BaseDir baseDir,
                                       FileUploader::Callback cb) {
    return upload(IMAGE_TYPES::PROFILE, fileName, baseDir, std::move(cb));
}

bool ImageUploader::upload(std::string_view imageType, const std::string& fileName,
                           FileUploader::BaseDir baseDir, FileUploader::Callback cb,
                           std::optional<std::string> remotePath) {
    // This runs cb before upload returns, so cb must not be moved away until the last check has
    // passed.
    auto refuse = [&](const std::string& line) {
        engine::logLine(line);
        if (cb) cb(false, std::nullopt);
        return false;
    };
    const Kind* k = kind(imageType);
    if (!k) return refuse("Invalid image type: " + std::string(imageType));
    auto path = engine::pathForFile(fileName, baseDir.value_or(engine::BaseDir::Resource));
    std::error_code ec;
    auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec)
                                                           : static_cast<std::uintmax_t>(-1);
    // The -1 mark must be caught before the size test: cast to long long it would count as smaller
    // than the limit and pass.
    if (ec || size == static_cast<std::uintmax_t>(-1))
        return refuse("Failed to open file: " + path.string() +
                      (ec ? " (" + ec.message() + ")" : " (not a file)"));
    if (static_cast<long long>(size) > k->sizeLimit)
        return refuse("File size exceeds limit: " + std::to_string(size) + " bytes");
    std::string target;
    // A Preserve kind ignores remotePath and passes its folder alone, with the local name going
    // beside it as fileName.
    if (k->naming == NameRule::Preserve)
        target = std::string(k->folder);
    else
        target = remotePath ? *remotePath : std::string(k->folder) + timestampName(fileName);
    auto route = m_routes ? m_routes(k->route) : strategyFor(k->route, uploader());
    if (!route) return refuse("Invalid upload route: " + k->route);
    // The route object is destroyed when upload returns, while the transfer may still be running,
    // so a strategy must not count on being alive when cb is called.
    route->upload(fileName, baseDir, target, std::move(cb));
    return true;
}

std::string ImageUploader::getProfileImageUrl(const std::string& name) const {
    // Repeats the PROFILE folder of builtInKinds; the two must change together. getBaseUrl already
    // ends with a slash.
    return uploader().getBaseUrl() + "vendrix/profileImage/" + name;
}

} // namespace vendrix
