// Where and how each kind of picture goes to public storage: a folder, a size limit and a route
// per kind (the last two tunable by remote "uploadSizeLimit" and "uploadStrategy", position n for
// kind number n), and the file name rule: the profile picture keeps its local name (the account
// id), share pictures get a unique time-stamped one. The transfer itself is FileUploader's.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/FileUploader.h"

namespace vendrix {

// One upload route over the file uploader.
class UploadStrategy {
  public:
    virtual ~UploadStrategy() = default;
    virtual void upload(const std::string& fileName, FileUploader::BaseDir baseDir,
                        const std::string& remotePath, FileUploader::Callback cb) = 0;
};

class ImageUploader {
  public:
    // IMAGE_TYPES: the kinds by name; their numbers run 1 to 6 in this order.
    struct IMAGE_TYPES {
        static constexpr std::string_view PROFILE = "profile";
        static constexpr std::string_view DEFEAT_FRIEND = "defeatFriend";
        static constexpr std::string_view PAGE_COMPLETE = "pageComplete";
        static constexpr std::string_view BOOK_COMPLETE = "bookComplete";
        static constexpr std::string_view REVEAL_SECRET = "revealSecret";
        static constexpr std::string_view TRIVIA_SHARE = "triviaShare";
    };
    static constexpr long long kDefaultSizeLimit = 614400;
    static constexpr std::string_view kDefaultRoute = "direct";

    enum class NameRule { Preserve, Timestamp };
    struct Kind {
        std::string_view name;
        int number;
        std::string_view folder;
        NameRule naming;
        long long sizeLimit;
        std::string route; // "direct", "multipart", "raw" or "signedUrl"
    };

    // The kinds with their built-in folders and rules (limits and routes not yet applied).
    static const std::array<Kind, 6>& builtInKinds();
    // The route of a name, or nothing for a name that is no route.
    static std::unique_ptr<UploadStrategy> strategyFor(std::string_view route,
                                                       FileUploader& uploader);
    // "YYYY_MM_DD_hh_mm_ss_NNNN.ext" of the device's local time; ext from the local file name
    // ("jpg" when it has none).
    static std::string timestampName(const std::string& localFileName);

    // The single image uploader; its per-kind table is read from remote configuration once.
    static ImageUploader& getInstance();
    static void resetForNewRun();

    // Makes the route object of a route name; the default one is strategyFor over the uploader.
    using StrategyFactory = std::function<std::unique_ptr<UploadStrategy>(std::string_view route)>;
    // Over another file uploader or other routes (tests); the table is read from remote
    // configuration now.
    explicit ImageUploader(FileUploader* uploader = nullptr, StrategyFactory routes = {});

    const Kind* kind(std::string_view imageType) const;

    bool uploadProfileImage(const std::string& fileName, FileUploader::BaseDir baseDir,
                            FileUploader::Callback cb);
    bool upload(std::string_view imageType, const std::string& fileName,
                FileUploader::BaseDir baseDir, FileUploader::Callback cb,
                std::optional<std::string> remotePath = std::nullopt);
    // Where the profile picture of an account is read from; no request is made.
    std::string getProfileImageUrl(const std::string& name) const;

  private:
    FileUploader& uploader() const;

    FileUploader* m_uploader;
    StrategyFactory m_routes;
    std::array<Kind, 6> m_kinds;
};

} // namespace vendrix
