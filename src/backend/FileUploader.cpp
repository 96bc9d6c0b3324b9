/*
 * Uploads local files to an S3-style store by four routes and reports success with the file's
 * public address. uploadDirect() signs a PUT on the device; rawUpload() and MultipartUpload() send
 * the bytes to the upload server through serverPost(); uploadBySignedUrl() asks that server for a
 * signed address and then PUTs to it. Each route reads the whole file into memory and splits the
 * remote path with targetOf(). Results come through the callback, and request callbacks hold
 * copies of what they need instead of the uploader itself.
 */
#include "backend/FileUploader.h"

#include <ctime>
#include <memory>

#include "backend/S3Signer.h"
#include "backend/obfuscator.h"
#include "core/NetworkClock.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "platform/auth_service.h"

namespace vendrix {

namespace http = engine::http;
using json = nlohmann::json;

namespace {

// The store's canned setting for objects that anyone may read, which is what lets the plain public
// address work without a signature.
constexpr const char* kAcl = "public-read";
constexpr const char* kContentType = "application/octet-stream";
constexpr const char* kIdTokenHeader = "X-Id-Token";
// The server's answer to an upload is small; a page bigger than this is not one of ours.
constexpr size_t kMaxReplyBytes = 64 * 1024;

// Holds the shared uploader, null until getInstance() builds it and again after resetForNewRun().
std::unique_ptr<FileUploader>& instance() {
    static std::unique_ptr<FileUploader> u;
    return u;
}

// For failures found before a request is sent. The answer goes through a zero-delay timer rather
// than straight out of the upload call, in line with answers that come from the network. An empty
// callback is allowed.
void answerLater(FileUploader::Callback cb, bool ok, std::optional<std::string> url = {}) {
    if (!cb) return;
    engine::performWithDelay(0, [cb = std::move(cb), ok, url = std::move(url)] { cb(ok, url); });
}

// For use inside a request's callback, where the answer is already late and can be given at once.
void answer(const FileUploader::Callback& cb, bool ok, std::optional<std::string> url = {}) {
    if (cb) cb(ok, std::move(url));
}

// Strips slashes at both ends and keeps the inner ones: "/a/b/" gives "a/b", and a folder of
// slashes alone gives an empty text.
std::string trimSlashes(const std::string& folder) {
    size_t b = folder.find_first_not_of('/');
    if (b == std::string::npos) return "";
    size_t e = folder.find_last_not_of('/');
    return folder.substr(b, e - b + 1);
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A scrambled credential of the deployment: {"head": hex, "key": text, "tail": text}.
std::optional<std::string> credential(const char* name) {
    // Gives nothing unless all three parts are texts and the head can be decoded with the key; the
    // tail is appended as it stands. getInstance() turns a missing result into an empty text,
    // which makes uploadDirect() refuse.
    json v = deployment::get(name);
    if (!v.is_object()) return std::nullopt;
    auto text = [&](const char* k) -> std::optional<std::string> {
        auto it = v.find(k);
        if (it == v.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto head = text("head"), key = text("key"), tail = text("tail");
    if (!head || !key || !tail) return std::nullopt;
    auto plain = obfuscator::deobfuscate(*head, *key);
    if (!plain) return std::nullopt;
    return *plain + *tail;
}

// "YYYYMMDDTHHMMSSZ" of the network clock: the store refuses a request a quarter of an hour off.
std::string amzDateNow() {
    std::time_t t = static_cast<std::time_t>(NetworkClock::timestamp());
    std::tm tm{};
    // The trailing Z promises UTC, so this must not become local time. The text has 16 characters
    // and fits the buffer with its terminator.
    gmtime_r(&t, &tm);
    char buf[20];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The upload server stores a player's profile picture only for the account whose ID token comes
// with the request; a guest's request goes without one.
void sendWithIdToken(http::Request req, http::Callback cb) {
    // The token arrives through a callback, so the request waits inside the lambda. The lambda is
    // mutable so that request and callback can be moved out, which means it can serve just one
    // call.
    platform::auth::sessionTokenIfSignedIn(
        [req = std::move(req), cb = std::move(cb)](std::optional<std::string> token) mutable {
            if (token) req.headers.emplace_back(kIdTokenHeader, *token);
            http::request(std::move(req), std::move(cb));
        });
}

std::string authority(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string reasonOf(const http::Response& r) {
    // The timeout is tested first so that it is named as such even if the response is also marked
    // as an error.
    if (r.timedOut) return "timed out";
    if (r.isError) return r.errorMessage.empty() ? "no answer" : r.errorMessage;
    return "HTTP " + std::to_string(r.status);
}

// The store took the object: a success status and the object's ETag, which every store of this
// protocol answers a PUT with. A page that says 200 without one (a portal, a broken proxy) is
// no stored picture, and the upload stays owed.
bool storeTookIt(const http::Response& r, bool anySuccess) {
    if (r.isError) return false;
    // A direct PUT may also be answered with 201 or 204; the signed-address route passes false and
    // accepts 200 alone.
    const bool success = r.status == 200 || (anySuccess && (r.status == 201 || r.status == 204));
    return success && r.header("ETag").has_value();
}

} // namespace

// Splits a remote path into folder and name. A path ending in a slash is a folder and keeps the
// local name: "pics/" with "tmp/a.png" gives "pics/" and "a.png". Otherwise the last part is the
// new name: "pics/b.png" gives "pics/" and "b.png", while "b.png" has an empty folder.
FileUploader::Target FileUploader::targetOf(const std::string& remotePath,
                                            const std::string& fileName) {
    if (!remotePath.empty() && remotePath.back() == '/') return {remotePath, baseName(fileName)};
    size_t slash = remotePath.find_last_of('/');
    if (slash == std::string::npos) return {"", remotePath};
    return {remotePath.substr(0, slash + 1), remotePath.substr(slash + 1)};
}

// Fills in what the server routes send; the other settings keep their defaults.
FileUploader::FileUploader(std::string serverUrl, std::string bucket, std::string serverAuth) {
    m_settings.serverUrl = std::move(serverUrl);
    m_settings.bucket = std::move(bucket);
    m_settings.serverAuth = std::move(serverAuth);
}

FileUploader::FileUploader(Settings settings) : m_settings(std::move(settings)) {}

// Built from the deployment settings on first use and then kept, so later changes to those
// settings show only after resetForNewRun().
FileUploader& FileUploader::getInstance() {
    auto& u = instance();
    if (!u) {
        auto text = [](const char* k) { return deployment::getString(k).value_or(""); };
        Settings s;
        s.serverUrl = text("uploadServerUrl");
        s.bucket = text("storageBucket");
        s.serverAuth = text("uploadServerAuth");
        s.region = text("storageRegion");
        s.endpoint = text("storageEndpoint");
        s.accessKeyId = credential("storageAccessKeyId").value_or("");
        s.secretAccessKey = credential("storageSecretKey").value_or("");
        // The scheme and the timeout replace their defaults only when the deployment gives a
        // usable value; a timeout of zero or less is ignored.
        if (auto scheme = deployment::getString("storageScheme")) s.scheme = *scheme;
        s.host = text("storageHost");
        json pathStyle = deployment::get("storagePathStyle");
        // Anything but a real true, such as the number 1 or a text, leaves path style off.
        s.pathStyle = pathStyle.is_boolean() && pathStyle.get<bool>();
        json timeout = deployment::get("uploadTimeoutMs");
        if (timeout.is_number() && timeout.get<double>() > 0) s.timeoutMs = timeout.get<double>();
        u = std::make_unique<FileUploader>(std::move(s));
    }
    return *u;
}

void FileUploader::resetForNewRun() {
    // Destroys the shared uploader, so a reference obtained from getInstance() earlier must not be
    // used after this.
    instance().reset();
}

// A configured host wins; otherwise region and endpoint are joined, so "r1" and "store.test" give
// "r1.store.test".
std::string FileUploader::storageHost() const {
    return m_settings.host.empty() ? m_settings.region + "." + m_settings.endpoint
                                   : m_settings.host;
}

std::string FileUploader::getBaseUrl() const {
    const auto& s = m_settings;
    if (s.pathStyle) return s.scheme + "://" + storageHost() + "/" + s.bucket + "/";
    return s.scheme + "://" + s.bucket + "." + storageHost() + "/";
}

// The slash is added back only for a folder that is not empty, so a file at the top of the bucket
// gets no double slash.
std::string FileUploader::publicUrl(const Target& target) const {
    std::string folder = trimSlashes(target.folder);
    if (!folder.empty()) folder += "/";
    return getBaseUrl() + folder + target.name;
}

// The address a direct PUT goes to. Unlike publicUrl() it encodes the key, and uploadDirect() cuts
// the signed path out of this same text so that both agree.
std::string FileUploader::storageUrl(const Target& target) const {
    const auto& s = m_settings;
    std::string key = S3Signer::uriEncode(target.key(), true);
    if (s.pathStyle) return s.scheme + "://" + storageHost() + "/" + s.bucket + "/" + key;
    return s.scheme + "://" + s.bucket + "." + storageHost() + "/" + key;
}

std::optional<std::string> FileUploader::readLocal(const std::string& fileName, BaseDir baseDir,
                                                   bool logMissing) const {
    // Without a base directory the file is looked up among the app's resources.
    auto r = engine::readRegularFile(
        engine::pathForFile(fileName, baseDir.value_or(engine::BaseDir::Resource)));
    if (r.status == engine::ReadStatus::Ok) return std::move(r.text);
    // Logged for any read that does not succeed, not just for a file that is absent.
    if (logMissing) engine::logLine("File error: File does not exist - " + fileName);
    return std::nullopt;
}

// Signs and sends the PUT from the device itself, without the upload server. Settings and file are
// checked first, and either failure is answered through the timer with no request made.
void FileUploader::uploadDirect(const std::string& fileName, BaseDir baseDir,
                                const std::string& remotePath, Callback cb) {
    const auto& s = m_settings;
    // Only a deployment that accepts keys on the device holds them; the usual one sends every
    // kind through the upload server, which keeps them.
    if (s.accessKeyId.empty() || s.secretAccessKey.empty() || s.bucket.empty() ||
        s.region.empty() || (s.endpoint.empty() && s.host.empty())) {
        engine::logLine("Failed to initialize S3: the deployment settings hold no storage "
                        "credentials or no storage address");
        answerLater(std::move(cb), false);
        return;
    }
    auto body = readLocal(fileName, baseDir, true);
    if (!body) {
        answerLater(std::move(cb), false);
        return;
    }
    Target target = targetOf(remotePath, fileName);
    http::Request req;
    req.method = "PUT";
    req.url = storageUrl(target);
    req.timeoutMs = s.timeoutMs;
    req.maxBodyBytes = kMaxReplyBytes;
    // Taken once and used for both the x-amz-date header and the signature; two readings could
    // fall in different seconds and no longer match.
    std::string amzDate = amzDateNow();
    S3Signer::Request sreq;
    sreq.method = "PUT";
    sreq.path = req.url.substr(req.url.find('/', req.url.find("://") + 3));
    sreq.payloadHash = S3Signer::sha256Hex(*body);
    // Names are in lower case and alphabetical order, the form the signature's canonical headers
    // take. Keep that order when adding one.
    sreq.headers = {{"content-type", kContentType},
                    {"host", authority(req.url)},
                    {"x-amz-acl", kAcl},
                    {"x-amz-content-sha256", sreq.payloadHash},
                    {"x-amz-date", amzDate}};
    std::string auth =
        S3Signer::authorization(sreq, {s.accessKeyId, s.secretAccessKey, s.region}, amzDate);
    // Every signed header must be sent with the value that was signed. Host is the exception here,
    // left to the HTTP client.
    for (const auto& h : sreq.headers)
        if (h.first != "host") req.headers.push_back(h);
    req.headers.emplace_back("Authorization", auth);
    // Moved only now, since the payload hash above still needed the bytes.
    req.body = std::move(*body);
    std::string url = publicUrl(target);
    http::request(std::move(req), [cb = std::move(cb), url](const http::Response& r) {
        if (storeTookIt(r, true)) {
            answer(cb, true, url);
            return;
        }
        engine::logLine("Direct upload failed: " + reasonOf(r) +
                        (r.isError || r.header("ETag") ? "" : " without the store's ETag"));
        answer(cb, false);
    });
}

// Shared by the raw and multipart routes: adds the content type and the server's authorization to
// the caller's headers, then sends with the ID token if there is one. The body of the reply is not
// read; status 200 alone means success.
void FileUploader::serverPost(const std::string& path, std::string body,
                              const std::string& contentType,
                              std::vector<std::pair<std::string, std::string>> headers,
                              const Target& target, Callback cb) {
    http::Request req;
    req.method = "POST";
    req.url = m_settings.serverUrl + path;
    req.timeoutMs = m_settings.timeoutMs;
    req.maxBodyBytes = kMaxReplyBytes;
    req.headers = std::move(headers);
    req.headers.emplace_back("Content-Type", contentType);
    req.headers.emplace_back("Authorization", m_settings.serverAuth);
    req.body = std::move(body);
    // Worked out locally before sending, so the callback needs no uploader and success reports the
    // address expected for this target.
    std::string url = publicUrl(target);
    sendWithIdToken(std::move(req), [cb = std::move(cb), url, path](const http::Response& r) {
        if (!r.isError && r.status == 200) {
            answer(cb, true, url);
            return;
        }
        engine::logLine("Upload to " + path + " failed: " + reasonOf(r));
        answer(cb, false);
    });
}

// Sends the file's bytes as the whole request body, so name, bucket, folder and access setting
// travel as headers.
void FileUploader::rawUpload(const std::string& fileName, BaseDir baseDir,
                             const std::string& remotePath, Callback cb) {
    if (fileName.empty()) {
        answerLater(std::move(cb), false);
        return;
    }
    auto body = readLocal(fileName, baseDir, true);
    if (!body) {
        answerLater(std::move(cb), false);
        return;
    }
    Target target = targetOf(remotePath, fileName);
    serverPost("/rawUpload", std::move(*body), kContentType,
               {{"X-File-Name", target.name},
                {"X-Bucket", m_settings.bucket},
                {"X-Path", target.folder},
                {"x-amz-acl", kAcl}},
               target, std::move(cb));
}

// Sends the file as a form with three parts: the file, the bucket and the folder. Unlike
// rawUpload(), a file that cannot be read is not logged; the callback just gets false.
void FileUploader::MultipartUpload(const std::string& fileName, BaseDir baseDir,
                                   const std::string& remotePath, Callback cb) {
    auto bytes = readLocal(fileName, baseDir, false);
    if (!bytes) {
        answerLater(std::move(cb), false);
        return;
    }
    Target target = targetOf(remotePath, fileName);
    // A boundary that the file does not hold, so the body needs no escaping.
    std::string boundary;
    // Draws a new random number until the resulting boundary does not occur in the file; a match
    // inside the bytes would end the file part early.
    do {
        boundary = "----vendrix" + std::to_string(engine::Clock::get().randomInt(1e11, 9e11));
    } while (bytes->find(boundary) != std::string::npos);
    // One plain text part of the form; the blank line separates its header from the value.
    auto field = [&](const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
               "\"\r\n\r\n" + value + "\r\n";
    };
    // The target name comes from our own path rules; quotes and line breaks would break the header.
    std::string quotedName;
    for (char c : target.name)
        if (c != '"' && c != '\r' && c != '\n') quotedName += c;
    std::string body = "--" + boundary +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                       quotedName + "\"\r\nContent-Type: " + kContentType +
                       "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    body += *bytes;
    // The line break ends the file part, and the boundary followed by two dashes closes the form.
    body += "\r\n" + field("bucket", m_settings.bucket) + field("path", target.folder) + "--" +
            boundary + "--\r\n";
    serverPost("/upload", std::move(body), "multipart/form-data; boundary=" + boundary, {}, target,
               std::move(cb));
}

// First of two requests: the server is told name, bucket and folder and replies with a signed
// address. The file itself is read only after that reply, so it must still exist then, and a
// missing file is noticed only after the server was asked.
void FileUploader::uploadBySignedUrl(const std::string& fileName, BaseDir baseDir,
                                     const std::string& remotePath, Callback cb) {
    Target target = targetOf(remotePath, fileName);
    http::Request req;
    req.method = "POST";
    req.url = m_settings.serverUrl + "/uploadBySignedUrl";
    req.timeoutMs = m_settings.timeoutMs;
    req.maxBodyBytes = kMaxReplyBytes;
    req.headers = {{"Content-Type", "application/json"}, {"Authorization", m_settings.serverAuth}};
    req.body =
        json{{"filename", target.name}, {"bucket", m_settings.bucket}, {"path", target.folder}}
            .dump();
    // The reply comes on a later frame, when this uploader may be gone: a copy carries on.
    sendWithIdToken(std::move(req), [self = *this, cb = std::move(cb), fileName,
                                     baseDir](const http::Response& r) {
        // Any status but 200 becomes a null value, which fails the checks below like a malformed
        // reply.
        json reply = r.ok() && r.status == 200 ? engine::parseJson(r.response) : json();
        // The object test must come first, because value() throws on other kinds of JSON.
        // "success" has to be a real true; 1 or "true" is refused.
        bool usable = reply.is_object() && reply.value("success", json()) == json(true) &&
                      reply.contains("uploadUrl") && reply["uploadUrl"].is_string() &&
                      reply.contains("url") && reply["url"].is_string();
        if (!usable) {
            engine::logLine("Failed to get signed URL (" + reasonOf(r) + ")");
            answer(cb, false);
            return;
        }
        // On success the caller receives the address the server named, not one built by
        // publicUrl().
        self.uploadWithSignedUrl(fileName, baseDir, reply["uploadUrl"].get<std::string>(),
                                 reply["url"].get<std::string>(), cb);
    });
}

// Second request of the signed route. It has to stay const, because it is called on the copy
// captured by a lambda that is not mutable.
void FileUploader::uploadWithSignedUrl(const std::string& fileName, BaseDir baseDir,
                                       const std::string& uploadUrl, const std::string& publicUrl,
                                       Callback cb) const {
    if (uploadUrl.empty() || fileName.empty()) {
        answerLater(std::move(cb), false);
        return;
    }
    auto body = readLocal(fileName, baseDir, false);
    if (!body) {
        engine::logLine("Failed to open file");
        answerLater(std::move(cb), false);
        return;
    }
    http::Request req;
    req.method = "PUT";
    req.url = uploadUrl;
    req.timeoutMs = m_settings.timeoutMs;
    req.maxBodyBytes = kMaxReplyBytes;
    // No authorization header is added, since the signature is part of the address.
    req.headers = {{"Content-Type", kContentType}, {"x-amz-acl", kAcl}};
    req.body = std::move(*body);
    http::request(std::move(req), [cb = std::move(cb), publicUrl](const http::Response& r) {
        if (storeTookIt(r, false)) {
            answer(cb, true, publicUrl);
            return;
        }
        // The store's answer says why (an expired or foreign signature); it holds no secret.
        engine::logLine("Failed to upload file using signed URL: " + reasonOf(r) + " " +
                        r.response.substr(0, 300));
        answer(cb, false);
    });
}

} // namespace vendrix
