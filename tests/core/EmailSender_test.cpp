// The e-mail of a data-deletion request: the mail form when the phone has one, else a mailto link
// whose subject and body are encoded byte by byte.
#include <gtest/gtest.h>

#include "core/comm/EmailSender.h"
#include "engine/native.h"
#include "platform/share_service.h"
#include "support/links_fixture.h"

using namespace vendrix;

namespace {

// Bytes, not characters, are encoded. The seven Arabic letters take two UTF-8 bytes each, so they
// come out as fourteen escapes. A newline is the one byte that grows into two, %0D%0A, the line
// break that mailto bodies use.
TEST(EmailSenderEncoding, KeepsTheUnreservedBytesAndEscapesTheRest) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"Data Deletion Request - فندريكس",
         "Data%20Deletion%20Request%20-%20%D9%81%D9%86%D8%AF%D8%B1%D9%8A%D9%83%D8%B3"},
        {"line one\nline two", "line%20one%0D%0Aline%20two"},
        {"a_b.c~d-e", "a_b.c~d-e"},
        {"x+y=z&w?v#u%", "x%2By%3Dz%26w%3Fv%23u%25"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmailSender::urlencode(c.text), c.encoded) << c.text;
}

class EmailSenderTest : public vendrix::testing::LinksTest {};

TEST_F(EmailSenderTest, TheMailFormWhenThereIsOneElseAMailtoLink) {
    const EmailSender::Message m{"privacy@example.org", "Data Deletion Request - فندريكس",
                                 "ID: abc\nVer-code: 12"};
    // The first send runs with no mail form set, so it takes the link path.
    EmailSender::send(m);
    ASSERT_EQ(engine::native::openedUrls().size(), 1u);
    // Colons inside the body are escaped as %3A, while those of the link itself stay bare.
    EXPECT_EQ(engine::native::openedUrls()[0],
              "mailto:privacy@example.org?subject=Data%20Deletion%20Request%20-%20%D9%81%D9%86%D8"
              "%AF%D8%B1%D9%8A%D9%83%D8%B3&body=ID%3A%20abc%0D%0AVer-code%3A%2012");
    platform::share_service::setMailForm(true);
    // The list of opened links is not cleared in between, so a size still at 1 proves that this
    // send opened none. The form gets the raw subject and body, without escapes.
    EmailSender::send(m);
    EXPECT_EQ(engine::native::openedUrls().size(), 1u) << "no link besides the form";
    ASSERT_EQ(platform::share_service::mails().size(), 1u);
    EXPECT_EQ(platform::share_service::mails()[0].subject, m.subject);
    EXPECT_EQ(platform::share_service::mails()[0].body, m.body);
}

} // namespace
