/*
 * Computes AWS Signature Version 4 for S3, either as an Authorization header value or as a
 * presigned query string. Both ways reduce the request to one canonical text, hash it into a
 * string to sign, and sign that with a key derived from the secret, the date and the region. The
 * server repeats these steps on the request it receives, so order, spacing and encoding must agree
 * byte for byte. No state is kept: the caller passes the time in, and its first eight characters
 * serve as the date throughout.
 */
#include "backend/S3Signer.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "engine/http.h"

namespace vendrix::S3Signer {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Leading and trailing blanks go and inner runs of blanks become one space.
std::string trimValue(std::string_view v) {
    std::string out;
    bool blank = false;
    for (char c : v) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written before the next other character. That
            // drops leading and trailing ones: "  a  b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Sorted by lower-case name; a name given twice joins its values with ",".
std::map<std::string, std::string> canonicalHeaders(const Headers& headers) {
    // The map's byte order of the lower-case names is the order the signature needs.
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : headers) {
        std::string key = lower(name);
        std::string v = trimValue(value);
        auto it = out.find(key);
        if (it == out.end())
            out.emplace(key, v);
        else
            it->second += "," + v;
    }
    return out;
}

// "b=2&a=1&a" -> "a=&a=1&b=2": pairs sorted by name then value; a bare name gets "=".
std::string canonicalQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view part = query.substr(start, end - start);
        // Empty parts, as in "a&&b", are dropped.
        if (!part.empty()) {
            // Only the first "=" splits, so "a=b=c" is the name "a" with the value "b=c". Nothing
            // is encoded here; the parts must arrive encoded.
            size_t eq = part.find('=');
            if (eq == std::string_view::npos)
                pairs.emplace_back(std::string(part), "");
            else
                pairs.emplace_back(std::string(part.substr(0, eq)),
                                   std::string(part.substr(eq + 1)));
        }
        if (end == query.size()) break;
        start = end + 1;
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty()) out += '&';
        out += k + "=" + v;
    }
    return out;
}

} // namespace

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Bytes are read as unsigned, so the shift gives an index from 0 to 15; the byte 175 becomes
    // "af".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Returns the 32 raw bytes, not hex, because signingKey uses them as the next key. They may
// include zero bytes, so the length goes along.
std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
    return std::string(reinterpret_cast<const char*>(out), len);
}

std::string uriEncode(std::string_view text, bool keepSlash) {
    if (!keepSlash) return engine::http::urlEncode(text);
    std::string out;
    size_t start = 0;
    // Encodes the pieces between slashes and puts the slashes back, so "a/b/c" is encoded as three
    // pieces. The text after the last slash, possibly empty, follows below.
    for (size_t slash; (slash = text.find('/', start)) != std::string_view::npos; start = slash + 1)
        out += engine::http::urlEncode(text.substr(start, slash - start)) + "/";
    return out + engine::http::urlEncode(text.substr(start));
}

// Uses the same sorted headers as canonicalRequest, so the names here match the header lines
// there.
std::string signedHeaderList(const Request& req) {
    std::string out;
    for (const auto& [name, value] : canonicalHeaders(req.headers)) {
        if (!out.empty()) out += ';';
        out += name;
    }
    return out;
}

// The path goes in as given, so it must already be encoded as it will be sent.
std::string canonicalRequest(const Request& req) {
    std::string out = req.method + "\n" + (req.path.empty() ? "/" : req.path) + "\n" +
                      canonicalQuery(req.query) + "\n";
    for (const auto& [name, value] : canonicalHeaders(req.headers))
        out += name + ":" + value + "\n";
    // Each header line already ends in a line break, so this one makes the blank line that closes
    // the header block.
    out += "\n" + signedHeaderList(req) + "\n" + req.payloadHash;
    return out;
}

std::string scope(std::string_view date, std::string_view region) {
    return std::string(date) + "/" + std::string(region) + "/s3/aws4_request";
}

// amzDate has the form YYYYMMDDTHHMMSSZ. Its full text is signed, while the scope takes only the
// day.
std::string stringToSign(std::string_view amzDate, std::string_view region,
                         std::string_view canonical) {
    return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" +
           scope(amzDate.substr(0, 8), region) + "\n" + sha256Hex(canonical);
}

// Each result keys the next step, so the order of date, region, service and closing word is fixed.
// The key fits only that day and region, which must equal those in the scope.
std::string signingKey(std::string_view secret, std::string_view date, std::string_view region) {
    std::string k = hmacSha256("AWS4" + std::string(secret), date);
    k = hmacSha256(k, region);
    k = hmacSha256(k, "s3");
    return hmacSha256(k, "aws4_request");
}

// Signs just the headers found in the request and adds none. The caller must include host and the
// other required ones, and send them with the values signed here.
std::string authorization(const Request& req, const Credentials& creds, std::string_view amzDate) {
    std::string date(amzDate.substr(0, 8));
    std::string toSign = stringToSign(amzDate, creds.region, canonicalRequest(req));
    std::string signature =
        toHex(hmacSha256(signingKey(creds.secretAccessKey, date, creds.region), toSign));
    return "AWS4-HMAC-SHA256 Credential=" + creds.accessKeyId + "/" + scope(date, creds.region) +
           ", SignedHeaders=" + signedHeaderList(req) + ", Signature=" + signature;
}

std::string presignQuery(std::string_view method, std::string_view host, std::string_view path,
                         const Credentials& creds, std::string_view amzDate, long expiresSec,
                         const Headers& extraSignedHeaders) {
    Request req;
    req.method = std::string(method);
    req.path = std::string(path);
    req.headers = extraSignedHeaders;
    // The host is added here, so the extra headers must not contain it: a second one would be
    // joined as "h,h" and signed that way.
    req.headers.emplace_back("host", std::string(host));
    // This marker takes the place of a body hash, so the signature does not cover the body's
    // content.
    req.payloadHash = std::string(kUnsignedPayload);
    std::string date(amzDate.substr(0, 8));
    // Every signing parameter except the signature itself must be in the query before signing.
    // Slashes are not kept in the credential, since it is a query value and not a path.
    req.query = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=" +
                uriEncode(creds.accessKeyId + "/" + scope(date, creds.region), false) +
                "&X-Amz-Date=" + std::string(amzDate) +
                "&X-Amz-Expires=" + std::to_string(expiresSec) +
                "&X-Amz-SignedHeaders=" + uriEncode(signedHeaderList(req), false);
    // Sorted now so that the returned query is the very text that was signed; canonicalRequest
    // sorts it again without changing it.
    req.query = canonicalQuery(req.query);
    std::string toSign = stringToSign(amzDate, creds.region, canonicalRequest(req));
    std::string signature =
        toHex(hmacSha256(signingKey(creds.secretAccessKey, date, creds.region), toSign));
    // The signature comes last because it cannot be part of the text it signs.
    return req.query + "&X-Amz-Signature=" + signature;
}

} // namespace vendrix::S3Signer
