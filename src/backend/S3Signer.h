// AWS Signature Version 4 for the storage service (service name "s3"): header signing of one
// request, the query form of a pre-signed address, and the digests both rest on (OpenSSL).
// Nothing here reads a clock: the caller passes the request time as "YYYYMMDDTHHMMSSZ".
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrix::S3Signer {

struct Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string region;
};

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view data);
// The raw 32-byte HMAC-SHA256 of data under key.
std::string hmacSha256(std::string_view key, std::string_view data);
std::string toHex(std::string_view bytes);

// The hash that stands for a body the signature does not cover.
inline constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";

// Percent-encoding of S3 canonical requests: everything but A-Z a-z 0-9 - . _ ~ is encoded; in a
// path "/" stays as it is (S3 does not encode the path a second time).
std::string uriEncode(std::string_view text, bool keepSlash);

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method = "GET";
    std::string path = "/";  // as sent, already percent-encoded where needed
    std::string query;       // raw "a=1&b=2" without "?", values already encoded
    Headers headers;         // every header to be signed, "host" among them
    std::string payloadHash; // sha256Hex of the body, or kUnsignedPayload
};

// The pieces of a signature, each as the service recomputes it (handy when a server disagrees).
std::string canonicalRequest(const Request& req);
std::string signedHeaderList(const Request& req);
std::string scope(std::string_view date, std::string_view region);
std::string stringToSign(std::string_view amzDate, std::string_view region,
                         std::string_view canonical);
std::string signingKey(std::string_view secret, std::string_view date, std::string_view region);

// The value of the "Authorization" header for req signed at amzDate. The request must already
// carry "x-amz-date" = amzDate (and usually "x-amz-content-sha256" = its payload hash).
std::string authorization(const Request& req, const Credentials& creds, std::string_view amzDate);

// The query of a pre-signed address for method + path on host (X-Amz-* parameters, sorted and
// encoded, Signature last), valid expiresSec from amzDate. extraSignedHeaders (lower-case names
// with values) must then be sent with the request exactly as given; the body is unsigned.
std::string presignQuery(std::string_view method, std::string_view host, std::string_view path,
                         const Credentials& creds, std::string_view amzDate, long expiresSec,
                         const Headers& extraSignedHeaders = {});

} // namespace vendrix::S3Signer
