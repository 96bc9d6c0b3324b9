// Signature Version 4 against AWS's published examples for S3 (the example bucket, the example
// credentials, 24 May 2013), in both forms: the Authorization header and the pre-signed address.
#include <gtest/gtest.h>

#include "backend/S3Signer.h"

using namespace vendrix;
namespace s3 = vendrix::S3Signer;

namespace {

const s3::Credentials kExample{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                               "us-east-1"};
constexpr const char* kDate = "20130524T000000Z";
constexpr const char* kHost = "examplebucket.s3.amazonaws.com";
const std::string kEmptyHash = s3::sha256Hex("");

struct HeaderCase {
    const char* name;
    s3::Request req;
    const char* signedHeaders;
    const char* signature;
};

std::string signatureOf(const std::string& authorization) {
    auto at = authorization.find("Signature=");
    return at == std::string::npos ? "" : authorization.substr(at + 10);
}

TEST(S3Signer, PublishedHeaderExamples) {
    const std::string putHash = s3::sha256Hex("Welcome to Amazon S3.");
    const HeaderCase cases[] = {
        {"GET object with a range",
         {"GET",
          "/test.txt",
          "",
          {{"Host", kHost},
           {"Range", "bytes=0-9"},
           {"x-amz-content-sha256", kEmptyHash},
           {"x-amz-date", kDate}},
          kEmptyHash},
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object with an encoded name and a storage class",
         {"PUT",
          "/" + s3::uriEncode("test$file.text", true),
          "",
          {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
           {"Host", kHost},
           {"x-amz-date", kDate},
           {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
           {"x-amz-content-sha256", putHash}},
          putHash},
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle (a bare query name)",
         {"GET",
          "/",
          "lifecycle",
          {{"Host", kHost}, {"x-amz-date", kDate}, {"x-amz-content-sha256", kEmptyHash}},
          kEmptyHash},
         "host;x-amz-content-sha256;x-amz-date",
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"list objects (query pairs sorted)",
         {"GET",
          "/",
          "prefix=J&max-keys=2",
          {{"Host", kHost}, {"x-amz-date", kDate}, {"x-amz-content-sha256", kEmptyHash}},
          kEmptyHash},
         "host;x-amz-content-sha256;x-amz-date",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string auth = s3::authorization(c.req, kExample, kDate);
        EXPECT_EQ(signatureOf(auth), c.signature);
        EXPECT_EQ(auth.rfind("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/"
                             "s3/aws4_request, SignedHeaders=" +
                                 std::string(c.signedHeaders) + ", Signature=",
                             0),
                  0u)
            << auth;
    }
}

TEST(S3Signer, PublishedGetObjectIntermediates) {
    s3::Request req{"GET",
                    "/test.txt",
                    "",
                    {{"Host", kHost},
                     {"Range", "bytes=0-9"},
                     {"x-amz-content-sha256", kEmptyHash},
                     {"x-amz-date", kDate}},
                    kEmptyHash};
    const std::string canonical = s3::canonicalRequest(req);
    EXPECT_EQ(canonical, "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
                         "x-amz-content-sha256:" +
                             kEmptyHash +
                             "\nx-amz-date:20130524T000000Z\n\n"
                             "host;range;x-amz-content-sha256;x-amz-date\n" +
                             kEmptyHash);
    EXPECT_EQ(s3::stringToSign(kDate, "us-east-1", canonical),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
}

TEST(S3Signer, PublishedPresignedAddress) {
    std::string q = s3::presignQuery("GET", kHost, "/test.txt", kExample, kDate, 86400);
    EXPECT_EQ(q, "X-Amz-Algorithm=AWS4-HMAC-SHA256"
                 "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                 "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                 "&X-Amz-Signature="
                 "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(S3Signer, CanonicalFormsOfNamesValuesAndPaths) {
    // Header names fold to lower case and sort; values lose outer blanks and inner runs.
    s3::Request req{
        "PUT", "/a b", "", {{"X-Amz-Date", kDate}, {"Host", "  h   x  "}}, "UNSIGNED-PAYLOAD"};
    EXPECT_EQ(s3::signedHeaderList(req), "host;x-amz-date");
    EXPECT_NE(s3::canonicalRequest(req).find("host:h x\nx-amz-date:"), std::string::npos);
    struct {
        const char* in;
        bool keepSlash;
        const char* out;
    } enc[] = {
        {"vendrix/profileImage/u1.jpg", true, "vendrix/profileImage/u1.jpg"},
        {"a/b", false, "a%2Fb"},
        {"~-._AZaz09", false, "~-._AZaz09"},
        {"صورة 1+=&", true, "%D8%B5%D9%88%D8%B1%D8%A9%201%2B%3D%26"},
    };
    for (const auto& e : enc)
        EXPECT_EQ(s3::uriEncode(e.in, e.keepSlash), e.out) << e.in;
}

} // namespace
