// Puts a local file into public object storage by one of four routes: signed straight to the
// storage service (uploadDirect), or through the game's upload server by a raw POST, a multipart
// POST, or a pre-signed PUT address the server hands out. Every route is asynchronous with a
// time-out and answers cb(ok, url) later, on the game's thread: the file's public URL on success,
// ok false and no URL on any failure (the reason goes to the log only).
//
// Settings come from the deployment: "uploadServerUrl", "uploadServerAuth", "storageBucket",
// "storageRegion", "storageEndpoint", the scrambled credentials "storageAccessKeyId" and
// "storageSecretKey" (each {"head": hex, "key": text, "tail": text}; a deployment that routes
// through the upload server leaves them out), "uploadTimeoutMs", and for a store that is not on
// the public formula (a gateway on loopback): "storageScheme", "storageHost", "storagePathStyle".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/files.h"

namespace vendrix {

class FileUploader {
  public:
    using Callback = std::function<void(bool ok, std::optional<std::string> url)>;
    using BaseDir = std::optional<engine::BaseDir>; // none: the resource folder

    struct Settings {
        std::string serverUrl, bucket, serverAuth, region, endpoint;
        // The plain credentials once unscrambled; empty when the deployment holds none.
        std::string accessKeyId, secretAccessKey;
        std::string scheme = "https";
        std::string host;       // empty: region + "." + endpoint
        bool pathStyle = false; // the bucket as the first path segment instead of a host label
        double timeoutMs = 30000;
    };

    // Where an upload lands: folder ("" or ending with "/") and file name.
    struct Target {
        std::string folder, name;
        std::string key() const { return folder + name; }
    };
    static Target targetOf(const std::string& remotePath, const std::string& fileName);

    FileUploader(std::string serverUrl, std::string bucket, std::string serverAuth);
    explicit FileUploader(Settings settings);

    // The single uploader of the run, made on the first call from the deployment settings.
    static FileUploader& getInstance();
    // Forgets the single uploader (a new run, or new deployment settings in tests).
    static void resetForNewRun();

    void uploadDirect(const std::string& fileName, BaseDir baseDir, const std::string& remotePath,
                      Callback cb);
    void rawUpload(const std::string& fileName, BaseDir baseDir, const std::string& remotePath,
                   Callback cb);
    void MultipartUpload(const std::string& fileName, BaseDir baseDir,
                         const std::string& remotePath, Callback cb);
    void uploadBySignedUrl(const std::string& fileName, BaseDir baseDir,
                           const std::string& remotePath, Callback cb);
    void uploadWithSignedUrl(const std::string& fileName, BaseDir baseDir,
                             const std::string& uploadUrl, const std::string& publicUrl,
                             Callback cb) const;

    // The public address of an empty folder and name; always ends with "/".
    std::string getBaseUrl() const;
    std::string publicUrl(const Target& target) const;
    // The address the direct route PUTs to, and the host it signs.
    std::string storageUrl(const Target& target) const;
    std::string storageHost() const;

    const Settings& settings() const { return m_settings; }

  private:
    std::optional<std::string> readLocal(const std::string& fileName, BaseDir baseDir,
                                         bool logMissing) const;
    void serverPost(const std::string& path, std::string body, const std::string& contentType,
                    std::vector<std::pair<std::string, std::string>> headers, const Target& target,
                    Callback cb);

    Settings m_settings;
};

} // namespace vendrix
