#include "schemes/ContentSecurityPolicy.h"

#include <gtest/gtest.h>

using namespace tessivar::schemes;

TEST(ContentSecurityPolicy, OriginsOfServiceAddresses) {
    struct Case {
        const char* address;
        const char* origin;
    };
    const Case cases[] = {
        {"https://api.example.com/v1/", "https://api.example.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://user:secret@host.example/x", "https://host.example"},
        {"", ""},
        {"ftp://host/", ""},
        {"https://bad host/", ""},
        {"https://a.example; script-src *", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
}

TEST(ContentSecurityPolicy, AllowsTheBridgeAndConfiguredServicesOnly) {
    auto policy = content_security_policy({"https://svc.example/api", "", "not a url"});
    EXPECT_NE(policy.find("connect-src 'self' tessivar://localhost ipc://localhost"), std::string::npos);
    EXPECT_NE(policy.find(" https://svc.example"), std::string::npos);
    EXPECT_NE(policy.find("img-src 'self' tessivar://localhost asset://localhost data: blob:"),
              std::string::npos);
    EXPECT_NE(policy.find("object-src 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("not a url"), std::string::npos);
    EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
}
