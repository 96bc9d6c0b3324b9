// The pieces of invite links that need no network: the query encoding, the long link of a
// record, the invite deep link and its reading, the preview picture rules and the one place a
// link's sender id is decoded and checked.
#include <gtest/gtest.h>

#include "core/comm/DynamicLinksRest.h"
#include "social/DynamicLinkGenerator.h"
#include "social/InviteLinkHandler.h"
#include "social/social_fixture.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace dlg = vendrix::DynamicLinkGenerator;

namespace {

// Fixture for the tests that read remote values. RemoteValues is built after the base set-up and
// dropped before the base tear-down, so it lives entirely inside the base fixture's lifetime. The
// encoding and parsing tests use plain TEST because they need none of this state.
class InviteLinksTest : public test::SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        remote = std::make_unique<testing_support::RemoteValues>();
    }
    void TearDown() override {
        remote.reset();
        SocialTest::TearDown();
    }
    // Hides the member of the same name that other SocialTest fixtures reach with setActive, so
    // inside this class "remote" means this object and values are given with set.
    std::unique_ptr<testing_support::RemoteValues> remote;
};

// The rule is stricter than the usual unreserved set: "-", "_", "." and "~" are escaped as well. A
// space becomes "+", a newline becomes the pair CR LF, and anything else becomes "%" with two
// uppercase hex digits per UTF-8 byte, so each of the two Arabic letters yields two escapes.
TEST(QueryEncoding, KeepsLettersAndDigitsAndEscapesEveryOtherByte) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"2026-12-26", "2026%2D12%2D26"},
        {"a b", "a+b"},
        {"x\ny", "x%0D%0Ay"},
        {"_.~/?&=%", "%5F%2E%7E%2F%3F%26%3D%25"},
        {"فن", "%D9%81%D9%86"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(DynamicLinksRest::urlEncode(c.in), c.out) << c.in;
}

// The deep link arrives already encoded and is encoded again as a whole, so "2026%2D01" turns into
// "2026%252D01". One decoding by the receiver then gives back the inner link with its own escapes
// intact.
TEST(LongLink, DomainAndDeepLinkFirstThenEachKeyedFieldOnce) {
    json record = {{"domain", "https://s.example"},
                   {"link", "https://i.example/friendrequest?senderId=ab&date=2026%2D01%2D02"},
                   {"socialMetaTagTitle", "فندريكس لعبة"},
                   {"iOSAppStoreID", 123},
                   {"analyticsMedium", "DynamicLink"},
                   {"navigationInfoForcedRedirectEnabled", true},
                   {"androidMinimumAppVersion", false},
                   {"iPadBundleID", "pad"},
                   {"iPadFallbackURL", "https://pad"},
                   {"shorten", false},
                   {"whatever", "x"}};
    std::string link = DynamicLinksRest::longLink(record);
    // Only this head has a fixed order. The fields after it are checked without regard to order,
    // so the writer may walk the record in any sequence.
    const std::string head = "https://s.example?link=https%3A%2F%2Fi%2Eexample%2Ffriendrequest%"
                             "3FsenderId%3Dab%26date%3D2026%252D01%252D02";
    ASSERT_EQ(link.substr(0, head.size()), head) << link;
    std::string rest = link.substr(head.size());
    // Each expected part must occur exactly once and is then cut out. What is left at the end is
    // therefore output nobody asked for, and it must be empty.
    for (std::string part :
         {"&st=%D9%81%D9%86%D8%AF%D8%B1%D9%8A%D9%83%D8%B3+%D9%84%D8%B9%D8%A8%D8%A9", "&isi=123",
          "&utm_medium=DynamicLink", "&efr=1"}) {
        auto at = rest.find(part);
        ASSERT_NE(at, std::string::npos) << part << " in " << rest;
        EXPECT_EQ(rest.find(part, at + 1), std::string::npos) << part << " twice";
        rest.erase(at, part.size());
    }
    // True is written as 1, while false writes nothing at all, so "androidMinimumAppVersion"
    // leaves no trace. The two iPad fields, "shorten" and "whatever" must not appear either.
    EXPECT_EQ(rest, "") << "fields without a key or without a value wrote something";

    bool called = false;
    // The callback has to run before buildUrl returns, since no frames are pumped here. The empty
    // shorten result tells the caller that shortening was not attempted, as opposed to attempted
    // and failed.
    DynamicLinksRest::buildUrl(record, [&](const LinkResult& r) {
        called = true;
        EXPECT_EQ(r.url, link);
        EXPECT_FALSE(r.shorten.has_value());
    });
    EXPECT_TRUE(called) << "without shortening the result comes at once";
}

// parseUrl splits but does not decode: the id goes in as "u_1-x" and comes back as "u%5F1%2Dx".
// Decoding is left to linkSenderId, so that it happens in a single place.
TEST(InviteDeepLink, CarriesTheEncodedIdAndDateAndReadsBackStillEncoded) {
    std::string link = dlg::inviteDeepLink("u_1-x", "2026-12-26");
    EXPECT_EQ(link, std::string(dlg::kInviteLinkBase) +
                        "/friendrequest?senderId=u%5F1%2Dx&date=2026%2D12%2D26");
    auto p = dlg::parseUrl(link);
    EXPECT_EQ(p.action, "friendrequest");
    EXPECT_EQ(p.senderId, "u%5F1%2Dx");
    EXPECT_EQ(p.date, "2026%2D12%2D26");

    // An empty value counts as absent, and of repeated senderId fields the first wins, so "ab"
    // beats "cd". The action is the whole path without its leading slash, "a/b" for instance, and
    // a path of just "/" gives none.
    struct Case {
        std::string url;
        std::optional<std::string> sender, date, action;
    } cases[] = {
        {"https://h/friendrequest?date=1", std::nullopt, "1", "friendrequest"},
        {"https://h/friendrequest?senderId=&date=", std::nullopt, std::nullopt, "friendrequest"},
        {"https://h?senderId=ab", "ab", std::nullopt, std::nullopt},
        {"https://h/a/b?x=1&senderId=ab&senderId=cd", "ab", std::nullopt, "a/b"},
        {"https://h/friendrequest?date=7&senderId=ab1", "ab1", "7", "friendrequest"},
        {"https://h/?senderId=x", "x", std::nullopt, std::nullopt},
        {"/invite?senderId=a&senderId=b", "a", std::nullopt, "invite"},
        {"friendrequest?senderId=", std::nullopt, std::nullopt, std::nullopt}, // no host, no path
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        auto r = dlg::parseUrl(c.url);
        EXPECT_EQ(r.senderId, c.sender) << c.url;
        EXPECT_EQ(r.date, c.date) << c.url;
        EXPECT_EQ(r.action, c.action) << c.url;
    }
}

// The output of one escape is never read again: "%252E" stops at "%2E" and does not become ".". A
// lone "%", a cut-off "%4" or the non-hex "%zz" refuses the whole text instead of passing it
// through. The NUL case needs an explicit length of 3, because a plain literal would end at the
// NUL.
TEST(LinkSender, DecodingRunsOnceAndRefusesBrokenEscapes) {
    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"abc", "abc"},       {"ab%43", "abC"},      {"%2e%2E%2f", "../"},
        {"%252E", "%2E"},     {"a+b", "a b"},        {"%", std::nullopt},
        {"%4", std::nullopt}, {"%zz", std::nullopt}, {"a%00b", std::string("a\0b", 3)},
    };
    for (auto& c : cases)
        EXPECT_EQ(InviteLinkHandler::decodeOnce(c.text), c.decoded) << c.text;
}

// linkSenderId takes the raw sender from the link, decodes it once and then checks the result as a
// user id. Checking after decoding matters: "a%2Fb" holds no slash until it is decoded, and "a+b"
// becomes "a b" with a space. A text of 129 letters is refused although every character is
// allowed.
TEST(LinkSender, IsDecodedOnceAndMustBeAUserId) {
    struct Case {
        std::string senderInUrl;
        std::optional<std::string> id;
    } cases[] = {
        {"Ab12", "Ab12"},         {"u%5F1%2Dx", "u_1-x"}, // as the link builder writes it
        {"%252F", std::nullopt},                          // decodes once to "%2F", not an id
        {"..%2Fx", std::nullopt}, {"../x", std::nullopt},
        {"a%2Fb", std::nullopt},  {"a+b", std::nullopt},
        {"ab%2", std::nullopt}, // a broken escape
        {"a%zzb", std::nullopt},  {std::string(129, 'a'), std::nullopt},
        {"a%00b", std::nullopt}, // a decoded NUL
    };
    // The sender sits before "&date=1", so the fields must be split before decoding. The broken
    // "ab%2" then ends at its own field and cannot draw the "&" into its escape.
    for (auto& c : cases)
        EXPECT_EQ(InviteLinkHandler::linkSenderId(
                      "https://h/friendrequest?senderId=" + c.senderInUrl + "&date=1"),
                  c.id)
            << c.senderInUrl;
    // A missing sender gives the same empty answer as a refused one, so callers have one case to
    // handle.
    EXPECT_EQ(InviteLinkHandler::linkSenderId("https://h/friendrequest"), std::nullopt);
}

// With no size set, a googleusercontent address ends in "=s200-c", whether it had a size with
// "-c", a size without it, or none. Other web addresses stay untouched even when they contain
// "s=96-c". A bare file name is appended to the configured base, which brings its own trailing
// slash.
TEST_F(InviteLinksTest, PreviewPictureOfPhotosAndBuiltInAvatars) {
    remote->set("DlgLocalImgsUrl", "https://pics.example/av/");
    struct Case {
        std::string value, picture;
    } cases[] = {
        {"https://lh3.googleusercontent.com/a/xyz=s96-c",
         "https://lh3.googleusercontent.com/a/xyz=s200-c"},
        {"https://lh3.googleusercontent.com/a/xyz=s96",
         "https://lh3.googleusercontent.com/a/xyz=s200-c"},
        {"https://lh3.googleusercontent.com/a/xyz",
         "https://lh3.googleusercontent.com/a/xyz=s200-c"},
        {"https://graph.example/p.jpg?s=96-c", "https://graph.example/p.jpg?s=96-c"},
        {"m3.png", "https://pics.example/av/m3.png"},
    };
    for (auto& c : cases)
        EXPECT_EQ(dlg::previewPicture(c.value), c.picture) << c.value;
    // Everything from the first size suffix on is replaced, so "=s96-c=s40" collapses into a
    // single "=s64-c".
    remote->set("DlgInviteImgSize", 64);
    EXPECT_EQ(dlg::previewPicture("https://x.googleusercontent.com/p=s96-c=s40"),
              "https://x.googleusercontent.com/p=s64-c");
}

// A missing id, "local" and the empty id all count as nobody signed in. The frames give a delayed
// callback time to show up, and isBusy must stay false, or an ignored call would leave the
// generator marked as working.
TEST_F(InviteLinksTest, NoSignedInPlayerMeansNoRequestAndNoCallback) {
    int calls = 0;
    for (std::optional<std::string> id :
         {std::optional<std::string>(), std::optional<std::string>("local"),
          std::optional<std::string>("")})
        dlg::createInviteLink(id, std::nullopt, [&](const LinkResult&) { ++calls; });
    frames(8000);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(dlg::isBusy());
}

} // namespace
